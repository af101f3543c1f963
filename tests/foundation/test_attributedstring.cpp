/*
 * Tests for the attributed-string helpers, run over platform::AttributedText values held through
 * shared Handles. gAttrStringGetPtr copies an area into a new handle, and gAttrStringCompare
 * checks the text and the attributes of every character. gAttrStringNoStyleItem changes the handle
 * it is given in place, while gAttrStringGenFromText and gAttrStringSetFont build new texts from
 * plain strings. Null handles read as empty text and never compare equal.
 */
#include "foundation/attributedstring.h"
#include "support/styledcard.h"

#include <gtest/gtest.h>

using namespace AttributedString;
using testsupport::TextStyle;

namespace {

// Three runs, 11 UTF-16 units in all: "abc" (3) in Osaka 12; "日本𠮷" (4, since 𠮷 is a surrogate
// pair) in bold Monaco 20 with underline 2 in red; and "link" (4) with a link and underline 1.
platform::AttributedText mixed() {
    platform::AttributedText t(QStringLiteral("abc"), TextStyle("Osaka", 12));
    platform::TextAttributes b = TextStyle("Monaco", 20, true);
    b.underline = 2;
    b.color = platform::TextColor::fromRgb8(200, 10, 10);
    t.append(platform::AttributedText(QString::fromUtf8("日本𠮷"), b));
    platform::TextAttributes c;
    c.link = QStringLiteral("https://example.org/");
    c.underline = 1;
    t.append(platform::AttributedText(QStringLiteral("link"), c));
    return t;
}

} // namespace

TEST(AttributedStringHelpers, CopiesFromAnAreaAreIndependentOfIt) {
    platform::AttributedText area = mixed();
    Handle a = gAttrStringGetPtr(area);
    Handle b = gAttrStringGetPtr(area);
    // Two calls on one area give two distinct objects with equal content, so neither handle is a
    // view of the area.
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(gAttrStringCompare(a, b));

    // The area is cleared and refilled: the copies keep what they held.
    area = platform::AttributedText(QStringLiteral("other"));
    EXPECT_EQ(gAttrStringText(a), "abc日本𠮷link");
    EXPECT_FALSE(gAttrStringCompare(a, gAttrStringGetPtr(area)));

    // An empty area gives an empty handle.
    Handle empty = gAttrStringGetPtr(platform::AttributedText());
    ASSERT_TRUE(empty);
    EXPECT_EQ(gAttrStringText(empty), "");
}

TEST(AttributedStringHelpers, OneAttributeOverOneCharacterMakesADifference) {
    Handle a = gAttrStringGetPtr(mixed());
    Handle b = gAttrStringGetPtr(mixed());
    // Unit 4 is "本" in the second run: its underline goes from 2 to 1, so only the attributes
    // differ and the text stays the same.
    b->modifyAttributes(4, 1, [](platform::TextAttributes& attrs) { attrs.underline = 1; });
    EXPECT_EQ(gAttrStringText(a), gAttrStringText(b));
    EXPECT_FALSE(gAttrStringCompare(a, b));
    // No object equals nothing.
    EXPECT_FALSE(gAttrStringCompare(a, nullptr));
    EXPECT_FALSE(gAttrStringCompare(nullptr, nullptr));
    EXPECT_EQ(gAttrStringText(nullptr), "");
}

TEST(AttributedStringHelpers, GenFromTextHasNoAttributes) {
    Handle h = gAttrStringGenFromText("本文 𠮷");
    EXPECT_EQ(gAttrStringText(h), "本文 𠮷");
    // "本", "文" and the space are one unit each and 𠮷 is two, giving 5.
    EXPECT_EQ(h->length(), 5);  // UTF-16 units
    ASSERT_EQ(h->runs().size(), 1u);
    EXPECT_TRUE(h->runs()[0].attributes.isEmpty());
}

TEST(AttributedStringHelpers, PlainStyleReplacesFontUnderlineColourAndParagraph) {
    Handle h = gAttrStringGetPtr(mixed());
    Handle same = gAttrStringNoStyleItem(h, "Hiragino Mincho ProN W3", 14.5);
    // The same pointer comes back, so every other holder of h sees the plain style too.
    EXPECT_EQ(same.get(), h.get());
    EXPECT_EQ(gAttrStringText(h), "abc日本𠮷link");

    platform::TextFont font;
    font.name = QStringLiteral("Hiragino Mincho ProN W3");
    font.size = 14.5;
    for (qsizetype i = 0; i < h->length(); ++i) {
        const platform::TextAttributes& a = h->attributesAt(i);
        EXPECT_EQ(a.font, font) << i;
        EXPECT_EQ(a.underline, std::optional<int64_t>(0)) << i;
        EXPECT_EQ(a.color, platform::TextColor::blackColor()) << i;
        EXPECT_EQ(a.paragraphStyle, platform::ParagraphStyle{}) << i;
    }
    // Other attributes stay: the link keeps its own run.
    ASSERT_EQ(h->runs().size(), 2u);
    EXPECT_EQ(h->runs()[1].attributes.link, QStringLiteral("https://example.org/"));
    EXPECT_EQ(h->runs()[1].length, 4);
}

TEST(AttributedStringHelpers, SetFontMakesThePlainStyle) {
    Handle h = gAttrStringSetFont("一行目\n二行目", "Osaka", 12);
    ASSERT_EQ(h->runs().size(), 1u);
    const platform::TextAttributes& a = h->runs()[0].attributes;
    ASSERT_TRUE(a.font);
    EXPECT_EQ(a.font->name, QStringLiteral("Osaka"));
    EXPECT_EQ(a.font->size, 12.0);
    EXPECT_FALSE(a.font->bold);
    EXPECT_EQ(a.underline, std::optional<int64_t>(0));
    EXPECT_TRUE(a.color.has_value());
    EXPECT_TRUE(a.paragraphStyle.has_value());

    // A font name with a trait suffix names that face.
    Handle bold = gAttrStringSetFont("x", "Osaka-Bold", 12);
    // "-Bold" is split off the name and sets the bold flag instead.
    EXPECT_TRUE(bold->runs()[0].attributes.font->bold);
    EXPECT_EQ(bold->runs()[0].attributes.font->name, QStringLiteral("Osaka"));

    // Empty text: nothing to style.
    Handle empty = gAttrStringSetFont("", "Osaka", 12);
    EXPECT_EQ(gAttrStringText(empty), "");
    EXPECT_TRUE(empty->runs().empty());

    // No font name: the font is left as it was.
    Handle noFont = gAttrStringSetFont("x", "", 12);
    EXPECT_FALSE(noFont->runs()[0].attributes.font);
    EXPECT_EQ(noFont->runs()[0].attributes.underline, std::optional<int64_t>(0));
}

TEST(AttributedStringHelpers, MakeRangeAndTrace) {
    EXPECT_EQ(NSMakeRange(3, 7), (NSRange{3, 7}));
    DebugConsoleModule::TRACE("nothing is written");
}
