// The sample notebook writer of tools/make-sample-notebook, compiled into the
// reader tests, which read every sample document's text back.
#include "../../tools/make-sample-notebook/samplenotebook.cpp"
