// Board text back into board items: which lines are day lines, how a day
// block's lines become the item text, what a later block for the same day
// does, the text ceiling and the cancel request.
#include "boarddoc/boarddb.h"
#include "doctext/doctext.h"
#include "foundation/attributedstring.h"
#include "foundation/dates.h"
#include "foundation/globals.h"
#include "importer/textreaders.h"
#include "platform/yield.h"
#include "support/boarditems.h"
#include "support/loweredceiling.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using namespace BoardItem;

namespace {

using Item = testsupport::BoardItemOnDay;

std::vector<Item> read(const std::string& text) {
    BoardDB board;
    board.InitAppBclassEx();
    EXPECT_EQ(importer::PutBoardText(text, board), importer::BoardTextResult::Read);
    return testsupport::ItemsOnDays(board);
}

} // namespace

TEST(BoardTextReaderTest, DayBlocksBecomeItemsLessTheirClosingBlankLine) {
    testsupport::TempHome home;
    const std::vector<std::pair<std::string, std::vector<Item>>> cases = {
        // As the writer writes it: items in text order, not date order.
        {"2021\t3\t5\nMeeting\n\n2020\t12\t24\nShopping\nDinner\n\n",
         {{2021, 3, 5, "Meeting"}, {2020, 12, 24, "Shopping\nDinner"}}},
        {"2024\t5\t3\na\n\n", {{2024, 5, 3, "a"}}},
        // A block whose blank line was left out keeps its last line, with or
        // without a line end after it, at the end and in the middle.
        {"2024\t5\t3\na\n", {{2024, 5, 3, "a"}}},
        {"2024\t5\t3\na", {{2024, 5, 3, "a"}}},
        {"2024\t5\t3\na\nb\n2024\t5\t4\nc\n\n", {{2024, 5, 3, "a\nb"}, {2024, 5, 4, "c"}}},
        {"2024\t3\t3\nひな祭り。\n\n2024\t6\t6\nadded\n", {{2024, 3, 3, "ひな祭り。"}, {2024, 6, 6, "added"}}},
        // A day line followed by a day line or by one blank line: no item.
        {"2024\t5\t3\n2024\t5\t4\nb\n\n", {{2024, 5, 4, "b"}}},
        {"2024\t5\t3\n\n2024\t5\t4\nb\n\n", {{2024, 5, 4, "b"}}},
        // Each further blank line keeps one more line end.
        {"2024\t5\t3\na\n\n\n", {{2024, 5, 3, "a\n"}}},
        {"2024\t5\t3\na\n\n\n\n", {{2024, 5, 3, "a\n\n"}}},
        {"2024\t5\t3\na\n\nb\n\n", {{2024, 5, 3, "a\n\nb"}}},
        // A text line that starts with a date starts a new block.
        {"2024\t5\t3\na\n\n2023\t1\t2 further words\nc\n\n", {{2024, 5, 3, "a"}, {2023, 1, 2, "c"}}},
        {"2024\t5\t3\tmore text\nx\n\n", {{2024, 5, 3, "x"}}},
        // Each field counts by its leading number.
        {"2024\t05\t03\nx\n\n", {{2024, 5, 3, "x"}}},
        {"2024.9\t5.5\t3.2\nx\n\n", {{2024, 5, 3, "x"}}},
        {" 2024\t 5\t 3\nx\n\n", {{2024, 5, 3, "x"}}},
        {"2024年\t5月\t3日\nx\n\n", {{2024, 5, 3, "x"}}},
        {"1995\t1\t1\nx\n\n2039\t12\t31\ny\n\n", {{1995, 1, 1, "x"}, {2039, 12, 31, "y"}}},
        // The day is not checked against the month.
        {"2021\t2\t30\nx\n\n", {{2021, 2, 30, "x"}}},
        // Damaged or out-of-range day lines are text: here before any day line.
        {"24\t5\t3\nx\n\n", {}},
        {"2040\t1\t1\nx\n\n", {}},
        {"1994\t12\t31\nx\n\n", {}},
        {"2024\t0\t3\nx\n\n2024\t13\t3\nx\n\n2024\t5\t0\nx\n\n2024\t5\t32\nx\n\n", {}},
        {"-2024\t5\t3\nx\n\n99999999999999999999\t5\t3\nx\n\nabc\t5\t3\nx\n\n", {}},
        {"2024 5 3\nx\n\n2024\t5\nx\n\n2024\nx\n\n", {}},
        // ... and inside a block they are item text.
        {"2024\t5\t3\n2040\t1\t1\n2024 5 3\n\n", {{2024, 5, 3, "2040\t1\t1\n2024 5 3"}}},
        // Text before the first day line never reaches an item.
        {"intro\nlines\n2024\t5\t3\nx\n\n", {{2024, 5, 3, "x"}}},
        {"", {}},
        {"no day\nhere\n", {}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(read(text), items) << text;
}

// A day that several blocks name keeps every text, in the order of the
// blocks, each after an empty line, in one item at the place of its first
// block. A text the day holds already, or an empty one, adds nothing and
// never takes the day's item away.
TEST(BoardTextReaderTest, LaterBlocksOfADayAddTheirTextToItsItem) {
    testsupport::TempHome home;
    const std::vector<std::pair<std::string, std::vector<Item>>> cases = {
        {"2024\t5\t3\nfirst\n\n2024\t5\t3\nsecond\n\n", {{2024, 5, 3, "first\n\nsecond"}}},
        {"2024\t5\t3\na\n\n2024\t5\t4\nb\n\n2024\t5\t3\nc\nd\n\n2024\t5\t3\ne\n\n",
         {{2024, 5, 3, "a\n\nc\nd\n\ne"}, {2024, 5, 4, "b"}}},
        // Identical texts once; a text that only begins like one is another.
        {"2024\t5\t3\nsame\n\n2024\t5\t3\nsame\n\n2024\t5\t3\nsame more\n\n2024\t5\t3\nsame\n\n",
         {{2024, 5, 3, "same\n\nsame more"}}},
        // A text that begins with a time line likewise, the time part of it.
        {"2024\t5\t3\n09:00:00\na\n\n2024\t5\t3\n09:00:00\na\n\n2024\t5\t3\n09:00:01\na\n\n2024\t5\t3\n"
         "09:00:00\n\n2024\t5\t3\n09:00:00\na\n\n",
         {{2024, 5, 3, "09:00:00\na\n\n09:00:01\na\n\n09:00:00"}}},
        // The same text on two days is on both.
        {"2024\t5\t3\nx\n\n2024\t5\t4\nx\n\n", {{2024, 5, 3, "x"}, {2024, 5, 4, "x"}}},
        // Empty blocks before and after a text.
        {"2024\t5\t3\nfirst\n\n2024\t5\t3\n\n", {{2024, 5, 3, "first"}}},
        {"2024\t5\t3\n\n2024\t5\t4\nb\n\n2024\t5\t3\nlater\n\n", {{2024, 5, 4, "b"}, {2024, 5, 3, "later"}}},
        // A blank line inside a joined text stays one.
        {"2024\t5\t3\na\n\nb\n\n2024\t5\t3\nc\n\n", {{2024, 5, 3, "a\n\nb\n\nc"}}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(read(text), items) << text;
}

// Thousands of texts on one day, then timed texts on the next, some of a
// text among the first (t5) and some of one kept after thousands of others:
// each text once, in the order read.
TEST(BoardTextReaderTest, ManyTextsAndTimedTextsOnADayAreEachThereOnce) {
    testsupport::TempHome home;
    std::string text, many;
    for (int i = 0; i < 9000; ++i) {
        const std::string one = "t" + std::to_string(i % 8999);  // t0 twice
        text += "2024\t5\t2\n" + one + "\n\n";
        if (i < 8999) many += (many.empty() ? "" : "\n\n") + one;
    }
    for (const char* block : {"09:00:00\nlate", "09:00:00\nt5", "09:00:00\nlate", "09:00:01\nlate", "09:00:00\nt5", "late"})
        text += "2024\t5\t3\n" + std::string(block) + "\n\n";
    EXPECT_EQ(read(text), (std::vector<Item>{{2024, 5, 2, many},
                                             {2024, 5, 3, "09:00:00\nlate\n\n09:00:00\nt5\n\n09:00:01\nlate\n\nlate"}}));
}

// The board's text is counted as the texts are read, joined ones included,
// as the main window would show it: a text exactly at the ceiling is read,
// one byte more is refused with nothing placed.
TEST(BoardTextReaderTest, JoinedTextsCountTowardTheTextCeiling) {
    testsupport::TempHome home;
    const std::string text = "2024\t5\t3\nfirst\n\n2024\t12\t24\nb\n\n2024\t5\t3\n二つ目\n\n2024\t5\t3\nfirst\n\n";
    BoardDB whole;
    whole.InitAppBclassEx();
    ASSERT_EQ(importer::PutBoardText(text, whole), importer::BoardTextResult::Read);
    const std::optional<std::string> shown = doctext::BoardTextOf(whole);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, "2024\t5\t3\nfirst\n\n二つ目\n\n2024\t12\t24\nb\n\n");
    for (const size_t ceiling : {shown->size(), shown->size() - 1}) {
        const testsupport::LoweredCeiling lowered(ceiling);
        BoardDB board;
        board.InitAppBclassEx();
        const bool fits = ceiling == shown->size();
        EXPECT_EQ(importer::PutBoardText(text, board),
                  fits ? importer::BoardTextResult::Read : importer::BoardTextResult::TooLarge);
        EXPECT_EQ(board.pRIcnt, fits ? 3 : 1);
    }
}

TEST(BoardTextReaderTest, EveryItemTakesTheHandOverStyleAndTheEmptyTag) {
    testsupport::TempHome home;
    BoardDB board;
    board.InitAppBclassEx();
    ASSERT_EQ(importer::PutBoardText("2024\t5\t3\nline one\nline two\n\n", board), importer::BoardTextResult::Read);
    ASSERT_EQ(board.pRIcnt, 2);
    EXPECT_EQ(*board.item(1)->at(riAttrText).attrText(), importer::HandOverText("line one\nline two"));
    EXPECT_EQ(board.item(1)->at(riTag).toText(), "");
}

TEST(BoardTextReaderTest, ACancelledRunStopsAndSaysSo) {
    testsupport::TempHome home;
    platform::CancelToken token;
    const importer::RunControl control(&token, nullptr);
    BoardDB board;
    board.InitAppBclassEx();
    ASSERT_EQ(importer::PutBoardText("2024\t5\t3\na\n\n", board, control), importer::BoardTextResult::Read);
    EXPECT_EQ(board.pRIcnt, 2);

    token.cancel();
    BoardDB cancelled;
    cancelled.InitAppBclassEx();
    EXPECT_EQ(importer::PutBoardText("2024\t5\t3\na\n\n", cancelled, control), importer::BoardTextResult::Stopped);
    EXPECT_EQ(cancelled.pRIcnt, 1);
}

TEST(BoardTextReaderTest, TheLineEndIsThePlatformLineEnd) {
    testsupport::TempHome home;
    Globals::gCR = "\r";
    EXPECT_EQ(read("2024\t5\t3\ra\rb\r\r"), (std::vector<Item>{{2024, 5, 3, "a\rb"}}));
    EXPECT_EQ(read("2024\t5\t3\ra\r\r2024\t5\t3\rb\r\r"), (std::vector<Item>{{2024, 5, 3, "a\r\rb"}}));
}
