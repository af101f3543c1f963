/*
 * Writes the text to an unnamed file in the Preferences subfolder, then reads it back; a failed or
 * differing read-back discards the file.
 */
#include "importer/scratchfile.h"

#include "shell/app.h"

namespace importer {

bool ScratchFile::make(const std::string& text) {
    const platform::FolderItem folder = platform::SpecialFolder::Preferences().child(shell::kPrefFolderName);
    if (!folder.isFolder() || !file_.make(folder, text)) return false;
    const std::optional<std::string> back = platform::readFile(file_.file());
    if (!back || *back != text) {
        file_.reset();
        return false;
    }
    return true;
}

} // namespace importer
