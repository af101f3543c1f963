#pragma once
// Writes single-file virtual volumes (the layout of platform/volume.h): a
// tree of named entries holding bytes. Used by the tests' document builders
// and by make-sample-notebook; it needs nothing but the platform layer.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"

namespace testsupport {

class VolumeWriter {
public:
    // Adds a file entry, or replaces the bytes of one added before. `path`
    // names it inside the volume with "/" between folder names; folders on
    // the way are made as needed. False for a path with an empty, ".", ".."
    // or over-long (255 bytes) component, or one that runs through a file.
    bool addFile(const std::string& path, std::string data);
    // Adds an (empty) folder and the folders on its way.
    bool addFolder(const std::string& path);
    // Drops an entry (and everything below a folder); false when absent.
    bool remove(const std::string& path);
    bool has(const std::string& path) const;

    // The bytes of the volume: entries in the order they were first added,
    // every folder before what it holds, data after the table in the same
    // order.
    std::string bytes() const;
    // Writes bytes() to the file (atomically); false on failure.
    bool writeTo(const platform::FolderItem& file) const;

private:
    struct Node {
        std::string path;     // full path inside the volume
        bool folder = false;
        std::string data;
    };
    static bool splitPath(const std::string& path, std::vector<std::string>& parts);
    int64_t find(const std::string& path) const;
    bool ensureFolders(const std::vector<std::string>& parts, size_t count);

    std::vector<Node> nodes_;
};

} // namespace testsupport
