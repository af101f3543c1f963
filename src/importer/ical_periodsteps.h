#pragma once
// A WEEKLY, MONTHLY or YEARLY rule stepped period by period by plain
// calendar arithmetic; libical's calendar is not used. A period is every
// interval-th week (from the week start WKST names), month or year from the
// start's. Its dates: the period's days that every BY-part given admits
// (BYMONTH, BYWEEKNO, BYYEARDAY, BYMONTHDAY, BYDAY, a weekday ordinal
// counted in the month, or in the year when a yearly rule names no months),
// each at every time of BYHOUR, BYMINUTE and BYSECOND (the start's where a
// part is missing); BYSETPOS then picks from that whole set, sorted, each
// date-time once. Days a month or year lacks are no days of it; dates
// before the start are passed over.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace importer::ics {

struct PeriodRule {
    enum class Freq { Weekly, Monthly, Yearly };
    Freq freq = Freq::Weekly;
    int64_t interval = 1;
    int64_t weekStart = 1;  // 0 Sunday to 6 Saturday
    // Each empty when the rule has no such part; negative values count
    // from the end.
    std::vector<int> months, weekNumbers, yearDays, monthDays;
    struct Weekday {
        int day;  // 0 Sunday to 6 Saturday
        int n;    // 0 every such weekday, else the n-th (-1 the last)
    };
    std::vector<Weekday> weekdays;
    std::vector<int64_t> times;  // seconds after midnight, sorted, each once
    std::vector<int> setPositions;

    // Gives a rule without any part that chooses days the start's day: its
    // weekday in a week, its day in a month, its day and month in a year.
    void defaultsFrom(int64_t startDay);
};

class PeriodSteps {
public:
    PeriodSteps(PeriodRule rule, int64_t startDay, int64_t startSecond);

    // The dates of a period: its days in order, each with its times.
    struct Dates {
        std::vector<int64_t> days;
        // The times of each day when BYSETPOS picks them; empty: every day
        // holds all the rule's times.
        std::vector<std::vector<int64_t>> seconds;
        const std::vector<int64_t>& secondsOf(size_t i, const PeriodRule& r) const {
            return seconds.empty() ? r.times : seconds[i];
        }
    };

    const PeriodRule& rule() const { return rule_; }
    // The period (0 the start's) that holds day, or the last one before it;
    // 0 for a day before the start's period.
    int64_t periodOf(int64_t day) const;
    // The first day of period k, and the first after it; both beyond
    // kBeyond when the period lies past the year 9999.
    std::pair<int64_t, int64_t> daysOf(int64_t k) const;
    static constexpr int64_t kBeyond = INT64_C(1) << 50;
    // The dates of period k on or after day `from` and the start.
    void datesOf(int64_t k, int64_t from, Dates& out) const;
    // How many dates the periods before k hold (from the start on).
    int64_t datesBefore(int64_t k);

private:
    // The dates of period k before the start are counted too.
    void setOf(int64_t k, Dates& out) const;
    int64_t datesOfPeriod(int64_t k);
    bool admits(int64_t dn) const;

    PeriodRule rule_;
    int64_t startDay_, startSecond_;
    int64_t startWeek_ = 0, startMonth_ = 0, startYear_ = 0;  // the start's week (first day), month index, year
    // The dates of whole periods alike (the same place in the calendar, as
    // periodKind tells), and of the periods of one cycle of the calendar.
    std::unordered_map<int64_t, int64_t> byKind_;
    std::vector<int64_t> cyclePrefix_;
    int64_t periodKind(int64_t k) const;
};

} // namespace importer::ics
