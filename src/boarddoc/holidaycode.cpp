/*
 * Turns a holiday-table code into its numeric fields by fixed byte position, then checks the
 * parsed fields against the ranges the day table accepts before an entry is marked.
 */
#include "boarddoc/holidaycode.h"

#include "docshared/numbertext.h"

#include <cmath>
#include <string>

namespace boarddoc {

namespace {
int64_t field(std::string_view coded, size_t from, size_t length) {
    // A field starting past the end reads as 0, while one cut short by the end keeps what remains,
    // so "19981" gives month 1.
    if (from >= coded.size()) return 0;
    return docshared::TextToInteger(coded.substr(from, length));
}
} // namespace

HolidayCode ParseHolidayCode(std::string_view coded) {
    HolidayCode c;
    c.year = field(coded, 0, 4);
    c.month = field(coded, 4, 2);
    c.dayCode = field(coded, 6, 2);
    c.weekday = field(coded, 8, 1);
    if (coded.size() > 9) c.flag = std::string(coded.substr(9, 1));
    return c;
}

bool HolidayCodeUsable(const HolidayCode& c, int64_t index) {
    if (index < 0 || index > 511) return false;
    if (c.year != 0 && (c.year < 1995 || c.year > 2039)) return false;
    if (c.month < 0 || c.month > 12) return false;
    if (c.dayCode < 1) return false;
    // Only day codes from 33 up have their weekday checked; below that any weekday passes.
    if (c.dayCode >= 33 && (c.weekday < 0 || c.weekday > 6)) return false;
    return true;
}

} // namespace boarddoc
