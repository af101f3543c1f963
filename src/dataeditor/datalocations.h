#pragma once
// Where the data files live:
//   factory copy           <notebook app>/Contents/Resources/"Quilmeret Data"/<kind>
//   support folder         Application Support/"Quilmeret III"
//   user data-file folder  support folder/"Quilmeret Data"
//   user copy              user data-file folder/<kind>
//   notebook data folder   support folder/<gPrefS_DataFolder>
// The notebook application is the bundle "Quilmeret III.app", looked for in
// the user's Applications folder (~/Applications), then in /Applications.
//
// Nothing here shows a message: a failed lookup answers which step failed,
// and the window shows its message for that step.
#include <string>
#include <vector>

#include "dataeditor/datakind.h"
#include "platform/files.h"

namespace dataeditor {

inline constexpr const char* kNotebookAppName = "Quilmeret III.app";
inline constexpr const char* kSupportFolderName = "Quilmeret III";
inline constexpr const char* kUserDataFolderName = "Quilmeret Data";

// The folders searched for the notebook application, in order. Tests set
// their own list; an empty list restores ~/Applications, /Applications.
std::vector<platform::FolderItem> ApplicationFolders();
void SetApplicationFoldersOverride(std::vector<platform::FolderItem> folders);

// The notebook application's bundle; null when no folder holds it.
platform::FolderItem FindNotebookApplication();

enum class LocateFailure {
    None,
    SupportFolderMissing,   // Application Support/"Quilmeret III"
    DataFolderMissing,      // .../"Quilmeret Data"
    FileMissing,            // the data file itself, or a folder on the way to it
};

struct Located {
    platform::FolderItem file;  // null unless failure is None
    LocateFailure failure = LocateFailure::None;
    bool found() const { return failure == LocateFailure::None; }
};

// The factory copy of the kind inside the given application bundle (found
// or picked by the user): FileMissing when the file or a folder on the way
// is missing, also when app is null or no bundle.
Located FactoryCopy(const platform::FolderItem& app, DataKind kind);

// The support folder; null when it does not exist.
platform::FolderItem SupportFolder();
// The user data-file folder, whether it exists or not; null when the support
// folder is missing.
platform::FolderItem UserDataFolder();
// The user copy of the kind.
Located UserCopy(DataKind kind);
// The notebook data folder (its name from the notebook's settings); null
// when the support folder or that folder is missing.
platform::FolderItem NotebookDataFolder();

} // namespace dataeditor
