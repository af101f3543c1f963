#pragma once
// The styled-text byte string: the style runs of a styled text written as
// records back to back, with no count, no lengths and no terminator.
//
// One record:
//   offset 0  bold       1 byte (1 set, 0 clear)
//   offset 1  italic     1 byte
//   offset 2  underline  1 byte
//   offset 3  size       signed 16-bit, points truncated toward zero
//   offset 5  colour     32-bit colour cell (see StyleRun::color)
//   offset 9  font name  bytes, then NUL
//   then      text       UTF-8 bytes, then NUL
// Card page bodies keep the numbers little-endian, board item bodies
// big-endian; nothing else differs.
//
// The byte string is built in memory: nothing is written to disk.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class AttributedText;
}

namespace Globals {

// One style run of a styled text.
struct StyleRun {
    std::string text;   // UTF-8
    std::string font;   // font name, as the run gives it (UTF-8 for names made here)
    float size = 12.0f; // points
    // The colour cell: 0xTTRRGGBB, red in bits 16-23, green in 8-15, blue in
    // 0-7 and a transparency byte in 24-31 (0 = opaque). It is stored as one
    // 32-bit number in the form's byte order.
    uint32_t color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    static constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    uint8_t red() const { return uint8_t(color >> 16); }
    uint8_t green() const { return uint8_t(color >> 8); }
    uint8_t blue() const { return uint8_t(color); }
    uint8_t transparency() const { return uint8_t(color >> 24); }

    bool operator==(const StyleRun&) const = default;
};

// A styled text: an ordered list of style runs.
class StyledText {
public:
    std::vector<StyleRun> runs;

    size_t runCount() const { return runs.size(); }
    // The plain text of all runs, in order.
    std::string text() const;

    // The styled text of an area that holds `attr`: one run per stretch of
    // equal style (attributes a styled text cannot carry, such as links, are
    // dropped). A run without a font gets `defaultFont` at 12 points, one
    // without a colour black.
    static StyledText fromAttributedText(const platform::AttributedText& attr,
                                         const std::string& defaultFont = std::string());
    // The attributed text an area shows for this styled text: each run with
    // its font, colour, and NSUnderline 1 when underlined.
    platform::AttributedText toAttributedText() const;

    bool operator==(const StyledText&) const = default;
};

// The card form of the styled text a text area holds.
std::string gStyleGet(const StyledText& area);
std::string gStyleGet(const platform::AttributedText& area);

// Card form (little-endian) back to styled text, one run per record.
StyledText gStyleSet(std::string_view bytes);

// Board form (big-endian); font names go through gStyleSetFnameCocoa, and a
// run whose name comes back empty gets `font`.
StyledText gStyleSetAlt(std::string_view bytes, const std::string& font);

// English name of a Japanese font name (the name itself when no row of the
// table matches). The name is first made UTF-8 with TextEnco::gEncUTF8alt,
// assuming Shift_JIS when its encoding cannot be told.
std::string gStyleSetFnameCocoa(const std::string& name);

// True when the runs of a card-form byte string are not all of one style
// (font name ignoring case, whole points, bold, italic, underline, colour).
bool gStyleCount(std::string_view bytes);

} // namespace Globals
