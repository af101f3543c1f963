#pragma once
// The scratch file through which a conversion hands iCalendar text to its
// reader: a new file of its own in the folder "Quilmeret初期設定" of the
// user's Preferences folder, holding the text unchanged (UTF-8, line ends as
// they are). The file has no name in the folder (see platform::UnnamedFile):
// it is gone with the object, and a run that is killed leaves nothing behind.
// Each run makes its own file, so two runs never share one.
#include "platform/files.h"

#include <string>

namespace importer {

class ScratchFile {
public:
    // Makes the file and writes text into it; false when the folder is
    // missing or the file cannot be made, written or read back whole (then
    // no file is left behind).
    bool make(const std::string& text);
    // The file for the reader, valid while this object lives.
    const platform::FolderItem& file() const { return file_.file(); }

private:
    platform::UnnamedFile file_;
};

} // namespace importer
