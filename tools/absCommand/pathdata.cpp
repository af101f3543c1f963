/*
 * Turns stored path data into an absolute POSIX path. decodeArguments turns the hexadecimal text
 * into bytes, checks them against the decimal count and passes them to decodeData. decodeData
 * tries a bookmark, then an alias record, then plain text, and then scans later offsets for a
 * bookmark or alias record held inside the data. Every path returned comes from checkedPosix,
 * either directly or through posixFromColonPath. The le32 and be16 readers do no range checks of
 * their own, so each caller first confirms the span with fits.
 */
#include "pathdata.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace pathdata {

namespace {

// ---- bounded readers ------------------------------------------------------

bool fits(std::string_view d, size_t pos, size_t len) { return pos <= d.size() && len <= d.size() - pos; }

// Reads a little-endian 32-bit value; for example, bytes 04 10 00 00 give 0x1004.
uint32_t le32(std::string_view d, size_t pos) {
    auto b = [&](size_t i) { return uint32_t(uint8_t(d[pos + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// Reads a big-endian 16-bit value; for example, bytes 00 03 give 3.
uint16_t be16(std::string_view d, size_t pos) {
    return uint16_t(uint8_t(d[pos]) << 8 | uint8_t(d[pos + 1]));
}

// ---- text checks ----------------------------------------------------------

bool validUtf8(std::string_view s) {
    // Accepts only shortest-form sequences of up to four bytes. For example, C0 80 decodes with
    // n=1 to cp 0, which is below 0x80, so it is rejected as overlong.
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = uint8_t(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int n;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
        else return false;
        // A sequence cut short by the end of the text fails.
        if (s.size() - i < size_t(n) + 1) return false;
        for (int k = 1; k <= n; ++k) {
            uint8_t cc = uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = cp << 6 | (cc & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
        // Surrogate halves and values past the Unicode range are not scalar values.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// Printable text: valid UTF-8 without control characters.
bool printable(std::string_view s) {
    // Control bytes and DEL fail here; bytes of 0x80 and above pass this loop and are judged by
    // validUtf8.
    for (char ch : s) {
        uint8_t c = uint8_t(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return validUtf8(s);
}

std::string_view dropTrailingNuls(std::string_view s) {
    while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    return s;
}

// Legacy Japanese bytes (the notebook application's script) to UTF-8.
std::optional<std::string> fromShiftJis(std::string_view s) {
    // The STOP callback makes any illegal or unmappable byte fail the whole conversion instead of
    // being replaced. If a buffer proves too small, ICU reports an error and nothing is returned.
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("windows-31j", &err);
    if (U_FAILURE(err)) return std::nullopt;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    std::vector<UChar> u(s.size() * 2 + 2);
    int32_t ulen = ucnv_toUChars(cnv, u.data(), int32_t(u.size()), s.data(), int32_t(s.size()), &err);
    ucnv_close(cnv);
    if (U_FAILURE(err)) return std::nullopt;
    // Each UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for two
    // units, so this size is enough.
    std::string out(size_t(ulen) * 3 + 4, '\0');
    int32_t olen = 0;
    u_strToUTF8(out.data(), int32_t(out.size()), &olen, u.data(), ulen, &err);
    if (U_FAILURE(err)) return std::nullopt;
    out.resize(size_t(olen));
    return out;
}

// The longest path the system can open (PATH_MAX counts the closing NUL).
// Stored data may name one component any number of times; a longer path
// names nothing.
constexpr size_t kMaxPathLength = PATH_MAX - 1;

// A POSIX path we hand out: absolute, no longer than the system allows,
// printable, and without "." or ".." components (they would change which
// item the path names).
std::optional<std::string> checkedPosix(std::string p) {
    // Empty components, as in "//" or a trailing "/", are allowed. "/a/./b" yields the components
    // "a" and ".", so it is rejected.
    if (p.empty() || p.front() != '/' || p.size() > kMaxPathLength || !printable(p)) return std::nullopt;
    size_t start = 1;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string_view comp(p.data() + start, end - start);
        if (comp == "." || comp == "..") return std::nullopt;
        start = end + 1;
    }
    return p;
}

// ---- bookmark data --------------------------------------------------------

constexpr uint32_t kTocMagic = 0xFFFFFFFEu;
constexpr uint32_t kKeyTargetPath = 0x1004;
constexpr uint32_t kTypeString = 0x0101;
constexpr uint32_t kTypeArrayMask = 0x0600;

// off counts from base. The record is a 4-byte length, a 4-byte type, then the bytes, and only the
// string type is accepted.
std::optional<std::string> bookmarkString(std::string_view d, size_t base, uint32_t off) {
    size_t pos = base + off;
    if (!fits(d, pos, 8)) return std::nullopt;
    uint32_t len = le32(d, pos);
    uint32_t type = le32(d, pos + 4);
    if (type != kTypeString || !fits(d, pos + 8, len)) return std::nullopt;
    return std::string(d.substr(pos + 8, len));
}

// ---- alias records --------------------------------------------------------

constexpr int16_t kTagEnd = -1;
constexpr int16_t kTagCarbonPath = 2;
constexpr int16_t kTagPosixPath = 18;
constexpr int16_t kTagPosixMountPoint = 19;

struct AliasTags {
    std::optional<std::string> carbonPath, posixPath, mountPoint;
};

// Each entry is a signed big-endian tag, a length, then a value padded to even length. For
// example, tag 18 with length 5 occupies 4+5+1=10 bytes. If a tag repeats, its later value wins.
std::optional<AliasTags> aliasTags(std::string_view rec, size_t start) {
    AliasTags tags;
    size_t pos = start;
    while (fits(rec, pos, 4)) {
        int16_t tag = int16_t(be16(rec, pos));
        uint16_t len = be16(rec, pos + 2);
        if (tag == kTagEnd) return tags;
        if (!fits(rec, pos + 4, len)) return std::nullopt;
        std::string value(rec.substr(pos + 4, len));
        if (tag == kTagCarbonPath) tags.carbonPath = value;
        else if (tag == kTagPosixPath) tags.posixPath = value;
        else if (tag == kTagPosixMountPoint) tags.mountPoint = value;
        pos += 4 + len + (len & 1);
    }
    // No end mark: accept a record that ends exactly after its last entry.
    if (pos == rec.size()) return tags;
    return std::nullopt;
}

// Prefers the POSIX path tag, prefixed with the mount point. For example, mount "/Volumes/Disk/"
// and path "Users/x" give "/Volumes/Disk/Users/x". If that fails the checks, the carbon path is
// tried next.
std::optional<std::string> pathFromAliasTags(const AliasTags& t) {
    if (t.posixPath) {
        std::string p(dropTrailingNuls(*t.posixPath));
        if (!p.empty()) {
            if (p.front() != '/') p.insert(p.begin(), '/');
            if (t.mountPoint) {
                std::string m(dropTrailingNuls(*t.mountPoint));
                while (!m.empty() && m.back() == '/') m.pop_back();
                // A relative mount point rejects the alias outright, without trying the carbon
                // path.
                if (!m.empty() && m.front() != '/') return std::nullopt;
                p = m + p;
            }
            if (auto r = checkedPosix(p)) return r;
        }
    }
    if (t.carbonPath) {
        std::string_view raw = dropTrailingNuls(*t.carbonPath);
        std::optional<std::string> text;
        // Carbon path bytes are taken as UTF-8 when valid and are otherwise converted from the
        // legacy encoding.
        if (validUtf8(raw)) text = std::string(raw);
        else text = fromShiftJis(raw);
        if (text && printable(*text)) return posixFromColonPath(*text);
    }
    return std::nullopt;
}

// Layout sizes: the fixed part of a version 2 record is 150 bytes, that of a
// version 3 record 58 bytes; tagged entries follow.
constexpr size_t kAliasV2Fixed = 150;
constexpr size_t kAliasV3Fixed = 58;

} // namespace

// After the "book" header, every offset counts from base. The first word at base locates the
// table, which holds the magic at +4, the count at +16 and then 12-byte entries. The target-path
// entry points to an array of 4-byte offsets to name strings; for example, "Users" and "x" join to
// "/Users/x".
std::optional<std::string> pathFromBookmark(std::string_view d) {
    if (!fits(d, 0, 16) || d.substr(0, 4) != "book") return std::nullopt;
    uint32_t headerSize = le32(d, 12);
    if (headerSize < 16 || !fits(d, headerSize, 4)) return std::nullopt;
    size_t base = headerSize;
    size_t toc = base + le32(d, base);
    if (!fits(d, toc, 20) || le32(d, toc + 4) != kTocMagic) return std::nullopt;
    uint32_t count = le32(d, toc + 16);
    size_t entries = toc + 20;
    // Dividing instead of multiplying count by 12 avoids overflow and proves that every entry lies
    // inside the data.
    if (count > (d.size() - entries) / 12) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = entries + size_t(i) * 12;
        // The first target-path entry decides the result; if it is malformed, the bookmark fails
        // and later entries are not tried.
        if (le32(d, e) != kKeyTargetPath) continue;
        size_t rec = base + le32(d, e + 4);
        if (!fits(d, rec, 8)) return std::nullopt;
        uint32_t len = le32(d, rec);
        uint32_t type = le32(d, rec + 4);
        if ((type & 0xFFFFFF00u) != kTypeArrayMask || len % 4 != 0 || !fits(d, rec + 8, len))
            return std::nullopt;
        std::string path;
        for (uint32_t k = 0; k < len / 4; ++k) {
            auto comp = bookmarkString(d, base, le32(d, rec + 8 + size_t(k) * 4));
            if (!comp || comp->empty() || comp->find('/') != std::string::npos) return std::nullopt;
            path += '/';
            path += *comp;
            // Stops as soon as the path grows too long, instead of joining the whole array first.
            if (path.size() > kMaxPathLength) return std::nullopt;
        }
        if (path.empty()) path = "/";
        return checkedPosix(path);
    }
    return std::nullopt;
}

// Reads the size at 4 and the version at 6. The version sets the length of the fixed part, and
// tags are read only within the first size bytes.
std::optional<std::string> pathFromAlias(std::string_view d) {
    if (!fits(d, 0, 8)) return std::nullopt;
    size_t size = be16(d, 4);
    uint16_t version = be16(d, 6);
    size_t fixed;
    if (version == 2) fixed = kAliasV2Fixed;
    else if (version == 3) fixed = kAliasV3Fixed;
    else return std::nullopt;
    if (size < fixed || size > d.size()) return std::nullopt;
    auto tags = aliasTags(d.substr(0, size), fixed);
    if (!tags) return std::nullopt;
    return pathFromAliasTags(*tags);
}

// The first name is the volume, which is used as /Volumes/<volume> only if that directory exists
// here; otherwise the rest is rooted at "/". For example, "Disk:Users:x:" gives
// "/Volumes/Disk/Users/x" or "/Users/x", and "Disk:" alone gives "/Volumes/Disk" or "/".
std::optional<std::string> posixFromColonPath(std::string_view colon) {
    if (colon.empty() || colon.front() == ':' || !printable(colon)) return std::nullopt;
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        size_t end = colon.find(':', start);
        if (end == std::string_view::npos) {
            names.emplace_back(colon.substr(start));
            break;
        }
        names.emplace_back(colon.substr(start, end - start));
        start = end + 1;
    }
    // Only one trailing empty name is dropped, so "a::" keeps an empty name and fails.
    if (names.size() > 1 && names.back().empty()) names.pop_back();  // a folder's trailing ":"
    std::string volume = names.front();
    for (size_t i = 1; i < names.size(); ++i) {
        std::string& n = names[i];
        if (n.empty() || n == "." || n == "..") return std::nullopt;
        for (char& c : n)
            if (c == '/') c = ':';
    }
    if (volume == "." || volume == ".." || volume.find('/') != std::string::npos) return std::nullopt;

    std::string path;
    std::error_code ec;
    std::string mounted = "/Volumes/" + volume;
    // The error_code form makes a failed check count as not mounted instead of throwing.
    if (std::filesystem::is_directory(mounted, ec)) path = mounted;
    for (size_t i = 1; i < names.size(); ++i) path += "/" + names[i];
    if (path.empty()) path = "/";
    return checkedPosix(path);
}

std::optional<std::string> pathFromText(std::string_view d) {
    std::string_view s = dropTrailingNuls(d);
    if (s.empty() || !printable(s)) return std::nullopt;
    if (s.front() == '/') return checkedPosix(std::string(s));
    if (s.find(':') != std::string_view::npos) return posixFromColonPath(s);
    return std::nullopt;
}

Result decodeData(const std::string& bytes) {
    Result r;
    if (bytes.empty()) {
        r.message = "the path data is empty.";
        return r;
    }
    std::string_view d(bytes);
    std::optional<std::string> p = pathFromBookmark(d);
    if (!p) p = pathFromAlias(d);
    if (!p) p = pathFromText(d);
    // A bookmark or an alias record held inside a larger record.
    constexpr int kMaxCandidates = 4096;
    int candidates = 0;
    // The scan starts at offset 1 because offset 0 was already tried, and it stops at the first
    // path found. An alias candidate needs byte 6 zero, byte 7 equal to 2 or 3, and a size that
    // fits. At most 4096 candidates are parsed.
    for (size_t off = 1; !p && off + 8 <= d.size() && candidates < kMaxCandidates; ++off) {
        std::string_view rest = d.substr(off);
        if (rest.substr(0, 4) == "book") {
            ++candidates;
            p = pathFromBookmark(rest);
        } else if (uint8_t(rest[6]) == 0 && (rest[7] == 2 || rest[7] == 3) && be16(rest, 4) >= kAliasV3Fixed &&
                   be16(rest, 4) <= rest.size()) {
            ++candidates;
            p = pathFromAlias(rest);
        }
    }
    if (!p) {
        r.message = "the path data names no path that can be read.";
        return r;
    }
    r.status = Status::Ok;
    r.path = *p;
    return r;
}

Result decodeArguments(std::string_view hex, std::string_view count) {
    Result r;
    // BadData is set first, so every early return carries it; only decodeData's own result
    // replaces it.
    r.status = Status::BadData;
    if (hex.size() % 2 != 0) {
        r.message = "the path data is not hexadecimal text.";
        return r;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            r.message = "the path data is not hexadecimal text.";
            return r;
        }
        // For example, "2f" gives 2×16+15=47, the byte '/'; hex "2f61" with count "2" decodes to
        // "/a" and is returned as a text path.
        bytes.push_back(char(hi << 4 | lo));
    }
    // At most nine digits, so n cannot overflow during the multiply-and-add.
    if (count.empty() || count.size() > 9) {
        r.message = "the byte count is not a number.";
        return r;
    }
    size_t n = 0;
    for (char c : count) {
        if (c < '0' || c > '9') {
            r.message = "the byte count is not a number.";
            return r;
        }
        n = n * 10 + size_t(c - '0');
    }
    if (n != bytes.size()) {
        r.message = "the byte count does not match the path data.";
        return r;
    }
    return decodeData(bytes);
}

} // namespace pathdata
