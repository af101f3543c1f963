#pragma once
// Single-file virtual volume: one file that holds a small tree of named
// entries (files holding bytes, and folders). Card and board documents of
// the container variant are kept in such files.
//
// Layout (every number big-endian):
//
//   Header, 16 bytes
//     offset 0   8 bytes  magic "QMVOLUME"
//     offset 8   4 bytes  layout version, 1
//     offset 12  4 bytes  entry count N (the root folder is implicit and not
//                         counted)
//   Entry table: N records back to back from offset 16, one per entry
//     offset 0   4 bytes  parent: 0 = the root folder, k = the folder of
//                         record k - 1 (a record before this one)
//     offset 4   1 byte   kind: 0 file, 1 folder
//     offset 5   1 byte   name length L, 1 to 255
//     offset 6   8 bytes  data offset from the start of the volume file
//     offset 14  8 bytes  data length (0 for a folder)
//     offset 22  L bytes  the name: no "/" and no NUL, not "." or ".."
//   Data: the bytes of the file entries, each at its data offset, every one
//   lying wholly after the entry table and inside the volume file.
//
// A file that breaks any of these rules (wrong magic or version, a record
// cut short, a parent that is no earlier folder, a bad or repeated name
// within one folder, a folder with data, data outside its bounds) does not
// open as a volume. Entries are looked up by exact name among the children
// of one folder.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace volumelayout {
inline constexpr char kMagic[8] = {'Q', 'M', 'V', 'O', 'L', 'U', 'M', 'E'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kRecordFixedSize = 22;
inline constexpr uint8_t kKindFile = 0;
inline constexpr uint8_t kKindFolder = 1;
} // namespace volumelayout

class VirtualVolume;

// A reference to one entry of an open volume, or to a name that the volume
// does not hold (then exists() is false and read() gives nothing). Copies
// keep the volume alive.
class VolumeEntry {
public:
    VolumeEntry() = default;

    bool isNull() const { return !volume_; }
    bool exists() const { return volume_ && index_ != kMissing; }
    bool isFolder() const;
    std::string name() const { return name_; }
    // Byte count of a file entry; -1 for a folder or a missing entry.
    int64_t length() const;

    // The child `name` of this folder; a missing reference (exists() false)
    // when there is none. A null reference stays null.
    VolumeEntry child(const std::string& name) const;
    // The entries of this folder in table order.
    std::vector<VolumeEntry> children() const;

    // The bytes of a file entry: "opening it as a read-only stream". Nothing
    // for a folder, a missing entry, or when the volume file can no longer
    // be read as it was when it was opened.
    std::optional<std::string> read() const;

private:
    friend class VirtualVolume;
    static constexpr int64_t kMissing = -2;
    static constexpr int64_t kRoot = -1;
    struct Impl;
    VolumeEntry(std::shared_ptr<const Impl> v, int64_t index, std::string name)
        : volume_(std::move(v)), index_(index), name_(std::move(name)) {}

    std::shared_ptr<const Impl> volume_;
    int64_t index_ = kMissing;
    std::string name_;
};

class VirtualVolume {
public:
    // Opens a file as a volume; nothing when it does not open as one. The
    // header and the entry table are read and checked at once; entry data is
    // read when asked for.
    static std::optional<VirtualVolume> open(const FolderItem& file);

    VolumeEntry root() const;
    size_t entryCount() const;

private:
    explicit VirtualVolume(std::shared_ptr<const VolumeEntry::Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const VolumeEntry::Impl> impl_;
};

} // namespace platform
