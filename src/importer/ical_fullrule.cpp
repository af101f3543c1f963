// Repeat rules stepped by libical's recurrence iterator.
#include "importer/ical_fullrule.h"

#include <libical/ical.h>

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
    // restartNear); nothing when no whole step fits.
    std::optional<Stamp> movedNear(const Stamp& target) const;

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
                                         const Stamp* near) {
    if (!RealDate(start.year, start.month, start.day)) return nullptr;
    auto impl = std::make_unique<Impl>();
    icalerror_clear_errno();
    impl->rule = icalrecurrencetype_from_string(ruleForLibical(rrule).c_str());
    if (impl->rule.freq == ICAL_NO_RECURRENCE || impl->rule.interval < 1) return nullptr;
    impl->spellOutYearly();
    impl->takeLimits();
    // A date start of a rule finer than a day steps from its midnight.
    impl->isDate = !start.hasTime && impl->rule.freq > ICAL_HOURLY_RECURRENCE;
    // A year's margin: libical leaves out dates of a week that UNTIL cuts.
    Stamp end;
    end.year = endYear + 2;
    end.month = end.day = 1;
    impl->rule.count = 0;
    impl->rule.until = timeOf(end, impl->isDate);
    // One iterator made: a rule set up with libical's calendars costs more
    // than many of its dates.
    Stamp from = start;
    if (!start.hasTime) from.hour = from.minute = from.second = 0;
    impl->start = from;
    if (near) from = impl->movedNear(*near).value_or(from);
    impl->begin(from);
    if (!impl->it) return nullptr;
    return std::unique_ptr<FullRule>(new FullRule(std::move(impl)));
}

bool FullRule::next(Stamp& date, const std::function<bool()>& stop) {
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

bool FullRule::subDaily() const { return impl_->rule.freq <= ICAL_HOURLY_RECURRENCE; }

void FullRule::restartNear(const Stamp& target) {
    if (const std::optional<Stamp> from = impl_->movedNear(target)) impl_->begin(*from);
}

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
