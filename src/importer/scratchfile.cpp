#include "importer/scratchfile.h"

#include "shell/app.h"

#include <QRandomGenerator>
#include <QString>

namespace importer {

namespace {

constexpr int kNameAttempts = 16;

// A name no file in the folder has yet: "temp-" and eight hex digits.
platform::FolderItem freshFileIn(const platform::FolderItem& folder) {
    for (int i = 0; i < kNameAttempts; ++i) {
        const QString id = QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        platform::FolderItem f = folder.child("temp-" + id.toStdString() + ".txt");
        if (!f.isNull() && !f.exists()) return f;
    }
    return {};
}

} // namespace

ScratchFile::~ScratchFile() { remove(); }

bool ScratchFile::make(const std::string& text) {
    remove();
    const platform::FolderItem folder = platform::SpecialFolder::Preferences().child(shell::kPrefFolderName);
    if (!folder.isFolder()) return false;
    platform::FolderItem f = freshFileIn(folder);
    if (f.isNull() || !platform::writeFileAtomic(f, text)) return false;
    file_ = f;
    const std::optional<std::string> back = platform::readFile(file_);
    if (!back || *back != text) {
        remove();
        return false;
    }
    return true;
}

void ScratchFile::remove() {
    if (file_.isNull()) return;
    platform::deleteTree(file_);
    file_ = {};
}

} // namespace importer
