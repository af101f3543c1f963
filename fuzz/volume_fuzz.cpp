// The single-file volume: whatever opens must hold a tree whose every entry
// is reached from the root, is found again by its name, and reads exactly
// its length.
#include "fuzztarget.h"

#include <cstdlib>
#include <vector>

#include "platform/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzing::writeScratch("input.vol", fuzzing::bytes(data, size));
    const auto volume = platform::VirtualVolume::open(platform::FolderItem(path));
    if (!volume) return 0;
    if (volume->entryCount() > size) std::abort();

    size_t reached = 0;
    std::vector<platform::VolumeEntry> folders{volume->root()};
    while (!folders.empty()) {
        const platform::VolumeEntry folder = folders.back();
        folders.pop_back();
        for (const platform::VolumeEntry& entry : folder.children()) {
            ++reached;
            const platform::VolumeEntry again = folder.child(entry.name());
            if (!again.exists() || again.isFolder() != entry.isFolder() || again.length() != entry.length())
                std::abort();
            if (entry.isFolder()) {
                if (entry.length() != -1 || entry.read()) std::abort();
                folders.push_back(entry);
                continue;
            }
            const auto bytes = entry.read();
            if (!bytes || int64_t(bytes->size()) != entry.length()) std::abort();
        }
    }
    // Every record hangs below the root: each is reached exactly once.
    if (reached != volume->entryCount()) std::abort();
    return 0;
}
