#include "boarddoc/holidaycode.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace boarddoc {

double TextVal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    const std::string number(text.substr(start, i - start));
    const double v = std::strtod(number.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

namespace {
int64_t field(std::string_view coded, size_t from, size_t length) {
    if (from >= coded.size()) return 0;
    const double v = TextVal(coded.substr(from, length));
    // The fields are at most four digits long, so the value always fits.
    return static_cast<int64_t>(std::trunc(v));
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
    if (c.dayCode >= 33 && (c.weekday < 0 || c.weekday > 6)) return false;
    return true;
}

} // namespace boarddoc
