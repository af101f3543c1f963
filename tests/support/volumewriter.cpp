/*
 * Builds a volume in memory as a flat list of nodes, keyed by full path and kept in the order they
 * were first added. addFile and addFolder make any missing parent folders first, so a folder
 * always comes before what it holds. bytes() turns the list into a header, a table with one record
 * per node that names its parent by position, and then the file data in table order. writeTo saves
 * that to disk.
 */
#include "support/volumewriter.h"

#include "platform/binarystream.h"
#include "platform/volume.h"

namespace testsupport {

// A leading, trailing or doubled slash gives an empty component and is rejected. For example,
// "a/b" gives {"a", "b"}.
bool VolumeWriter::splitPath(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.size() > 255 ||
            part.find('\0') != std::string::npos)
            return false;
        parts.push_back(std::move(part));
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

int64_t VolumeWriter::find(const std::string& path) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].path == path) return static_cast<int64_t>(i);
    return -1;
}

// Walks the first count components and adds each folder that is not there yet. It fails when one
// of them is already a file, but folders added before that point stay.
bool VolumeWriter::ensureFolders(const std::vector<std::string>& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) {
        path += (i ? "/" : "") + parts[i];
        int64_t k = find(path);
        if (k >= 0) {
            if (!nodes_[static_cast<size_t>(k)].folder) return false;
            continue;
        }
        nodes_.push_back(Node{path, true, {}});
    }
    return true;
}

bool VolumeWriter::addFile(const std::string& path, std::string data) {
    std::vector<std::string> parts;
    if (!splitPath(path, parts)) return false;
    // An existing file only gets new bytes and keeps its place in the order.
    int64_t k = find(path);
    if (k >= 0) {
        auto& n = nodes_[static_cast<size_t>(k)];
        if (n.folder) return false;
        n.data = std::move(data);
        return true;
    }
    if (!ensureFolders(parts, parts.size() - 1)) return false;
    nodes_.push_back(Node{path, false, std::move(data)});
    return true;
}

bool VolumeWriter::addFolder(const std::string& path) {
    std::vector<std::string> parts;
    if (!splitPath(path, parts)) return false;
    return ensureFolders(parts, parts.size());
}

bool VolumeWriter::remove(const std::string& path) {
    if (find(path) < 0) return false;
    std::vector<Node> kept;
    for (auto& n : nodes_)
        if (n.path != path && n.path.rfind(path + "/", 0) != 0) kept.push_back(std::move(n));
    nodes_ = std::move(kept);
    return true;
}

bool VolumeWriter::has(const std::string& path) const { return find(path) >= 0; }

std::string VolumeWriter::bytes() const {
    using namespace platform::volumelayout;
    uint64_t tableSize = 0;
    for (const auto& n : nodes_) {
        size_t slash = n.path.rfind('/');
        tableSize += kRecordFixedSize + (slash == std::string::npos ? n.path.size() : n.path.size() - slash - 1);
    }
    platform::BinaryWriter w;
    w.writeBytes(std::string_view(kMagic, sizeof kMagic));
    w.writeUInt32(kVersion);
    w.writeUInt32(static_cast<uint32_t>(nodes_.size()));
    // Worked example: files "a" (3 bytes) and "d/b" (5 bytes), added in that order, give nodes a,
    // d, d/b. "d/b" has parent 2, while "a" and "d" have parent 0. Their data lie at kHeaderSize +
    // tableSize and 3 bytes after that.
    uint64_t offset = kHeaderSize + tableSize;
    for (const auto& n : nodes_) {
        size_t slash = n.path.rfind('/');
        std::string name = slash == std::string::npos ? n.path : n.path.substr(slash + 1);
        uint32_t parent = 0;
        // The parent field is the folder's position plus one, so 0 means the top level. Parents
        // are always added earlier, so the lookup finds them.
        if (slash != std::string::npos) parent = static_cast<uint32_t>(find(n.path.substr(0, slash)) + 1);
        w.writeUInt32(parent);
        w.writeUInt8(n.folder ? kKindFolder : kKindFile);
        w.writeUInt8(static_cast<uint8_t>(name.size()));
        w.writeUInt64(n.folder ? 0 : offset);
        w.writeUInt64(n.folder ? 0 : n.data.size());
        w.writeBytes(name);
        if (!n.folder) offset += n.data.size();
    }
    for (const auto& n : nodes_)
        if (!n.folder) w.writeBytes(n.data);
    return w.take();
}

bool VolumeWriter::writeTo(const platform::FolderItem& file) const {
    return platform::writeFileAtomic(file, bytes());
}

} // namespace testsupport
