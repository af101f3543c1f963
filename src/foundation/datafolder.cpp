/*
 * Finds an item of the data folder named in the preferences: the copy under the application
 * support folder if that item exists, else the bundled copy, else the absolute path stored in the
 * preferences, else an empty item.
 */
#include "foundation/datafolder.h"

#include "foundation/globals.h"

namespace Globals {

namespace {
constexpr const char* kNotebookSupportFolder = "Quilmeret III";

// The item of a found data folder: the folder itself for an empty name.
platform::FolderItem itemOf(const platform::FolderItem& folder, const std::string& name) {
    return name.empty() ? folder : folder.child(name);
}
} // namespace

platform::FolderItem gGetDataFolder(const std::string& name) {
    const std::string& dataFolderName = gPrefS[gPrefS_DataFolder];

    platform::FolderItem support = platform::SpecialFolder::ApplicationSupport().child(kNotebookSupportFolder);
    if (support.isFolder()) {
        // Only an existing item ends the search here; otherwise the bundled folder is tried.
        platform::FolderItem item = itemOf(support.child(dataFolderName), name);
        if (item.exists()) return item;
    }

    platform::FolderItem bundled = platform::BundleResources().child(dataFolderName);
    // The bundled folder is chosen whenever it exists, even if the named item inside it does not.
    if (bundled.exists()) return itemOf(bundled, name);

    const std::string& path = gPrefS[gPrefS_DataFolderPath];
    // A path that is empty or not absolute gives an empty item.
    if (path.empty() || path.front() != '/') return platform::FolderItem();
    return itemOf(platform::FolderItem(path), name);
}

} // namespace Globals
