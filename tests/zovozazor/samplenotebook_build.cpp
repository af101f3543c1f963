// The sample notebook writer of tools/make-sample-notebook, compiled into the
// tests of the main window, which start the program on its sample.
#include "../../tools/make-sample-notebook/samplenotebook.cpp"
