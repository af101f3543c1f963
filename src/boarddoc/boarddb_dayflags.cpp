// Day flags and holidays of a container board: the holiday bit of 2020 to
// 2039 from the global day table's categories and the board's switches,
// and the marks of the days that the board's holiday table names.
#include "boarddoc/boarddb.h"

#include "boarddoc/holidaycode.h"
#include "foundation/dates.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "platform/yield.h"

#include <algorithm>
#include <string>

namespace {
// Rows whose holiday bits are recomputed: 2020 to 2039.
constexpr int kFirstRecomputedRow = 25;
} // namespace

void BoardDB::LoadContentPcflg() {
    LoadContentPcflg0();
    LoadContentPcflg1();
    LoadContentPcflg2();
}

void BoardDB::LoadContentPcflg0() {
    for (int row = kFirstRecomputedRow; row < BoardDay::kRows; ++row) {
        for (auto& c : pCflg[row]) c = static_cast<uint32_t>(Globals::gBitW(c, 16, 16, 0));
        platform::Yield();
    }
}

void BoardDB::LoadContentPcflg1() {
    // A damaged day table may hold the invalid category 7 in thousands of
    // cells: the first one is reported, the others are treated alike silently.
    bool reported = false;
    for (int row = kFirstRecomputedRow; row < BoardDay::kRows; ++row) {
        for (int col = 0; col < BoardDay::kCols; ++col) {
            const int64_t category = Globals::gBitR(Globals::gDflg[row][col], BoardDay::gDflg_HolidayKind, 3);
            if (category == 7) {
                if (!reported) {
                    reported = true;
                    platform::prompts().messageBox("error SetHoliday1 " + std::to_string(row) + " " +
                                                   std::to_string(col) + " " + std::to_string(category));
                }
                continue;
            }
            const int64_t on = PrefAt(pPref, static_cast<size_t>(pPref_HolidayFlg0 + category));
            // The switch is one bit; any other value leaves the bit clear.
            if (on != 0 && on != 1) continue;
            uint32_t& c = pCflg[row][col];
            c = static_cast<uint32_t>(Globals::gBitW(c, BoardDay::pCflg_Holiday, 1, on));
        }
        platform::Yield();
    }
}

void BoardDB::LoadContentPcflg2() {
    const int64_t entries = std::min<int64_t>(pHmax, static_cast<int64_t>(pHday.size()));
    for (int64_t i = 0; i < entries; ++i) {
        const auto& row = pHday[static_cast<size_t>(i)];
        const boarddoc::HolidayCode code = boarddoc::ParseHolidayCode(row.size() > 2 ? row[2] : std::string());
        // Entries that would mark outside the table or overflow a field are
        // skipped.
        if (!boarddoc::HolidayCodeUsable(code, i)) continue;
        const int64_t firstYear = code.year == 0 ? BoardDay::kFirstYear : code.year;
        const int64_t lastYear = code.year == 0 ? BoardDay::kLastYear : code.year;
        const int64_t firstMonth = code.month == 0 ? 1 : code.month;
        const int64_t lastMonth = code.month == 0 ? 12 : code.month;
        for (int64_t y = firstYear; y <= lastYear; ++y) {
            for (int64_t m = firstMonth; m <= lastMonth; ++m)
                LoadContentPcflg21(i, y, m, code.dayCode, code.weekday, code.flag);
            platform::Yield();
        }
    }
}

void BoardDB::LoadContentPcflg21(int64_t index, int64_t year, int64_t month, int64_t dayCode,
                                 int64_t weekday, const std::string& flag) {
    if (index < 0 || index > BoardDay::kMaxHolidayIndex) return;
    if (year < BoardDay::kFirstYear || year > BoardDay::kLastYear || month < 1 || month > 12) return;
    int64_t day = 0;
    if (dayCode >= 1 && dayCode <= 31) {
        day = dayCode <= Globals::gDayCount(year, month) ? dayCode : 0;
    } else if (dayCode == 32) {
        day = Globals::gDayCount(year, month);
    } else if (dayCode >= 34 && dayCode <= 39) {
        if (weekday < 0 || weekday > 6) return;
        day = Globals::gWeekDow(year, month, (dayCode - 33) * 10 + weekday, true);
    } else if (dayCode >= 40) {
        if (weekday < 0 || weekday > 6) return;
        day = Globals::gWeekDow(year, month, (dayCode - 39) * 10 + weekday, false);
    }
    // Day code 33 (and anything below 1) names no day.
    if (day < 1 || day > 31) return;
    uint32_t& c = pCflg[BoardDay::Row(year)][BoardDay::Col(month, day)];
    int64_t v = c;
    v = Globals::gBitW(v, BoardDay::pCflg_HdayMark, 1, 1);
    v = Globals::gBitW(v, BoardDay::pCflg_HdayKind, 1, flag == "+" ? 0 : 1);
    v = Globals::gBitW(v, BoardDay::pCflg_HdayIdx, BoardDay::kHdayIdxBits, index);
    c = static_cast<uint32_t>(v);
}
