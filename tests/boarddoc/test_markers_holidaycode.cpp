// The item marker scanner and the holiday table's coded dates.
#include "boarddoc/holidaycode.h"
#include "boarddoc/itemmarkers.h"
#include "platform/yield.h"

#include <gtest/gtest.h>

using namespace boarddoc;

namespace {
QString Q(const char* s) { return QString::fromUtf8(s); }
Segment plain(int p, int n) { return {p, n, SegmentKind::Plain}; }
Segment picture(int p, int n) { return {p, n, SegmentKind::Picture}; }
Segment frame(int p, int n) { return {p, n, SegmentKind::Frame}; }
QString slice(const QString& t, const Segment& s) { return t.mid(s.position - 1, s.length); }
} // namespace

namespace boarddoc {
void PrintTo(const Segment& s, std::ostream* os) {
    *os << "{" << s.position << "," << s.length << ",kind " << static_cast<int>(s.kind) << "}";
}
} // namespace boarddoc

TEST(ItemMarkers, FindOpeningReportsKindAndLengthOfTheFirstMarker) {
    int kind = -1, len = -1;
    const QString t = Q("ab<iframe src=\"x\"></iframe><IMG SRC=\"y\">");
    EXPECT_EQ(FindOpening(1, t, kind, len), 3);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(len, 13);
    EXPECT_EQ(FindOpening(4, t, kind, len), 28);  // capitals are found too
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(len, 10);
    len = 99;
    EXPECT_EQ(FindOpening(29, t, kind, len), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(len, 99);  // unchanged without a hit

    int cl = 0;
    EXPECT_EQ(FindClosing(1, t, 2, cl), 17);
    EXPECT_EQ(cl, 11);
    EXPECT_EQ(FindClosing(1, t, 1, cl), 17);  // the picture closing text "> is inside the frame closing
    EXPECT_EQ(cl, 2);
}

TEST(ItemMarkers, ScanCutsTextIntoPlainAndSourceSegments) {
    struct Case {
        const char* text;
        std::vector<Segment> expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"abc", {plain(1, 3)}},
        {"abc<img src=\"file:///p.png\">def", {plain(1, 3), picture(14, 13), plain(29, 3)}},
        // one character after the last closing text stays
        {"<img src=\"a\">x", {picture(11, 1), plain(14, 1)}},
        // nothing after: no trailing segment
        {"<img src=\"a\">", {picture(11, 1)}},
        // two markers with nothing between them
        {"<img src=\"a\"><iframe src=\"b\"></iframe>", {picture(11, 1), frame(27, 1)}},
        // frame first, then picture, in text order
        {"q<iframe src=\"http://x\"></iframe>r<img src=\"z\">",
         {plain(1, 1), frame(15, 8), plain(34, 1), picture(45, 1)}},
        // a further attribute before the end: the src runs to the first closing text
        {"<img src=\"a.png\" width=\"3\">", {picture(11, 15)}},
        // opening without closing text: the marker and the rest are plain, and the scan ends
        {"ab<img src=\"never closed", {plain(1, 24)}},
        {"<img src=\"a\">mid<iframe src=\"b", {picture(11, 1), plain(14, 17)}},
        // the quote that ends the opening text is no closing quote
        {"<img src=\">", {plain(1, 11)}},
        {"<img src=\"\">", {picture(11, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScanMarkers(Q(c.text)), c.expected);
    }
}

TEST(ItemMarkers, SegmentsCountUtf16UnitsAndNeverLoop) {
    // A character outside the BMP before the marker counts two units, as the
    // attributed text does.
    const QString t = Q("😀<iframe src=\"日本\"></iframe>é");
    const auto segs = ScanMarkers(t);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(slice(t, segs[0]), Q("😀"));
    EXPECT_EQ(slice(t, segs[1]), Q("日本"));
    EXPECT_EQ(segs[1].kind, SegmentKind::Frame);
    EXPECT_EQ(slice(t, segs[2]), Q("é"));

    // Many unclosed openings: one plain segment, at once.
    QString many;
    for (int i = 0; i < 2000; ++i) many += Q("<img src=\"");
    const auto one = ScanMarkers(many);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], plain(1, static_cast<int>(many.size())));
}

TEST(ItemMarkers, CancelStopsAfterTheCurrentMarkerAndDropsTheRest) {
    platform::CancelToken token;
    token.cancel();
    const auto segs = ScanMarkers(Q("a<img src=\"x\">b<img src=\"y\">c"), &token);
    EXPECT_EQ(segs, (std::vector<Segment>{plain(1, 1), picture(12, 1)}));
    EXPECT_TRUE(HasMarker(Q("..<IFRAME src=\"")));
    EXPECT_FALSE(HasMarker(Q("<img src=x>")));
}

TEST(HolidayCode, FieldsAreReadByBytePosition) {
    struct Case {
        const char* text;
        int64_t y, m, d, w;
        const char* flag;
    };
    const std::vector<Case> cases = {
        {"2024013610", 2024, 1, 36, 1, "0"},
        {"202401361+", 2024, 1, 36, 1, "+"},
        {"0000050300", 0, 5, 3, 0, "0"},
        {"00000229", 0, 2, 29, 0, ""},   // short: weekday 0, no flag
        {"2024", 2024, 0, 0, 0, ""},
        {"", 0, 0, 0, 0, ""},
        {"ab1.x2zz9+", 0, 0, 0, 9, "+"},  // fields that begin with no number read as 0
        {"20241a3b4+extra", 2024, 1, 3, 4, "+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HolidayCode h = ParseHolidayCode(c.text);
        EXPECT_EQ(h.year, c.y);
        EXPECT_EQ(h.month, c.m);
        EXPECT_EQ(h.dayCode, c.d);
        EXPECT_EQ(h.weekday, c.w);
        EXPECT_EQ(h.flag, c.flag);
    }
}

TEST(HolidayCode, EntriesOutsideTheTableOrTheirFieldsAreNotUsable) {
    EXPECT_TRUE(HolidayCodeUsable(ParseHolidayCode("2024013610"), 4));
    EXPECT_TRUE(HolidayCodeUsable(ParseHolidayCode("0000003100"), 0));
    EXPECT_TRUE(HolidayCodeUsable(ParseHolidayCode("2039123200"), 511));
    EXPECT_TRUE(HolidayCodeUsable(ParseHolidayCode("1995010190"), 0));   // weekday unused for day codes 1-32
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode("2024013610"), 512));
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode("1994010100"), 0));
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode("2040010100"), 0));
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode("9999010100"), 0));
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode("2024130100"), 0));
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode("2024-10100"), 0));
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode("2024010000"), 0));
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode(""), 0));
    EXPECT_FALSE(HolidayCodeUsable(ParseHolidayCode("2024013670"), 0));  // weekday 7
}
