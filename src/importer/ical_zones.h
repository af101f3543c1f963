#pragma once
// Zones the time-zone table does not hold: their offsets from UTC read
// from the calendar's own VTIMEZONE components, else from the system's zone
// data (IANA names and Windows names), so that UTC values of an event in
// such a zone are compared in the event's own wall-clock time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "importer/icaltext.h"

namespace importer::ics {

// Zones' offset changes are kept from this year (earlier ones as a rule's
// dates reach) up to this one; later instants keep the last offset.
inline constexpr int64_t kFirstClockYear = 1900;
inline constexpr int64_t kLastClockYear = 2100;

// The offsets from UTC of one zone as a list of changes. Instants are
// seconds counted as DayNumber(date) * kDaySeconds + SecondOfDay.
class ZoneOffsets {
public:
    // The offset in seconds at a UTC instant: the last change at or before
    // it, else the offset before the first change.
    int64_t offsetAt(int64_t utc) const;
    // The UTC instant of a wall-clock instant of the zone. A wall-clock time
    // a change skips is read with the offset before the change, one it
    // repeats as its first occurrence (RFC 5545 3.3.5).
    int64_t utcOf(int64_t wallClock) const;

    // The offset before the first change, and a change at a UTC instant to
    // an offset, in any order; order() must follow before the look-ups.
    void setBefore(int64_t offset) { before_ = offset; }
    void add(int64_t utc, int64_t offset) { changes_.emplace_back(utc, offset); }
    size_t changes() const { return changes_.size(); }
    // Whether the offset changes after a UTC instant.
    bool changesAfter(int64_t utc) const { return !changes_.empty() && changes_.back().first > utc; }
    // Sorts the changes (the one listed last at an instant wins) and drops
    // those that keep the offset.
    void order();

private:
    int64_t before_ = 0;
    std::vector<std::pair<int64_t, int64_t>> changes_;  // UTC instant, offset from then on
    // For each change, the wall-clock instant from which the offset after
    // it applies (never earlier than the one before).
    std::vector<int64_t> walls_;
};

// A summer-time period of the time-zone table ("3/2/0/2-11/1/0/2"): a
// start and an end switch point, each month/week/weekday/hour, the week a
// number (the n-th such weekday of the month) or "l" (the last Sunday).
// Summer time covers whole days: from the start switch day through the
// day before the end one (the hour is not consulted); a period whose start
// follows its end in the year (in the southern hemisphere) wraps the year
// end.
class TablePeriod {
public:
    // None for a period the table cannot mean: no "-", a month outside 1
    // to 12, a week that is neither "l" nor a number 1 to 9, a weekday
    // outside 0 to 6 beside a week number.
    static std::optional<TablePeriod> Parse(std::string_view period);
    // Whether a date (of a year 1 to 9999) lies in the period.
    bool summerOn(int64_t year, int64_t month, int64_t day);
    // The clock of a zone offsetHours ahead of UTC whose clocks go forward
    // by shiftHours over the period: each change at a wall-clock midnight
    // (the start day's read in standard time, the end day's in summer
    // time), from kFirstClockYear to kLastClockYear.
    ZoneOffsets clock(int64_t offsetHours, int64_t shiftHours);
    // The clock of a zone that keeps one offset.
    static ZoneOffsets Fixed(int64_t offsetHours);

private:
    struct SwitchPoint {
        int64_t month = 0, week = 0, weekday = 0;
        bool last = false;
        bool parse(std::string_view text);
        // Its day in the year; 0 when the month has no such weekday.
        int64_t dayIn(int64_t year) const;
    };
    SwitchPoint start_, end_;
    // The switch days of the year last asked (dates mostly come in order).
    int64_t year_ = INT64_MIN, startDay_ = 0, endDay_ = 0;
};

// A stamp as an instant, and back (the date carried as far as needed).
int64_t InstantOf(const Stamp& s);
Stamp StampOf(int64_t instant);

// The zones of one calendar: its VTIMEZONE components by TZID (the first of
// a TZID, letter case ignored), read on first need, and the system's zones
// by name; each name looked up once. The components are gathered from the
// lines between events that the calendar's reading hands over as it goes;
// a look-up for a TZID not gathered yet gathers the rest of the text first,
// once. The book keeps views of the text, which must outlive it.
class ZoneBook {
public:
    // A book of the calendar text; stop is polled while the rest of it is
    // gathered (which then ends once it answers true).
    explicit ZoneBook(std::string_view text = {}, std::function<bool()> stop = {})
        : text_(text), stop_(std::move(stop)) {}
    // A content line of the text that lies outside its events (a VEVENT and
    // what it holds), starting at `at`, the next one at `next`: a line of a
    // VTIMEZONE component is kept with it. Lines the book has gathered
    // already are passed over, so the reading's passes may hand them all.
    void take(std::string_view line, size_t at, size_t next);
    // The offsets of a zone: the calendar's VTIMEZONE of that TZID, else the
    // system's zone of that IANA or Windows name; null when neither can be
    // read.
    const ZoneOffsets* find(std::string_view tzid);

    // The system's zone of an IANA or Windows name.
    static std::optional<ZoneOffsets> SystemZone(std::string_view tzid);
    // The zone a VTIMEZONE component describes; none when it cannot be read
    // within `steps` steps (taken off `steps`): its reading costs a step
    // for every kBytesAStep bytes, and its observances' onsets and rules
    // theirs (no more than kMostStepsAZone).
    static std::optional<ZoneOffsets> CalendarZone(std::string_view component, int64_t& steps);

    // The most steps the VTIMEZONE components of one calendar may take in
    // all, and the rules of one component alone.
    static constexpr int64_t kMostSteps = 1000000;
    static constexpr int64_t kMostStepsAZone = 20000;
    static constexpr int64_t kBytesAStep = 16;
    // A component longer than this is not read.
    static constexpr size_t kMostComponentBytes = size_t(256) << 10;

private:
    // Gathers the components after the lines taken: each line that is
    // BEGIN:VTIMEZONE, wherever it stands, found by a search of the text
    // (not line by line) and its component taken from there.
    void gatherRest();
    // Takes the lines from `from` on, the first one at least, until no
    // component is open; answers where the next line starts.
    size_t takeComponent(size_t from);

    std::string_view text_;
    std::function<bool()> stop_;
    size_t taken_ = 0;          // where the first line not taken yet starts
    int depth_ = 0;             // 0 outside a VTIMEZONE, 1 in it, more in its observances
    size_t componentAt_ = 0;    // where the VTIMEZONE in hand starts
    std::string componentZone_; // and its TZID, once read
    std::unordered_map<std::string, std::string_view> components_;  // by TZID in lower case
    std::unordered_map<std::string, std::optional<ZoneOffsets>> zones_;
    int64_t steps_ = kMostSteps;
};

} // namespace importer::ics
