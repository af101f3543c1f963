// The sample notebook writer of tools/make-sample-notebook, compiled into the
// tests of the data editor, which open the sample's data files.
#include "../../tools/make-sample-notebook/samplenotebook.cpp"
