#include "foundation/styledtext.h"

#include "foundation/textenco.h"
#include "platform/attributedtext.h"
#include "platform/binarystream.h"
#include "platform/text.h"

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

// The bytes without their NULs, then a NUL; bytes that hold none are
// written as they are.
void writeNulEnded(platform::BinaryWriter& w, std::string_view s) {
    if (s.find('\0') == std::string_view::npos) w.writeCString(s);
    else w.writeCString(withoutNul(s));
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
    // Nine bytes of style and the two ended strings a run.
    size_t bytes = 0;
    for (const StyleRun& run : styled.runs) bytes += 9 + run.font.size() + 1 + run.text.size() + 1;
    w.reserve(bytes);
    for (const StyleRun& run : styled.runs) {
        w.writeUInt8(run.bold ? 1 : 0);
        w.writeUInt8(run.italic ? 1 : 0);
        w.writeUInt8(run.underline ? 1 : 0);
        w.writeInt16(truncatedSize(run.size));
        w.writeUInt32(run.color);
        // The format has no room for a NUL inside a name or a text: such
        // characters are left out rather than cutting the record short.
        writeNulEnded(w, run.font);
        writeNulEnded(w, run.text);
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

StyledText StyledText::fromAttributedText(const platform::AttributedText& attr,
                                          const std::string& defaultFont) {
    StyledText out;
    qsizetype pos = 0;
    for (const platform::TextRun& textRun : attr.runs()) {
        const platform::TextAttributes& a = textRun.attributes;
        StyleRun run;
        run.text = attr.text().mid(pos, textRun.length).toStdString();
        pos += textRun.length;
        if (a.font) {
            run.font = a.font->name.toStdString();
            run.size = static_cast<float>(a.font->size);
            run.bold = a.font->bold;
            run.italic = a.font->italic;
        } else {
            run.font = defaultFont;
        }
        run.underline = a.underline.value_or(0) != 0;
        if (a.color) {
            const platform::TextColor& c = *a.color;
            run.color = (uint32_t(255 - c.alpha8()) << 24) |
                        StyleRun::rgb(uint8_t(c.red8()), uint8_t(c.green8()), uint8_t(c.blue8()));
        }
        // Runs that differ only in what a styled text cannot hold become one.
        if (!out.runs.empty()) {
            StyleRun& last = out.runs.back();
            StyleRun probe = run;
            probe.text = last.text;
            if (probe == last) {
                last.text += run.text;
                continue;
            }
        }
        out.runs.push_back(std::move(run));
    }
    return out;
}

platform::AttributedText StyledText::toAttributedText() const {
    // Made in one go: appending run by run would merge the whole run list
    // again at every run, quadratic in the runs of a long byte string.
    QString text;
    std::vector<platform::TextRun> textRuns;
    textRuns.reserve(runs.size());
    for (const StyleRun& run : runs) {
        platform::TextAttributes a;
        platform::TextFont font;
        font.name = QString::fromStdString(run.font);
        font.size = run.size;
        font.bold = run.bold;
        font.italic = run.italic;
        a.font = font;
        if (run.underline) a.underline = 1;
        a.color = platform::TextColor::fromRgb8(run.red(), run.green(), run.blue(),
                                                255 - run.transparency());
        const QString piece = QString::fromStdString(run.text);
        text += piece;
        textRuns.push_back({piece.size(), std::move(a)});
    }
    // The runs cover the text exactly; empty ones and equal neighbours merge.
    return platform::AttributedText::fromRuns(std::move(text), std::move(textRuns)).value_or(platform::AttributedText());
}

std::string gStyleGet(const platform::AttributedText& area) {
    return gStyleGet(StyledText::fromAttributedText(area));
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
    std::string utf8 = TextEnco::gEncUTF8alt(name, "Shift_JIS");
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
