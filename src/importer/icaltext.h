#pragma once
// Small text helpers of the iCalendar reader: ASCII comparisons without
// regard to letter case, a content line's name, parameters and value, a
// rule's parts, byte ranges and clamped numbers of DTSTART-like values, and
// date steps.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace importer::ics {

// Thrown inside a run to abandon it (an unsupported zone); caught by the
// reader, which then writes no document.
struct Abandon {};

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
size_t FindNoCase(std::string_view text, std::string_view what);
// text with its ASCII letters in lower case, the key the comparisons above
// agree with.
std::string LowerCase(std::string_view text);

// A content line cut into its parts: the name ends at the first ";" or
// ":"; the value starts after the first ":" that stands outside a
// double-quoted parameter value (SUMMARY;LANGUAGE=ja:… and
// DTSTART;TZID="a:b":… alike).
struct Property {
    std::string_view name;
    std::string_view value;             // empty without a ":"
    size_t valueAt = std::string_view::npos;  // where value starts in the line
    // The first parameter: its name and its value (the text after its first
    // "=", up to a second "="; a double-quoted value without its quotes).
    std::string_view firstParamName, firstParamValue;
    // The value of the TZID parameter wherever it stands among the
    // parameters (the first one; a double-quoted value without its quotes).
    std::string_view tzid;
    bool hasParams = false;
    static Property Parse(std::string_view line);
};

// Calls part(part, name, value) for every ";"-separated part of a rule
// value: name the text before the part's first "=", value the text after it
// (empty without one).
template <typename Part>
void ForEachRulePart(std::string_view rrule, Part part) {
    for (size_t start = 0; start <= rrule.size();) {
        const size_t semi = std::min(rrule.find(';', start), rrule.size());
        const std::string_view p = rrule.substr(start, semi - start);
        const std::string_view name = p.substr(0, p.find('='));
        part(p, name, p.substr(std::min(p.size(), name.size() + 1)));
        start = semi + 1;
    }
}

// Bytes first to first + count - 1 (counted from 1) of text, as many as there
// are: never reads past the end.
std::string_view Bytes(std::string_view text, size_t first, size_t count);
// The number a text starts with, cut toward zero and clamped to +-999999, so
// that sums of dates and offsets cannot overflow.
int64_t Number(std::string_view text);
// A count or an amount read in full (COUNT, a duration's parts): the number
// a text starts with, cut toward zero, at least 0; one beyond the int64
// range reads as its largest value, more than any rule or span can reach.
int64_t Count(std::string_view text);

// A date or date-time value as written: YYYYMMDD, then optionally T HHMMSS
// and Z.
struct Stamp {
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasTime = false;  // the value holds a "T"
    bool utc = false;      // byte 16 is "Z" (either case)
    static Stamp Parse(std::string_view value);
};

// Days since a fixed epoch of the proleptic Gregorian calendar, and back.
int64_t DayNumber(int64_t year, int64_t month, int64_t day);
// Whether year, month and day name a date of the calendar.
bool RealDate(int64_t year, int64_t month, int64_t day);
void FromDayNumber(int64_t number, int64_t& year, int64_t& month, int64_t& day);

// Brings the hour into 0 to 23 in one step, carrying whole days into (or
// borrowing them from) the date, with the month and year carried as well.
// A date that is no calendar date (30 February, a month outside 1 to 12)
// first moves to the nearest real one the way it travels: forward to the
// first day of the next real month, back day by day to the month's last.
void NormaliseHour(int64_t& hour, int64_t& year, int64_t& month, int64_t& day);

inline constexpr int64_t kDaySeconds = 86400;

// a / b and a modulo b rounded toward minus infinity.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
inline int64_t FloorMod(int64_t a, int64_t m) { return (a % m + m) % m; }

// The weekday of a day number, 0 Sunday to 6 Saturday (day 0 was a
// Wednesday).
inline int64_t WeekdayOf(int64_t dayNumber) { return FloorMod(dayNumber + 3, 7); }
// The first day of the week, as weeks beginning on weekStart (0 Sunday to
// 6 Saturday) go, that holds a day.
inline int64_t WeekOf(int64_t dayNumber, int64_t weekStart) {
    return dayNumber - FloorMod(WeekdayOf(dayNumber) - weekStart, 7);
}

// The seconds after midnight of a stamp's time, and a stamp's time set from
// such seconds.
inline int64_t SecondOfDay(const Stamp& s) { return (s.hour * 60 + s.minute) * 60 + s.second; }
inline void SetSecondOfDay(Stamp& s, int64_t second) {
    s.hour = second / 3600;
    s.minute = second / 60 % 60;
    s.second = second % 60;
}

} // namespace importer::ics
