/*
 * Opens a packed volume file and lets callers browse and read it without unpacking. `open` checks
 * the header's magic and version, reads the record table (parent, kind, name, offset, length) and
 * builds one Impl that every VolumeEntry from that volume shares. Each record's parent must be the
 * root or an earlier folder record, names must be unique within a folder, and file extents must
 * lie after the table and inside the file. Lookups and listings use the maps built at open; `read`
 * reopens the file on each call and refuses it if the size has changed.
 */
#include "platform/volume.h"

#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

#include "platform/binarystream.h"

namespace fs = std::filesystem;

namespace platform {

struct VolumeEntry::Impl {
    struct Record {
        int64_t parent = kRoot;  // kRoot or the index of a folder record
        bool folder = false;
        std::string name;
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    fs::path path;
    uint64_t fileSize = 0;
    std::vector<Record> records;
    // Children of each folder in table order: slot 0 is the root, slot k + 1
    // the folder of record k.
    std::vector<std::vector<int64_t>> children;
    // Keyed by parent index and name, so `child` is one lookup; a second record with the same key
    // makes `open` fail.
    std::map<std::pair<int64_t, std::string>, int64_t> byName;

    // Answers null for an index outside the table: folder 7 in a five-record volume gives slot 8,
    // past the six slots.
    const std::vector<int64_t>* childrenOf(int64_t folder) const {
        size_t slot = static_cast<size_t>(folder + 1);
        return slot < children.size() ? &children[slot] : nullptr;
    }
};

namespace {

// False on a short read as well as a stream error, so a truncated file never yields a partly
// filled buffer.
bool readExactly(std::ifstream& in, char* buf, size_t n) {
    in.read(buf, static_cast<std::streamsize>(n));
    return in && static_cast<size_t>(in.gcount()) == n;
}

// Each name must be one plain path component: empty names, dot entries and names holding a slash
// or NUL are refused.
bool validName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

std::optional<VirtualVolume> VirtualVolume::open(const FolderItem& file) {
    using namespace volumelayout;
    if (file.isNull()) return std::nullopt;
    std::error_code ec;
    // Only regular files: a pipe or a device would block or never end.
    if (!fs::is_regular_file(file.path(), ec) || ec) return std::nullopt;
    uint64_t fileSize = fs::file_size(file.path(), ec);
    if (ec || fileSize < kHeaderSize) return std::nullopt;

    std::ifstream in(file.path(), std::ios::binary);
    if (!in) return std::nullopt;

    char head[kHeaderSize];
    if (!readExactly(in, head, kHeaderSize)) return std::nullopt;
    if (std::memcmp(head, kMagic, sizeof kMagic) != 0) return std::nullopt;
    BinaryReader hr(std::string_view(head, kHeaderSize));
    hr.setPosition(8);
    if (hr.readUInt32() != kVersion) return std::nullopt;
    // Bounding count by the bytes left keeps `reserve` below from allocating for a table the file
    // cannot hold.
    uint64_t count = hr.readUInt32();
    // Every record takes at least kRecordFixedSize + 1 bytes.
    if (count > (fileSize - kHeaderSize) / (kRecordFixedSize + 1)) return std::nullopt;

    auto impl = std::make_shared<VolumeEntry::Impl>();
    impl->path = file.path();
    impl->fileSize = fileSize;
    impl->records.reserve(static_cast<size_t>(count));
    // Slot 0 holds the root's children before any record is read.
    impl->children.resize(1);

    // Ends as the first byte after the table; file extents may not start before it.
    uint64_t tableEnd = kHeaderSize;
    for (uint64_t i = 0; i < count; ++i) {
        char fixed[kRecordFixedSize];
        if (!readExactly(in, fixed, kRecordFixedSize)) return std::nullopt;
        BinaryReader r(std::string_view(fixed, kRecordFixedSize));
        uint32_t parent = r.readUInt32();
        uint8_t kind = r.readUInt8();
        uint8_t nameLength = r.readUInt8();
        uint64_t offset = r.readUInt64();
        uint64_t length = r.readUInt64();
        if (kind != kKindFile && kind != kKindFolder) return std::nullopt;
        if (nameLength == 0) return std::nullopt;
        std::string name(nameLength, '\0');
        if (!readExactly(in, name.data(), nameLength)) return std::nullopt;
        if (!validName(name)) return std::nullopt;
        tableEnd += kRecordFixedSize + nameLength;

        VolumeEntry::Impl::Record rec;
        rec.folder = kind == kKindFolder;
        rec.name = std::move(name);
        rec.offset = offset;
        rec.length = length;
        if (parent == 0) {
            rec.parent = VolumeEntry::kRoot;
        } else {
            // Parents are numbered from 1, with 0 meaning the root. `p >= i` allows only earlier
            // records, so the tree can have no cycles: record 3 with parent 2 lies under record 1.
            uint64_t p = parent - 1;
            if (p >= i || !impl->records[static_cast<size_t>(p)].folder) return std::nullopt;
            rec.parent = static_cast<int64_t>(p);
        }
        // Folders carry no extent, so a nonzero offset or length marks the table as corrupt.
        if (rec.folder && (offset != 0 || length != 0)) return std::nullopt;
        auto key = std::make_pair(rec.parent, rec.name);
        if (impl->byName.count(key)) return std::nullopt;
        impl->byName.emplace(std::move(key), static_cast<int64_t>(i));
        impl->children[static_cast<size_t>(rec.parent + 1)].push_back(static_cast<int64_t>(i));
        // One new slot per record keeps `children` at records + 1, ready for any later record
        // whose parent is this one.
        impl->children.emplace_back();
        impl->records.push_back(std::move(rec));
    }
    for (const auto& rec : impl->records) {
        if (rec.folder) continue;
        // Written as `length > fileSize - offset` so that a huge offset plus length cannot
        // overflow: with a file size of 100 and an offset of 90, a length of 20 exceeds 10 and is
        // refused.
        if (rec.offset < tableEnd || rec.offset > fileSize || rec.length > fileSize - rec.offset)
            return std::nullopt;
    }
    return VirtualVolume(std::move(impl));
}

VolumeEntry VirtualVolume::root() const {
    return VolumeEntry(impl_, VolumeEntry::kRoot, std::string());
}

// A volume without an Impl counts zero entries.
size_t VirtualVolume::entryCount() const { return impl_ ? impl_->records.size() : 0; }

bool VolumeEntry::isFolder() const {
    if (!exists()) return false;
    if (index_ == kRoot) return true;
    return volume_->records[static_cast<size_t>(index_)].folder;
}

int64_t VolumeEntry::length() const {
    if (!exists() || isFolder()) return -1;
    return static_cast<int64_t>(volume_->records[static_cast<size_t>(index_)].length);
}

VolumeEntry VolumeEntry::child(const std::string& name) const {
    if (!volume_) return VolumeEntry();
    // An entry that is not a folder has no children, so the result is a missing entry that keeps
    // the requested name.
    if (!isFolder()) return VolumeEntry(volume_, kMissing, name);
    auto it = volume_->byName.find(std::make_pair(index_, name));
    if (it == volume_->byName.end()) return VolumeEntry(volume_, kMissing, name);
    return VolumeEntry(volume_, it->second, name);
}

std::vector<VolumeEntry> VolumeEntry::children() const {
    std::vector<VolumeEntry> out;
    if (!isFolder()) return out;
    const auto* kids = volume_->childrenOf(index_);
    if (!kids) return out;
    for (int64_t k : *kids)
        out.push_back(VolumeEntry(volume_, k, volume_->records[static_cast<size_t>(k)].name));
    return out;
}

std::optional<std::string> VolumeEntry::read() const {
    if (!exists() || isFolder()) return std::nullopt;
    const auto& rec = volume_->records[static_cast<size_t>(index_)];
    std::error_code ec;
    // The file must still be the size it had when the volume was opened.
    if (fs::file_size(volume_->path, ec) != volume_->fileSize || ec) return std::nullopt;
    std::ifstream in(volume_->path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data;
    // An empty file answers without seeking, even when its offset equals the file size.
    if (rec.length == 0) return data;
    in.seekg(static_cast<std::streamoff>(rec.offset));
    if (!in) return std::nullopt;
    data.resize(static_cast<size_t>(rec.length));
    if (!readExactly(in, data.data(), data.size())) return std::nullopt;
    return data;
}

} // namespace platform
