// Zones beyond the time-zone table: a calendar's VTIMEZONE components
// (read by libical, their observances' rules stepped by libical within a
// budget) and the system's zone data (Qt's QTimeZone, IANA and Windows
// names), both as lists of offset changes.
#include "importer/ical_zones.h"

#include <libical/ical.h>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "importer/ical.h"

namespace importer::ics {

namespace {

// Changes are kept up to this year; later instants keep the last offset.
constexpr int64_t kLastYear = 2100;
// No zone lies further than this from UTC.
constexpr int64_t kMostOffset = 26 * 3600;

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
struct IteratorFree {
    void operator()(icalrecur_iterator* it) const { icalrecur_iterator_free(it); }
};

int64_t instantOf(const icaltimetype& t) {
    Stamp s;
    s.year = t.year, s.month = t.month, s.day = t.day;
    if (!t.is_date) s.hour = t.hour, s.minute = t.minute, s.second = t.second;
    return InstantOf(s);
}

// One observance (STANDARD or DAYLIGHT) of a VTIMEZONE: its onsets (DTSTART,
// its rules' dates, RDATE) as changes to TZOFFSETTO, each onset a wall-clock
// time of TZOFFSETFROM. False when the observance cannot be read within the
// steps left: a rule other than a yearly one, or too many onsets.
bool readObservance(icalcomponent* observance, ZoneOffsets& zone, int64_t& steps, int64_t& firstOnset,
                    int64_t& firstFrom) {
    icalproperty* start = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
    icalproperty* fromProp = icalcomponent_get_first_property(observance, ICAL_TZOFFSETFROM_PROPERTY);
    icalproperty* toProp = icalcomponent_get_first_property(observance, ICAL_TZOFFSETTO_PROPERTY);
    if (!start || !fromProp || !toProp) return true;  // nothing to read: passed over
    const icaltimetype dtstart = icalproperty_get_dtstart(start);
    if (icaltime_is_null_time(dtstart)) return true;
    const int64_t from = icalproperty_get_tzoffsetfrom(fromProp), to = icalproperty_get_tzoffsetto(toProp);
    if (std::abs(from) > kMostOffset || std::abs(to) > kMostOffset) return false;
    auto onset = [&](int64_t utc) {
        if (--steps < 0) return false;
        zone.add(utc, to);
        if (utc < firstOnset) {
            firstOnset = utc;
            firstFrom = from;
        }
        return true;
    };
    if (!onset(instantOf(dtstart) - from)) return false;
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(p);
        // Zones change yearly; a finer rule would be stepped onset by onset
        // through the centuries.
        if (rule.freq != ICAL_YEARLY_RECURRENCE) return false;
        // UNTIL is a UTC time (a local one is read in TZOFFSETFROM): judged
        // here, on the onsets' UTC instants.
        std::optional<int64_t> until;
        if (!icaltime_is_null_time(rule.until)) {
            until = instantOf(rule.until) - (icaltime_is_utc(rule.until) ? 0 : from);
            rule.until = icaltime_null_time();
        }
        const std::unique_ptr<icalrecur_iterator, IteratorFree> it(icalrecur_iterator_new(rule, dtstart));
        if (!it) continue;
        for (icaltimetype t = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(it.get())) {
            const int64_t utc = instantOf(t) - from;
            if (t.year > kLastYear || (until && utc > *until)) break;
            if (!onset(utc)) return false;
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (icaltime_is_null_time(t)) continue;
        if (!onset(instantOf(t) - (icaltime_is_utc(t) ? 0 : from))) return false;
    }
    return true;
}

// A zone name as the system's zone data may name it: letters, digits and
// "/", "_", "+", "-", no empty part. No "." anywhere, so the name never
// leads out of the zone data's folder.
bool zoneNameShape(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                        c == '_' || c == '+' || c == '-';
        if (!ok || (c == '/' && name[i + 1] == '/')) return false;
    }
    return true;
}

// The system's zone names (IANA) by their lower-case form, for names
// written in another letter case.
const std::unordered_map<std::string, QByteArray>& systemNames() {
    static const std::unordered_map<std::string, QByteArray> names = [] {
        std::unordered_map<std::string, QByteArray> m;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) m.emplace(LowerCase(id.toStdString()), id);
        return m;
    }();
    return names;
}

QTimeZone systemZone(std::string_view tzid) {
    const QByteArray name(tzid.data(), qsizetype(tzid.size()));
    if (zoneNameShape(tzid)) {
        if (QTimeZone zone(name); zone.isValid()) return zone;
    }
    if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(name); !iana.isEmpty()) return QTimeZone(iana);
    if (const auto it = systemNames().find(LowerCase(tzid)); it != systemNames().end()) return QTimeZone(it->second);
    return {};
}

int64_t instantOf(const QDateTime& utc) {
    const QDate d = utc.date();
    const QTime t = utc.time();
    return DayNumber(d.year(), d.month(), d.day()) * kDaySeconds + t.msecsSinceStartOfDay() / 1000;
}

} // namespace

int64_t InstantOf(const Stamp& s) { return DayNumber(s.year, s.month, s.day) * kDaySeconds + SecondOfDay(s); }

Stamp StampOf(int64_t instant) {
    Stamp s;
    FromDayNumber(FloorDiv(instant, kDaySeconds), s.year, s.month, s.day);
    SetSecondOfDay(s, FloorMod(instant, kDaySeconds));
    s.hasTime = true;
    return s;
}

