/*
 * Implements the calendar and bit-field helpers declared in dates.h with plain integer arithmetic.
 * gCalcDow is the base: gWeekDow gets the weekday of the 1st from it and counts rows or
 * occurrences from there, and gDayWeekDow turns a day code into gWeekDow's n x 10 + wd code.
 * gNowDate and gGetTimeZone read the local clock through localtime_r; gNowDate keeps its last text
 * per thread, and gGetTimeZone writes the shared gZuru.
 */
#include "foundation/dates.h"

#include "foundation/globals.h"
#include "platform/prompts.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

namespace Globals {

namespace {

constexpr int64_t kTopBit = 63;  // fields stay below the sign bit

// The field's bits as a mask; 0 for an empty field.
uint64_t fieldMask(int64_t pos, int64_t len) {
    // Starting at 63 or above is rejected, so no shift ever touches the sign bit or shifts by 64
    // or more, which would be undefined.
    if (len <= 0 || pos < 0 || pos >= kTopBit) return 0;
    // Clipping example: pos 60, len 10 becomes len 3, so the mask covers bits 60 to 62.
    if (len > kTopBit - pos) len = kTopBit - pos;
    // Example: pos 4, len 3 gives (8 - 1) << 4 = 0x70.
    return ((uint64_t{1} << len) - 1) << pos;
}

constexpr const char* kBadDateMessage = "内部エラー：日付の形式が不正です。";

} // namespace

int64_t gBitR(int64_t value, int64_t pos, int64_t len) {
    uint64_t mask = fieldMask(pos, len);
    if (mask == 0) return 0;
    // Masking and shifting as uint64_t makes the shift logical, so a negative value still yields a
    // non-negative field.
    return static_cast<int64_t>((static_cast<uint64_t>(value) & mask) >> pos);
}

int64_t gBitW(int64_t value, int64_t pos, int64_t len, int64_t x) {
    uint64_t mask = fieldMask(pos, len);
    if (mask == 0) return value;
    // x is shifted before masking, so its bits beyond len are dropped: x = 0xFF into pos 4, len 3
    // writes only 0x70.
    uint64_t field = (static_cast<uint64_t>(x) << pos) & mask;
    return static_cast<int64_t>((static_cast<uint64_t>(value) & ~mask) | field);
}

int64_t gUruu(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0; }

int64_t gDayCount(int64_t year, int64_t month) {
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return 28 + gUruu(year);
    default: return 0;
    }
}

int64_t gCalcDow(int64_t year, int64_t month, int64_t day) {
    // gDayCount answers 0 for a month outside 1 to 12, so every day fails this test; this also
    // keeps offsets[month - 1] inside the table.
    if (year < 1 || year > 9999 || day < 1 || day > gDayCount(year, month)) {
        platform::prompts().messageBox(kBadDateMessage);
        return 0;
    }
    static const int64_t offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February are counted in the previous year, so a leap year's extra day only
    // shifts dates from March on.
    int64_t y = month < 3 ? year - 1 : year;
    return (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7;
}

int64_t gWeekDow(int64_t year, int64_t month, int64_t code, bool nth) {
    if (code == 0) return 0;
    // Example: code 23 gives n 2, wd 3. A negative code gives a negative n and is rejected below.
    int64_t n = code / 10;
    int64_t wd = code - 10 * n;
    // No month has a seventh row, let alone a further one; this also keeps
    // the arithmetic below far from overflowing.
    if (n < 0 || n > 7 || wd < 0) return 0;
    int64_t d1 = gCalcDow(year, month, 1);
    int64_t day;
    // Example: 1st on Wednesday (d1 3), Monday (wd 1), n 2. Row form gives 1 - 3 + 7 + 1 = 6. The
    // nth form takes the last branch, since Monday comes before Wednesday, and gives 1 - 3 + 14 +
    // 1 = 13, the second Monday.
    if (!nth) day = wd - d1 + 7 * (n - 1) + 1;
    else if (wd >= d1) day = wd - d1 + 7 * (n - 1) + 1;
    else day = wd - d1 + 7 * n + 1;
    // A weekday in row 1 that falls before the 1st comes out as 0 or less, and a row past the
    // month's end exceeds its length; both give 0.
    if (day < 1 || day > gDayCount(year, month)) return 0;
    return day;
}

int64_t gDayWeekDow(int64_t year, int64_t month, int64_t dayCode, int64_t weekday) {
    // Codes up to 31, including 0 and negative ones, pass through unchanged.
    if (dayCode <= 31) return dayCode;
    if (weekday < 0 || weekday > 6) return 0;
    if (dayCode >= 39) {
        // Row codes run from 39 (row 1) to 45 (row 7); higher codes give 0.
        if (dayCode - 38 > 7) return 0;
        return gWeekDow(year, month, (dayCode - 38) * 10 + weekday, false);
    }
    // Example: dayCode 34 with weekday 5 gives code 25, the second Friday of the month.
    return gWeekDow(year, month, (dayCode - 32) * 10 + weekday, true);
}

std::string gDateTimeText(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                          int64_t second) {
    // Fields are not zero-padded, so 09:07:03 comes out as "9:7:3".
    return std::to_string(year) + "." + std::to_string(month) + "." + std::to_string(day) + " / " +
           std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second);
}

std::string gNowDate() {
    // The text changes once a second (or with the zone named by TZ): the
    // pages made in one second share one reading of the clock's zone.
    thread_local std::time_t last = -1;
    thread_local std::string lastZone, text;
    const std::time_t now = std::time(nullptr);
    const char* zone = std::getenv("TZ");
    const std::string_view zoneNow = zone ? zone : "\n";  // no newline in a zone's name: stands for none
    if (now != last || zoneNow != lastZone) {
        std::tm t{};
        localtime_r(&now, &t);
        text = gDateTimeText(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        last = now;
        lastZone = zoneNow;
    }
    return text;
}

int64_t gZuruFromOffset(int64_t seconds) {
    // Keeps the low 24 bits; the next line sign-extends them. Example: -18000 comes back as -18000
    // and gives -5.
    int64_t v = seconds & 0xFFFFFF;
    if (v & 0x800000) v -= 0x1000000;
    // Division truncates toward zero: 19800 (+5:30) gives 5, and -12600 gives -3.
    return v / 3600;
}

void gGetTimeZone() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    gZuru = gZuruFromOffset(t.tm_gmtoff);
}

} // namespace Globals
