// The main window's command whose dialogs are not part of this program yet:
// the document-folder copy. Until it arrives it opens nothing, shows nothing
// and changes nothing; the menu and toolbar items that reach it stay where
// they are.
#include "zovozazor/window1.h"

namespace zovozazor {

// Pending: the copy of the document folder on the worker thread.
void Window1::CopyToCloud() {}

} // namespace zovozazor