void ZoneOffsets::order() {
    std::stable_sort(changes_.begin(), changes_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int64_t, int64_t>> kept;
    int64_t offset = before_;
    for (size_t i = 0; i < changes_.size(); ++i) {
        if (i + 1 < changes_.size() && changes_[i + 1].first == changes_[i].first) continue;
        if (changes_[i].second != offset) kept.push_back(changes_[i]);
        offset = changes_[i].second;
    }
    changes_ = std::move(kept);
    // A wall-clock time before a change's later reading (the end of a
    // skipped or a repeated hour) still takes the offset before it.
    walls_.clear();
    offset = before_;
    for (const auto& [utc, after] : changes_) {
        walls_.push_back(std::max(walls_.empty() ? INT64_MIN : walls_.back(), utc + std::max(offset, after)));
        offset = after;
    }
}

int64_t ZoneOffsets::offsetAt(int64_t utc) const {
    const auto it = std::upper_bound(changes_.begin(), changes_.end(), utc,
                                     [](int64_t t, const auto& change) { return t < change.first; });
    return it == changes_.begin() ? before_ : std::prev(it)->second;
}

int64_t ZoneOffsets::utcOf(int64_t wallClock) const {
    const size_t n = size_t(std::upper_bound(walls_.begin(), walls_.end(), wallClock) - walls_.begin());
    return wallClock - (n == 0 ? before_ : changes_[n - 1].second);
}

void ZoneBook::collect(std::string_view text, const std::function<bool()>& stop) {
    IcsLineStream stream(text);
    stream.setStopPoll(stop);
    IcsContentLine line;
    std::string component, tzid;
    int depth = 0;  // 0 outside a VTIMEZONE, 1 in it, more in its observances
    bool tooLong = false;
    while (stream.next(line)) {
        const std::string_view l = line.text();
        if (depth == 0) {
            if (EqualsNoCase(l, "BEGIN:VTIMEZONE")) {
                depth = 1;
                component.clear();
                tzid.clear();
                tooLong = false;
            }
        } else if (StartsWithNoCase(l, "BEGIN:")) {
            ++depth;
        } else if (StartsWithNoCase(l, "END:")) {
            if (--depth == 0) {
                // A component too long to read is kept empty: it is not read,
                // and the system's zone data answers for its name.
                if (!tzid.empty())
                    components_.emplace(LowerCase(tzid), tooLong ? std::string() : component + "END:VTIMEZONE\r\n");
            }
        } else if (depth == 1 && tzid.empty()) {
            const Property p = Property::Parse(l);
            if (EqualsNoCase(p.name, "TZID")) tzid = std::string(p.value);
        }
        if (depth > 0 && !tooLong) {
            if (component.size() + l.size() > kMostComponentBytes) {
                tooLong = true;
                component = std::string();
            } else {
                component.append(l).append("\r\n");
            }
        }
        if (stop && stop()) return;
    }
}

std::optional<ZoneOffsets> ZoneBook::CalendarZone(const std::string& component, int64_t& steps) {
    if (component.empty()) return std::nullopt;
    icalerror_clear_errno();
    const std::unique_ptr<icalcomponent, ComponentFree> vtimezone(icalparser_parse_string(component.c_str()));
    if (!vtimezone || icalcomponent_isa(vtimezone.get()) != ICAL_VTIMEZONE_COMPONENT) return std::nullopt;
    ZoneOffsets zone;
    int64_t left = std::min(steps, kMostStepsAZone);
    int64_t firstOnset = INT64_MAX, firstFrom = 0;
    bool read = true;
    for (icalcomponent* c = icalcomponent_get_first_component(vtimezone.get(), ICAL_ANY_COMPONENT); c && read;
         c = icalcomponent_get_next_component(vtimezone.get(), ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_XSTANDARD_COMPONENT || kind == ICAL_XDAYLIGHT_COMPONENT)
            read = readObservance(c, zone, left, firstOnset, firstFrom);
    }
    steps -= std::min(steps, kMostStepsAZone) - std::max<int64_t>(left, 0);
    if (!read || zone.changes() == 0) return std::nullopt;
    // Before its first onset the zone keeps the offset that onset leaves.
    zone.setBefore(firstFrom);
    zone.order();
    return zone;
}

std::optional<ZoneOffsets> ZoneBook::SystemZone(std::string_view tzid) {
    const QTimeZone tz = systemZone(tzid);
    if (!tz.isValid()) return std::nullopt;
    const QDateTime from(QDate(1900, 1, 1), QTime(0, 0), QTimeZone::utc());
    ZoneOffsets zone;
    zone.setBefore(tz.offsetFromUtc(from));
    // A change or two a year at most; the bound keeps odd data in check.
    constexpr int kMostChanges = 4 * (kLastYear - 1900);
    QDateTime at = from;
    for (int i = 0; i < kMostChanges; ++i) {
        const QTimeZone::OffsetData next = tz.nextTransition(at);
        if (!next.atUtc.isValid() || next.atUtc <= at || next.atUtc.date().year() > kLastYear) break;
        zone.add(instantOf(next.atUtc.toUTC()), next.offsetFromUtc);
        at = next.atUtc;
    }
    zone.order();
    return zone;
}

const ZoneOffsets* ZoneBook::find(std::string_view tzid) {
    const std::string key = LowerCase(tzid);
    auto known = zones_.find(key);
    if (known == zones_.end()) {
        std::optional<ZoneOffsets> zone;
        const auto component = components_.find(key);
        if (component != components_.end()) zone = CalendarZone(component->second, steps_);
        if (!zone) zone = SystemZone(tzid);
        known = zones_.emplace(key, std::move(zone)).first;
    }
    return known->second ? &*known->second : nullptr;
}

} // namespace importer::ics
