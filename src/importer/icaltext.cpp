/*
 * Supplies the iCalendar reader's text helpers: ASCII case folding, a content-line splitter,
 * fixed-position date-time reading and proleptic Gregorian day arithmetic. Property::Parse walks
 * the parameters with paramEnd, so a ";" or ":" inside double quotes is skipped. Stamp::Parse
 * reads fixed byte positions through Bytes, so a short value gets empty views rather than reading
 * past its end. NormaliseHour first spends carried days walking an invalid date to a real one,
 * then adds the rest through DayNumber and FromDayNumber.
 */
#include "importer/icaltext.h"

#include <algorithm>

#include "docshared/numbertext.h"
#include "foundation/dates.h"

namespace importer::ics {

namespace {
// ASCII letters only: iCalendar's names and values fold so whatever the
// locale (no per-letter locale look-up either).
char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr int64_t kNumberLimit = 999999;
} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowered(x) == lowered(y);
           });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t FindNoCase(std::string_view text, std::string_view what) {
    const auto it = std::search(text.begin(), text.end(), what.begin(), what.end(),
                                [](char x, char y) { return lowered(x) == lowered(y); });
    // std::search finds an empty needle at the start, so an empty what answers 0; otherwise
    // reaching the end means no match.
    return it == text.end() && !what.empty() ? std::string_view::npos : size_t(it - text.begin());
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowered(c);
    return out;
}

namespace {

// The parameter text up to the first ";" or ":" outside double quotes,
// from pos on; answers where it stops (npos at the end of the line).
size_t paramEnd(std::string_view line, size_t pos) {
    bool quoted = false;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ';' || c == ':')) return pos;
    }
    return std::string_view::npos;
}

} // namespace

Property Property::Parse(std::string_view line) {
    Property p;
    size_t at = line.find_first_of(";:");
    p.name = line.substr(0, at);
    // Each ";" before the value opens a parameter that ends at the next ";" or ":" outside quotes.
    // For X;TZID="a:b":v the parameter is TZID="a:b" and its value is a:b, because the quoted
    // colon is skipped. The loop then stops at the ":" at index 12, so the value is v.
    for (bool first = true; at != std::string_view::npos && line[at] == ';'; first = false) {
        const size_t end = paramEnd(line, at + 1);
        const std::string_view param = line.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
        const size_t eq = param.find('=');
        const std::string_view name = param.substr(0, eq);
        std::string_view v = eq == std::string_view::npos ? std::string_view() : param.substr(eq + 1);
        const bool quotedValue = v.size() >= 2 && v.front() == '"' && v.back() == '"';
        if (quotedValue) v = v.substr(1, v.size() - 2);
        // The first TZID with a non-empty value wins; an empty one lets a later TZID fill it.
        if (p.tzid.empty() && EqualsNoCase(name, "TZID")) p.tzid = v;
        if (first) {
            p.hasParams = true;
            p.firstParamName = name;
            p.firstParamValue = quotedValue ? v : v.substr(0, v.find('='));
        }
        at = end;
    }
    if (at != std::string_view::npos) {
        p.valueAt = at + 1;
        p.value = line.substr(at + 1);
    }
    return p;
}

std::string_view Bytes(std::string_view text, size_t first, size_t count) {
    // Positions count from 1; position 0, or one past the end, gives an empty view, and substr
    // trims count to what remains.
    if (first < 1 || first > text.size()) return {};
    return text.substr(first - 1, count);
}

int64_t Number(std::string_view text) {
    return std::clamp<int64_t>(docshared::TextToInteger(text), -kNumberLimit, kNumberLimit);
}

int64_t Count(std::string_view text) { return std::max<int64_t>(0, docshared::TextToInteger(text)); }

Stamp Stamp::Parse(std::string_view value) {
    Stamp s;
    s.year = Number(Bytes(value, 1, 4));
    s.month = Number(Bytes(value, 5, 2));
    s.day = Number(Bytes(value, 7, 2));
    s.hasTime = value.find('T') != std::string_view::npos;
    s.hour = Number(Bytes(value, 10, 2));
    s.minute = Number(Bytes(value, 12, 2));
    s.second = Number(Bytes(value, 14, 2));
    s.utc = EqualsNoCase(Bytes(value, 16, 1), "Z");
    return s;
}

int64_t DayNumber(int64_t y, int64_t m, int64_t d) {
    // Counting years from March puts 29 February at a year's end. 1 March of year 0 is day 0, and
    // January gives doy (153*10+2)/5 = 306.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

void FromDayNumber(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March: 0 to 9 are March to December, and 10 and 11 are January and February,
    // which belong to the next calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

namespace {
bool realMonth(int64_t month) { return month >= 1 && month <= 12; }
} // namespace

bool RealDate(int64_t year, int64_t month, int64_t day) {
    return realMonth(month) && day >= 1 && day <= Globals::gDayCount(year, month);
}

namespace {

// Moves a date that is no calendar date days (> 0) forward; answers the
// days left once it is one.
int64_t forwardToRealDate(int64_t days, int64_t& year, int64_t& month, int64_t& day) {
    if (realMonth(month) && day < 1) {
        // A real month with a day below 1 climbs to day 1 first: day -2 with 5 days left takes 3
        // steps and answers 2.
        const int64_t steps = std::min(days, 1 - day);
        day += steps;
        return days - steps;
    }
    // Past the month's last day, or in no month: the first of the next one.
    if (!realMonth(month)) {
        // Month 13 becomes 1 January of the next year, and month 0 or below becomes 1 January of
        // the same year; either costs one day.
        year += month > 12;
        month = 1;
    } else if (++month > 12) {
        month = 1;
        ++year;
    }
    day = 1;
    return days - 1;
}

// The same backward (days > 0).
int64_t backToRealDate(int64_t days, int64_t& year, int64_t& month, int64_t& day) {
    const int64_t last = realMonth(month) ? Globals::gDayCount(year, month) : 1;
    if (day > last) {
        // Steps down toward the last day. A real month then holds a real date, while a month
        // outside 1 to 12 stops at day 1 and goes on.
        const int64_t steps = std::min(days, day - last);
        day -= steps;
        days -= steps;
        if (days == 0 || realMonth(month)) return days;
    }
    // Before the month's first day: the last day of the month before.
    if (realMonth(month)) {
        if (--month < 1) {
            month = 12;
            --year;
        }
    } else {
        // Month 0 or below goes to December of the year before, and month 13 or above to December
        // of the same year.
        year -= month < 1;
        month = 12;
    }
    day = Globals::gDayCount(year, month);
    return days - 1;
}

} // namespace

void NormaliseHour(int64_t& hour, int64_t& year, int64_t& month, int64_t& day) {
    int64_t days = hour / 24;
    // % truncates toward zero, so a negative hour borrows a day: -5 gives hour 19 and days -1,
    // while 50 gives days 2 and hour 2.
    hour %= 24;
    if (hour < 0) {
        hour += 24;
        --days;
    }
    if (days > 0 && !RealDate(year, month, day)) days = forwardToRealDate(days, year, month, day);
    else if (days < 0 && !RealDate(year, month, day)) days = -backToRealDate(-days, year, month, day);
    if (days != 0 && RealDate(year, month, day)) FromDayNumber(DayNumber(year, month, day) + days, year, month, day);
}

} // namespace importer::ics
