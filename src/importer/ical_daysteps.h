#pragma once
// A rule of many dates a day (HOURLY, MINUTELY, SECONDLY) or a DAILY one,
// stepped a day at a time by plain arithmetic; libical's calendar is not
// used. The full rule (ical_fullrule) sets it up and checks the limits on
// months and days; this answers which seconds of a day hold dates.
//
// In units of the rule's frequency (an hour, a minute, a second or a day):
// the steps are the units from the start's every `interval` units that the
// limits on hours, minutes and seconds admit (`ranges`); each step holds
// the same dates (`offsets`: seconds after the step's unit begins, those of
// the finer BY-parts, as BYSETPOS picks them from that set). Days are told
// apart by the remainder that says which of their units are steps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "importer/icaltext.h"

namespace importer::ics {

struct DaySteps {
    int64_t unit = 1;      // seconds in one unit
    int64_t perDay = 1;    // units in a day
    int64_t interval = 1;
    int64_t startSecond = 0;   // the start, in seconds since day 0
    int64_t startUnit = 0;     // the unit that holds it
    int64_t startDay = 0;
    std::vector<int64_t> offsets;  // sorted
    // The units of a day the limits on its hours, minutes and seconds
    // admit, as ranges [first, last + 1), in order, none touching another.
    std::vector<std::pair<int64_t, int64_t>> ranges;
    bool nothing = false;  // the rule has no dates at all

    struct Day {
        int64_t count = 0;
        int64_t first = -1;  // seconds after midnight
    };

    // Sets up ranges from the limits (each sorted; empty: any).
    void admitAll(const std::vector<int>& hours, const std::vector<int>& minutes, const std::vector<int>& seconds);
    bool wholeDay() const { return ranges.size() == 1 && ranges[0].first == 0 && ranges[0].second == perDay; }

    // Which units of day dn are steps: those equal to this modulo interval.
    int64_t rest(int64_t dn) const { return FloorMod(startUnit - dn * perDay, interval); }

    // The units u in [lo, hi) with u = r modulo interval: how many, and the
    // first (-1 for none).
    std::pair<int64_t, int64_t> stepsIn(int64_t lo, int64_t hi, int64_t r) const {
        if (lo >= hi) return {0, -1};
        const int64_t first = lo + FloorMod(r - lo, interval);
        if (first >= hi) return {0, -1};
        return {(hi - 1 - first) / interval + 1, first};
    }

    // The dates of day dn within seconds [lo, hi) after its midnight, none
    // before the start.
    Day within(int64_t dn, int64_t lo, int64_t hi);
    // The second after midnight of the n-th date (from 1) of day dn; -1
    // when it holds fewer.
    int64_t nth(int64_t dn, int64_t n) const;

private:
    bool admitted(int64_t u) const;
    bool isStep(int64_t u, int64_t r) const { return FloorMod(u - r, interval) == 0 && admitted(u); }
    // The steps among the units [lo, hi) of a day of remainder r: how many,
    // and the k-th of them (from 0; -1 when fewer).
    std::pair<int64_t, int64_t> steps(int64_t r, int64_t lo, int64_t hi, int64_t k = 0) const;
    Day count(int64_t r, int64_t lo, int64_t hi) const;

    // The dates of days (or parts of days) after the start's, by
    // remainder and part: [lo, hi) seconds, a whole day [0, kDaySeconds).
    // Kept only for limits of more than kFewRanges ranges, whose count
    // looks through many of them.
    static constexpr size_t kFewRanges = 8;
    std::map<std::array<int64_t, 3>, Day> known_;
    static constexpr size_t kMostKnown = 4096;
};

} // namespace importer::ics
