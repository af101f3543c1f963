/*
 * Unit tests for the date, bit-field and time-zone helpers in Globals. The date checks cover leap
 * years, month lengths, weekday numbering with 0 as Sunday, and the day codes that name a weekday
 * occurrence or a calendar row. ScopedScriptedPrompts records any message the helpers show, so the
 * tests can check for exactly one message or for none. The last test changes the process TZ
 * variable, then restores it and resets the globals.
 */
#include "foundation/dates.h"

#include "foundation/globals.h"
#include "platform/prompts.h"

#include <QDate>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

using namespace Globals;

namespace {
// The exact text expected as the only message box for a date that does not exist.
const char* const kBadDate = "内部エラー：日付の形式が不正です。";
}

// 1900 and 2100 check the century exception, while 2000 and 2400 check the every-400-years
// exception to it.
TEST(Dates, LeapYearsAndMonthEnds) {
    struct {
        int64_t year;
        int64_t leap;
    } years[] = {{1900, 0}, {2000, 1}, {2023, 0}, {2024, 1}, {1996, 1}, {2100, 0}, {2400, 1}, {1995, 0}};
    for (const auto& y : years) EXPECT_EQ(gUruu(y.year), y.leap) << y.year;

    const int64_t ends2023[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int64_t m = 1; m <= 12; ++m) {
        EXPECT_EQ(gDayCount(2023, m), ends2023[m - 1]) << m;
        EXPECT_EQ(gDayCount(2024, m), m == 2 ? 29 : ends2023[m - 1]) << m;
    }
    // Month numbers outside 1..12 give 0 rather than a length.
    for (int64_t m : {0, 13, -1, 100}) EXPECT_EQ(gDayCount(2024, m), 0) << m;
    EXPECT_EQ(gDayCount(1900, 2), 28);
    EXPECT_EQ(gDayCount(2000, 2), 29);
}

TEST(Dates, WeekdayOfADate) {
    platform::ScopedScriptedPrompts prompts;
    struct {
        int64_t y, m, d, dow;
    } cases[] = {{2024, 1, 1, 1}, {2024, 3, 1, 5}, {2000, 1, 1, 6},  {1995, 1, 1, 0},
                 {2039, 12, 31, 6}, {1900, 3, 1, 4}, {1, 1, 1, 1},   {9999, 12, 31, 5},
                 {2024, 2, 29, 4}};
    // Weekdays run from 0 for Sunday to 6 for Saturday, as in 2024-01-01, a Monday, giving 1.
    for (const auto& c : cases) EXPECT_EQ(gCalcDow(c.y, c.m, c.d), c.dow) << c.y << "." << c.m << "." << c.d;
    EXPECT_TRUE(prompts.shown.empty());

    // Every day of the day table's years agrees with the calendar.
    for (QDate d(1995, 1, 1); d <= QDate(2039, 12, 31); d = d.addDays(1))
        ASSERT_EQ(gCalcDow(d.year(), d.month(), d.day()), d.dayOfWeek() % 7) << d.toString().toStdString();
}

// Each case opens its own prompts scope, so every bad date must raise the message exactly once.
TEST(Dates, DatesThatDoNotExistShowTheMessageAndGiveSunday) {
    struct {
        int64_t y, m, d;
    } cases[] = {{2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {2024, 1, 0}, {0, 1, 1}, {-5, 1, 1}};
    for (const auto& c : cases) {
        platform::ScopedScriptedPrompts prompts;
        EXPECT_EQ(gCalcDow(c.y, c.m, c.d), 0);
        EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{kBadDate});
    }
}

