#pragma once
// Calendar arithmetic and bit fields: the leap-year rule, month lengths, the
// weekday of a date, the n-th-weekday rule and the day codes of recurring
// dates, the date-time text of new card pages, the GMT offset in hours, and
// reading and writing a field of bits inside an integer.
#include <cstdint>
#include <string>

namespace Globals {

// Bit fields: the field (pos, len) covers bits pos to pos + len - 1, bit 0
// the least significant. Fields lie within bits 0 to 62; a field reaching
// further is cut there, one starting outside (or of length 0 or less) is
// empty.
// The field shifted down to bit 0 (never negative; 0 for an empty field).
int64_t gBitR(int64_t value, int64_t pos, int64_t len);
// value with the field replaced by the low len bits of x; the bits outside
// the field stay as they are (an empty field leaves value unchanged).
int64_t gBitW(int64_t value, int64_t pos, int64_t len, int64_t x);

// 1 for a leap year of the Gregorian calendar, else 0.
int64_t gUruu(int64_t year);
// Days in the month; 0 for a month outside 1 to 12.
int64_t gDayCount(int64_t year, int64_t month);
// Weekday of the date, 0 (Sunday) to 6 (Saturday). A date that does not
// exist (or a year outside 1 to 9999) shows the message box
// "内部エラー：日付の形式が不正です。" and gives 0.
int64_t gCalcDow(int64_t year, int64_t month, int64_t day);
// The day of the month that the weekday code n x 10 + wd names: with nth
// True the n-th wd of the month, with nth False the wd in the n-th row of the
// month's calendar (rows Sunday to Saturday, row 1 holding the 1st). 0 when
// the code is 0 or names no day of the month.
int64_t gWeekDow(int64_t year, int64_t month, int64_t code, bool nth);
// The day named by a day code: 1 to 31 as it stands (not checked against the
// month), 32 to 38 the (code - 32)-th weekday, 39 and above the weekday in row
// code - 38. 0 for no day and for a weekday outside 0 to 6.
int64_t gDayWeekDow(int64_t year, int64_t month, int64_t dayCode, int64_t weekday);

// The current local date and time as "2024.3.5 / 9:7:3".
std::string gNowDate();
// The same text for given values.
std::string gDateTimeText(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                          int64_t second);

// Sets gZuru to the machine's current offset from GMT in whole hours.
void gGetTimeZone();
// Whole hours of an offset in seconds, as the location record keeps it: a
// signed 24-bit number, fractions of an hour dropped toward zero.
int64_t gZuruFromOffset(int64_t seconds);

} // namespace Globals
