// The board document object, its day cells, and items built day by day.
#include "boarddoc/boarddb.h"
#include "foundation/attributedstring.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "support/boarddocbuilder.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using namespace BoardItem;
using testsupport::PlainBody;

namespace {

// Checks the board document object: the defaults that construction, InitAppBclassEx and the
// InitPref calls give, how a date maps to a day cell of the pCflg table, and how AddRDB2 creates,
// replaces, keeps and removes the item a cell names. Each cell holds an item number in its low 16
// bits and holiday fields above them. Items live in pRItem at the index of that number, with
// record 0 left empty and pRIcnt as the next number to hand out. The helpers wrap a plain string
// as a text handle, read a cell's item number and read an item's body.
BoardDB::AttrHandle text(const std::string& s) { return AttributedString::gAttrStringGetPtr(PlainBody(s)); }

// Masks off bits 16-31, so a cell of 0xFFFF0001 gives item 1.
int64_t itemOf(const BoardDB& b, int64_t y, int64_t m, int64_t d) { return b.cell(y, m, d) & 0xFFFF; }

std::string bodyOf(const BoardDB& b, int64_t k) {
    const auto* r = b.item(k);
    if (!r || !r->count(riAttrText)) return "<none>";
    return AttributedString::gAttrStringText(r->at(riAttrText).attrText());
}

} // namespace

// A fresh object has no items at all and no creation date. InitAppBclassEx then reserves record 0,
// zeroes every cell, fills pPref to 101 entries with the listed values and stamps pDateC with the
// current time.
TEST(BoardObject, NewAndInitAppBclassExGiveTheDefaults) {
    BoardDB b;
    EXPECT_EQ(b.pRIcnt, 0);
    EXPECT_EQ(b.pHday.size(), 1u);
    EXPECT_EQ(b.pHday[0].size(), 2u);
    EXPECT_FALSE(b.pDateC);

    // pRIcnt becomes 1 because number 0 is never handed out; a cell whose low bits are 0 names no
    // item.
    b.InitAppBclassEx();
    EXPECT_EQ(b.pRIcnt, 1);
    ASSERT_EQ(b.pRItem.size(), 1u);
    EXPECT_TRUE(b.pRItem[0].empty());
    for (const auto& row : b.pCflg)
        for (uint32_t c : row) ASSERT_EQ(c, 0u);
    EXPECT_EQ(b.pHmax, 0);
    ASSERT_EQ(b.pPref.size(), 101u);
    EXPECT_EQ(b.pPref[31], 0xFF0000);
    EXPECT_EQ(b.pPref[33], 0x99CCFF);
    EXPECT_EQ(b.pPref[38], 0xFFFF66);
    EXPECT_EQ(b.pPref[47], 12);
    EXPECT_EQ(b.pPref[48], 1);
    EXPECT_EQ(b.pPref[50], 9);
    EXPECT_EQ(b.pPref[9], 0);
    EXPECT_EQ(b.pPref[10], 0);
    for (int i = 20; i <= 26; ++i) EXPECT_EQ(b.pPref[i], 0);
    for (int i = 51; i <= 100; ++i) EXPECT_EQ(b.pPref[i], 0);
    EXPECT_EQ(b.pPrefS[0], "osaka");
    EXPECT_EQ(b.pPrefS[1], "osaka");
    EXPECT_EQ(b.pPrefS[2], "");
    EXPECT_EQ(b.pPref2[0], 20);
    EXPECT_EQ(b.pPrefS2[0], "20");
    EXPECT_EQ(b.pPrefS2[1], "140,1*,0,0,0");
    EXPECT_EQ(b.pPrefS2[2], "140,1*,0,0,0");
    ASSERT_EQ(b.pPref3.size(), 51u);
    for (int64_t v : b.pPref3) EXPECT_EQ(v, 0);
    for (const auto& s : b.pPrefS3) EXPECT_EQ(s, "");
    ASSERT_TRUE(b.pDateC);
    // The creation time is taken during the call, so a gap of up to five seconds allows for a slow
    // run.
    EXPECT_LE(std::abs(b.pDateC->secsTo(QDateTime::currentDateTime())), 5);

    // InitPref3 is a separate step: after InitAppBclassEx the pPref3 entries are all still zero.
    b.InitPref3();
    EXPECT_EQ(b.pPref3[0], 50);
    EXPECT_EQ(b.pPref3[3], 200);
    EXPECT_EQ(b.pPref3[7], 90);
    EXPECT_EQ(b.pPref3[13], 1);
    EXPECT_EQ(b.pPrefS3[1], "Hiragino Kaku Gothic Pro");

    b.wChanged(true);
    EXPECT_TRUE(b.pChanged);
}

