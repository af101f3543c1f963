// UTF-16 to UTF-8 the way QString::toUtf8 converts it, appended to a buffer
// the caller keeps: for readers and writers that convert many short texts
// one after another (a page's characters, a list's cells), without a
// QByteArray made for each.
#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes the UTF-8 of the `count` UTF-16 units unit(0) to unit(count - 1)
// to out, which has room for 3 * count bytes (a unit takes three bytes at
// most, a pair of units four), and answers how many it wrote. Nothing when a
// unit is a surrogate without its other half: Qt has a replacement of its
// own for those, so the caller converts such a text through Qt.
template <typename Unit>
std::optional<std::size_t> Utf8Into(char* out, std::size_t count, Unit unit) {
    char* p = out;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t u = char16_t(unit(i));
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (u < 0xD800 || u >= 0xE000) {
            p[0] = char(0xE0 | (u >> 12));
            p[1] = char(0x80 | ((u >> 6) & 0x3F));
            p[2] = char(0x80 | (u & 0x3F));
            p += 3;
        } else {
            const char16_t low = i + 1 < count ? char16_t(unit(i + 1)) : 0;
            if (u >= 0xDC00 || low < 0xDC00 || low >= 0xE000) return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            ++i;
            p[0] = char(0xF0 | (u >> 18));
            p[1] = char(0x80 | ((u >> 12) & 0x3F));
            p[2] = char(0x80 | ((u >> 6) & 0x3F));
            p[3] = char(0x80 | (u & 0x3F));
            p += 4;
        }
    }
    return std::size_t(p - out);
}

// The UTF-8 of the units appended to out as Utf8Into writes it; false, with
// out as it was, where Utf8Into writes nothing.
template <typename Unit>
bool AppendUtf8(std::string& out, std::size_t count, Unit unit) {
    const std::size_t start = out.size();
    out.resize(start + 3 * count);
    const std::optional<std::size_t> written = Utf8Into(out.data() + start, count, unit);
    out.resize(start + written.value_or(0));
    return written.has_value();
}

// The same for a text, through Qt where a surrogate stands alone (out has
// room for 3 * text.size() bytes, which Qt's conversion never passes).
inline std::size_t Utf8Into(char* out, QStringView text) {
    const auto unit = [text](std::size_t i) { return text[qsizetype(i)].unicode(); };
    if (const std::optional<std::size_t> written = Utf8Into(out, std::size_t(text.size()), unit)) return *written;
    const QByteArray bytes = text.toUtf8();
    std::memcpy(out, bytes.constData(), std::size_t(bytes.size()));
    return std::size_t(bytes.size());
}

inline void AppendUtf8(std::string& out, QStringView text) {
    const std::size_t start = out.size();
    out.resize(start + 3 * std::size_t(text.size()));
    out.resize(start + Utf8Into(out.data() + start, text));
}

// Whether text, read from bytes by QString::fromUtf8, gives the bytes back
// when converted to UTF-8 (as Utf8Into and QString::toUtf8 convert): no
// byte-order mark led the bytes (fromUtf8 drops it), and no replacement
// character stands in the text (fromUtf8 puts one where the bytes are no
// UTF-8; a text that held one of its own is taken as one that may not).
inline bool ReadsBackAsIs(std::string_view bytes, QStringView text) {
    return !bytes.starts_with("\xEF\xBB\xBF") && !text.contains(QChar::ReplacementCharacter);
}

} // namespace platform
