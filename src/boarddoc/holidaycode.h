#pragma once
// The coded date of a board's holiday-table entry, read by byte position:
//   bytes 1-4 year (0 = every year), 5-6 month (0 = every month),
//   7-8 day code, 9 weekday, 10 flag ("+" or anything else).
// Day codes: 1-31 a day of the month; 32 the month's last day; 33 no day;
// 34-39 the (code - 33)-th occurrence of the weekday; 40 and above the
// weekday in the (code - 39)-th calendar-week row.
#include <cstdint>
#include <string>
#include <string_view>

namespace boarddoc {

struct HolidayCode {
    int64_t year = 0;
    int64_t month = 0;
    int64_t dayCode = 0;
    int64_t weekday = 0;
    std::string flag;
};

// Each numeric field reads as the number its text begins with (0 when none,
// fractions cut off); fields beyond the end of a short text read as 0 and
// the flag as "".
HolidayCode ParseHolidayCode(std::string_view coded);

// Whether marking the entry stays inside the day table and its bit fields:
// a year of 0 or 1995-2039, a month 0-12, a day code of 1 or more, a
// weekday 0-6 where the day code uses one, and a table index 0-511.
bool HolidayCodeUsable(const HolidayCode& code, int64_t index);

} // namespace boarddoc