// PrefAt reads past the end of a short array as 0 or "" instead of failing, even at an index of a
// million. InitPref and InitPref2 then rebuild the arrays, with pPref at 51 entries rather than
// the 101 that InitAppBclassEx gives.
TEST(BoardObject, DefaultsAndReadsCopeWithArraysAtTheirStoredSizes) {
    BoardDB b;
    // A load leaves the arrays at their stored sizes; missing elements read as 0 / "".
    b.pPref = {1, 2, 3};
    b.pPrefS.clear();
    EXPECT_EQ(BoardDB::PrefAt(b.pPref, 2), 3);
    EXPECT_EQ(BoardDB::PrefAt(b.pPref, 10), 0);
    EXPECT_EQ(BoardDB::PrefAt(b.pPref, 1000000), 0);
    EXPECT_EQ(BoardDB::PrefAt(b.pPrefS, 1), "");
    b.pPref2.clear();
    b.pPrefS2.clear();
    b.InitPref();
    b.InitPref2();
    EXPECT_EQ(b.pPref.size(), 51u);
    EXPECT_EQ(b.pPref[50], 9);
    EXPECT_EQ(b.pPrefS[1], "osaka");
    EXPECT_EQ(b.pPref2[0], 20);
    EXPECT_EQ(b.pPrefS2[20], "");
}

// Row is the year minus 1995 and Col is (month-1)*31 + (day-1). So 2039-12-31 gives row 44 and
// column 11*31+30 = 371. In 2024, 2-29 gives 31+28 = 59 while 3-1 gives 62.
TEST(BoardObject, DayCellsAddressEveryMonthWith31Slots) {
    struct Case {
        int64_t y, m, d;
        int row, col;
    };
    for (const Case& c : {Case{1995, 1, 1, 0, 0}, Case{2039, 12, 31, 44, 371}, Case{2024, 2, 29, 29, 59},
                          Case{2024, 3, 1, 29, 62}, Case{2014, 3, 5, 19, 66}}) {
        EXPECT_TRUE(BoardDay::InTable(c.y, c.m, c.d));
        EXPECT_EQ(BoardDay::Row(c.y), c.row);
        EXPECT_EQ(BoardDay::Col(c.m, c.d), c.col);
    }
    // Years before 1995 or after 2039, month 0 or 13, and day 0 or 32 all fall outside the table.
    for (auto [y, m, d] : {std::tuple{1994, 12, 31}, std::tuple{2040, 1, 1}, std::tuple{2000, 0, 1},
                           std::tuple{2000, 13, 1}, std::tuple{2000, 1, 0}, std::tuple{2000, 1, 32}})
        EXPECT_FALSE(BoardDay::InTable(y, m, d));

    // &h3D0007: item 7, holiday bit, table mark, kind 1, table index 3.
    const uint32_t v = 0x3D0007;
    EXPECT_EQ(v & 0xFFFF, 7u);
    // The pCflg_ constants are bit positions, so each field is read by shifting and masking; the
    // table index is nine bits wide.
    EXPECT_EQ((v >> BoardDay::pCflg_Holiday) & 1, 1u);
    EXPECT_EQ((v >> BoardDay::pCflg_HdayMark) & 1, 1u);
    EXPECT_EQ((v >> BoardDay::pCflg_HdayKind) & 1, 1u);
    EXPECT_EQ((v >> BoardDay::pCflg_HdayIdx) & 0x1FF, 3u);
}

