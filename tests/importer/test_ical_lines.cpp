// iCalendar content lines: the escape pairs of text values, unfolding of
// continuation lines, the line ends the reader accepts and folds that split
// a multi-byte character.
#include "foundation/globals.h"
#include "foundation/splitfolds.h"
#include "importer/ical.h"
#include "importer/icaltext.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using importer::iCal;
using importer::IcsLineStream;

TEST(IcalContentLinesTest, EscapePairsDecodeByTheTable) {
    testsupport::TempHome home;
    Globals::gCR = "\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\\;b\\,c", "a;b,c"},
        {"a\\nb", "a\nb"},
        {"a\\Nb", "a\nb"},
        {"a\\tb", "a    b"},
        {"a\\Tb", "a    b"},
        {"a\\fb\\Fc", "abc"},
        {"say \\\"hi\\\"", "say \"hi\""},
        {"a\\\\b", "a\\b"},
        {"a\\\\nb", "a\\nb"},  // the second backslash is taken by the first
        {"a\\r\\nb", "a\nb"},
        {"a\\rb", "ab"},
        {"a\\r\\rb", "a\nb"},
        {"a\\r\\r\\rb", "a\nb"},
        {"a\\rx\\ry", "ax\ny"},   // plain text does not reset the count
        {"a\\r\\;\\rb", "a;b"},   // another pair does
        {"a\\r\\x\\rb", "a\\xb"}, // so does an unlisted pair
        {"\\x \\  \\1;", "\\x \\  \\1;"},
        {"end\\", "end\\"},
        {"a\\;\\", "a;\\"},
        {"日本\\n語", "日本\n語"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(iCal::GetContLineEscape(in), out) << in;
}

TEST(IcalContentLinesTest, EscapeDetectionAnswersTheLeadOnlyForListedPairs) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"plain", false}, {"\\x", false}, {"end\\", false}, {"\\N", true},
        {"x\\,", true},   {"\\F", true},  {"\\ \\,", true},
    };
    for (const auto& [in, found] : cases) EXPECT_EQ(iCal::GetContLineEscape2(in), found ? "\\" : "") << in;
}

TEST(IcalContentLinesTest, ContinuationLinesJoinWithoutTheirFirstSpaceOrTab) {
    testsupport::TempHome home;
    Globals::gCR = "\n";
    struct Case {
        std::string text, value, next;
    };
    const std::vector<Case> cases = {
        {"SUMMARY:Lunch\r\n  with\r\n  Bob\r\nEND:VEVENT\r\n", "Lunch with Bob", "END:VEVENT"},
        {"SUMMARY:Lu\r\n nch\r\nEND:VEVENT\r\n", "Lunch", "END:VEVENT"},
        {"SUMMARY:Lunch\r\n\tTab\nX:1", "LunchTab", "X:1"},
        {"SUMMARY:Lunch\r\n\r\nX:1\r\n", "Lunch", ""},
        {"SUMMARY:Lunch", "Lunch", ""},
        {"SUMMARY:a\\n\r\n b\\;\r\nX\r\n", "a\nb;", "X"},
        // Escapes are read after unfolding: a pair split by a fold is one,
        // and "\r" pairs count across pieces.
        {"SUMMARY:a\\\r\n nb\r\nX\r\n", "a\nb", "X"},
        {"SUMMARY:a\\r\r\n \\rb\r\nX\r\n", "a\nb", "X"},
        // The name and parameters may be folded too; the value starts where
        // it starts in the unfolded line.
        {"SUMM\r\n ARY;LANGUAGE=\r\n ja:a\\n\r\n b\r\n", "a\nb", ""},
        {"SUMMARY;LANGUAGE=ja:\r\n \\,x\r\n", ",x", ""},
    };
    for (const Case& c : cases) {
        IcsLineStream stream(c.text);
        importer::IcsContentLine line;
        ASSERT_TRUE(stream.next(line)) << c.text;
        const size_t colon = line.text().find(':');
        EXPECT_EQ(iCal::GetContLine(line, colon + 1), c.value) << c.text;
        std::string next;
        if (stream.next(line)) next = std::string(line.text());
        EXPECT_EQ(next, c.next) << c.text;
    }
}

