/*
 * Resolves where data files live as FolderItems, each lookup answering null or a LocateFailure
 * instead of reporting anything. FindNotebookApplication tries the folders from ApplicationFolders
 * in turn; a process-wide override list replaces those folders when it is not empty. The factory
 * copy is found by walking down from the bundle, while the user copy and the notebook data folder
 * are reached from SupportFolder, which every user-side lookup checks first.
 */
#include "dataeditor/datalocations.h"

#include "foundation/globals.h"

namespace dataeditor {

namespace {

std::vector<platform::FolderItem>& applicationFoldersOverride() {
    // A function-local static, created on first use and shared by the whole process.
    static std::vector<platform::FolderItem> folders;
    return folders;
}

// Walks down by child names; null as soon as one is missing.
platform::FolderItem walk(platform::FolderItem from, std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
        // A null or non-folder step stops the walk, so a missing bundle, or a plain file where a
        // folder is expected, answers null.
        if (from.isNull() || !from.isFolder()) return {};
        from = from.child(name);
    }
    // Only the final item is checked for existence here; a missing earlier step is caught by the
    // folder check on the next turn.
    return from.exists() ? from : platform::FolderItem();
}

} // namespace

std::vector<platform::FolderItem> ApplicationFolders() {
    if (!applicationFoldersOverride().empty()) return applicationFoldersOverride();
    // Listed in search order, so a copy in the user's folder wins over one in the system folder.
    return {platform::SpecialFolder::Applications(), platform::FolderItem("/Applications")};
}

void SetApplicationFoldersOverride(std::vector<platform::FolderItem> folders) {
    applicationFoldersOverride() = std::move(folders);
}

platform::FolderItem FindNotebookApplication() {
    for (const platform::FolderItem& folder : ApplicationFolders()) {
        platform::FolderItem app = walk(folder, {kNotebookAppName});
        if (app) return app;
    }
    return {};
}

Located FactoryCopy(const platform::FolderItem& app, DataKind kind) {
    platform::FolderItem file = walk(app, {"Contents", "Resources", kUserDataFolderName, KindName(kind)});
    // A folder, or nothing at all, at the end of the walk both count as FileMissing.
    if (!file.isRegularFile()) return {{}, LocateFailure::FileMissing};
    return {file, LocateFailure::None};
}

platform::FolderItem SupportFolder() {
    platform::FolderItem support = platform::SpecialFolder::ApplicationSupport().child(kSupportFolderName);
    return support.isFolder() ? support : platform::FolderItem();
}

platform::FolderItem UserDataFolder() {
    platform::FolderItem support = SupportFolder();
    // The child is returned unchecked; UserCopy checks that it is a folder.
    return support ? support.child(kUserDataFolderName) : platform::FolderItem();
}

Located UserCopy(DataKind kind) {
    // Checked from the outermost folder inward, so the failure names the first missing step.
    if (!SupportFolder()) return {{}, LocateFailure::SupportFolderMissing};
    platform::FolderItem folder = UserDataFolder();
    if (!folder.isFolder()) return {{}, LocateFailure::DataFolderMissing};
    platform::FolderItem file = folder.child(KindName(kind));
    if (!file.isRegularFile()) return {{}, LocateFailure::FileMissing};
    return {file, LocateFailure::None};
}

platform::FolderItem NotebookDataFolder() {
    platform::FolderItem support = SupportFolder();
    if (!support) return {};
    // The folder's name is read from the notebook's settings at run time.
    platform::FolderItem folder = support.child(Globals::gPrefS[Globals::gPrefS_DataFolder]);
    return folder.isFolder() ? folder : platform::FolderItem();
}

} // namespace dataeditor