TEST(BoardItems, FirstItemOfANewBoardIsNumberOne) {
    BoardDB b;
    b.InitAppBclassEx();
    b.pChanged2 = true;
    // pChanged2 is set beforehand to show that a successful change clears it while setting
    // pChanged.
    EXPECT_TRUE(b.AddRDB2(2024, 3, 5, text("first"), ""));
    EXPECT_EQ(b.pRIcnt, 2);
    ASSERT_EQ(b.pRItem.size(), 2u);
    EXPECT_EQ(itemOf(b, 2024, 3, 5), 1);
    EXPECT_TRUE(b.pChanged);
    EXPECT_FALSE(b.pChanged2);
    const auto& r = b.pRItem[1];
    EXPECT_EQ(r.size(), 8u);  // keys 1, 11-15, 24, 31
    EXPECT_TRUE(r.at(riField1).isInteger());
    EXPECT_EQ(r.at(riField1).toInt64(), 0);
    EXPECT_EQ(r.at(riYear).toInt64(), 2024);
    EXPECT_EQ(r.at(riMonth).toInt64(), 3);
    EXPECT_EQ(r.at(riDay).toInt64(), 5);
    EXPECT_EQ(r.at(riField14).toInt64(), 0);
    // A new item starts with riField14 at 0 and riField15 at 0xFFFFFF, and its riField1 is stored
    // as an integer.
    EXPECT_EQ(r.at(riField15).toInt64(), 0xFFFFFF);
    EXPECT_EQ(r.at(riTag).toText(), "");
    EXPECT_EQ(bodyOf(b, 1), "first");
    // Style data, riField22 and the alignment are not written for a new item; they appear only
    // when set directly.
    EXPECT_FALSE(r.count(riStyleData) || r.count(riField22) || r.count(riAlign));
    // The query helpers return true when the given value differs from what the item holds. An
    // absent alignment differs from "", and an absent style differs from "x" but not from "".
    EXPECT_TRUE(b.AddRDB2aln(1, ""));
    EXPECT_TRUE(b.AddRDB2txsy(1, "x", ""));
    EXPECT_FALSE(b.AddRDB2txsy(1, "", ""));
    EXPECT_FALSE(b.AddRDB2tag(2024, 3, 5, "tag"));
}

// The stored text is a copy: appending to the caller's area after AddRDB leaves the item's body as
// it was.
TEST(BoardItems, AddRDBTakesACopyOfTheArea) {
    BoardDB b;
    b.InitAppBclassEx();
    platform::AttributedText area = PlainBody("day text");
    b.AddRDB(2030, 6, 7, area, "");
    area.append(platform::AttributedText(QStringLiteral(" changed")));
    EXPECT_EQ(bodyOf(b, 1), "day text");
}

