// Commands of the main window whose windows and dialogs are not part of
// this program yet: converter windows (open a text file, a document's text
// in an editable window), the document-folder copy and the preferences
// dialog. Until they arrive each of these opens nothing, shows nothing and
// changes nothing; the menu items and toolbar items that reach them stay
// where they are.
#include "zovozazor/window1.h"

namespace zovozazor {

// Pending: opens a converter window titled with name less its extension,
// holding text.
void Window1::GenEditWin(const std::string& /*name*/, const std::string& /*text*/) {}

// Pending: the open panel for a text file with its text-encoding choice.
void Window1::OpenFileText2() {}

// Pending: the copy of the document folder on the worker thread.
void Window1::CopyToCloud() {}

} // namespace zovozazor