// The tens digit of a code is the occurrence (nth true) or the calendar row (nth false), and the
// units digit is the weekday. Code 20 gives the second Sunday, the 10th, or the Sunday in row 2,
// the 3rd.
TEST(Dates, NthWeekdayOfMarch2024) {
    // 1 March 2024 is a Friday.
    struct {
        int64_t code;
        bool nth;
        int64_t day;
    } cases[] = {
        {20, true, 10},  {20, false, 3},  // second Sunday / Sunday of row 2
        {10, true, 3},   {10, false, 0},  // row 1 holds no Sunday of March
        {16, true, 2},   {16, false, 2},
        {15, true, 1},   {15, false, 1},
        {55, true, 29},  {65, true, 0},   // fifth Friday; there is no sixth
        {56, false, 30}, {60, false, 31}, {66, false, 0},
        {0, true, 0},    {0, false, 0},
        {4, true, 0},    {5, true, 0},    // an occurrence of 0 names no day
    };
    // Rows start on Sunday, so row 1 of March 2024 holds only Friday the 1st and Saturday the 2nd.
    for (const auto& c : cases) EXPECT_EQ(gWeekDow(2024, 3, c.code, c.nth), c.day) << c.code << " " << c.nth;
    // February 2024 (the 1st a Thursday): the fifth Thursday is the 29th.
    EXPECT_EQ(gWeekDow(2024, 2, 54, true), 29);
    // February 2023 starts on a Wednesday and has 28 days, so it has only four Thursdays.
    EXPECT_EQ(gWeekDow(2023, 2, 54, true), 0);
}