// One day cell is taken through its states: no item, created, unchanged, restyled, rewritten,
// tagged, removed and created again.
TEST(BoardItems, StateMachineOfOneDay) {
    BoardDB b;
    b.InitAppBclassEx();
    // keep the holiday fields of the cell
    b.pCflg[BoardDay::Row(2021)][BoardDay::Col(5, 3)] = 0xFFFF0000u;

    // no item + empty text: nothing
    EXPECT_FALSE(b.AddRDB2(2021, 5, 3, text(""), ""));
    // An empty text on a day with no item returns false and leaves pRIcnt, pRItem and pChanged as
    // they were.
    EXPECT_EQ(b.pRIcnt, 1);
    EXPECT_EQ(b.pRItem.size(), 1u);
    EXPECT_FALSE(b.pChanged);

    EXPECT_TRUE(b.AddRDB2(2021, 5, 3, text("a"), ""));
    // The new item number goes into the low 16 bits while the preset high bits of the cell stay.
    EXPECT_EQ(b.cell(2021, 5, 3), 0xFFFF0001u);

    // equal text and tag: nothing
    b.pChanged2 = true;
    const auto before = b.pRItem[1].at(riAttrText).attrText();
    // Both the characters and the attributes match, so AddRDB2 returns false, keeps the stored
    // handle and leaves pChanged2 set.
    EXPECT_FALSE(b.AddRDB2(2021, 5, 3, text("a"), ""));
    EXPECT_EQ(b.pRItem[1].at(riAttrText).attrText(), before);
    EXPECT_TRUE(b.pChanged2);

    // same characters in another font: replaced
    platform::AttributedText bold = PlainBody("a");
    bold.modifyAttributes(0, 1, [](platform::TextAttributes& a) { a.font->bold = true; });
    // Equality takes attributes into account. The same "a" in bold counts as a change, the stored
    // text becomes the bold one and pChanged2 is cleared.
    EXPECT_TRUE(b.AddRDB2(2021, 5, 3, AttributedString::gAttrStringGetPtr(bold), ""));
    EXPECT_EQ(*b.pRItem[1].at(riAttrText).attrText(), bold);
    EXPECT_FALSE(b.pChanged2);

    // a different text changes only the text; other keys stay
    b.pRItem[1][riStyleData] = CocoaSerialize::Value(std::string("style"));
    b.pRItem[1][riField22] = CocoaSerialize::Value(std::string("f22"));
    b.pRItem[1][riAlign] = CocoaSerialize::Value(std::string("left"));
    b.pRItem[1][riField1] = CocoaSerialize::Value(int64_t(9));
    // A text change rewrites only the text; riStyleData, riField22, riAlign, riField1 and
    // riField15 keep their values.
    EXPECT_TRUE(b.AddRDB2(2021, 5, 3, text("b"), ""));
    EXPECT_EQ(bodyOf(b, 1), "b");
    EXPECT_EQ(b.pRItem[1].at(riStyleData).toText(), "style");
    EXPECT_EQ(b.pRItem[1].at(riField22).toText(), "f22");
    EXPECT_EQ(b.pRItem[1].at(riAlign).toText(), "left");
    EXPECT_EQ(b.pRItem[1].at(riField1).toInt64(), 9);
    EXPECT_EQ(b.pRItem[1].at(riField15).toInt64(), 0xFFFFFF);
    // The alignment compares with letter case, so "left" is equal and "Left" differs.
    EXPECT_FALSE(b.AddRDB2aln(1, "left"));
    EXPECT_TRUE(b.AddRDB2aln(1, "Left"));
    // Only the style argument is compared; the second argument does not turn an equal style into a
    // difference.
    EXPECT_FALSE(b.AddRDB2txsy(1, "style", "ignored"));

    // empty text with a tag: no removal, the item takes both
    EXPECT_TRUE(b.AddRDB2(2021, 5, 3, text(""), "Tag"));
    EXPECT_EQ(bodyOf(b, 1), "");
    EXPECT_EQ(b.pRItem[1].at(riTag).toText(), "Tag");
    // the tag compares exactly
    EXPECT_TRUE(b.AddRDB2(2021, 5, 3, text(""), "tag"));
    EXPECT_FALSE(b.AddRDB2(2021, 5, 3, text(""), "tag"));

    // empty text and tag: removal; the record stays, the cell keeps bits 16-31
    b.AddRDB2(2021, 5, 3, text("c"), "");
    EXPECT_TRUE(b.AddRDB2(2021, 5, 3, text(""), ""));
    // Removal clears only the low 16 bits of the cell. The record stays in pRItem with riYear set
    // to 0 and the month untouched, and pRIcnt does not go back.
    EXPECT_EQ(b.cell(2021, 5, 3), 0xFFFF0000u);
    EXPECT_EQ(b.pRItem[1].at(riYear).toInt64(), 0);
    EXPECT_EQ(b.pRItem[1].at(riMonth).toInt64(), 5);
    EXPECT_EQ(b.pRIcnt, 2);

    // a later text gets a new number
    EXPECT_TRUE(b.AddRDB2(2021, 5, 3, text("again"), ""));
    EXPECT_EQ(itemOf(b, 2021, 5, 3), 2);
    EXPECT_EQ(b.pRIcnt, 3);
    EXPECT_EQ(b.cell(2021, 5, 3), 0xFFFF0002u);
}

// Days that no calendar has, such as 30 February, have columns of their own (2-30 is column 60,
// 3-1 is 62), so items on them never collide with real days.
TEST(BoardItems, ImpossibleDaysHaveCellsOfTheirOwn) {
    BoardDB b;
    b.InitAppBclassEx();
    EXPECT_TRUE(b.AddRDB2(2023, 2, 30, text("30 Feb"), ""));
    EXPECT_TRUE(b.AddRDB2(2023, 4, 31, text("31 Apr"), ""));
    EXPECT_TRUE(b.AddRDB2(2023, 3, 1, text("1 Mar"), ""));
    EXPECT_TRUE(b.AddRDB2(2023, 5, 1, text("1 May"), ""));
    EXPECT_EQ(itemOf(b, 2023, 2, 30), 1);
    EXPECT_EQ(itemOf(b, 2023, 4, 31), 2);
    EXPECT_EQ(itemOf(b, 2023, 3, 1), 3);
    EXPECT_EQ(itemOf(b, 2023, 5, 1), 4);
}

