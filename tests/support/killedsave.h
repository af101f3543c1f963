#pragma once
// A save ended midway, as a crash ends it: a child process writes the new
// contents into the file and is killed once their first piece is in, so
// that the file is left part new, part old, with its old contents in the
// copy the save made and noted.
#include <functional>
#include <string>

#include "platform/files.h"

namespace testsupport {

// The file must be one a save writes into (it has another name, or
// folderRefusesNewFiles simulates a folder that takes no new file, which
// sends the copy to the program's own folder). The child first runs
// `first` when given (to take on another user, say; answering false ends
// it). True when the child was killed as planned.
bool SaveKilledMidway(const platform::FolderItem& file, const std::string& data, bool folderRefusesNewFiles,
                      const std::function<bool()>& first = nullptr);

} // namespace testsupport
