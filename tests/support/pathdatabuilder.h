#pragma once
// Builds the stored path data that absCommand decodes: classic alias records
// and bookmark data, byte by byte from their layouts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One tagged entry of an alias record (2 the colon path, 18 the POSIX path,
// 19 the mount point, ...).
struct AliasTag {
    int tag;
    std::string value;
};

// A classic alias record of version 2 (150-byte fixed part) or 3 (58 bytes)
// with the given tagged entries and the end mark.
std::string aliasRecord(int version, const std::vector<AliasTag>& tags);

// Bookmark data: header, one table of contents with the target path array,
// which names its components `times` times over.
std::string bookmark(const std::vector<std::string>& components, size_t times = 1);

// Overwrites four bytes at pos with v, little-endian (bookmark offsets).
void setLe32(std::string& s, size_t pos, uint32_t v);

} // namespace testsupport
