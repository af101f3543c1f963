// Day flags and holidays: the holiday bits of 2020 to 2039 and the days
// that the holiday table names.
#include "boarddoc/boarddb.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "support/temphome.h"

#include <QDate>
#include <gtest/gtest.h>

#include <set>

namespace {

struct Mark {
    int row, col;
    uint32_t kind, index;
    bool operator<(const Mark& o) const { return std::tie(row, col) < std::tie(o.row, o.col); }
};

uint32_t markBits(uint32_t c) { return c & 0x1FFC0000u; }  // bits 18 to 28

std::vector<std::pair<int, int>> markedCells(const BoardDB& b) {
    std::vector<std::pair<int, int>> out;
    for (int r = 0; r < BoardDay::kRows; ++r)
        for (int c = 0; c < BoardDay::kCols; ++c)
            if ((b.pCflg[r][c] >> 18) & 1) out.emplace_back(r, c);
    return out;
}

std::pair<int, int> cellOf(int y, int m, int d) { return {y - 1995, (m - 1) * 31 + d - 1}; }

BoardDB withTable(std::vector<std::string> coded) {
    BoardDB b;
    b.pHday.clear();
    for (auto& c : coded) b.pHday.push_back({"name", "x", c});
    b.pHmax = static_cast<int64_t>(b.pHday.size());
    return b;
}

class DayFlags : public ::testing::Test {
protected:
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
};

} // namespace

TEST_F(DayFlags, ThirdMondayOfJanuary2024FromEntryFour) {
    BoardDB b = withTable({"", "", "", "", "2024013610"});
    b.LoadContentPcflg2();
    ASSERT_EQ(markedCells(b), (std::vector<std::pair<int, int>>{{29, 14}}));
    const uint32_t c = b.pCflg[29][14];
    EXPECT_EQ((c >> 18) & 1, 1u);
    EXPECT_EQ((c >> 19) & 1, 1u);
    EXPECT_EQ((c >> 20) & 0x1FF, 4u);

    BoardDB plus = withTable({"", "", "", "", "202401361+"});
    plus.LoadContentPcflg2();
    EXPECT_EQ((plus.pCflg[29][14] >> 19) & 1, 0u);
    EXPECT_EQ((plus.pCflg[29][14] >> 20) & 0x1FF, 4u);
}