// Every date outside the table, including zero or negative parts, is refused without creating an
// item, marking the board changed or showing any prompt.
TEST(BoardItems, DatesOutsideTheTableCreateNothing) {
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    BoardDB b;
    b.InitAppBclassEx();
    EXPECT_FALSE(b.AddRDB2(0, 0, 0, text("x"), ""));
    for (auto [y, m, d] : {std::tuple{1994, 1, 1}, std::tuple{2040, 1, 1}, std::tuple{2000, 13, 1},
                           std::tuple{2000, 0, 5}, std::tuple{2000, 1, 32}, std::tuple{2000, 1, -1},
                           std::tuple{0, 0, 1}, std::tuple{-5, 1, 1}}) {
        EXPECT_FALSE(b.AddRDB2(y, m, d, text("x"), "")) << y << "-" << m << "-" << d;
    }
    EXPECT_EQ(b.pRIcnt, 1);
    EXPECT_EQ(b.pRItem.size(), 1u);
    EXPECT_FALSE(b.pChanged);
    // ScopedScriptedPrompts records what would have been shown; an empty list means no dialog came
    // up.
    EXPECT_TRUE(prompts.shown.empty());
}

TEST(BoardItems, ItemNumbersStopAt65535) {
    BoardDB b;
    b.InitAppBclassEx();
    // Items removed and created again use up numbers.
    b.pRIcnt = 65535;
    b.pRItem.resize(65535);
    // 65535 is the largest number the 16 low bits of a cell can hold, so it is still given out and
    // pRIcnt moves to 65536.
    EXPECT_TRUE(b.AddRDB2(2000, 1, 1, text("last"), ""));
    EXPECT_EQ(itemOf(b, 2000, 1, 1), 65535);
    EXPECT_EQ(b.pRIcnt, 65536);
    b.pChanged = false;
    // The next number would not fit in 16 bits, so AddRDB2 refuses it: the cell stays 0, and
    // pRIcnt, pRItem and pChanged are unchanged.
    EXPECT_FALSE(b.AddRDB2(2000, 1, 2, text("one too many"), ""));
    EXPECT_EQ(b.cell(2000, 1, 2), 0u);
    EXPECT_EQ(b.pRIcnt, 65536);
    EXPECT_EQ(b.pRItem.size(), 65536u);
    EXPECT_FALSE(b.pChanged);
    // the existing item can still be changed and removed
    EXPECT_TRUE(b.AddRDB2(2000, 1, 1, text("changed"), ""));
    EXPECT_TRUE(b.AddRDB2(2000, 1, 1, text(""), ""));
    EXPECT_EQ(b.cell(2000, 1, 1), 0u);
}

// A cell whose item carries a different date counts as inconsistent data: AddRDB2 shows one
// message and writes nothing.
TEST(BoardItems, ACellNamingAnItemOfAnotherDateIsReported) {
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    BoardDB b;
    b.InitAppBclassEx();
    EXPECT_TRUE(b.AddRDB2(2014, 3, 6, text("sixth"), ""));
    // Make 5 March name item 7, dated 6 March.
    b.pRItem.resize(8);
    b.pRItem[7] = b.pRItem[1];
    b.pRIcnt = 8;
    // 0x10007 puts item 7 in the low bits with one bit set above them.
    b.pCflg[BoardDay::Row(2014)][BoardDay::Col(3, 5)] = 0x10007;
    b.pChanged = false;
    EXPECT_FALSE(b.AddRDB2(2014, 3, 5, text("fifth"), ""));
    ASSERT_EQ(prompts.messageBoxes().size(), 1u);
    // The message ends with the row, the column, the item number, the item's own date and the date
    // asked for; here that is row 19 and column 66 for 2014-3-5.
    EXPECT_EQ(prompts.messageBoxes()[0],
              "内部データに矛盾が発生しました。データの書き換えは行われません。お手数ですが、開発元までお知らせ下さい。"
              "\n19 : 66 : 7 : 2014-3-6 / 2014-3-5");
    EXPECT_EQ(b.cell(2014, 3, 5), 0x10007u);
    EXPECT_EQ(bodyOf(b, 7), "sixth");
    EXPECT_FALSE(b.pChanged);

    // A cell naming an item that does not exist is reported the same way, without a crash.
    b.pCflg[BoardDay::Row(2015)][0] = 500;
    EXPECT_FALSE(b.AddRDB2(2015, 1, 1, text("x"), ""));
    EXPECT_EQ(prompts.messageBoxes().size(), 2u);
    // Queries about an index that names no item answer "differs".
    EXPECT_TRUE(b.AddRDB2aln(500, ""));
    EXPECT_TRUE(b.AddRDB2txsy(500, "x", ""));
    // xDumpItem must get through a board that holds such a cell.
    EXPECT_NO_FATAL_FAILURE(b.xDumpItem());
}
