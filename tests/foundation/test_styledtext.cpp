/*
 * Tests the styled-text byte forms and their conversions. gStyleGet writes each run as a card-form
 * record: three flag bytes, a little-endian 16-bit size, a little-endian colour word, then a
 * NUL-ended font and NUL-ended text; gStyleSet reads that form back. gStyleSetAlt reads the
 * big-endian board form and maps stored font names, and gStyleCount reports whether the runs
 * differ in style. StyledText also converts to and from platform::AttributedText. Local helpers
 * build runs, encode board records by hand and render bytes as hex for exact comparison.
 */
#include "foundation/styledtext.h"

#include "platform/attributedtext.h"
#include "platform/binarystream.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using Globals::StyledText;
using Globals::StyleRun;

namespace {

// Colour and the three flags default to black and off.
StyleRun run(std::string text, std::string font, float size, uint32_t color = 0, bool bold = false,
             bool italic = false, bool underline = false) {
    StyleRun r;
    r.text = std::move(text);
    r.font = std::move(font);
    r.size = size;
    r.color = color;
    r.bold = bold;
    r.italic = italic;
    r.underline = underline;
    return r;
}

StyledText styled(std::vector<StyleRun> runs) {
    StyledText s;
    s.runs = std::move(runs);
    return s;
}

// A record in the board form (big-endian numbers), built by hand.
std::string boardRecord(const StyleRun& r) {
    // Fields are written in the same order as the card form, but the size and colour are
    // big-endian.
    platform::BinaryWriter w(platform::ByteOrder::Big);
    w.writeUInt8(r.bold);
    w.writeUInt8(r.italic);
    w.writeUInt8(r.underline);
    w.writeInt16(static_cast<int16_t>(r.size));
    w.writeUInt32(r.color);
    w.writeCString(r.font);
    w.writeCString(r.text);
    return w.take();
}

// Renders uppercase, space-separated byte pairs, so "abc" becomes "61 62 63".
std::string hex(const std::string& s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

} // namespace

TEST(StyledTextBytes, OneBoldRunIsNineteenBytesInTheCardForm) {
    std::string bytes = Globals::gStyleGet(styled({run("abc", "osaka", 12, 0, true)}));
    // This is 3 flag bytes (bold 01), size 0C 00, colour 00 00 00 00, "osaka" plus NUL and "abc"
    // plus NUL: 3+2+4+6+4 = 19 bytes.
    EXPECT_EQ(hex(bytes), "01 00 00 0C 00 00 00 00 00 6F 73 61 6B 61 00 61 62 63 00");

    StyledText back = Globals::gStyleSet(bytes);
    ASSERT_EQ(back.runs.size(), 1u);
    EXPECT_EQ(back.runs[0], run("abc", "osaka", 12, 0, true));
}

TEST(StyledTextBytes, SeveralRunsRoundTripWithColourFlagsAndUtf8) {
    StyledText in = styled({
        run("普通の", "Hiragino Mincho ProN W3", 14, StyleRun::rgb(0, 0, 0)),
        run("太字", "Osaka", 14, StyleRun::rgb(0xFF, 0x10, 0x20), true),
        run("斜体 𠮷", "Osaka", 9, StyleRun::rgb(1, 2, 3), false, true, true),
        run("", "", 0),
    });
    std::string bytes = Globals::gStyleGet(in);
    // Colour cell little-endian: blue, green, red, transparency.
    EXPECT_NE(bytes.find(std::string("\x20\x10\xFF\x00", 4)), std::string::npos);
    // The empty last run survives the round trip as a run of its own.
    EXPECT_EQ(Globals::gStyleSet(bytes), in);
    EXPECT_EQ(Globals::gStyleSet(bytes).text(), "普通の太字斜体 𠮷");
}

TEST(StyledTextBytes, SizeIsTruncatedTowardZeroAndClamped) {
    struct Case { float in; int16_t out; };
    // The size is truncated toward zero and then clamped to the int16 range, so 12.7 gives 12,
    // -3.9 gives -3 and 1e9 gives 32767.
    for (Case c : {Case{12.7f, 12}, Case{-3.9f, -3}, Case{0.4f, 0}, Case{1e9f, 32767},
                   Case{-1e9f, -32768}}) {
        std::string bytes = Globals::gStyleGet(styled({run("x", "f", c.in)}));
        platform::BinaryReader r(bytes, platform::ByteOrder::Little);
        // Offset 3 skips the three flag bytes to reach the size.
        r.setPosition(3);
        EXPECT_EQ(r.readInt16(), c.out) << c.in;
        EXPECT_EQ(Globals::gStyleSet(bytes).runs.at(0).size, static_cast<float>(c.out));
    }
}

TEST(StyledTextBytes, NulCharactersAreLeftOutSoLaterRecordsStayIntact) {
    // Embedded NULs are dropped from font and text ("os\0aka" gives "osaka"), so each terminator
    // still ends its field and the next record is read whole.
    StyledText in = styled({run(std::string("a\0b", 3), std::string("os\0aka", 6), 12),
                            run("next", "f", 10)});
    StyledText back = Globals::gStyleSet(Globals::gStyleGet(in));
    ASSERT_EQ(back.runs.size(), 2u);
    EXPECT_EQ(back.runs[0].text, "ab");
    EXPECT_EQ(back.runs[0].font, "osaka");
    EXPECT_EQ(back.runs[1].text, "next");
}

TEST(StyledTextBytes, EmptyAndTruncatedInputsStayInsideTheData) {
    EXPECT_TRUE(Globals::gStyleSet("").runs.empty());
    EXPECT_TRUE(Globals::gStyleGet(StyledText{}).empty());
    EXPECT_FALSE(Globals::gStyleCount(""));

    std::string full = Globals::gStyleGet(styled({run("abc", "osaka", 12, 0x00112233, true)}));
    // Every cut keeps the leading bold byte, so each prefix reads as one run with bold set, and
    // its font and text together never exceed the bytes read.
    for (size_t n = 1; n < full.size(); ++n) {
        // Every prefix reads without leaving its data, as one (partial) run.
        std::string cut = full.substr(0, n);
        StyledText back = Globals::gStyleSet(std::string_view(cut));
        ASSERT_EQ(back.runs.size(), 1u) << n;
        EXPECT_TRUE(back.runs[0].bold);
        EXPECT_LE(back.runs[0].font.size() + back.runs[0].text.size(), n);
    }
    // Flag bytes other than 0 and 1 read as set.
    std::string odd = full;
    // Any nonzero flag byte reads as set.
    odd[1] = '\x07';
    EXPECT_TRUE(Globals::gStyleSet(odd).runs[0].italic);
}

TEST(StyledTextBytes, BoardFormIsBigEndianAndMapsFontNames) {
    StyleRun r = run("本文", "ヒラギノ角ゴ ProN W3", 12, StyleRun::rgb(0x12, 0x34, 0x56));
    std::string bytes = boardRecord(r) + boardRecord(run("b", "", 10)) + boardRecord(run("c", "Monaco", 9));
    // Bytes 3 to 8 are the big-endian size 00 0C and the colour 00 12 34 56.
    EXPECT_EQ(hex(bytes.substr(3, 6)), "00 0C 00 12 34 56");

    StyledText back = Globals::gStyleSetAlt(bytes, "Osaka");
    ASSERT_EQ(back.runs.size(), 3u);
    EXPECT_EQ(back.runs[0].font, "Hiragino Kaku Gothic ProN W3");
    EXPECT_EQ(back.runs[0].size, 12.0f);
    EXPECT_EQ(back.runs[0].color, StyleRun::rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(back.runs[0].text, "本文");
    EXPECT_EQ(back.runs[1].font, "Osaka");  // empty stored name: the caller's font
    EXPECT_EQ(back.runs[1].text, "b");
    EXPECT_EQ(back.runs[2].font, "Monaco");  // in no row: kept

    // The card form of the same bytes reads the size little-endian.
    EXPECT_EQ(Globals::gStyleSet(bytes).runs[0].size, static_cast<float>(0x0C00));
}

TEST(StyledTextBytes, FontNameTable) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"ヒラギノ角ゴ ProN W3", "Hiragino Kaku Gothic ProN W3"},
        {"ヒラギノ角ゴ Pro W3", "Hiragino Kaku Gothic Pro W3"},
        {"ヒラギノ角ゴ Std W8", "Hiragino Kaku Gothic Std"},
        {"ヒラギノ角ゴ StdN W8", "Hiragino Kaku Gothic StdN"},
        {"ヒラギノ丸ゴ Pro W4", "Hiragino Maru Gothic Pro"},
        {"ヒラギノ丸ゴ ProN W4", "Hiragino Maru Gothic ProN"},
        {"ヒラギノ明朝 ProN W6", "Hiragino Mincho ProN W6"},
        {"小塚明朝 Pr6N EL", "Kozuka Mincho Pr6N EL"},
        {"小塚ゴシック pr6n r", "Kozuka Gothic Pr6N R"},  // letter case does not matter
        {"osaka", "osaka"},
        {"", ""},
        // "ヒラギノ角ゴ ProN W6" in Shift_JIS
        {"\x83\x71\x83\x89\x83\x4D\x83\x6D\x8A\x70\x83\x53 ProN W6", "Hiragino Kaku Gothic ProN W6"},
        // "平成明朝" in Shift_JIS: converted, in no row
        {"\x95\xBD\x90\xAC\x96\xBE\x92\xA9", "平成明朝"},
    };
    // Names are matched without regard to letter case, and the mapped result can drop a weight
    // suffix. Bytes that are not UTF-8 are first converted from Shift_JIS, and names in no row are
    // returned as converted.
    for (const Case& c : cases) EXPECT_EQ(Globals::gStyleSetFnameCocoa(c.in), c.out) << c.in;
}

