#pragma once
// Small text helpers of the iCalendar reader: ASCII comparisons without
// regard to letter case, a line's name and value, byte ranges and clamped
// numbers of DTSTART-like values.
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

// The text before the first ":" (all of it without one).
std::string_view NameOf(std::string_view line);
// The text after the first ":" (empty without one).
std::string_view ValueOf(std::string_view line);

// Bytes first to first + count - 1 (counted from 1) of text, as many as there
// are: never reads past the end.
std::string_view Bytes(std::string_view text, size_t first, size_t count);
// The number a text starts with, cut toward zero and clamped to +-999999, so
// that sums of dates and offsets cannot overflow.
int64_t Number(std::string_view text);

// A date or date-time value as written: YYYYMMDD, then optionally T HHMMSS
// and Z.
struct Stamp {
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasTime = false;  // the value holds a "T"
    bool utc = false;      // byte 16 is "Z" (either case)
    static Stamp Parse(std::string_view value);
};

// Brings the hour into 0 to 23, carrying whole days into (or borrowing them
// from) the date, with the month and year carried as well.
void NormaliseHour(int64_t& hour, int64_t& year, int64_t& month, int64_t& day);

} // namespace importer::ics
