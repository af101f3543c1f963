/*
 * Finds a file's resource fork in one of two places and returns its bytes with a status. The
 * extended attribute is tried first, and the AppleDouble sidecar "._NAME" only when the attribute
 * gives no fork. Both readers check the fork's size against kMaxForkSize before allocating for it.
 * Missing data gives Status::None, bad structure gives Damaged, and failed I/O gives Unreadable.
 */
#include "forksource.h"

#include "platform/binarystream.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <fstream>

namespace rsrcfork {

namespace {

constexpr const char* kForkAttribute = "user.com.apple.ResourceFork";
constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kAppleDoubleVersion1 = 0x00010000;
constexpr uint32_t kAppleDoubleVersion2 = 0x00020000;
constexpr size_t kAppleDoubleHeader = 26;  // magic, version, filler, entry count
constexpr size_t kAppleDoubleEntry = 12;   // id, offset, length
constexpr uint32_t kResourceForkEntry = 2;

Read damaged(const std::string& why) { return {Status::Damaged, {}, why}; }
Read unreadable(const std::string& why) { return {Status::Unreadable, {}, why}; }

Read fromAttribute(const std::filesystem::path& file) {
    // A null buffer asks only for the attribute's size. ENODATA (no such attribute) and ENOTSUP
    // (the file system has no attributes) mean no fork here, so the sidecar is tried next.
    ssize_t size = getxattr(file.c_str(), kForkAttribute, nullptr, 0);
    if (size < 0) {
        if (errno == ENODATA || errno == ENOTSUP) return {};
        return unreadable("cannot read the resource fork attribute");
    }
    if (size_t(size) > kMaxForkSize) return damaged("resource fork too large");
    Read r{Status::Found, std::string(size_t(size), '\0'), {}};
    ssize_t got = getxattr(file.c_str(), kForkAttribute, r.bytes.data(), r.bytes.size());
    // The attribute may have grown in between: a read that no longer fits fails.
    if (got < 0) return unreadable("cannot read the resource fork attribute");
    r.bytes.resize(size_t(got));
    // An empty attribute counts as no fork, so the sidecar may still supply one.
    if (r.bytes.empty()) return {};
    return r;
}

// The stream fails when fewer than out.size() bytes remain after offset, so a short read gives
// false.
bool readAt(std::ifstream& in, uint64_t offset, std::string& out) {
    in.seekg(std::streamoff(offset));
    in.read(out.data(), std::streamsize(out.size()));
    return bool(in);
}

Read fromAppleDouble(const std::filesystem::path& file) {
    std::filesystem::path sidecar = file.parent_path() / ("._" + file.filename().string());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sidecar, ec)) return {};
    const uint64_t fileSize = std::filesystem::file_size(sidecar, ec);
    std::ifstream in(sidecar, std::ios::binary);
    if (ec || !in) return unreadable("cannot read " + sidecar.string());

    std::string head(kAppleDoubleHeader, '\0');
    if (fileSize < head.size() || !readAt(in, 0, head)) return damaged("AppleDouble header cut short");
    platform::BinaryReader h{std::string_view(head)};
    uint32_t magic = h.readUInt32();
    uint32_t version = h.readUInt32();
    // Bytes 8..23 are filler, and the entry count is the word at offset 24, the header's last two
    // bytes.
    h.setPosition(24);
    const size_t count = h.readUInt16();
    if (magic != kAppleDoubleMagic || (version != kAppleDoubleVersion1 && version != kAppleDoubleVersion2))
        return damaged("not an AppleDouble file");
    // The entry table is checked against the file size before it is allocated: three entries need
    // 26 + 3 * 12 = 62 bytes.
    if (fileSize < kAppleDoubleHeader + count * kAppleDoubleEntry) return damaged("AppleDouble entries cut short");
    std::string table(count * kAppleDoubleEntry, '\0');
    if (!readAt(in, kAppleDoubleHeader, table)) return unreadable("cannot read " + sidecar.string());

    platform::BinaryReader t{std::string_view(table)};
    for (size_t i = 0; i < count; ++i) {
        uint32_t id = t.readUInt32();
        // Offset and length are widened to 64 bits, so offset + length cannot wrap.
        uint64_t offset = t.readUInt32();
        uint64_t length = t.readUInt32();
        // Only the first resource fork entry counts, and a zero length gives no fork.
        if (id != kResourceForkEntry) continue;
        if (offset + length > fileSize) return damaged("resource fork entry beyond the AppleDouble file");
        if (length > kMaxForkSize) return damaged("resource fork too large");
        if (length == 0) return {};
        Read r{Status::Found, std::string(size_t(length), '\0'), {}};
        if (!readAt(in, offset, r.bytes)) return unreadable("cannot read " + sidecar.string());
        return r;
    }
    return {};
}

} // namespace

Read readResourceFork(const std::filesystem::path& file) {
    Read r = fromAttribute(file);
    // Only None falls back to the sidecar; a damaged or unreadable attribute is returned as it is.
    return r.status == Status::None ? fromAppleDouble(file) : r;
}

} // namespace rsrcfork
