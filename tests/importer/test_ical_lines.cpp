// iCalendar content lines: the escape pairs of text values, unfolding of
// continuation lines, the line ends the reader accepts and folds that split
// a multi-byte character.
#include "foundation/globals.h"
#include "foundation/splitfolds.h"
#include "importer/ical.h"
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

TEST(IcalContentLinesTest, ContinuationLinesJoinWithoutTheirFirstSpace) {
    testsupport::TempHome home;
    Globals::gCR = "\n";
    struct Case {
        std::string first, rest, value, next;
    };
    const std::vector<Case> cases = {
        {"Lunch", "  with\r\n  Bob\r\nEND:VEVENT\r\n", "Lunch with Bob", "END:VEVENT"},
        {"Lu", " nch\r\nEND:VEVENT\r\n", "Lunch", "END:VEVENT"},
        {"Lunch", "\tTab\r\n", "Lunch", "\tTab"},
        {"Lunch", "\r\nX:1\r\n", "Lunch", ""},
        {"Lunch", "", "Lunch", ""},
        {"a\\n", " b\\;\r\nX\r\n", "a\nb;", "X"},
        // A pair split by a fold is not one; the count restarts per piece.
        {"a\\", " nb\r\nX\r\n", "a\\nb", "X"},
        {"a\\r", " \\rb\r\nX\r\n", "ab", "X"},
    };
    for (const Case& c : cases) {
        iCal ical;
        IcsLineStream stream(c.rest);
        std::string value = c.first;
        EXPECT_EQ(ical.GetContLine(stream, value), c.next) << c.first << c.rest;
        EXPECT_EQ(value, c.value) << c.first << c.rest;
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
