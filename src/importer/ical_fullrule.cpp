// Repeat rules: those of a day or finer stepped by days, weekly, monthly
// and yearly ones by periods; libical's recurrence iterator only for a daily
// rule with week numbers.
#include "importer/ical_fullrule.h"

#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/dates.h"
#include "importer/ical_daysteps.h"
#include "importer/ical_periodsteps.h"

namespace importer::ics {

namespace {

// libical keeps INTERVAL in 16 bits.
constexpr int64_t kLibicalInterval = 32767;
// Beyond this many seconds every interval gives one date from year 1 to
// 9999: larger values step the same.
constexpr int64_t kMostInterval = int64_t(1) << 40;
// Kinds of years a count keeps: beyond them years are counted one by one.
constexpr size_t kMostYearKinds = 4096;

// A BYDAY list without the ordinals of its entries ("1MO,-2FR" gives
// "MO,FR"): weekly and finer rules read their weekdays plainly, as the
// dates of the common calendar programs have them; libical would step such
// rules to days of other weekdays.
std::string plainWeekdays(std::string_view list) {
    std::string out;
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        std::string_view entry = list.substr(start, comma - start);
        while (!entry.empty() && (entry.front() == '+' || entry.front() == '-' ||
                                  (entry.front() >= '0' && entry.front() <= '9')))
            entry.remove_prefix(1);
        if (!out.empty()) out += ',';
        out.append(entry);
        start = comma + 1;
    }
    return out;
}

// INTERVAL as written (1 without one): the number its value starts with,
// up to kMostInterval; 0 for a value that starts with none.
int64_t intervalOf(std::string_view rrule) {
    int64_t interval = 1;
    ForEachRulePart(rrule, [&](std::string_view, std::string_view name, std::string_view value) {
        if (!EqualsNoCase(name, "INTERVAL")) return;
        if (!value.empty() && value.front() == '+') value.remove_prefix(1);
        interval = 0;
        for (size_t i = 0; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
            interval = std::min(kMostInterval, interval * 10 + (value[i] - '0'));
    });
    return interval;
}

// The rule's parts for libical: COUNT and UNTIL left out, an INTERVAL it
// cannot hold (interval: as intervalOf reads it) left out too (the caller
// steps it), weekday ordinals dropped where the frequency has no month or
// year to count them in.
std::string ruleForLibical(std::string_view rrule, int64_t interval) {
    bool byPeriod = false;  // MONTHLY or YEARLY
    const bool wideInterval = interval > kLibicalInterval;
    std::vector<std::string_view> parts;
    ForEachRulePart(rrule, [&](std::string_view part, std::string_view name, std::string_view value) {
        if (EqualsNoCase(name, "FREQ")) byPeriod = EqualsNoCase(value, "MONTHLY") || EqualsNoCase(value, "YEARLY");
        if (!part.empty() && !EqualsNoCase(name, "COUNT") && !EqualsNoCase(name, "UNTIL") &&
            !(wideInterval && EqualsNoCase(name, "INTERVAL")))
            parts.push_back(part);
    });
    std::string out;
    for (const std::string_view part : parts) {
        if (!out.empty()) out += ';';
        const std::string_view name = part.substr(0, part.find('='));
        if (!byPeriod && EqualsNoCase(name, "BYDAY") && name.size() < part.size())
            out.append(name).append("=").append(plainWeekdays(part.substr(name.size() + 1)));
        else
            out.append(part);
    }
    return out;
}

icaltimetype timeOf(const Stamp& s, bool isDate) {
    icaltimetype t = icaltime_null_time();
    t.year = int(s.year);
    t.month = int(s.month);
    t.day = int(s.day);
    t.is_date = isDate ? 1 : 0;
    if (!isDate) {
        t.hour = int(s.hour);
        t.minute = int(s.minute);
        t.second = int(s.second);
    }
    return t;
}

int64_t secondsOf(const Stamp& s) { return DayNumber(s.year, s.month, s.day) * kDaySeconds + SecondOfDay(s); }

Stamp dayOf(int64_t dayNumber) {
    Stamp s;
    FromDayNumber(dayNumber, s.year, s.month, s.day);
    return s;
}

bool none(const short* part) { return part[0] == ICAL_RECURRENCE_ARRAY_MAX; }

// The values of a BY-part within lo to hi, sorted, each once.
std::vector<int> valuesOf(const short* part, int size, int lo, int hi) {
    std::vector<int> v;
    for (int i = 0; i < size && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (part[i] >= lo && part[i] <= hi) v.push_back(part[i]);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

} // namespace

// A BY-part that limits the dates of a rule (rather than adding dates to
// each step): its values, taken out of what libical steps and checked here.
// libical 3.0 reads some of these wrongly for daily and finer rules (a
// negative BYMONTHDAY never matches, BYHOUR on an hourly rule adds hours
// whatever the interval) and refuses BYMONTH beside BYYEARDAY.
struct Limit {
    std::vector<int> values;
    bool on() const { return !values.empty(); }
    // Takes the part's values out of the rule when told to.
    void take(short* part, int size, bool when) {
        if (!when) return;
        for (int i = 0; i < size && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) values.push_back(part[i]);
        part[0] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    // Whether value (of a range of last) is one of the values; a negative
    // one counts from the end (-1 the last).
    bool holds(int value, int last = 0) const {
        if (!on()) return true;
        for (const int v : values)
            if (v == value || (v < 0 && last + v + 1 == value)) return true;
        return false;
    }
};

struct FullRule::Impl {
    icalrecurrencetype rule;
    int64_t interval = 1;  // as written: libical's may be cut to 16 bits
    Stamp start;
    bool isDate = false;
    icalrecur_iterator* it = nullptr;
    Limit months, monthDays, yearDays, weekdays, hours, minutes, seconds;

    void takeLimits() {
        icalrecurrencetype& r = rule;
        if (!none(r.by_set_pos)) return;  // the limits choose the set it counts in
        const bool daily = r.freq <= ICAL_DAILY_RECURRENCE;
        months.take(r.by_month, ICAL_BY_MONTH_SIZE, daily);
        monthDays.take(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, daily);
        yearDays.take(r.by_year_day, ICAL_BY_YEARDAY_SIZE, daily);
        hours.take(r.by_hour, ICAL_BY_HOUR_SIZE, r.freq <= ICAL_HOURLY_RECURRENCE);
        minutes.take(r.by_minute, ICAL_BY_MINUTE_SIZE, r.freq <= ICAL_MINUTELY_RECURRENCE);
        seconds.take(r.by_second, ICAL_BY_SECOND_SIZE, r.freq == ICAL_SECONDLY_RECURRENCE);
        if (daily) takeWeekdays();
    }
    // Weekdays as 0 Sunday to 6 Saturday (ordinals are gone by now).
    void takeWeekdays() {
        icalrecurrencetype& r = rule;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            weekdays.values.push_back(int(icalrecurrencetype_day_day_of_week(r.by_day[i])) - 1);
        r.by_day[0] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    // The start moved on by whole steps to at or before target (see
    // Read's near); nothing when no whole step fits.
    std::optional<Stamp> movedNear(const Stamp& target) const;

    // A WEEKLY, MONTHLY or YEARLY rule stepped by periods: the period to
    // look at next, the day before which none is given, the dates of the
    // period in hand and which of them comes next, and the times of the day
    // given last.
    std::optional<PeriodSteps> periods;
    int64_t nextPeriod = 0, fromDay = INT64_MIN;
    PeriodSteps::Dates periodDates;
    size_t nextOfPeriod = 0;
    const std::vector<int64_t>* lastSeconds = nullptr;

    // Sets up periods from the rule's parts and the start.
    void readPeriods(const Stamp& from) {
        const icalrecurrencetype& r = rule;
        PeriodRule p;
        p.freq = r.freq == ICAL_WEEKLY_RECURRENCE    ? PeriodRule::Freq::Weekly
                 : r.freq == ICAL_MONTHLY_RECURRENCE ? PeriodRule::Freq::Monthly
                                                     : PeriodRule::Freq::Yearly;
        p.interval = interval;
        const int weekStart = int(r.week_start);
        p.weekStart = weekStart >= 1 && weekStart <= 7 ? weekStart - 1 : 1;
        // A part whose values all lie outside its range admits nothing.
        bool nothing = false;
        auto read = [&](const short* part, int size, int lo, int hi) {
            std::vector<int> v = valuesOf(part, size, lo, hi);
            if (lo < 0) std::erase(v, 0);  // no position counts from 0
            nothing |= !none(part) && v.empty();
            return v;
        };
        p.months = read(r.by_month, ICAL_BY_MONTH_SIZE, 1, 12);
        p.weekNumbers = read(r.by_week_no, ICAL_BY_WEEKNO_SIZE, -53, 53);
        p.yearDays = read(r.by_year_day, ICAL_BY_YEARDAY_SIZE, -366, 366);
        p.monthDays = read(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, -31, 31);
        p.setPositions = read(r.by_set_pos, ICAL_BY_SETPOS_SIZE, -100000, 100000);
        for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            p.weekdays.push_back({int(icalrecurrencetype_day_day_of_week(r.by_day[i])) - 1,
                                  int(icalrecurrencetype_day_position(r.by_day[i]))});
        const int64_t startDay = DayNumber(from.year, from.month, from.day);
        if (isDate) {
            p.times = {0};
        } else {
            auto orStart = [&](std::vector<int> v, int64_t own) { return v.empty() ? std::vector<int>{int(own)} : v; };
            const std::vector<int> hours = orStart(read(r.by_hour, ICAL_BY_HOUR_SIZE, 0, 23), from.hour);
            const std::vector<int> minutes = orStart(read(r.by_minute, ICAL_BY_MINUTE_SIZE, 0, 59), from.minute);
            const std::vector<int> seconds = orStart(read(r.by_second, ICAL_BY_SECOND_SIZE, 0, 59), from.second);
            for (const int hh : hours)
                for (const int mm : minutes)
                    for (const int ss : seconds) p.times.push_back((int64_t(hh) * 60 + mm) * 60 + ss);
        }
        if (nothing) p.times.clear();
        p.defaultsFrom(startDay);
        periods.emplace(std::move(p), startDay, isDate ? 0 : SecondOfDay(from));
    }

    // A DAILY or finer rule stepped by days (DaySteps): the next day to
    // look at, the last one, and how many dates the day given last held.
    std::optional<DaySteps> steps;
    int64_t day = 0, endDay = 0, lastDay = 0, lastCount = 1, lastFirst = 0;
    bool counted = false;  // the caller counts the dates from the start
    int64_t skipped = 0;   // the dates passed over on the way to near

    // Sets up steps for a DAILY or finer rule from start; false when the
    // rule asks for more than a day's steps can answer (week numbers).
    bool readDaySteps(const Stamp& from) {
        icalrecurrencetype& r = rule;
        if (!none(r.by_week_no)) return false;
        const std::vector<int> h = valuesOf(r.by_hour, ICAL_BY_HOUR_SIZE, 0, 23);
        const std::vector<int> m = valuesOf(r.by_minute, ICAL_BY_MINUTE_SIZE, 0, 59);
        const std::vector<int> sec = valuesOf(r.by_second, ICAL_BY_SECOND_SIZE, 0, 59);
        // A part whose values all lie outside its range (BYSECOND=60: a
        // time no day has) admits nothing.
        const bool outOfRange = (!none(r.by_hour) && h.empty()) || (!none(r.by_minute) && m.empty()) ||
                                (!none(r.by_second) && sec.empty());
        DaySteps d;
        d.interval = interval;
        auto orStart = [](const std::vector<int>& v, int64_t own) {
            return v.empty() ? std::vector<int>{int(own)} : v;
        };
        std::vector<int> hx{0}, mx{0}, sx{0};  // the expanding parts
        std::vector<int> hoursLimit, minutesLimit, secondsLimit;
        switch (r.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            d.unit = 1;
            hoursLimit = h, minutesLimit = m, secondsLimit = sec;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            d.unit = 60;
            hoursLimit = h, minutesLimit = m;
            sx = orStart(sec, from.second);
            break;
        case ICAL_HOURLY_RECURRENCE:
            d.unit = 3600;
            hoursLimit = h;
            mx = orStart(m, from.minute), sx = orStart(sec, from.second);
            break;
        default:  // DAILY
            d.unit = kDaySeconds;
            if (!isDate) hx = orStart(h, from.hour), mx = orStart(m, from.minute), sx = orStart(sec, from.second);
            break;
        }
        d.perDay = kDaySeconds / d.unit;
        for (const int hh : hx)
            for (const int mm : mx)
                for (const int ss : sx) d.offsets.push_back((int64_t(hh) * 60 + mm) * 60 + ss);
        std::sort(d.offsets.begin(), d.offsets.end());
        d.offsets.erase(std::unique(d.offsets.begin(), d.offsets.end()), d.offsets.end());
        pickSetPositions(d.offsets);
        d.nothing = d.offsets.empty() || outOfRange;
        d.admitAll(hoursLimit, minutesLimit, secondsLimit);
        d.nothing |= d.ranges.empty();
        d.startSecond = secondsOf(from);
        d.startUnit = d.startSecond / d.unit;  // day numbers from year 1 on are not negative
        d.startDay = DayNumber(from.year, from.month, from.day);
        months.take(r.by_month, ICAL_BY_MONTH_SIZE, true);
        monthDays.take(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, true);
        yearDays.take(r.by_year_day, ICAL_BY_YEARDAY_SIZE, true);
        takeWeekdays();
        steps = std::move(d);
        day = steps->startDay;
        return true;
    }

    // BYSETPOS picks from the dates of each step, the same set every step:
    // 1 the first, -1 the last; positions beyond it pick nothing.
    void pickSetPositions(std::vector<int64_t>& offsets) const {
        if (none(rule.by_set_pos)) return;
        std::vector<int64_t> picked;
        const int64_t n = int64_t(offsets.size());
        for (int i = 0; i < ICAL_BY_SETPOS_SIZE && rule.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int64_t pos = rule.by_set_pos[i];
            const int64_t at = pos > 0 ? pos - 1 : n + pos;
            if (pos != 0 && at >= 0 && at < n) picked.push_back(offsets[size_t(at)]);
        }
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        offsets = std::move(picked);
    }

    bool dayLimits() const { return months.on() || monthDays.on() || yearDays.on() || weekdays.on(); }

    // Whether day dn passes the rule's limits on months and days.
    bool dayWithinLimits(int64_t dn) const {
        if (!dayLimits()) return true;
        int64_t y = 0, mo = 0, d = 0;
        FromDayNumber(dn, y, mo, d);
        icaltimetype t = icaltime_null_time();
        t.year = int(y), t.month = int(mo), t.day = int(d);
        return withinLimits(t);
    }

    int64_t datesOfDay(int64_t dn) { return dayWithinLimits(dn) ? steps->within(dn, 0, kDaySeconds).count : 0; }

    // The dates of a rule stepped by days on the days [from, to), from the
    // start on. Without limits on days or times each step holds the same
    // dates: the steps are counted. Otherwise year by year: a whole year's
    // dates follow from its length, the weekday it begins on and which of
    // its first day's units are steps, so years alike are counted once.
    int64_t datesOfDays(int64_t from, int64_t to) {
        DaySteps& s = *steps;
        if (s.nothing) return 0;
        from = std::max(from, s.startDay);
        if (from >= to) return 0;
        int64_t total = 0;
        if (from == s.startDay) total += datesOfDay(from++);
        if (!dayLimits() && s.wholeDay())
            return total + s.stepsIn(from * s.perDay, to * s.perDay, FloorMod(s.startUnit, s.interval)).first *
                               int64_t(s.offsets.size());
        std::map<std::array<int64_t, 3>, int64_t> years;
        int64_t y = 0, m = 0, d = 0;
        while (from < to) {
            FromDayNumber(from, y, m, d);
            const int64_t next = DayNumber(y + 1, 1, 1);
            if (m != 1 || d != 1 || next > to) {
                for (const int64_t last = std::min(next, to); from < last; ++from) total += datesOfDay(from);
                continue;
            }
            const std::array<int64_t, 3> kind{next - from, WeekdayOf(from), s.rest(from)};
            auto it = years.find(kind);
            if (it == years.end()) {
                int64_t dates = 0;
                for (int64_t dn = from; dn < next; ++dn) dates += datesOfDay(dn);
                if (years.size() < kMostYearKinds) it = years.emplace(kind, dates).first;
                total += dates;
            } else {
                total += it->second;
            }
            from = next;
        }
        return total;
    }

    // How many dates the rule can hold at most from its start through the
    // end of year last: a bound, not a count.
    int64_t mostDatesThrough(int64_t last) const {
        const icalrecurrencetype& r = rule;
        auto size = [](const short* part, int cap) {
            int n = 0;
            while (n < cap && part[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
            return int64_t(std::max(n, 1));
        };
        const int64_t days = DayNumber(last + 1, 1, 1) - DayNumber(start.year, start.month, start.day) + 1;
        if (days <= 0) return 0;
        if (steps) {
            const int64_t each = std::max<int64_t>(1, int64_t(steps->offsets.size()));
            const int64_t stepsTaken = days * steps->perDay / steps->interval + 1;
            return std::min<int64_t>(stepsTaken, INT64_MAX / 4 / each) * each;
        }
        // The fewest days a step of the frequency spans, and the most days
        // it can hold.
        int64_t spanDays = 1, heldDays = 1;
        switch (r.freq) {
        case ICAL_WEEKLY_RECURRENCE: spanDays = heldDays = 7; break;
        case ICAL_MONTHLY_RECURRENCE: spanDays = 28, heldDays = 31; break;
        case ICAL_YEARLY_RECURRENCE: spanDays = 365, heldDays = 366; break;
        default: break;
        }
        const int64_t perDay = r.freq < ICAL_DAILY_RECURRENCE
                                   ? 1
                                   : size(r.by_hour, ICAL_BY_HOUR_SIZE) * size(r.by_minute, ICAL_BY_MINUTE_SIZE) *
                                         size(r.by_second, ICAL_BY_SECOND_SIZE);
        return (days / (spanDays * std::min(interval, days)) + 1) * heldDays * perDay;
    }

    bool withinLimits(const icaltimetype& t) const {
        const int64_t dn = DayNumber(t.year, t.month, t.day);
        return months.holds(t.month) && monthDays.holds(t.day, int(Globals::gDayCount(t.year, t.month))) &&
               yearDays.holds(int(dn - DayNumber(t.year, 1, 1) + 1), int(DayNumber(t.year + 1, 1, 1) - DayNumber(t.year, 1, 1))) &&
               weekdays.holds(int(WeekdayOf(dn))) && hours.holds(t.hour) && minutes.holds(t.minute) &&
               seconds.holds(t.second);
    }

    void begin(const Stamp& from) {
        if (it) icalrecur_iterator_free(it);
        it = icalrecur_iterator_new(rule, timeOf(from, isDate));
    }
    ~Impl() {
        if (it) icalrecur_iterator_free(it);
    }

    // An interval libical cannot hold: its days (every interval-th one) are
    // stepped one at a time, libical giving each one's dates as if the rule
    // repeated every day.
    bool wide = false;
    int64_t period = 0;                       // the period in hand, 0 the start's
    int64_t periodFirst = 0, periodEnd = 0;   // its days, [first, end)
    int64_t lastPeriodDay = 0;                // no period begins after this day

    // The first day of period k, and of the one after it.
    std::pair<int64_t, int64_t> periodDays(int64_t k) const;
    // Starts libical on period k: from the day before it at the start's
    // time, so that it gives the whole day. False when period k begins after
    // the last day.
    bool beginPeriod(int64_t k);
    // The next date from libical, taking the next period once one ends.
    bool nextWide(icaltimetype& t);
};

std::pair<int64_t, int64_t> FullRule::Impl::periodDays(int64_t k) const {
    const int64_t span = k > (INT64_MAX / 4) / interval ? INT64_MAX / 4 : k * interval;
    const int64_t dn = DayNumber(start.year, start.month, start.day);
    const int64_t most = lastPeriodDay + 1;
    if (span > most - dn) return {most, most};
    return {dn + span, dn + span + 1};
}

bool FullRule::Impl::beginPeriod(int64_t k) {
    period = k;
    std::tie(periodFirst, periodEnd) = periodDays(k);
    if (periodFirst > lastPeriodDay) return false;
    if (k == 0) {
        begin(start);
        return true;
    }
    // The day before the period's, at the start's time.
    Stamp from = start;
    FromDayNumber(periodFirst - 1, from.year, from.month, from.day);
    begin(from);
    return it != nullptr;
}

bool FullRule::Impl::nextWide(icaltimetype& t) {
    for (;;) {
        if (!it) return false;
        t = icalrecur_iterator_next(it);
        const int64_t dn = icaltime_is_null_time(t) ? INT64_MAX : DayNumber(t.year, t.month, t.day);
        if (dn < periodFirst) continue;
        if (dn < periodEnd) return true;
        if (!beginPeriod(period + 1)) return false;
    }
}

namespace {

// The storage of the rule let go last on this thread (a few kilobytes,
// mostly libical's rule), taken by the next rule read: the many rules of a
// calendar, read one after another, do not each take a large block from
// the heap.
struct SpareRule {
    void* storage = nullptr;
    ~SpareRule() { ::operator delete(storage); }
};
thread_local SpareRule tSpareRule;

} // namespace

FullRule::FullRule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FullRule::~FullRule() {
    if (!impl_) return;
    Impl* impl = impl_.release();
    impl->~Impl();
    ::operator delete(tSpareRule.storage);
    tSpareRule.storage = impl;
}

std::unique_ptr<FullRule> FullRule::Read(std::string_view rrule, const Stamp& start, int64_t endYear,
                                         const Stamp* near, int64_t count) {
    void* storage = std::exchange(tSpareRule.storage, nullptr);
    // Value-initialised, as make_unique makes it.
    std::unique_ptr<Impl> impl(new (storage ? storage : ::operator new(sizeof(Impl))) Impl());
    impl->interval = intervalOf(rrule);
    icalerror_clear_errno();
    impl->rule = icalrecurrencetype_from_string(ruleForLibical(rrule, impl->interval).c_str());
    if (impl->rule.freq == ICAL_NO_RECURRENCE || impl->rule.interval < 1 || impl->interval < 1) return nullptr;
    // A date start of a rule finer than a day steps from its midnight.
    impl->isDate = !start.hasTime && impl->rule.freq > ICAL_HOURLY_RECURRENCE;
    Stamp from = start;
    // A start on a day its month lacks (30 February) is no date: a monthly
    // or yearly rule whose days its BY-parts choose steps from the month's
    // first day, its dates from the first day after the month on (the
    // month has no day after the start's). Any other rule takes its days
    // from the start, and is not read.
    int64_t notBefore = INT64_MIN;
    if (!RealDate(start.year, start.month, start.day)) {
        const icalrecurrencetype& r = impl->rule;
        const bool periodOfMonths = r.freq == ICAL_MONTHLY_RECURRENCE || r.freq == ICAL_YEARLY_RECURRENCE;
        const bool daysByParts = !none(r.by_day) || !none(r.by_month_day) || !none(r.by_year_day) || !none(r.by_week_no);
        if (!periodOfMonths || !daysByParts || start.month < 1 || start.month > 12 || start.day < 1 || near ||
            start.year < 1)
            return nullptr;
        from.day = 1;
        notBefore = start.month == 12 ? DayNumber(start.year + 1, 1, 1) : DayNumber(start.year, start.month + 1, 1);
    }
    if (!start.hasTime) from.hour = from.minute = from.second = 0;
    impl->start = from;
    // Rules of a day or finer are stepped by days; libical is never handed
    // one finer than a day, which it would step second by second.
    if (impl->rule.freq <= ICAL_DAILY_RECURRENCE) {
        if (impl->readDaySteps(from)) {
            impl->endDay = DayNumber(endYear + 1, 12, 31);
            impl->counted = count >= 0 && impl->mostDatesThrough(endYear) >= count;
            if (near) {
                const int64_t nearDay = DayNumber(near->year, near->month, near->day);
                if (impl->counted) impl->skipped = impl->datesOfDays(impl->day, nearDay);
                impl->day = std::max(impl->day, nearDay);
            }
            return std::unique_ptr<FullRule>(new FullRule(std::move(impl)));
        }
        if (impl->rule.freq < ICAL_DAILY_RECURRENCE) return nullptr;
    } else {
        impl->readPeriods(from);
        PeriodSteps& p = *impl->periods;
        impl->fromDay = notBefore;
        impl->endDay = DayNumber(endYear + 1, 12, 31);
        impl->counted = count >= 0 && impl->mostDatesThrough(endYear) >= count;
        if (near) {
            const int64_t nearDay = DayNumber(near->year, near->month, near->day);
            impl->nextPeriod = p.periodOf(nearDay);
            impl->fromDay = nearDay;
            if (impl->counted) {
                // The dates of the periods before and of near's before its day.
                PeriodSteps::Dates dates;
                p.datesOf(impl->nextPeriod, INT64_MIN, dates);
                impl->skipped = p.datesBefore(impl->nextPeriod);
                for (size_t i = 0; i < dates.days.size() && dates.days[i] < nearDay; ++i)
                    impl->skipped += int64_t(dates.secondsOf(i, p.rule()).size());
            }
        }
        return std::unique_ptr<FullRule>(new FullRule(std::move(impl)));
    }
    impl->takeLimits();
    // A year's margin: libical leaves out dates of a week that UNTIL cuts.
    Stamp end;
    end.year = endYear + 2;
    end.month = end.day = 1;
    impl->rule.count = 0;
    impl->rule.until = timeOf(end, impl->isDate);
    // One iterator made: a rule set up with libical's calendars costs more
    // than many of its dates.
    impl->counted = count >= 0 && impl->mostDatesThrough(endYear) >= count;
    impl->wide = impl->interval > kLibicalInterval;
    if (impl->wide) {
        impl->lastPeriodDay = DayNumber(endYear + 2, 1, 1);
        int64_t k = 0;
        if (near && !impl->counted) {
            const int64_t nearDay = DayNumber(near->year, near->month, near->day);
            while (impl->periodDays(k + 1).first <= nearDay) ++k;  // a few periods at most from year 1
        }
        if (!impl->beginPeriod(k)) return nullptr;
        return std::unique_ptr<FullRule>(new FullRule(std::move(impl)));
    }
    if (near && !impl->counted) from = impl->movedNear(*near).value_or(from);
    impl->begin(from);
    if (!impl->it) return nullptr;
    return std::unique_ptr<FullRule>(new FullRule(std::move(impl)));
}

bool FullRule::next(Stamp& date, const std::function<bool()>& stop) {
    Impl& r = *impl_;
    if (r.steps) {
        for (uint32_t looked = 1; r.day <= r.endDay; ++looked) {
            if ((looked & 0x3FF) == 0 && stop && stop()) return false;
            const int64_t dn = r.day++;
            if (!r.dayWithinLimits(dn)) continue;
            const DaySteps::Day d = r.steps->within(dn, 0, kDaySeconds);
            if (d.count == 0) continue;
            date = dayOf(dn);
            date.hasTime = !r.isDate;
            if (date.hasTime) SetSecondOfDay(date, d.first);
            r.lastDay = dn;
            r.lastCount = d.count;
            r.lastFirst = d.first;
            return true;
        }
        return false;
    }
    if (r.periods) {
        for (uint32_t looked = 1;; ++looked) {
            if (r.nextOfPeriod < r.periodDates.days.size()) {
                const size_t i = r.nextOfPeriod++;
                date = dayOf(r.periodDates.days[i]);
                date.hasTime = !r.isDate;
                r.lastSeconds = &r.periodDates.secondsOf(i, r.periods->rule());
                if (date.hasTime) SetSecondOfDay(date, r.lastSeconds->front());
                return true;
            }
            if (r.periods->daysOf(r.nextPeriod).first > r.endDay) return false;
            if ((looked & 0xFF) == 0 && stop && stop()) return false;
            r.periods->datesOf(r.nextPeriod++, r.fromDay, r.periodDates);
            r.nextOfPeriod = 0;
        }
    }
    if (!r.it) return false;
    icaltimetype t;
    // A rule of many dates a day whose day limits are checked here can pass
    // over a great many of libical's dates before one is taken.
    for (uint32_t passed = 0;; ++passed) {
        if (r.wide) {
            if (!r.nextWide(t)) return false;
        } else {
            t = icalrecur_iterator_next(r.it);
            if (icaltime_is_null_time(t)) return false;
        }
        if (r.withinLimits(t)) break;
        if ((passed & 0xFFF) == 0xFFF && stop && stop()) return false;
    }
    date = Stamp();
    date.year = t.year;
    date.month = t.month;
    date.day = t.day;
    date.hasTime = !t.is_date;
    if (!t.is_date) {
        date.hour = t.hour;
        date.minute = t.minute;
        date.second = t.second;
    }
    return true;
}

bool FullRule::counted() const { return impl_->counted; }

int64_t FullRule::skipped() const { return impl_->skipped; }

bool FullRule::byDays() const { return impl_->steps || impl_->periods; }

int64_t FullRule::datesOfLastDay() const {
    if (impl_->lastSeconds) return int64_t(impl_->lastSeconds->size());
    return impl_->steps ? impl_->lastCount : 1;
}

std::pair<int64_t, int64_t> FullRule::datesWithin(int64_t from, int64_t to) {
    if (const std::vector<int64_t>* seconds = impl_->lastSeconds) {
        const auto a = std::lower_bound(seconds->begin(), seconds->end(), from);
        const auto b = std::lower_bound(a, seconds->end(), to);
        return {b - a, a != b ? *a : -1};
    }
    if (!impl_->steps) return {1, 0};
    // The whole day is known from next().
    if (from <= 0 && to >= kDaySeconds) return {impl_->lastCount, impl_->lastFirst};
    const DaySteps::Day d = impl_->steps->within(impl_->lastDay, from, to);
    return {d.count, d.first};
}

int64_t FullRule::nthDate(int64_t n) {
    if (const std::vector<int64_t>* seconds = impl_->lastSeconds)
        return n >= 1 && n <= int64_t(seconds->size()) ? (*seconds)[size_t(n - 1)] : -1;
    return impl_->steps ? impl_->steps->nth(impl_->lastDay, n) : (n == 1 ? 0 : -1);
}

std::optional<Stamp> FullRule::Impl::movedNear(const Stamp& target) const {
    const Stamp& s = start;
    Stamp from = s;
    if (rule.freq != ICAL_DAILY_RECURRENCE) return std::nullopt;
    const int64_t dn = DayNumber(s.year, s.month, s.day);
    const int64_t gap = DayNumber(target.year, target.month, target.day) - dn;
    if (gap < interval) return std::nullopt;
    FromDayNumber(dn + gap / interval * interval, from.year, from.month, from.day);
    return from;
}

} // namespace importer::ics