TEST_F(DayFlags, CodedDatesCoverYearsMonthsAndDayCodes) {
    struct Case {
        const char* coded;
        std::function<bool(const QDate&)> expected;  // which calendar days are marked
    };
    const std::vector<Case> cases = {
        {"0000050300", [](const QDate& d) { return d.month() == 5 && d.day() == 3; }},
        {"0000022900", [](const QDate& d) { return d.month() == 2 && d.day() == 29; }},
        {"0000003100", [](const QDate& d) { return d.day() == 31; }},
        {"2024003200", [](const QDate& d) { return d.year() == 2024 && d.day() == d.daysInMonth(); }},
        // every second Sunday of May (occurrence form)
        {"0000053500", [](const QDate& d) { return d.month() == 5 && d.dayOfWeek() == 7 && (d.day() - 1) / 7 == 1; }},
        // the Sunday of the second calendar row of October 2025: 5 October
        {"2025104100", [](const QDate& d) { return d == QDate(2025, 10, 5); }},
        // the first row of October 2025 holds no Sunday
        {"2025104000", [](const QDate&) { return false; }},
        {"0000003300", [](const QDate&) { return false; }},
        {"0000003900", [](const QDate&) { return false; }},
        {"0000003910", [](const QDate&) { return false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coded);
        BoardDB b = withTable({c.coded});
        b.LoadContentPcflg2();
        std::vector<std::pair<int, int>> expected;
        for (QDate d(1995, 1, 1); d.year() <= 2039; d = d.addDays(1))
            if (c.expected(d)) expected.push_back(cellOf(d.year(), d.month(), d.day()));
        EXPECT_EQ(markedCells(b), expected);
    }
    // 29 February is marked in the leap years 1996 to 2036 only.
    BoardDB feb = withTable({"0000022900"});
    feb.LoadContentPcflg2();
    EXPECT_EQ(markedCells(feb).size(), 11u);
}

TEST_F(DayFlags, LaterEntriesDecideTheKindAndIndexOfADay) {
    BoardDB b = withTable({"2030070400", "203007041+", "2030070400"});
    b.LoadContentPcflg2();
    const auto [r, c] = cellOf(2030, 7, 4);
    EXPECT_EQ((b.pCflg[r][c] >> 20) & 0x1FF, 2u);
    EXPECT_EQ((b.pCflg[r][c] >> 19) & 1, 1u);

    BoardDB b2 = withTable({"2030070400", "203007041+"});
    b2.LoadContentPcflg2();
    EXPECT_EQ((b2.pCflg[r][c] >> 20) & 0x1FF, 1u);
    EXPECT_EQ((b2.pCflg[r][c] >> 19) & 1, 0u);
    // running the pass again gives the same cells
    auto once = b2.pCflg;
    b2.LoadContentPcflg2();
    EXPECT_EQ(b2.pCflg, once);
}

TEST_F(DayFlags, EntriesOutsideTheTableOrTheirFieldsAreSkipped) {
    // Each of these would address a cell outside the table or overflow a
    // bit field; none of them marks anything, and neighbours keep their bits.
    BoardDB b = withTable({"9999010100", "1994123100", "2040010100", "2024130100", "2024990100",
                           "2024010000", "", "2024013690", "2024014570", "xxxxxxxxxx"});
    b.pCflg[44][371] = 0x12345678;
    b.LoadContentPcflg2();
    for (int r = 0; r < BoardDay::kRows; ++r)
        for (int c = 0; c < BoardDay::kCols; ++c)
            if (!(r == 44 && c == 371)) ASSERT_EQ(b.pCflg[r][c], 0u) << r << "," << c;
    EXPECT_EQ(b.pCflg[44][371], 0x12345678u);

    // More than 512 entries: index 511 is still written, 512 and later are skipped.
    std::vector<std::string> many(600, "2024010500");
    many[511] = "2024010600";
    many[512] = "2024010700";
    BoardDB big = withTable(many);
    big.LoadContentPcflg2();
    auto [r6, c6] = cellOf(2024, 1, 6);
    EXPECT_EQ((big.pCflg[r6][c6] >> 20) & 0x1FF, 511u);
    auto [r5, c5] = cellOf(2024, 1, 5);
    EXPECT_EQ((big.pCflg[r5][c5] >> 20) & 0x1FF, 510u);  // the last usable entry naming it
    auto [r7, c7] = cellOf(2024, 1, 7);
    EXPECT_EQ(big.pCflg[r7][c7], 0u);
    EXPECT_EQ(big.pCflg[r5][c5] >> 29, 0u);  // nothing carried above the index field

    // A count larger than the table read never reaches beyond it.
    BoardDB odd = withTable({"2024010500"});
    odd.pHmax = 1000;
    odd.LoadContentPcflg2();
    EXPECT_EQ(markedCells(odd).size(), 1u);
    odd.pHmax = -3;
    EXPECT_NO_FATAL_FAILURE(odd.LoadContentPcflg2());
}

TEST_F(DayFlags, HolidayBitsOf2020To2039FollowTheCategoriesAndSwitches) {
    // Categories: 1 on every 10th slot, 3 on every 7th, others 0.
    for (int r = 0; r < 45; ++r)
        for (int c = 0; c < 372; ++c)
            Globals::gDflg[r][c] = (c % 10 == 0 ? 1 : c % 7 == 0 ? 3 : 0) << 11 | 0x7;  // low bits are other data
    BoardDB b;
    b.pPref[20 + 1] = 1;
    // stored bits: rows before 2020 keep theirs, 2020 on are recomputed
    for (int r = 0; r < 45; ++r)
        for (int c = 0; c < 372; ++c) b.pCflg[r][c] = 0xFFFF0000u | uint32_t(c + 1);
    const auto before = b.pCflg;
    b.LoadContentPcflg();
    for (int r = 0; r < 45; ++r) {
        for (int c = 0; c < 372; ++c) {
            const uint32_t v = b.pCflg[r][c];
            ASSERT_EQ(v & 0xFFFF, uint32_t(c + 1));  // item numbers never change
            if (r < 25) {
                ASSERT_EQ(v, before[r][c]);
            } else {
                ASSERT_EQ(v >> 16, (c % 10 == 0) ? 1u : 0u) << r << "," << c;
            }
        }
    }
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(DayFlags, SwitchValuesOtherThanZeroOrOneSetNoBit) {
    for (auto& row : Globals::gDflg) row.fill(2 << 11);
    BoardDB b;
    b.pPref[22] = 2;  // would carry into bit 17
    b.LoadContentPcflg1();
    EXPECT_EQ(b.pCflg[30][0], 0u);
    b.pPref[22] = -1;
    b.LoadContentPcflg1();
    EXPECT_EQ(b.pCflg[30][0], 0u);
    // Switches missing from a short stored "pref" read as 0.
    b.pPref.resize(5);
    b.LoadContentPcflg1();
    EXPECT_EQ(b.pCflg[30][0], 0u);
}

TEST_F(DayFlags, UnknownCategoryIsReportedOncePerLoad) {
    Globals::gDflg[30][45] = 7 << 11;
    Globals::gDflg[31][2] = 7 << 11;
    Globals::gDflg[44][371] = 7 << 11;
    BoardDB b;
    for (int i = 20; i <= 26; ++i) b.pPref[i] = 1;
    b.LoadContentPcflg1();
    ASSERT_EQ(prompts.messageBoxes(), std::vector<std::string>{"error SetHoliday1 30 45 7"});
    EXPECT_EQ((b.pCflg[30][45] >> 16) & 1, 0u);
    EXPECT_EQ((b.pCflg[31][2] >> 16) & 1, 0u);
    EXPECT_EQ((b.pCflg[30][44] >> 16) & 1, 1u);

    // every cell of a damaged table: still one message
    for (auto& row : Globals::gDflg) row.fill(0x3800);
    BoardDB all;
    all.LoadContentPcflg1();
    EXPECT_EQ(prompts.messageBoxes().size(), 2u);
}
