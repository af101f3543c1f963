// Repeat rules stepped by libical's recurrence iterator.
#include "importer/ical_fullrule.h"

#include <libical/ical.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/dates.h"

namespace importer::ics {

namespace {

constexpr int64_t kDaySeconds = 86400;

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

// The rule's parts for libical: COUNT and UNTIL left out, weekday ordinals
// dropped where the frequency has no month or year to count them in.
std::string ruleForLibical(std::string_view rrule) {
    bool byPeriod = false;  // MONTHLY or YEARLY
    std::vector<std::string_view> parts;
    for (size_t start = 0; start <= rrule.size();) {
        const size_t semi = std::min(rrule.find(';', start), rrule.size());
        const std::string_view part = rrule.substr(start, semi - start);
        const std::string_view name = part.substr(0, part.find('='));
        if (EqualsNoCase(name, "FREQ")) {
            const std::string_view value = part.substr(std::min(part.size(), name.size() + 1));
            byPeriod = EqualsNoCase(value, "MONTHLY") || EqualsNoCase(value, "YEARLY");
        }
        if (!part.empty() && !EqualsNoCase(name, "COUNT") && !EqualsNoCase(name, "UNTIL")) parts.push_back(part);
        start = semi + 1;
    }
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

int64_t secondsOf(const Stamp& s) {
    return DayNumber(s.year, s.month, s.day) * kDaySeconds + (s.hour * 60 + s.minute) * 60 + s.second;
}

Stamp stampOfSeconds(int64_t seconds, const Stamp& like) {
    Stamp s = like;
    const int64_t days = seconds >= 0 ? seconds / kDaySeconds : -((-seconds + kDaySeconds - 1) / kDaySeconds);
    FromDayNumber(days, s.year, s.month, s.day);
    const int64_t rest = seconds - days * kDaySeconds;
    s.hour = rest / 3600;
    s.minute = rest / 60 % 60;
    s.second = rest % 60;
    return s;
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

// A rule of many dates a day (HOURLY, MINUTELY, SECONDLY) or a DAILY
// one, stepped a day at a time by plain arithmetic: a day holds a date when
// one of its steps of the rule's unit passes the rule's limits. Each day
// gives its first date and how many dates it holds, so a COUNT is spent a
// day at a time; libical's calendar is not used.
//
// In units of the rule's frequency (an hour, a minute, a second or a day):
// the steps from the start's unit every `interval` units, each step
// expanded by the finer BY-parts into `offsets` (seconds after the step's
// unit begins) and limited by the coarser ones.
struct DaySteps {
    int64_t unit = 1;      // seconds in one unit
    int64_t perDay = 1;    // units in a day
    int64_t interval = 1;
    int64_t startSecond = 0;   // the start, in seconds since day 0
    int64_t startUnit = 0;     // the unit that holds it
    std::vector<int64_t> offsets;  // sorted: seconds after a unit's start
    // Limits on a unit's hour, minute and second (empty: any).
    std::vector<int> hours, minutes, seconds;
    bool nothing = false;  // the rule has no dates at all (BYSETPOS beyond its one date a step)
    // Counts and first units of days that are not the start's day, by the
    // remainder that says which units of the day are steps.
    struct Day {
        int64_t count = 0;
        int64_t first = -1;  // the first unit of the day that is a step within the limits
    };
    std::map<int64_t, Day> known;

    // Calls range(lo, hi) for the ranges of units of a day that the limits
    // admit, in order; stops when it answers false.
    template <typename Range>
    void forEachRange(Range range) const {
        const int64_t perHour = 3600 / unit, perMinute = 60 / unit;
        if (hours.empty() && minutes.empty() && seconds.empty()) {
            range(0, perDay);
            return;
        }
        for (int h = 0; h < 24; ++h) {
            if (!hours.empty() && !std::binary_search(hours.begin(), hours.end(), h)) continue;
            if (unit == 3600 || (minutes.empty() && seconds.empty())) {
                if (!range(h * perHour, (h + 1) * perHour)) return;
                continue;
            }
            for (int m = 0; m < 60; ++m) {
                if (!minutes.empty() && !std::binary_search(minutes.begin(), minutes.end(), m)) continue;
                const int64_t minuteStart = (h * 60 + m) * perMinute;
                if (unit == 60 || seconds.empty()) {
                    if (!range(minuteStart, minuteStart + perMinute)) return;
                    continue;
                }
                for (const int sec : seconds)
                    if (!range(minuteStart + sec, minuteStart + sec + 1)) return;
            }
        }
    }

    // The units u in [lo, hi) with u = rest modulo interval: how many, and
    // the first (-1 for none).
    std::pair<int64_t, int64_t> stepsIn(int64_t lo, int64_t hi, int64_t rest) const {
        const int64_t first = lo + ((rest - lo) % interval + interval) % interval;
        if (first >= hi) return {0, -1};
        return {(hi - 1 - first) / interval + 1, first};
    }

    // The steps of day dn within the limits, from unit `from` of the day on.
    Day stepsOfDay(int64_t dn, int64_t from) const {
        const int64_t rest = ((startUnit - dn * perDay) % interval + interval) % interval;
        Day d;
        forEachRange([&](int64_t lo, int64_t hi) {
            const auto [n, first] = stepsIn(std::max(lo, from), hi, rest);
            if (n > 0 && d.first < 0) d.first = first;
            d.count += n;
            return true;
        });
        return d;
    }

    // The dates of day dn: how many, and the first's seconds after midnight
    // (-1 for none).
    std::pair<int64_t, int64_t> datesOf(int64_t dn) {
        if (nothing) return {0, -1};
        const int64_t startDay = startUnit / perDay - (startUnit % perDay < 0);
        if (dn < startDay) return {0, -1};
        const int64_t each = int64_t(offsets.size());
        if (dn > startDay) {
            const int64_t rest = ((startUnit - dn * perDay) % interval + interval) % interval;
            auto it = known.find(rest);
            if (it == known.end()) {
                const Day d = stepsOfDay(dn, 0);
                if (known.size() > 4096) known.clear();
                it = known.emplace(rest, d).first;
            }
            if (it->second.count == 0) return {0, -1};
            return {it->second.count * each, it->second.first * unit + offsets.front()};
        }
        // The start's day: no unit before the start's, and of the start's
        // own unit only the dates at or after the start.
        const int64_t u0 = startUnit - dn * perDay;
        Day d = stepsOfDay(dn, u0);
        if (d.count == 0) return {0, -1};
        int64_t count = d.count * each, first = d.first * unit + offsets.front();
        if (d.first == u0) {
            const int64_t into = startSecond - startUnit * unit;
            const auto late = std::lower_bound(offsets.begin(), offsets.end(), into);
            count -= late - offsets.begin();
            if (late != offsets.end()) {
                first = u0 * unit + *late;
            } else {  // the next step of the day, if any
                const Day next = stepsOfDay(dn, u0 + 1);
                first = next.count > 0 ? next.first * unit + offsets.front() : -1;
            }
        }
        return {count, first};
    }
};

struct FullRule::Impl {
    icalrecurrencetype rule;
    Stamp start;
    bool isDate = false;
    icalrecur_iterator* it = nullptr;
    Limit months, monthDays, yearDays, weekdays, hours, minutes, seconds;

    // What RFC 5545 implies but libical 3.0 does not read into a yearly
    // rule: month days are days of every month, week numbers hold every day
    // of their weeks.
    void spellOutYearly() {
        icalrecurrencetype& r = rule;
        auto none = [](const short* part) { return part[0] == ICAL_RECURRENCE_ARRAY_MAX; };
        if (r.freq != ICAL_YEARLY_RECURRENCE || !none(r.by_year_day)) return;
        bool ordinals = false;  // weekdays counted in the year, which months would change
        for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            ordinals |= icalrecurrencetype_day_position(r.by_day[i]) != 0;
        if (!none(r.by_month_day) && none(r.by_month) && none(r.by_week_no) && !ordinals) {
            for (short m = 1; m <= 12; ++m) r.by_month[m - 1] = m;
            r.by_month[12] = ICAL_RECURRENCE_ARRAY_MAX;
        }
        if (!none(r.by_week_no) && none(r.by_day) && none(r.by_month_day)) {
            for (short d = 1; d <= 7; ++d) r.by_day[d - 1] = d;  // Sunday to Saturday, no ordinal
            r.by_day[7] = ICAL_RECURRENCE_ARRAY_MAX;
        }
    }

    void takeLimits() {
        icalrecurrencetype& r = rule;
        if (r.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX) return;  // the limits choose the set it counts in
        const bool daily = r.freq <= ICAL_DAILY_RECURRENCE;
        const bool yearDaysToo = r.freq == ICAL_YEARLY_RECURRENCE && r.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
        months.take(r.by_month, ICAL_BY_MONTH_SIZE, daily || yearDaysToo);
        monthDays.take(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, daily);
        yearDays.take(r.by_year_day, ICAL_BY_YEARDAY_SIZE, daily);
        hours.take(r.by_hour, ICAL_BY_HOUR_SIZE, r.freq <= ICAL_HOURLY_RECURRENCE);
        minutes.take(r.by_minute, ICAL_BY_MINUTE_SIZE, r.freq <= ICAL_MINUTELY_RECURRENCE);
        seconds.take(r.by_second, ICAL_BY_SECOND_SIZE, r.freq == ICAL_SECONDLY_RECURRENCE);
        if (daily) {
            // Weekdays as 0 Sunday to 6 Saturday (ordinals are gone by now).
            for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                weekdays.values.push_back(int(icalrecurrencetype_day_day_of_week(r.by_day[i])) - 1);
            r.by_day[0] = ICAL_RECURRENCE_ARRAY_MAX;
        }
    }
    // The start moved on by whole steps to at or before target (see
    // Read's near); nothing when no whole step fits.
    std::optional<Stamp> movedNear(const Stamp& target) const;

    // A DAILY or finer rule stepped by days (DaySteps): the next day to
    // look at, the last one, and how many dates the day given last held.
    std::optional<DaySteps> steps;
    int64_t day = 0, endDay = 0, lastCount = 1;
    bool counted = false;  // the caller counts the dates from the start

    // Sets up steps for a DAILY or finer rule from start; false when the
    // rule asks for more than a day's steps can answer (week numbers, or
    // BYSETPOS choosing among several dates of one step).
    bool readDaySteps(const Stamp& from) {
        icalrecurrencetype& r = rule;
        auto values = [](const short* part, int size, int lo, int hi) {
            std::vector<int> v;
            for (int i = 0; i < size && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                if (part[i] >= lo && part[i] <= hi) v.push_back(part[i]);
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
            return v;
        };
        if (r.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX) return false;
        const std::vector<int> h = values(r.by_hour, ICAL_BY_HOUR_SIZE, 0, 23);
        const std::vector<int> m = values(r.by_minute, ICAL_BY_MINUTE_SIZE, 0, 59);
        const std::vector<int> sec = values(r.by_second, ICAL_BY_SECOND_SIZE, 0, 59);
        DaySteps d;
        d.interval = r.interval;
        auto orStart = [](const std::vector<int>& v, int64_t own) {
            return v.empty() ? std::vector<int>{int(own)} : v;
        };
        std::vector<int> hx{0}, mx{0}, sx{0};  // the expanding parts
        switch (r.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            d.unit = 1;
            d.hours = h, d.minutes = m, d.seconds = sec;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            d.unit = 60;
            d.hours = h, d.minutes = m;
            sx = orStart(sec, from.second);
            break;
        case ICAL_HOURLY_RECURRENCE:
            d.unit = 3600;
            d.hours = h;
            mx = orStart(m, from.minute), sx = orStart(sec, from.second);
            break;
        default:  // DAILY
            d.unit = kDaySeconds;
            if (!isDate) hx = orStart(h, from.hour), mx = orStart(m, from.minute), sx = orStart(sec, from.second);
            break;
        }
        for (const int hh : hx)
            for (const int mm : mx)
                for (const int ss : sx) d.offsets.push_back((int64_t(hh) * 60 + mm) * 60 + ss);
        std::sort(d.offsets.begin(), d.offsets.end());
        if (r.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX) {
            // One date a step: BYSETPOS keeps it (1 or -1) or none.
            if (d.offsets.size() != 1) return false;
            d.nothing = true;
            for (int i = 0; i < ICAL_BY_SETPOS_SIZE && r.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                if (r.by_set_pos[i] == 1 || r.by_set_pos[i] == -1) d.nothing = false;
        }
        d.perDay = kDaySeconds / d.unit;
        d.startSecond = secondsOf(from);
        d.startUnit = d.startSecond / d.unit;  // day numbers from year 1 on are not negative
        months.take(r.by_month, ICAL_BY_MONTH_SIZE, true);
        monthDays.take(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, true);
        yearDays.take(r.by_year_day, ICAL_BY_YEARDAY_SIZE, true);
        for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            weekdays.values.push_back(int(icalrecurrencetype_day_day_of_week(r.by_day[i])) - 1);
        steps = std::move(d);
        day = DayNumber(from.year, from.month, from.day);
        return true;
    }

    // Whether day dn passes the rule's limits on months and days.
    bool dayWithinLimits(int64_t dn) const {
        int64_t y = 0, mo = 0, d = 0;
        FromDayNumber(dn, y, mo, d);
        icaltimetype t = icaltime_null_time();
        t.year = int(y), t.month = int(mo), t.day = int(d);
        return withinLimits(t);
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
            const int64_t stepsTaken = days * steps->perDay / steps->interval + 1;
            return std::min<int64_t>(stepsTaken, INT64_MAX / 4 / int64_t(steps->offsets.size())) *
                   int64_t(steps->offsets.size());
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
        return (days / (spanDays * r.interval) + 1) * heldDays * perDay;
    }

    bool withinLimits(const icaltimetype& t) const {
        const int64_t dn = DayNumber(t.year, t.month, t.day);
        return months.holds(t.month) && monthDays.holds(t.day, int(Globals::gDayCount(t.year, t.month))) &&
               yearDays.holds(int(dn - DayNumber(t.year, 1, 1) + 1), int(DayNumber(t.year + 1, 1, 1) - DayNumber(t.year, 1, 1))) &&
               weekdays.holds(int(((dn + 3) % 7 + 7) % 7)) && hours.holds(t.hour) && minutes.holds(t.minute) &&
               seconds.holds(t.second);
    }

    void begin(const Stamp& from) {
        if (it) icalrecur_iterator_free(it);
        start = from;
        it = icalrecur_iterator_new(rule, timeOf(start, isDate));
    }
    ~Impl() {
        if (it) icalrecur_iterator_free(it);
    }
};

FullRule::FullRule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FullRule::~FullRule() = default;

std::unique_ptr<FullRule> FullRule::Read(std::string_view rrule, const Stamp& start, int64_t endYear,
                                         const Stamp* near, int64_t count) {
    if (!RealDate(start.year, start.month, start.day)) return nullptr;
    auto impl = std::make_unique<Impl>();
    icalerror_clear_errno();
    impl->rule = icalrecurrencetype_from_string(ruleForLibical(rrule).c_str());
    if (impl->rule.freq == ICAL_NO_RECURRENCE || impl->rule.interval < 1) return nullptr;
    // A date start of a rule finer than a day steps from its midnight.
    impl->isDate = !start.hasTime && impl->rule.freq > ICAL_HOURLY_RECURRENCE;
    Stamp from = start;
    if (!start.hasTime) from.hour = from.minute = from.second = 0;
    impl->start = from;
    // Rules of a day or finer are stepped by days; libical is never handed
    // one finer than a day, which it would step second by second.
    if (impl->rule.freq <= ICAL_DAILY_RECURRENCE) {
        if (impl->readDaySteps(from)) {
            impl->endDay = DayNumber(endYear + 1, 12, 31);
            impl->counted = count >= 0 && impl->mostDatesThrough(endYear) >= count;
            if (near && !impl->counted) impl->day = std::max(impl->day, DayNumber(near->year, near->month, near->day));
            return std::unique_ptr<FullRule>(new FullRule(std::move(impl)));
        }
        if (impl->rule.freq < ICAL_DAILY_RECURRENCE) return nullptr;
    }
    impl->spellOutYearly();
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
    if (near && !impl->counted) from = impl->movedNear(*near).value_or(from);
    impl->begin(from);
    if (!impl->it) return nullptr;
    return std::unique_ptr<FullRule>(new FullRule(std::move(impl)));
}

bool FullRule::next(Stamp& date, const std::function<bool()>& stop) {
    if (impl_->steps) {
        Impl& r = *impl_;
        for (uint32_t looked = 1; r.day <= r.endDay; ++looked) {
            if ((looked & 0x3FF) == 0 && stop && stop()) return false;
            const int64_t dn = r.day++;
            if (!r.dayWithinLimits(dn)) continue;
            const auto [count, first] = r.steps->datesOf(dn);
            if (count == 0) continue;
            date = Stamp();
            FromDayNumber(dn, date.year, date.month, date.day);
            date.hasTime = !r.isDate;
            if (date.hasTime) {
                date.hour = first / 3600;
                date.minute = first / 60 % 60;
                date.second = first % 60;
            }
            r.lastCount = count;
            return true;
        }
        return false;
    }
    if (!impl_->it) return false;
    icaltimetype t;
    // A rule of many dates a day whose day limits are checked here can pass
    // over a great many of libical's dates before one is taken.
    for (uint32_t passed = 0;; ++passed) {
        t = icalrecur_iterator_next(impl_->it);
        if (icaltime_is_null_time(t)) return false;
        if (impl_->withinLimits(t)) break;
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

int64_t FullRule::datesOfLastDay() const { return impl_->steps ? impl_->lastCount : 1; }

std::optional<Stamp> FullRule::Impl::movedNear(const Stamp& target) const {
    const Stamp& s = start;
    const int64_t interval = rule.interval;
    Stamp from = s;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_HOURLY_RECURRENCE: {
        const int64_t unit = interval * (rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                                         : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                                        : 3600);
        const int64_t gap = secondsOf(target) - secondsOf(s);
        if (gap < unit) return std::nullopt;
        from = stampOfSeconds(secondsOf(s) + gap / unit * unit, s);
        break;
    }
    case ICAL_DAILY_RECURRENCE:
    case ICAL_WEEKLY_RECURRENCE: {
        const int64_t unit = interval * (rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
        const int64_t dn = DayNumber(s.year, s.month, s.day);
        const int64_t gap = DayNumber(target.year, target.month, target.day) - dn;
        if (gap < unit) return std::nullopt;
        FromDayNumber(dn + gap / unit * unit, from.year, from.month, from.day);
        break;
    }
    case ICAL_MONTHLY_RECURRENCE:
    case ICAL_YEARLY_RECURRENCE: {
        // Whole steps to a month or year that has the start's day (a start
        // on the 31st or on 29 February); a leap day comes back within
        // eight years, a 31st within two months.
        const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE;
        const int64_t unit = interval * (yearly ? 12 : 1);
        const int64_t index = s.year * 12 + s.month - 1;
        const int64_t gap = target.year * 12 + target.month - 1 - index;
        int64_t steps = gap / unit;
        for (int tries = 0; steps > 0; --steps, ++tries) {
            if (tries > 400) return std::nullopt;
            const int64_t moved = index + steps * unit;
            if (RealDate(moved / 12, moved % 12 + 1, s.day)) break;
        }
        if (steps <= 0) return std::nullopt;
        const int64_t moved = index + steps * unit;
        from.year = moved / 12;
        from.month = moved % 12 + 1;
        break;
    }
    default: return std::nullopt;
    }
    return from;
}

} // namespace importer::ics
