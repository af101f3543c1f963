// Repeat rules stepped by libical's recurrence iterator.
#include "importer/ical_fullrule.h"

#include <libical/ical.h>

#include <string>
#include <vector>

#include "foundation/dates.h"

namespace importer::ics {

namespace {

constexpr int64_t kDaySeconds = 86400;

bool isFrequency(std::string_view value, std::string_view name) { return EqualsNoCase(value, name); }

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
            byPeriod = isFrequency(value, "MONTHLY") || isFrequency(value, "YEARLY");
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

bool realDate(int64_t year, int64_t month, int64_t day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= Globals::gDayCount(year, month);
}

} // namespace

struct FullRule::Impl {
    icalrecurrencetype rule;
    Stamp start;
    bool isDate = false;
    icalrecur_iterator* it = nullptr;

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

std::unique_ptr<FullRule> FullRule::Read(std::string_view rrule, const Stamp& start, int64_t endYear) {
    if (!realDate(start.year, start.month, start.day)) return nullptr;
    auto impl = std::make_unique<Impl>();
    icalerror_clear_errno();
    impl->rule = icalrecurrencetype_from_string(ruleForLibical(rrule).c_str());
    if (impl->rule.freq == ICAL_NO_RECURRENCE || impl->rule.interval < 1) return nullptr;
    // A date start of a rule finer than a day steps from its midnight.
    impl->isDate = !start.hasTime && impl->rule.freq > ICAL_HOURLY_RECURRENCE;
    Stamp end;
    end.year = endYear + 1;
    end.month = 1;
    end.day = 2;
    impl->rule.count = 0;
    impl->rule.until = timeOf(end, impl->isDate);
    Stamp from = start;
    if (!start.hasTime) from.hour = from.minute = from.second = 0;
    impl->begin(from);
    if (!impl->it) return nullptr;
    return std::unique_ptr<FullRule>(new FullRule(std::move(impl)));
}

bool FullRule::next(Stamp& date) {
    if (!impl_->it) return false;
    const icaltimetype t = icalrecur_iterator_next(impl_->it);
    if (icaltime_is_null_time(t)) return false;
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
    const Stamp& s = impl_->start;
    const int64_t interval = impl_->rule.interval;
    Stamp from = s;
    switch (impl_->rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_HOURLY_RECURRENCE: {
        const int64_t unit = interval * (impl_->rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                                         : impl_->rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                                        : 3600);
        const int64_t gap = secondsOf(target) - secondsOf(s);
        if (gap < unit) return;
        from = stampOfSeconds(secondsOf(s) + gap / unit * unit, s);
        break;
    }
    case ICAL_DAILY_RECURRENCE:
    case ICAL_WEEKLY_RECURRENCE: {
        const int64_t unit = interval * (impl_->rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
        const int64_t dn = DayNumber(s.year, s.month, s.day);
        const int64_t gap = DayNumber(target.year, target.month, target.day) - dn;
        if (gap < unit) return;
        FromDayNumber(dn + gap / unit * unit, from.year, from.month, from.day);
        break;
    }
    case ICAL_MONTHLY_RECURRENCE:
    case ICAL_YEARLY_RECURRENCE: {
        // Whole steps to a month or year that has the start's day (a start
        // on the 31st or on 29 February); a leap day comes back within
        // eight years, a 31st within two months.
        const bool yearly = impl_->rule.freq == ICAL_YEARLY_RECURRENCE;
        const int64_t unit = interval * (yearly ? 12 : 1);
        const int64_t index = s.year * 12 + s.month - 1;
        const int64_t gap = target.year * 12 + target.month - 1 - index;
        int64_t steps = gap / unit;
        for (int tries = 0; steps > 0; --steps, ++tries) {
            if (tries > 400) return;
            const int64_t moved = index + steps * unit;
            if (realDate(moved / 12, moved % 12 + 1, s.day)) break;
        }
        if (steps <= 0) return;
        const int64_t moved = index + steps * unit;
        from.year = moved / 12;
        from.month = moved % 12 + 1;
        break;
    }
    default: return;
    }
    impl_->begin(from);
}

} // namespace importer::ics
