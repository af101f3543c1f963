// Zones beyond the time-zone table: a calendar's VTIMEZONE components (read
// by libical, their observances' yearly rules stepped year by year by the
// period stepper within a budget) and the system's zone data (Qt's
// QTimeZone, IANA and Windows names), both as lists of offset changes.
#include "importer/ical_zones.h"

#include <libical/ical.h>

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "docshared/numbertext.h"
#include "foundation/dates.h"
#include "importer/ical.h"
#include "importer/ical_periodsteps.h"

namespace importer::ics {

namespace {

constexpr int64_t kFirstYear = kFirstClockYear;
constexpr int64_t kLastYear = kLastClockYear;
// No zone lies further than this from UTC.
constexpr int64_t kMostOffset = 26 * 3600;

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

int64_t instantOf(const icaltimetype& t) {
    Stamp s;
    s.year = t.year, s.month = t.month, s.day = t.day;
    if (!t.is_date) s.hour = t.hour, s.minute = t.minute, s.second = t.second;
    return InstantOf(s);
}

// The values of a libical BY-list, up to its end mark.
template <size_t N>
std::vector<int> listOf(const short (&list)[N]) {
    std::vector<int> out;
    for (size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(list[i]);
    return out;
}

// The yearly rule of an observance in the form zones take: in given months,
// on given days of the month and weekdays, an n-th weekday of the month
// among them (the last Sunday of March, the Sunday on or after the 8th).
// False for any other rule: another frequency, BY-parts of times, weeks,
// year days or set positions, or an n-th weekday without months.
bool readYearlyRule(const icalrecurrencetype& r, int64_t startDay, PeriodRule& rule) {
    if (r.freq != ICAL_YEARLY_RECURRENCE || r.interval < 1) return false;
    if (!listOf(r.by_second).empty() || !listOf(r.by_minute).empty() || !listOf(r.by_hour).empty() ||
        !listOf(r.by_year_day).empty() || !listOf(r.by_week_no).empty() || !listOf(r.by_set_pos).empty())
        return false;
    rule.freq = PeriodRule::Freq::Yearly;
    rule.interval = r.interval;
    for (const int m : listOf(r.by_month)) rule.months.push_back(icalrecurrencetype_month_month(short(m)));
    rule.monthDays = listOf(r.by_month_day);
    for (const int d : listOf(r.by_day))
        rule.weekdays.push_back({int(icalrecurrencetype_day_day_of_week(short(d))) - 1,
                                 icalrecurrencetype_day_position(short(d))});
    const bool nth = std::any_of(rule.weekdays.begin(), rule.weekdays.end(), [](const auto& w) { return w.n != 0; });
    if (nth && rule.months.empty()) return false;
    // Neither days of the month nor weekdays: DTSTART's month and day.
    rule.defaultsFrom(startDay);
    return std::all_of(rule.months.begin(), rule.months.end(), [](int m) { return m >= 1 && m <= 12; });
}

// The steps a year of a zone's rule costs: the day checks of its months
// (all twelve when it names none), by the lengths of its lists.
int64_t yearSteps(const PeriodRule& rule) {
    const int64_t months = rule.months.empty() ? 12 : int64_t(rule.months.size());
    return months * std::max<int64_t>(1, int64_t(rule.monthDays.size() + rule.weekdays.size()));
}

// One observance (STANDARD or DAYLIGHT) of a VTIMEZONE: its onsets (DTSTART,
// its rules' dates, RDATE) as changes to TZOFFSETTO, each onset a wall-clock
// time of TZOFFSETFROM. Each onset is a step, and each year a rule is
// looked at as many as it checks lists in its months; false when the
// observance cannot be read within the steps left, or holds a rule other
// than a zone's yearly one.
bool readObservance(icalcomponent* observance, ZoneOffsets& zone, int64_t& steps, int64_t& firstOnset,
                    int64_t& firstFrom) {
    icalproperty* start = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
    icalproperty* fromProp = icalcomponent_get_first_property(observance, ICAL_TZOFFSETFROM_PROPERTY);
    icalproperty* toProp = icalcomponent_get_first_property(observance, ICAL_TZOFFSETTO_PROPERTY);
    if (!start || !fromProp || !toProp) return true;  // nothing to read: passed over
    const icaltimetype dtstart = icalproperty_get_dtstart(start);
    if (icaltime_is_null_time(dtstart) || !RealDate(dtstart.year, dtstart.month, dtstart.day)) return true;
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
    const int64_t startAt = instantOf(dtstart);
    if (!onset(startAt - from)) return false;
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype r = icalproperty_get_rrule(p);
        PeriodRule rule;
        const int64_t startDay = FloorDiv(startAt, kDaySeconds), time = FloorMod(startAt, kDaySeconds);
        if (!readYearlyRule(r, startDay, rule)) return false;
        rule.times = {time};
        const int64_t count = r.count > 0 ? r.count : -1, cost = yearSteps(rule);
        // UNTIL is a UTC time (a local one is read in TZOFFSETFROM).
        const int64_t until = icaltime_is_null_time(r.until)
                                  ? INT64_MAX
                                  : instantOf(r.until) - (icaltime_is_utc(r.until) ? 0 : from);
        // Its dates are worked out year by year, each year counted in
        // steps, so no rule can make the reading walk the centuries unseen.
        // Without COUNT, the years long before any value read are passed
        // over: the onset of each year is that year's alone.
        const PeriodSteps years(std::move(rule), startDay, time);
        int64_t k = count < 0 && dtstart.year < kFirstYear ? (kFirstYear - dtstart.year) / years.rule().interval : 0;
        PeriodSteps::Dates dates;
        for (int64_t produced = 0; count < 0 || produced < count; ++k) {
            const int64_t first = years.daysOf(k).first;
            if (first >= PeriodSteps::kBeyond || first > DayNumber(kLastYear, 12, 31)) break;
            if (first * kDaySeconds - kMostOffset > until) break;
            if ((steps -= cost) < 0) return false;
            years.datesOf(k, startDay, dates);
            for (size_t i = 0; i < dates.days.size() && (count < 0 || produced < count); ++i, ++produced) {
                const int64_t at = dates.days[i] * kDaySeconds + time;
                if (at - from <= until && !onset(at - from)) return false;
            }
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

// Whether the system's zone data holds a file of that name (older names
// such as Asia/Calcutta or US/Eastern that the list of zones leaves out).
bool zoneDataFile(std::string_view name) {
    if (!zoneNameShape(name)) return false;
    const QByteArray dir = qgetenv("TZDIR");
    const QString path = QString::fromUtf8(dir.isEmpty() ? QByteArray("/usr/share/zoneinfo") : dir) + "/" +
                         QString::fromUtf8(name.data(), qsizetype(name.size()));
    return QFileInfo(path).isFile();
}

// A zone of the system's data by its IANA name (in any letter case) or its
// Windows name; Qt's reading of any other text as a POSIX rule ("Office"
// would be UTC) is not asked for.
QTimeZone systemZone(std::string_view tzid) {
    const QByteArray name(tzid.data(), qsizetype(tzid.size()));
    if (const auto it = systemNames().find(LowerCase(tzid)); it != systemNames().end()) return QTimeZone(it->second);
    if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(name); !iana.isEmpty()) return QTimeZone(iana);
    if (zoneDataFile(tzid)) return QTimeZone(name);
    return {};
}

int64_t instantOf(const QDateTime& utc) {
    const QDate d = utc.date();
    const QTime t = utc.time();
    return DayNumber(d.year(), d.month(), d.day()) * kDaySeconds + t.msecsSinceStartOfDay() / 1000;
}

} // namespace

namespace {

bool earlier(int64_t m1, int64_t d1, int64_t m2, int64_t d2) { return m1 < m2 || (m1 == m2 && d1 < d2); }

} // namespace

bool TablePeriod::SwitchPoint::parse(std::string_view text) {
    const std::string m = docshared::NthField(text, "/", 1), w = docshared::NthField(text, "/", 2),
                      d = docshared::NthField(text, "/", 3);
    month = Number(m);
    last = EqualsNoCase(w, "l");
    week = Number(w);
    weekday = Number(d);
    if (m.empty() || month < 1 || month > 12) return false;
    if (last) return true;
    return !w.empty() && week >= 1 && week <= 9 && !d.empty() && weekday >= 0 && weekday <= 6;
}

int64_t TablePeriod::SwitchPoint::dayIn(int64_t year) const {
    if (last) {
        const int64_t days = Globals::gDayCount(year, month);
        return days - Globals::gCalcDow(year, month, days);
    }
    return Globals::gWeekDow(year, month, week * 10 + weekday, true);
}

std::optional<TablePeriod> TablePeriod::Parse(std::string_view period) {
    const size_t dash = period.find('-');
    TablePeriod p;
    if (dash == std::string_view::npos || !p.start_.parse(period.substr(0, dash)) ||
        !p.end_.parse(period.substr(dash + 1)))
        return std::nullopt;
    return p;
}

bool TablePeriod::summerOn(int64_t year, int64_t month, int64_t day) {
    if (year != year_) {
        year_ = year;
        startDay_ = start_.dayIn(year);
        endDay_ = end_.dayIn(year);
    }
    const bool afterStart = !earlier(month, day, start_.month, startDay_);
    const bool beforeEnd = earlier(month, day, end_.month, endDay_);
    if (earlier(end_.month, endDay_, start_.month, startDay_)) return afterStart || beforeEnd;
    return afterStart && beforeEnd;
}

ZoneOffsets TablePeriod::Fixed(int64_t offsetHours) {
    ZoneOffsets zone;
    zone.setBefore(3600 * offsetHours);
    zone.order();
    return zone;
}

ZoneOffsets TablePeriod::clock(int64_t offsetHours, int64_t shiftHours) {
    if (shiftHours == 0) return Fixed(offsetHours);
    const int64_t standard = 3600 * offsetHours, summer = 3600 * (offsetHours + shiftHours);
    ZoneOffsets zone;
    bool summerNow = summerOn(kFirstClockYear, 1, 1);
    zone.setBefore(summerNow ? summer : standard);
    for (int64_t year = kFirstClockYear; year <= kLastClockYear; ++year) {
        // The days on which summer time may begin or end this year: the
        // year's first and the two switch days (a switch day a month lacks
        // counts from that month's first day, one past its end from the
        // next month's).
        summerOn(year, 1, 1);
        std::array<int64_t, 3> days = {DayNumber(year, 1, 1), 0, 0};
        const std::array<std::pair<int64_t, int64_t>, 2> points = {std::pair{start_.month, startDay_},
                                                                   std::pair{end_.month, endDay_}};
        for (size_t i = 0; i < points.size(); ++i) {
            const auto [m, d] = points[i];
            days[i + 1] = DayNumber(year, m, 1) + std::clamp<int64_t>(d, 1, Globals::gDayCount(year, m) + 1) - 1;
        }
        std::sort(days.begin(), days.end());
        for (const int64_t dayNumber : days) {
            int64_t y = 0, m = 0, d = 0;
            FromDayNumber(dayNumber, y, m, d);
            const bool now = summerOn(y, m, d);
            if (now == summerNow) continue;
            // A wall-clock midnight, read in the offset it ends.
            zone.add(dayNumber * kDaySeconds - (summerNow ? summer : standard), now ? summer : standard);
            summerNow = now;
        }
    }
    zone.order();
    return zone;
}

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
    // Each change's offset applies from the later of its two wall-clock
    // readings: a skipped hour is read with the offset before the change, a
    // repeated one as its first occurrence.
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

void ZoneBook::take(std::string_view line, size_t at, size_t next) {
    if (at < taken_) return;
    taken_ = next;
    if (depth_ == 0) {
        if (EqualsNoCase(line, "BEGIN:VTIMEZONE")) {
            depth_ = 1;
            componentAt_ = at;
            componentZone_.clear();
        }
    } else if (StartsWithNoCase(line, "BEGIN:")) {
        ++depth_;
    } else if (StartsWithNoCase(line, "END:")) {
        if (--depth_ == 0 && !componentZone_.empty())
            components_.emplace(LowerCase(componentZone_), text_.substr(componentAt_, next - componentAt_));
    } else if (depth_ == 1 && componentZone_.empty()) {
        const Property p = Property::Parse(line);
        if (EqualsNoCase(p.name, "TZID")) componentZone_ = std::string(p.value);
    }
}

namespace {

// Where the next line that is "BEGIN:VTIMEZONE" (letter case ignored)
// starts, at or after from; npos for none. The letter Z is looked for in
// either case (memchr for each, a letter few lines of a calendar hold), and
// each one tried as that line's.
size_t nextZoneLine(std::string_view text, size_t from) {
    constexpr std::string_view kLine = "BEGIN:VTIMEZONE";
    constexpr size_t kZ = 11;  // where its Z stands
    auto find = [&](char c, size_t at) {
        if (at >= text.size()) return std::string_view::npos;
        const void* hit = std::memchr(text.data() + at, c, text.size() - at);
        return hit ? size_t(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
    };
    auto lineEnd = [&](size_t at) { return at == text.size() || text[at] == '\r' || text[at] == '\n'; };
    size_t upper = find('Z', from + kZ), lower = find('z', from + kZ);
    while (upper != std::string_view::npos || lower != std::string_view::npos) {
        const size_t z = std::min(upper, lower);
        const size_t begin = z - kZ;
        if (EqualsNoCase(text.substr(begin, kLine.size()), kLine) && (begin == 0 || lineEnd(begin - 1)) &&
            lineEnd(begin + kLine.size()))
            return begin;
        if (z == upper) upper = find('Z', z + 1);
        else lower = find('z', z + 1);
    }
    return std::string_view::npos;
}

} // namespace

size_t ZoneBook::takeComponent(size_t from) {
    // Lines taken between two polls of stop.
    constexpr uint32_t kLinesPerPoll = 1024;
    IcsLineStream stream(text_.substr(from));
    stream.setStopPoll(stop_);
    IcsContentLine line;
    for (uint32_t lines = 1; depth_ > 0 || lines == 1; ++lines) {
        const size_t at = from + stream.position();
        if (!stream.next(line)) break;
        take(line.text(), at, from + stream.position());
        if (lines % kLinesPerPoll == 0 && stop_ && stop_()) break;
    }
    return from + stream.position();
}

void ZoneBook::gatherRest() {
    // A component the lines taken so far left open is read to its end first.
    size_t at = depth_ > 0 ? takeComponent(taken_) : taken_;
    for (size_t begin; (begin = nextZoneLine(text_, at)) != std::string_view::npos;) {
        if (stop_ && stop_()) return;
        at = takeComponent(begin);
    }
    taken_ = text_.size();
}

std::optional<ZoneOffsets> ZoneBook::CalendarZone(std::string_view component, int64_t& steps) {
    const int64_t reading = 1 + int64_t(component.size()) / kBytesAStep;
    if (component.size() > kMostComponentBytes || reading > steps) return std::nullopt;
    steps -= reading;
    // Its content lines unfolded, each ended by CR LF, as libical reads them.
    std::string text;
    IcsLineStream lines(component);
    for (IcsContentLine line; lines.next(line);) text.append(line.text()).append("\r\n");
    icalerror_clear_errno();
    const std::unique_ptr<icalcomponent, ComponentFree> vtimezone(icalparser_parse_string(text.c_str()));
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
    const QDateTime from(QDate(int(kFirstYear), 1, 1), QTime(0, 0), QTimeZone::utc());
    ZoneOffsets zone;
    zone.setBefore(tz.offsetFromUtc(from));
    // A change or two a year at most; the bound keeps odd data in check.
    constexpr int kMostChanges = 4 * (kLastYear - kFirstYear);
    QDateTime at = from;
    for (int i = 0; i < kMostChanges; ++i) {
        QTimeZone::OffsetData next = tz.nextTransition(at);
        // Qt finds nothing after the last change its file lists: asked
        // again a second later it goes on by the zone's rule.
        if (!next.atUtc.isValid()) next = tz.nextTransition(at.addSecs(1));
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
        auto component = components_.find(key);
        if (component == components_.end() && taken_ < text_.size()) {
            gatherRest();
            component = components_.find(key);
        }
        if (component != components_.end()) zone = CalendarZone(component->second, steps_);
        if (!zone) zone = SystemZone(tzid);
        known = zones_.emplace(key, std::move(zone)).first;
    }
    return known->second ? &*known->second : nullptr;
}

} // namespace importer::ics