// Codes 1..31 are plain days. Code 32+n means the nth occurrence of weekday wd, so 34 with wd 0
// gives the 10th. Code 38+r means row r, so 40 with wd 0 gives the 3rd.
TEST(Dates, DayCodesOfRecurringDates) {
    struct {
        int64_t y, m, code, wd, day;
    } cases[] = {
        {2024, 3, 15, 0, 15}, {2024, 3, 15, 6, 15},  // a plain day, any weekday
        {2024, 3, 34, 0, 10},                        // second Sunday
        {2024, 3, 33, 5, 1},                         // first Friday
        {2024, 3, 37, 5, 29},                        // fifth Friday
        {2024, 3, 38, 5, 0},                         // no sixth Friday
        {2024, 3, 40, 0, 3},                         // Sunday of row 2
        {2024, 3, 39, 0, 0},                         // no Sunday in row 1
        {2024, 3, 32, 3, 0},                         // occurrence 0
        {2024, 2, 31, 0, 31},                        // not checked against the month
        {2024, 3, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gDayWeekDow(c.y, c.m, c.code, c.wd), c.day) << c.code << " " << c.wd;
}

// Codes outside the decoded ranges, and weekdays outside 0..6, give 0 without showing any message.
TEST(Dates, OutOfRangeCodesNameNoDay) {
    platform::ScopedScriptedPrompts prompts;
    for (int64_t code : {INT64_MAX, INT64_MIN, int64_t{-1}, int64_t{-20}, int64_t{1000}})
        for (bool nth : {true, false}) EXPECT_EQ(gWeekDow(2024, 3, code, nth), 0) << code;
    for (int64_t code : {INT64_MAX, int64_t{100}, int64_t{46}})
        EXPECT_EQ(gDayWeekDow(2024, 3, code, 0), 0) << code;
    EXPECT_EQ(gDayWeekDow(2024, 3, 34, 7), 0);
    EXPECT_EQ(gDayWeekDow(2024, 3, 34, -1), 0);
    EXPECT_TRUE(prompts.shown.empty());
}

// Fields are joined without zero padding, as "year.month.day / hour:minute:second".
TEST(Dates, DateTimeText) {
    EXPECT_EQ(gDateTimeText(2024, 3, 5, 9, 7, 3), "2024.3.5 / 9:7:3");
    EXPECT_EQ(gDateTimeText(2024, 12, 31, 23, 59, 59), "2024.12.31 / 23:59:59");
    EXPECT_EQ(gDateTimeText(2000, 1, 1, 0, 0, 0), "2000.1.1 / 0:0:0");
    std::string now = gNowDate();
    // The clock is not fixed, so only the shape of the current-time text is checked.
    EXPECT_TRUE(std::regex_match(now, std::regex(R"([0-9]{4}\.[1-9][0-9]?\.[1-9][0-9]? / [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2})")))
        << now;
}

// gBitR returns len bits starting at bit pos. For example, 0x3800 shifted right by 11 leaves 7. A
// pos outside 0..63 gives 0.
TEST(BitFields, ReadAndWriteFields) {
    struct {
        int64_t value, pos, len, field;
    } reads[] = {
        {0x3800, 11, 3, 7}, {0xAB, 4, 4, 0xA}, {0xAB, 0, 4, 0xB}, {0xAB, 4, 0, 0},
        {0xFFFFFFFF, 16, 16, 0xFFFF}, {0x80000000, 31, 1, 1}, {0x1800, 11, 3, 3}, {0x800, 11, 3, 1},
        {(int64_t{1} << 53) - 1, 0, 53, (int64_t{1} << 53) - 1},
        {0xAB, -1, 4, 0}, {0xAB, 64, 4, 0}, {-1, 60, 10, 7},  // cut at bit 62
    };
    for (const auto& r : reads)
        EXPECT_EQ(gBitR(r.value, r.pos, r.len), r.field) << std::hex << r.value << " " << r.pos << " " << r.len;

    // gBitW replaces the field with x masked to len bits. An empty field, or a pos outside 0..63,
    // leaves the value unchanged.
    struct {
        int64_t value, pos, len, x, result;
    } writes[] = {
        {0xAB, 4, 4, 0, 0xB},
        {0, 16, 1, 1, 0x10000},
        {0xFFFF, 0, 4, 0, 0xFFF0},
        {0, 20, 9, 300, int64_t{300} << 20},
        {0xFFFFFFFF, 16, 16, 0, 0xFFFF},
        {0x12345678, 0, 16, 0xBEEF, 0x1234BEEF},
        // A value too wide for its field keeps to the field's bits: 600 in
        // the 9-bit field at 20 leaves bit 29 alone.
        {0, 20, 9, 600, int64_t{600 & 0x1FF} << 20},
        {0x20000000, 20, 9, 0x3FF, 0x20000000 | (int64_t{0x1FF} << 20)},
        {0, 11, 3, -1, 0x3800},
        {0xAB, 4, 0, 0xF, 0xAB},   // empty field
        {0xAB, -3, 4, 0xF, 0xAB},
        {0xAB, 70, 4, 0xF, 0xAB},
    };
    for (const auto& w : writes)
        EXPECT_EQ(gBitW(w.value, w.pos, w.len, w.x), w.result)
            << std::hex << w.value << " " << w.pos << " " << w.len << " " << w.x;

    // What is written reads back.
    for (int64_t x = 0; x < 8; ++x) EXPECT_EQ(gBitR(gBitW(0x12345678, 11, 3, x), 11, 3), x);
}

// Offsets are truncated toward zero, so -12600 s (-3.5 h) gives -3 and 19800 s (5.5 h) gives 5.
TEST(TimeZone, WholeHoursFromGmt) {
    struct {
        int64_t seconds, hours;
    } cases[] = {{0, 0}, {-18000, -5}, {32400, 9}, {-12600, -3}, {19800, 5}, {-3599, 0}, {50400, 14}};
    for (const auto& c : cases) EXPECT_EQ(gZuruFromOffset(c.seconds), c.hours) << c.seconds;

    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    struct {
        const char* tz;
        int64_t hours;
    } zones[] = {{"JST-9", 9}, {"EST5", -5}, {"UTC0", 0}, {"<-0330>3:30", -3}, {"<+0530>-5:30", 5}};
    for (const auto& z : zones) {
        setenv("TZ", z.tz, 1);
        tzset();
        // Setting a sentinel first shows that gGetTimeZone really writes gZuru.
        Globals::gZuru = 99;
        gGetTimeZone();
        EXPECT_EQ(Globals::gZuru, z.hours) << z.tz;
    }
    // Restoring TZ and calling tzset, then resetting the globals, keeps later tests off the
    // changed zone.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    Globals::Reset();
}
