#pragma once
// The open dialog with a text-encoding choice, run application-modal: the
// caller gives the rows of the encoding pop-up and receives the chosen path
// and the position of the row selected when the dialog closed. The dialog
// itself is a widget and lives in a higher layer, which installs it here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Globals {

// rows: the pop-up's entries (at least one). folders: choose one folder
// instead of one "txt" file. After OK: path = the chosen item's POSIX path,
// index = the selected row's position (0-based); after Cancel, or when no
// dialog is installed: path "" and index -1. Both are always assigned.
void gOpenDialogWithAview(const std::vector<std::string>& rows, std::string& path, int64_t& index,
                          bool folders);

using OpenDialogRunner = std::function<void(const std::vector<std::string>& rows, std::string& path,
                                            int64_t& index, bool folders)>;
// Installs the dialog (nullptr removes it).
void setOpenDialogRunner(OpenDialogRunner runner);

} // namespace Globals
