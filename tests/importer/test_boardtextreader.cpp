// Board text back into board items: which lines are day lines, how a day
// block's lines become the item text, what a later block for the same day
// does, and the cancel request.
#include "boarddoc/boarddb.h"
#include "foundation/attributedstring.h"
#include "foundation/dates.h"
#include "foundation/globals.h"
#include "importer/textreaders.h"
#include "platform/yield.h"
#include "support/boarditems.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using namespace BoardItem;

namespace {

using Item = testsupport::BoardItemOnDay;

std::vector<Item> read(const std::string& text) {
    BoardDB board;
    board.InitAppBclassEx();
    EXPECT_TRUE(importer::PutBoardText(text, board));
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
        // A later block for the same day replaces the item, or removes it when empty.
        {"2024\t5\t3\nfirst\n\n2024\t5\t3\nsecond\n\n", {{2024, 5, 3, "second"}}},
        {"2024\t5\t3\nfirst\n\n2024\t5\t3\n\n", {}},
        {"", {}},
        {"no day\nhere\n", {}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(read(text), items) << text;
}

TEST(BoardTextReaderTest, EveryItemTakesTheHandOverStyleAndTheEmptyTag) {
    testsupport::TempHome home;
    BoardDB board;
    board.InitAppBclassEx();
    ASSERT_TRUE(importer::PutBoardText("2024\t5\t3\nline one\nline two\n\n", board));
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
    ASSERT_TRUE(importer::PutBoardText("2024\t5\t3\na\n\n", board, control));
    EXPECT_EQ(board.pRIcnt, 2);

    token.cancel();
    BoardDB cancelled;
    cancelled.InitAppBclassEx();
    EXPECT_FALSE(importer::PutBoardText("2024\t5\t3\na\n\n", cancelled, control));
    EXPECT_EQ(cancelled.pRIcnt, 1);
}

TEST(BoardTextReaderTest, TheLineEndIsThePlatformLineEnd) {
    testsupport::TempHome home;
    Globals::gCR = "\r";
    EXPECT_EQ(read("2024\t5\t3\ra\rb\r\r"), (std::vector<Item>{{2024, 5, 3, "a\rb"}}));
}
