#pragma once
// PackBits run-length data: a flag byte n, then n + 1 literal units
// (n 0..127), one unit repeated 1 - n times (n -1..-127), or nothing (-128).
#include <cstdint>
#include <span>
#include <string_view>

namespace packbits {

// Unpacks in into out, in units of unitSize bytes (1, or 2 for 16-bit
// pixels). Output past the end of out is dropped and a short result leaves
// the rest of out as it was, so a sloppy encoder still gives its row; false
// only when a run or literal needs more input than there is.
bool unpack(std::string_view in, std::span<uint8_t> out, int unitSize);

} // namespace packbits
