/*
 * Maps days to period numbers (periodOf) and period numbers back to day ranges (daysOf). setOf
 * walks one period's days through the BY-part filters and then BYSETPOS, and datesOf trims that
 * set to the start's day and second. datesOfPeriod and datesBefore count dates, sharing counts
 * between periods of the same periodKind and between periods a 400-year cycle apart. Their caches,
 * byKind_ and cyclePrefix_, fill on first use, so a count far ahead costs at most one cycle of
 * periods.
 */
#include "importer/ical_periodsteps.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "importer/icaltext.h"

namespace importer::ics {

namespace {

// The periods of one turn of the Gregorian calendar (400 years, weekdays
// included).
constexpr int64_t kCycleWeeks = 146097 / 7;
constexpr int64_t kCycleMonths = 400 * 12;
constexpr int64_t kCycleYears = 400;
constexpr int64_t kLastYear = 9999;

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int64_t monthLength(int64_t y, int64_t m) {
    static constexpr int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Whether value (of 1 to last) is one of values; a negative one counts
// from the end (-1 the last).
bool holds(const std::vector<int>& values, int64_t value, int64_t last) {
    // Example: with last 31, a v of -5 matches value 27 (31 - 5 + 1); a positive v only matches
    // itself.
    for (const int v : values)
        if (v == value || (v < 0 && last + v + 1 == value)) return true;
    return false;
}

// The year's facts the BY-parts ask for: its first day, its length and its
// week numbers (week 1 is the first week, from the week start, with four
// days or more of the year).
struct YearFacts {
    int64_t year = INT64_MIN, first = 0, length = 0, week1 = 0, nextWeek1 = 0, weeks = 0;
    int64_t lastWeek1 = 0, lastWeeks = 0;  // the year before's
    void of(int64_t y, int64_t weekStart) {
        // Cached by year: setOf calls this for each admitted day, so only a change of year
        // recomputes the facts.
        if (y == year) return;
        year = y;
        first = DayNumber(y, 1, 1);
        length = DayNumber(y + 1, 1, 1) - first;
        // jan1 + 3 is January 4, and WeekOf gives the first day of the week holding it, which
        // makes that week week 1.
        auto week1Of = [&](int64_t jan1) { return WeekOf(jan1 + 3, weekStart); };
        week1 = week1Of(first);
        nextWeek1 = week1Of(first + length);
        weeks = (nextWeek1 - week1) / 7;
        lastWeek1 = week1Of(DayNumber(y - 1, 1, 1));
        lastWeeks = (week1 - lastWeek1) / 7;
    }
    // The day's week number and the number of weeks of the year it counts in.
    std::pair<int64_t, int64_t> weekOf(int64_t dn) const {
        // Days before this year's week 1 are numbered in the year before, counting from its week
        // 1.
        if (dn < week1) return {(dn - lastWeek1) / 7 + 1, lastWeeks};
        if (dn >= nextWeek1) {
            // Week 1 of the next year, which has 52 or 53 weeks.
            const int64_t after = WeekOf(DayNumber(year + 2, 1, 1) + 3, WeekdayOf(week1));
            return {1, (after - nextWeek1) / 7};
        }
        return {(dn - week1) / 7 + 1, weeks};
    }
};

} // namespace

void PeriodRule::defaultsFrom(int64_t startDay) {
    // BYMONTH is not among these checks, so a yearly rule naming months alone still gains the
    // start's day of the month.
    if (!weekNumbers.empty() || !yearDays.empty() || !monthDays.empty() || !weekdays.empty()) return;
    int64_t y = 0, m = 0, d = 0;
    FromDayNumber(startDay, y, m, d);
    switch (freq) {
    // An ordinal of 0 admits every such weekday.
    case Freq::Weekly: weekdays.push_back({int(WeekdayOf(startDay)), 0}); break;
    case Freq::Monthly: monthDays.push_back(int(d)); break;
    case Freq::Yearly:
        monthDays.push_back(int(d));
        if (months.empty()) months.push_back(int(m));
        break;
    }
}

PeriodSteps::PeriodSteps(PeriodRule rule, int64_t startDay, int64_t startSecond)
    : rule_(std::move(rule)), startDay_(startDay), startSecond_(startSecond) {
    int64_t y = 0, m = 0, d = 0;
    FromDayNumber(startDay, y, m, d);
    // Period 0's anchors: the first day of the start's week, a month index from year 0 (March 2024
    // is 2024 * 12 + 2 = 24290) and the year.
    startWeek_ = WeekOf(startDay, rule_.weekStart);
    startMonth_ = y * 12 + m - 1;
    startYear_ = y;
    // datesOf's lower_bound and BYSETPOS's flat index rely on the times being sorted and unique.
    std::sort(rule_.times.begin(), rule_.times.end());
    rule_.times.erase(std::unique(rule_.times.begin(), rule_.times.end()), rule_.times.end());
}

int64_t PeriodSteps::periodOf(int64_t day) const {
    int64_t y = 0, m = 0, d = 0;
    FromDayNumber(day, y, m, d);
    int64_t k = 0;
    switch (rule_.freq) {
    // Week first days differ by multiples of 7: with interval 2, a day ten weeks on gives 70 / 14
    // = 5. Floor division keeps earlier days negative until the clamp.
    case PeriodRule::Freq::Weekly: k = FloorDiv(WeekOf(day, rule_.weekStart) - startWeek_, 7 * rule_.interval); break;
    case PeriodRule::Freq::Monthly: k = FloorDiv(y * 12 + m - 1 - startMonth_, rule_.interval); break;
    case PeriodRule::Freq::Yearly: k = FloorDiv(y - startYear_, rule_.interval); break;
    }
    return std::max<int64_t>(k, 0);
}

std::pair<int64_t, int64_t> PeriodSteps::daysOf(int64_t k) const {
    const std::pair<int64_t, int64_t> beyond{kBeyond, kBeyond};
    const int64_t n = rule_.interval;
    switch (rule_.freq) {
    case PeriodRule::Freq::Weekly: {
        // Each bound is checked before k * n is formed, so a huge k neither overflows nor reaches
        // past the year 9999; a week beginning late in 9999 may still end after it.
        const int64_t most = DayNumber(kLastYear + 1, 1, 1) - startWeek_;
        if (k > most / 7 / n) return beyond;
        const int64_t first = startWeek_ + k * 7 * n;
        return {first, first + 7};
    }
    case PeriodRule::Freq::Monthly: {
        if (k > (kLastYear + 1) * 12 / n) return beyond;
        // Example: start March 2024 (24290), k 1, interval 12 gives 24302, that is March 2025.
        const int64_t index = startMonth_ + k * n;
        if (index / 12 > kLastYear) return beyond;
        const int64_t first = DayNumber(index / 12, index % 12 + 1, 1);
        return {first, first + monthLength(index / 12, index % 12 + 1)};
    }
    case PeriodRule::Freq::Yearly: {
        if (k > (kLastYear + 1) / n) return beyond;
        const int64_t y = startYear_ + k * n;
        if (y > kLastYear) return beyond;
        return {DayNumber(y, 1, 1), DayNumber(y + 1, 1, 1)};
    }
    }
    return beyond;
}

void PeriodSteps::setOf(int64_t k, Dates& out) const {
    out.days.clear();
    out.seconds.clear();
    const PeriodRule& r = rule_;
    const auto [from, to] = daysOf(k);
    // Without times no date-time exists, so the set stays empty.
    if (from >= kBeyond || r.times.empty()) return;
    YearFacts year;
    // Weekday ordinals count within the year only for a yearly rule without BYMONTH, otherwise
    // within the month.
    const bool ordinalsInYear = r.freq == PeriodRule::Freq::Yearly && r.months.empty();
    int64_t y = 0, m = 0, d = 0;
    FromDayNumber(from, y, m, d);
    for (int64_t dn = from; dn < to;) {
        const int64_t length = monthLength(y, m);
        if (!r.months.empty() && std::find(r.months.begin(), r.months.end(), m) == r.months.end()) {
            // Jumps to the next month's first day; y, m and d are read again below.
            dn += length - d + 1;  // the next month
        } else {
            year.of(y, r.weekStart);
            const int64_t doy = dn - year.first + 1;
            bool in = (r.yearDays.empty() || holds(r.yearDays, doy, year.length)) &&
                      (r.monthDays.empty() || holds(r.monthDays, d, length));
            if (in && !r.weekNumbers.empty()) {
                const auto [week, weeks] = year.weekOf(dn);
                in = holds(r.weekNumbers, week, weeks);
            }
            if (in && !r.weekdays.empty()) {
                const int64_t wd = WeekdayOf(dn);
                const int64_t at = ordinalsInYear ? doy : d, last = ordinalsInYear ? year.length : length;
                // Example: the 30th of a 31-day month gives forward 5 and backward -1, so a Monday
                // there matches both 5MO and -1MO.
                const int64_t forward = (at - 1) / 7 + 1, backward = -((last - at) / 7 + 1);
                in = false;
                for (const PeriodRule::Weekday& w : r.weekdays)
                    in |= w.day == wd && (w.n == 0 || r.freq == PeriodRule::Freq::Weekly || w.n == forward ||
                                          w.n == backward);
            }
            if (in) out.days.push_back(dn);
            ++dn;
            // Within a month the date advances by hand; it is derived from the day number again
            // only after a month's last day or a skipped month.
            if (d < length) {
                ++d;
                continue;
            }
        }
        if (dn >= to) break;
        FromDayNumber(dn, y, m, d);
    }
    if (r.setPositions.empty()) return;
    // BYSETPOS over the sorted set: the days in order, each at its times.
    const int64_t each = int64_t(r.times.size()), size = int64_t(out.days.size()) * each;
    std::vector<int64_t> picked;
    for (const int pos : r.setPositions) {
        const int64_t at = pos > 0 ? pos - 1 : size + pos;
        // Position 0 and positions outside the set are dropped; duplicates collapse below, so each
        // date-time is picked once.
        if (pos != 0 && at >= 0 && at < size) picked.push_back(at);
    }
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    std::vector<int64_t> days;
    // picked ascends, so each day's times arrive in order and a day's entries stay together;
    // seconds then runs parallel to days.
    for (const int64_t at : picked) {
        const int64_t day = out.days[size_t(at / each)];
        if (days.empty() || days.back() != day) {
            days.push_back(day);
            out.seconds.emplace_back();
        }
        out.seconds.back().push_back(r.times[size_t(at % each)]);
    }
    // With positions given but none in range, no days remain.
    out.days = std::move(days);
}

void PeriodSteps::datesOf(int64_t k, int64_t from, Dates& out) const {
    setOf(k, out);
    from = std::max(from, startDay_);
    size_t cut = 0;
    while (cut < out.days.size() && out.days[cut] < from) ++cut;
    if (cut > 0) {
        out.days.erase(out.days.begin(), out.days.begin() + std::ptrdiff_t(cut));
        if (!out.seconds.empty()) out.seconds.erase(out.seconds.begin(), out.seconds.begin() + std::ptrdiff_t(cut));
    }
    // The start's day holds no times before the start's.
    if (out.days.empty() || out.days.front() != startDay_ || startSecond_ <= 0) return;
    // Without BYSETPOS each day implicitly holds all times; the start's day needs its own list to
    // trim, so each day gets a copy.
    if (out.seconds.empty()) out.seconds.assign(out.days.size(), rule_.times);
    std::vector<int64_t>& first = out.seconds.front();
    // Times are sorted, so lower_bound drops exactly those before the start's second.
    first.erase(first.begin(), std::lower_bound(first.begin(), first.end(), startSecond_));
    if (first.empty()) {
        out.days.erase(out.days.begin());
        out.seconds.erase(out.seconds.begin());
    }
}

int64_t PeriodSteps::periodKind(int64_t k) const {
    const int64_t first = daysOf(k).first;
    int64_t y = 0, m = 0, d = 0;
    FromDayNumber(first, y, m, d);
    const int64_t jan1 = DayNumber(y, 1, 1);
    int64_t place = 0;  // where in its year the period begins
    // Weekly: days after January 1; monthly: the month; yearly: 0.
    if (rule_.freq == PeriodRule::Freq::Weekly) place = first - jan1;
    else if (rule_.freq == PeriodRule::Freq::Monthly) place = m;
    // Packs place, the weekday of January 1 and the leap flags of the years y-1 to y+2 into one
    // key. These fix the month lengths, weekdays and week numbering a period can reach, so periods
    // sharing a key hold as many dates.
    return ((((place * 7 + WeekdayOf(jan1)) * 2 + leap(y - 1)) * 2 + leap(y)) * 2 + leap(y + 1)) * 2 + leap(y + 2);
}

int64_t PeriodSteps::datesOfPeriod(int64_t k) {
    Dates dates;
    auto count = [&] {
        int64_t n = 0;
        for (size_t i = 0; i < dates.days.size(); ++i) n += int64_t(dates.secondsOf(i, rule_).size());
        return n;
    };
    // Only period 0 is cut at the start's day and second, so its count is never cached or shared
    // with its kind.
    if (k == 0) {
        datesOf(0, startDay_, dates);
        return count();
    }
    if (daysOf(k).first >= kBeyond) return 0;
    const int64_t kind = periodKind(k);
    if (const auto known = byKind_.find(kind); known != byKind_.end()) return known->second;
    setOf(k, dates);
    const int64_t n = count();
    byKind_.emplace(kind, n);
    return n;
}

int64_t PeriodSteps::datesBefore(int64_t k) {
    if (k <= 0) return 0;
    int64_t total = datesOfPeriod(0);
    const int64_t rest = k - 1;  // periods 1 to k - 1
    const int64_t base = rule_.freq == PeriodRule::Freq::Weekly    ? kCycleWeeks
                         : rule_.freq == PeriodRule::Freq::Monthly ? kCycleMonths
                                                                   : kCycleYears;
    // Periods a cycle apart begin at the same place in the calendar.
    const int64_t cycle = base / std::gcd(base, rule_.interval);
    if (rest <= cycle) {
        // Short ranges are summed directly, each period's count coming from the kind cache.
        for (int64_t i = 1; i <= rest; ++i) total += datesOfPeriod(i);
        return total;
    }
    if (cyclePrefix_.empty()) {
        cyclePrefix_.push_back(0);
        // cyclePrefix_[j] holds the dates of periods 1 to j; it is built once, on the first long
        // request.
        for (int64_t i = 1; i <= cycle; ++i) cyclePrefix_.push_back(cyclePrefix_.back() + datesOfPeriod(i));
    }
    // rest = q * cycle + r: q whole cycles each repeat periods 1 to cycle, then r periods repeat 1
    // to r. Example: rest 2000 with cycle 960 gives 2 * prefix[960] + prefix[80].
    return total + rest / cycle * cyclePrefix_[size_t(cycle)] + cyclePrefix_[size_t(rest % cycle)];
}

} // namespace importer::ics
