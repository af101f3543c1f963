#include "foundation/styledtext.h"

#include "platform/binarystream.h"
#include "platform/text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cmath>

namespace Globals {

namespace {

std::string withoutNul(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\0') out.push_back(c);
    return out;
}

int16_t truncatedSize(float size) {
    if (!std::isfinite(size)) return 0;
    double t = std::trunc(static_cast<double>(size));
    if (t > 32767.0) return 32767;
    if (t < -32768.0) return -32768;
    return static_cast<int16_t>(t);
}

std::string encode(const StyledText& styled, platform::ByteOrder order) {
    platform::BinaryWriter w(order);
    for (const StyleRun& run : styled.runs) {
        w.writeUInt8(run.bold ? 1 : 0);
        w.writeUInt8(run.italic ? 1 : 0);
        w.writeUInt8(run.underline ? 1 : 0);
        w.writeInt16(truncatedSize(run.size));
        w.writeUInt32(run.color);
        // The format has no room for a NUL inside a name or a text: such
        // characters are left out rather than cutting the record short.
        w.writeCString(withoutNul(run.font));
        w.writeCString(withoutNul(run.text));
    }
    return w.take();
}

// Reads records until the data ends. A record cut short by the end of the
// data yields what it holds: missing numbers read as 0, a name or text
// without its NUL runs to the end of the data.
template <typename FontFn>
StyledText decode(std::string_view bytes, platform::ByteOrder order, FontFn fontName) {
    StyledText out;
    platform::BinaryReader r(bytes, order);
    while (!r.atEnd()) {
        StyleRun run;
        run.bold = r.readUInt8() != 0;
        run.italic = r.readUInt8() != 0;
        run.underline = r.readUInt8() != 0;
        run.size = static_cast<float>(r.readInt16());
        run.color = r.readUInt32();
        run.font = fontName(r.readCString());
        run.text = r.readCString();
        out.runs.push_back(std::move(run));
        if (r.failed()) break;
    }
    return out;
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// A font name as UTF-8: names that already are UTF-8 stay as they are, any
// other bytes are taken as Shift_JIS (the Mac Japanese code page).
std::string fontNameAsUtf8(const std::string& name) {
    if (isValidUtf8(name)) return name;
    UErrorCode err = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("cp932", &err);
    if (U_FAILURE(err) || !conv) return name;
    icu::UnicodeString u(name.data(), static_cast<int32_t>(name.size()), conv, err);
    ucnv_close(conv);
    if (U_FAILURE(err)) return name;
    std::string out;
    u.toUTF8String(out);
    return out;
}

struct FontRow {
    const char* search;
    const char* result;
};

const FontRow kFontRows[] = {
    {"ギノ角ゴ Pro W3", "Hiragino Kaku Gothic Pro W3"},
    {"ギノ角ゴ Pro W6", "Hiragino Kaku Gothic Pro W6"},
    {"ギノ角ゴ ProN W3", "Hiragino Kaku Gothic ProN W3"},
    {"ギノ角ゴ ProN W6", "Hiragino Kaku Gothic ProN W6"},
    {"ギノ角ゴ Std ", "Hiragino Kaku Gothic Std"},
    {"ギノ角ゴ StdN", "Hiragino Kaku Gothic StdN"},
    {"ギノ丸ゴ Pro ", "Hiragino Maru Gothic Pro"},
    {"ギノ丸ゴ ProN", "Hiragino Maru Gothic ProN"},
    {"ギノ明朝 Pro W3", "Hiragino Mincho Pro W3"},
    {"ギノ明朝 Pro W6", "Hiragino Mincho Pro W6"},
    {"ギノ明朝 ProN W3", "Hiragino Mincho ProN W3"},
    {"ギノ明朝 ProN W6", "Hiragino Mincho ProN W6"},
    {"小塚ゴシック Pr6N B", "Kozuka Gothic Pr6N B"},
    {"小塚ゴシック Pr6N EL", "Kozuka Gothic Pr6N EL"},
    {"小塚ゴシック Pr6N H", "Kozuka Gothic Pr6N H"},
    {"小塚ゴシック Pr6N L", "Kozuka Gothic Pr6N L"},
    {"小塚ゴシック Pr6N M", "Kozuka Gothic Pr6N M"},
    {"小塚ゴシック Pr6N R", "Kozuka Gothic Pr6N R"},
    {"小塚明朝 Pr6N B", "Kozuka Mincho Pr6N B"},
    {"小塚明朝 Pr6N EL", "Kozuka Mincho Pr6N EL"},
    {"小塚明朝 Pr6N H", "Kozuka Mincho Pr6N H"},
    {"小塚明朝 Pr6N L", "Kozuka Mincho Pr6N L"},
    {"小塚明朝 Pr6N M", "Kozuka Mincho Pr6N M"},
    {"小塚明朝 Pr6N R", "Kozuka Mincho Pr6N R"},
};

bool sameStyle(const StyleRun& a, const StyleRun& b) {
    return truncatedSize(a.size) == truncatedSize(b.size) && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline && a.color == b.color &&
           platform::EqualsCI(a.font, b.font);
}

} // namespace

std::string StyledText::text() const {
    std::string out;
    for (const StyleRun& run : runs) out += run.text;
    return out;
}

std::string gStyleGet(const StyledText& area) {
    return encode(area, platform::ByteOrder::Little);
}

StyledText gStyleSet(std::string_view bytes) {
    return decode(bytes, platform::ByteOrder::Little, [](std::string name) { return name; });
}

StyledText gStyleSetAlt(std::string_view bytes, const std::string& font) {
    return decode(bytes, platform::ByteOrder::Big, [&font](const std::string& stored) {
        std::string name = gStyleSetFnameCocoa(stored);
        return name.empty() ? font : name;
    });
}

std::string gStyleSetFnameCocoa(const std::string& name) {
    std::string utf8 = fontNameAsUtf8(name);
    for (const FontRow& row : kFontRows)
        if (platform::ContainsCI(utf8, row.search)) return row.result;
    return utf8;
}

bool gStyleCount(std::string_view bytes) {
    StyledText styled = gStyleSet(bytes);
    for (size_t i = 1; i < styled.runs.size(); ++i)
        if (!sameStyle(styled.runs[0], styled.runs[i])) return true;
    return false;
}

} // namespace Globals
