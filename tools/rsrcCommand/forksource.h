#pragma once
// The resource fork of a file as Linux file servers keep it for Mac clients:
// the extended attribute "user.com.apple.ResourceFork" of the file, else the
// resource fork entry (id 2) of the AppleDouble file "._NAME" beside it.
#include <cstddef>
#include <filesystem>
#include <string>

namespace rsrcfork {

// A resource fork cannot address more than this (24-bit data offsets plus
// a 16-bit map); anything larger is refused before it is read.
inline constexpr size_t kMaxForkSize = size_t(32) << 20;

enum class Status { Found, None, Damaged, Unreadable };

struct Read {
    Status status = Status::None;
    std::string bytes;  // the fork, when found
    std::string why;    // when damaged or unreadable
};

// The first of the two places that holds a non-empty fork gives it.
Read readResourceFork(const std::filesystem::path& file);

} // namespace rsrcfork