TEST(IcalContentLinesTest, PropertiesSplitAtTheFirstColonOutsideQuotes) {
    struct Case {
        std::string line, name, value, param, paramValue;
    };
    const std::vector<Case> cases = {
        {"SUMMARY:Lunch: Bob", "SUMMARY", "Lunch: Bob", "", ""},
        {"SUMMARY;LANGUAGE=ja:会議", "SUMMARY", "会議", "LANGUAGE", "ja"},
        {"DTSTART;TZID=\"Custom: Zone\":20240105T100000", "DTSTART", "20240105T100000", "TZID", "Custom: Zone"},
        {"DTSTART;TZID=\"a;b\";VALUE=DATE-TIME:20240105T100000", "DTSTART", "20240105T100000", "TZID", "a;b"},
        {"DTSTART;TZID=A=B:20240105", "DTSTART", "20240105", "TZID", "A"},
        {"DTSTART;VALUE", "DTSTART", "", "VALUE", ""},
        {"NOCOLON", "NOCOLON", "", "", ""},
    };
    for (const Case& c : cases) {
        const importer::ics::Property p = importer::ics::Property::Parse(c.line);
        EXPECT_EQ(p.name, c.name) << c.line;
        EXPECT_EQ(p.value, c.value) << c.line;
        EXPECT_EQ(p.firstParamName, c.param) << c.line;
        EXPECT_EQ(p.firstParamValue, c.paramValue) << c.line;
    }
}

TEST(IcalContentLinesTest, LinesEndAtCrLfLfOrCr) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"A\r\nB\r\n", {"A", "B"}}, {"A\nB\n", {"A", "B"}}, {"A\rB", {"A", "B"}},
        {"A\r\n\r\nB", {"A", "", "B"}}, {"", {}},
    };
    for (const auto& [text, lines] : cases) {
        IcsLineStream stream(text);
        std::vector<std::string> got;
        while (!stream.atEnd()) got.emplace_back(stream.next());
        EXPECT_EQ(got, lines) << text;
    }
}

TEST(IcalContentLinesTest, FoldsInsideAMultiByteCharacterAreJoined) {
    // "会議" is E4 BC 9A E8 AD B0; exporters fold at a byte count.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"X:\xE4\xBC\r\n \x9A\xE8\xAD\xB0\r\n", "X:会議\r\n"},
        {"X:\xE4\n \xBC\x9A\xE8\xAD\n \xB0\n", "X:会議\n"},
        {"X:会\r\n 議\r\n", "X:会\r\n 議\r\n"},  // a fold between characters stays
        {"X:ab\r\n cd\r\n", "X:ab\r\n cd\r\n"},
        {"X:\xE4\xBC\r\nY", "X:\xE4\xBC\r\nY"},     // damaged bytes stay as they are
        {"X:\xE4\r\n A", "X:\xE4\r\n A"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TextEnco::JoinSplitFolds(in), out) << in;
}

// A line folded over many physical lines polls as it is unfolded; a stop
// ends the line there and the text with it.
TEST(IcalContentLinesTest, ALongFoldedLinePollsAsItUnfoldsAndEndsAtAStop) {
    std::string text = "X-BIG:";
    for (int piece = 0; piece < 1000; ++piece) text += "\r\n " + std::string(70, 'a');
    text += "\r\nEND:VCALENDAR\r\n";
    for (const int stopAt : {0, 3}) {
        SCOPED_TRACE(stopAt);
        int polls = 0;
        IcsLineStream stream(text);
        stream.setStopPoll([&] { return ++polls == stopAt; });
        importer::IcsContentLine line;
        ASSERT_TRUE(stream.next(line));
        if (stopAt == 0) {
            EXPECT_EQ(line.text().size(), 6u + 1000 * 70);
            EXPECT_GE(polls, 1000 / 32);
            ASSERT_TRUE(stream.next(line));
            EXPECT_EQ(line.text(), "END:VCALENDAR");
        } else {
            EXPECT_EQ(polls, stopAt);
            EXPECT_LT(line.text().size(), 6u + 100 * 70);
            EXPECT_TRUE(stream.atEnd());
        }
    }
}