TEST(StyledTextBytes, MixedStyleCheck) {
    StyleRun base = run("one", "Osaka", 12, StyleRun::rgb(1, 2, 3));
    // The second run differs from the first only in the field each case changes.
    auto twoRuns = [&](StyleRun second) {
        return Globals::gStyleCount(Globals::gStyleGet(styled({base, second})));
    };
    StyleRun r = base;
    r.text = "other text";
    EXPECT_FALSE(twoRuns(r));
    r = base;
    r.font = "OSAKA";
    EXPECT_FALSE(twoRuns(r));
    r = base;
    // 12.6 is stored as 12, so it equals the base size; text and font-name case do not count as
    // differences either.
    r.size = 12.6f;  // whole points
    EXPECT_FALSE(twoRuns(r));
    r = base;
    r.underline = true;
    EXPECT_TRUE(twoRuns(r));
    r = base;
    r.color = StyleRun::rgb(1, 2, 4);
    EXPECT_TRUE(twoRuns(r));
    r = base;
    r.size = 13;
    EXPECT_TRUE(twoRuns(r));
    r = base;
    r.bold = true;
    EXPECT_TRUE(twoRuns(r));
    r = base;
    r.italic = true;
    EXPECT_TRUE(twoRuns(r));
    r = base;
    r.font = "Monaco";
    EXPECT_TRUE(twoRuns(r));
    EXPECT_FALSE(Globals::gStyleCount(Globals::gStyleGet(styled({base}))));
    // A difference in a later run counts too.
    EXPECT_TRUE(Globals::gStyleCount(Globals::gStyleGet(styled({base, base, run("x", "Osaka", 30)}))));
}

