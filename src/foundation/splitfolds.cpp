#include "foundation/splitfolds.h"

namespace TextEnco {

namespace {

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes a UTF-8 sequence takes when it starts with c; 1 for anything else.
size_t sequenceLength(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2) return 2;
    return 1;
}

// Length of a fold (CR LF, LF or CR, then one space) at pos, 0 when none.
size_t foldAt(std::string_view s, size_t pos) {
    size_t eol = 0;
    if (s.compare(pos, 2, "\r\n") == 0) eol = 2;
    else if (pos < s.size() && (s[pos] == '\n' || s[pos] == '\r')) eol = 1;
    if (eol == 0 || pos + eol >= s.size() || s[pos + eol] != ' ') return 0;
    return eol + 1;
}

} // namespace

std::string JoinSplitFolds(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[pos]);
        const size_t len = sequenceLength(c);
        out += char(c);
        ++pos;
        // Copy the rest of a multi-byte sequence, stepping over any fold that
        // stands between its bytes; a fold before a byte that does not
        // continue the sequence stays where it is.
        for (size_t have = 1; have < len && pos < bytes.size(); ++have) {
            size_t fold = foldAt(bytes, pos);
            if (fold != 0 && pos + fold < bytes.size() &&
                isContinuationByte(static_cast<unsigned char>(bytes[pos + fold])))
                pos += fold;
            if (!isContinuationByte(static_cast<unsigned char>(bytes[pos]))) break;
            out += bytes[pos++];
        }
    }
    return out;
}

} // namespace TextEnco
