#include "packbits.h"

#include <algorithm>

namespace packbits {

namespace {

// Appends n bytes of src at out[at], as far as out reaches.
size_t put(std::span<uint8_t> out, size_t at, const char* src, size_t n) {
    size_t fit = at < out.size() ? std::min(n, out.size() - at) : 0;
    std::copy_n(reinterpret_cast<const uint8_t*>(src), fit, out.begin() + std::ptrdiff_t(at));
    return at + n;
}

} // namespace

bool unpack(std::string_view in, std::span<uint8_t> out, int unitSize) {
    const size_t unit = size_t(unitSize);
    size_t pos = 0, at = 0;
    while (pos < in.size()) {
        int n = int8_t(in[pos++]);
        if (n == -128) continue;
        if (n >= 0) {
            size_t len = size_t(n + 1) * unit;
            if (len > in.size() - pos) return false;
            at = put(out, at, in.data() + pos, len);
            pos += len;
        } else {
            if (unit > in.size() - pos) return false;
            // Past the end of the row nothing is written; the input still counts.
            for (int k = 0; k < 1 - n && at < out.size(); ++k) at = put(out, at, in.data() + pos, unit);
            pos += unit;
        }
    }
    return true;
}

} // namespace packbits