// Building bytes must neither overwrite the existing Style file nor add any entry to the
// preference folder.
TEST(StyledTextBytes, BuildingTheBytesTouchesNoFile) {
    testsupport::TempHome home;
    platform::FolderItem style = home.notebookPrefFolder().child("Style");
    testsupport::writeTestFile(style, "the user's own file");
    Globals::gStyleGet(styled({run("abc", "osaka", 12)}));
    EXPECT_EQ(platform::readFile(style).value_or(""), "the user's own file");
    EXPECT_EQ(home.notebookPrefFolder().entries().size(), 1u);
}

TEST(StyledTextBytes, AttributedTextOfAnAreaAndBack) {
    StyledText in = styled({
        run("普通 ", "Osaka", 12, StyleRun::rgb(0, 0, 0)),
        run("太字", "Osaka", 12, StyleRun::rgb(0, 0, 0), true),
        run("斜体下線", "Hiragino Mincho ProN W3", 15, StyleRun::rgb(0x12, 0x34, 0x56), false, true, true),
        run("𠮷", "Osaka", 18, (0x80u << 24) | StyleRun::rgb(255, 0, 0)),
    });
    platform::AttributedText attr = in.toAttributedText();
    EXPECT_EQ(attr.text(), QString::fromUtf8("普通 太字斜体下線𠮷"));
    ASSERT_EQ(attr.runs().size(), 4u);
    const platform::TextAttributes& third = attr.runs()[2].attributes;
    EXPECT_EQ(third.font->name, QStringLiteral("Hiragino Mincho ProN W3"));
    EXPECT_TRUE(third.font->italic);
    EXPECT_EQ(third.underline, std::optional<int64_t>(1));
    EXPECT_EQ(third.color->red8(), 0x12);
    EXPECT_FALSE(attr.runs()[0].attributes.underline);
    EXPECT_EQ(attr.runs()[3].attributes.color->alpha8(), 0x7F);

    // The round trip is exact both ways, and bytes built from the attributed text equal those
    // built from the styled text.
    EXPECT_EQ(StyledText::fromAttributedText(attr), in);
    EXPECT_EQ(Globals::gStyleGet(attr), Globals::gStyleGet(in));

    // Runs that differ only in what a styled text cannot hold merge; a run
    // without font or colour gets the default font and black.
    platform::AttributedText linked(QStringLiteral("ab"));
    platform::TextAttributes link;
    link.link = QStringLiteral("https://example.org/");
    linked.append(platform::AttributedText(QStringLiteral("cd"), link));
    StyledText plain = StyledText::fromAttributedText(linked, "Osaka");
    ASSERT_EQ(plain.runs.size(), 1u);
    // The link is dropped and the two runs merge; the given default font, size 12 and colour 0
    // fill what is missing.
    EXPECT_EQ(plain.runs[0], run("abcd", "Osaka", 12, 0));
    EXPECT_TRUE(StyledText::fromAttributedText(platform::AttributedText()).runs.empty());
}

TEST(StyledTextBytes, ALongByteStringBecomesOneRunPerStretchOfEqualStyle) {
    // 20,000 records: pairs of equal style, then an empty one, bold and
    // plain by turns. Each pair is one run, the empty records none.
    StyledText in;
    for (int i = 0; i < 10000; ++i) {
        const bool bold = i % 2 == 1;
        in.runs.push_back(run("a", "Osaka", 12, 0, bold));
        in.runs.push_back(run(i % 3 == 0 ? "" : "b", "Osaka", 12, 0, bold));
    }
    const StyledText read = Globals::gStyleSet(Globals::gStyleGet(in));
    // gStyleSet keeps every record, empty ones included; the merging and dropping happen only in
    // toAttributedText.
    ASSERT_EQ(read.runs.size(), 20000u);
    const platform::AttributedText attr = read.toAttributedText();
    EXPECT_EQ(attr.length(), qsizetype(in.text().size()));
    ASSERT_EQ(attr.runs().size(), 10000u);
    // For i = 0, the second record is empty (0 % 3 == 0), so the first run is 1 long; for i = 1 it
    // is 2 long. Neighbouring pairs alternate bold, so no two pairs merge.
    EXPECT_EQ(attr.runs()[0].length, 1);  // "a" and an empty record
    EXPECT_EQ(attr.runs()[1].length, 2);
    EXPECT_TRUE(attr.runs()[1].attributes.font->bold);
    EXPECT_FALSE(attr.runs()[2].attributes.font->bold);
}
