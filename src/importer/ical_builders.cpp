// Events into documents: one card page per event, or one board item per
// date of the event's repetition.
#include "importer/ical.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "foundation/dates.h"
#include "foundation/globals.h"
#include "importer/boarddays.h"
#include "importer/icaltext.h"
#include "importer/textreaders.h"

namespace importer {

namespace {

using BoardDay::kFirstYear;
using BoardDay::kLastYear;
constexpr std::array<const char*, 6> kRepeatNames = {"繰り返しなし", "毎週", "毎隔週", "毎月", "毎隔月", "毎年"};
constexpr std::array<const char*, 7> kWeekdays = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::string headerLine(std::string_view year, std::string_view month, std::string_view day, int64_t repeat) {
    std::string h = "出来事\t";
    h.append(year).append("\t").append(month).append("\t").append(day);
    h += "\t一時停止なし\t未完了\t";
    h += kRepeatNames[size_t(repeat)];
    h += "\t繰り上げなし\t予告なし\t0";
    return h;
}

// The header line with the date as DTSTART writes it.
std::string headerLineOf(std::string_view dtstart, int64_t repeat) {
    return headerLine(ics::Bytes(dtstart, 1, 4), ics::Bytes(dtstart, 5, 2), ics::Bytes(dtstart, 7, 2), repeat);
}

// Calls part(name, value) for every ";"-separated part of a rule: name the
// text before the first "=", value the text between the first and a second.
template <typename Part>
void forEachRulePart(std::string_view rrule, Part part) {
    for (size_t start = 0; start <= rrule.size();) {
        const size_t semi = std::min(rrule.find(';', start), rrule.size());
        const std::string_view p = rrule.substr(start, semi - start);
        const size_t eq = p.find('=');
        std::string_view value = eq == std::string_view::npos ? std::string_view() : p.substr(eq + 1);
        part(p.substr(0, eq), value.substr(0, value.find('=')));
        platform::Yield();
        start = semi + 1;
    }
}

// The Gregorian calendar repeats every 400 years, weekdays included.
constexpr int64_t kCycleYears = 400;
int64_t stepsPerCycle(int64_t repeat) {
    return repeat == 3 ? 12 * kCycleYears : repeat == 4 ? 6 * kCycleYears : kCycleYears;
}

int64_t dateKey(int64_t y, int64_t m, int64_t d) { return (y * 100 + m) * 100 + d; }
int64_t timeKey(const ics::Stamp& s) { return (s.hour * 100 + s.minute) * 100 + s.second; }

// The weekday of a day number, 0 Sunday to 6 Saturday (day 0 was a Wednesday).
int64_t weekdayOf(int64_t dayNumber) { return ((dayNumber + 3) % 7 + 7) % 7; }

// The weekday a two-letter code names, -1 for any other text.
int64_t weekdayCode(std::string_view code) {
    for (size_t wd = 0; wd < kWeekdays.size(); ++wd)
        if (ics::EqualsNoCase(code, kWeekdays[wd])) return int64_t(wd);
    return -1;
}

// A BYDAY value made of plain weekday codes only ("MO,WE,FR") as weekday
// bits; 0 when any entry is something else (an ordinal such as 2TU).
unsigned plainWeekdays(std::string_view value) {
    unsigned bits = 0;
    for (size_t start = 0; start <= value.size();) {
        const size_t comma = std::min(value.find(',', start), value.size());
        const int64_t wd = weekdayCode(value.substr(start, comma - start));
        if (wd < 0) return 0;
        bits |= 1u << wd;
        start = comma + 1;
    }
    return bits;
}

// The days of a week that a weekday rule holds, as days after the week's
// first day, in order.
std::vector<int64_t> weekdayOffsets(const iCal::Rule& r) {
    std::vector<int64_t> offsets;
    for (int64_t i = 0; i < 7; ++i)
        if (r.weekdays & (1u << ((r.weekStart + i) % 7))) offsets.push_back(i);
    return offsets;
}

// The first day of the week (as the rule begins its weeks) that holds day.
int64_t weekOf(const iCal::Rule& r, int64_t dayNumber) {
    return dayNumber - (weekdayOf(dayNumber) - r.weekStart + 7) % 7;
}

// The rule as read from the rule parts, starting from DTSTART.
iCal::Rule readRule(const ics::Stamp& start, std::string_view rrule) {
    iCal::Rule r;
    forEachRulePart(rrule, [&](std::string_view name, std::string_view value) {
        if (ics::EqualsNoCase(name, "FREQ")) {
            if (ics::EqualsNoCase(value, "WEEKLY")) r.repeat = 1;
            else if (ics::EqualsNoCase(value, "MONTHLY")) r.repeat = 3;
            else if (ics::EqualsNoCase(value, "YEARLY")) r.repeat = 5;
        } else if (ics::EqualsNoCase(name, "INTERVAL")) {
            if (value == "2") r.repeat = r.repeat == 1 ? 2 : r.repeat == 3 ? 4 : 0;
            else if (value != "1") r.repeat = 0;
        } else if (ics::EqualsNoCase(name, "BYDAY")) {
            r.n = ics::Number(ics::Bytes(value, 1, 1));
            if (const int64_t wd = weekdayCode(ics::Bytes(value, 2, 2)); wd >= 0) {
                r.nth = 1;
                r.weekday = wd;
            }
            r.weekdays = plainWeekdays(value);
        } else if (ics::EqualsNoCase(name, "WKST")) {
            if (const int64_t wd = weekdayCode(value); wd >= 0) r.weekStart = wd;
        } else if (ics::EqualsNoCase(name, "COUNT")) {
            r.count = std::max<int64_t>(0, ics::Number(value));
        } else if (ics::EqualsNoCase(name, "UNTIL")) {
            r.until = std::string(value);
        }
    });
    r.year = start.year;
    r.month = start.month;
    r.day = r.nth == 1 ? 32 + r.n : start.day;
    return r;
}

// Whether the rule's first date can have a day cell: a month 1 to 12, a
// day 1 to 31 (or a day code), a year the board may reach.
bool hasCell(const iCal::Rule& r) {
    if (r.month < 1 || r.month > 12 || (r.nth == 0 && (r.day < 1 || r.day > 31))) return false;
    return r.year >= 1 && r.year <= kLastYear;
}

// The text of an item as the board's days know it, looked up once for each
// change: the items of an event's dates mostly share one text.
class ItemText {
public:
    BoardDays::TextId of(const std::string& text, BoardDays& days) {
        if (text_ != text) {
            id_ = days.idOf(text);
            text_ = text;
        }
        return id_;
    }

private:
    std::optional<std::string> text_;
    BoardDays::TextId id_ = BoardDays::kEmpty;
};

} // namespace

// The rule date of a repetition and its steps.
struct iCal::RuleDate {
    int64_t year, month, day;

    void step(int64_t repeat) {
        switch (repeat) {
        case 1:
        case 2: {
            day += repeat == 1 ? 7 : 14;
            const int64_t days = Globals::gDayCount(year, month);
            if (day > days) {
                day -= days;
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
            break;
        }
        case 3:
        case 4:
            month += repeat == 3 ? 1 : 2;
            if (month > 12) {
                month -= 12;
                ++year;
            }
            break;
        default:
            ++year;
            break;
        }
    }

    // Takes whole steps at once while the date stays before the first day of
    // the year before first; answers how many. Only a real calendar date is
    // moved by weeks.
    int64_t skipBefore(int64_t repeat, int64_t first) {
        if (year >= first - 1) return 0;
        int64_t k = 0;
        if (repeat == 1 || repeat == 2) {
            if (day > Globals::gDayCount(year, month)) return 0;
            const int64_t span = repeat == 1 ? 7 : 14;
            const int64_t dn = ics::DayNumber(year, month, day);
            k = std::max<int64_t>(0, (ics::DayNumber(first - 1, 1, 1) - dn) / span);
            ics::FromDayNumber(dn + k * span, year, month, day);
        } else if (repeat == 3 || repeat == 4) {
            const int64_t span = repeat == 3 ? 1 : 2;
            const int64_t index = year * 12 + month - 1;
            k = std::max<int64_t>(0, ((first - 1) * 12 - index) / span);
            year = (index + k * span) / 12;
            month = (index + k * span) % 12 + 1;
        } else {
            k = first - 1 - year;
            year += k;
        }
        return k;
    }
};

// An event's dates on a board: the rule stepped through the years the
// options give, ended by COUNT or UNTIL, less the dates left out (EXDATE,
// changed instances). UNTIL and the left-out dates are the start's own
// wall-clock dates: a UTC value for a zoned or floating start is turned
// into that zone's time first.
struct iCal::Series {
    Rule rule;
    ics::Stamp start;
    int64_t firstYear = kFirstYear, lastYear = kLastYear;
    std::optional<ics::Stamp> until;
    bool untilByDate = false;  // UNTIL or the start has no time: dates compare alone
    std::set<int64_t> leftOut;

    int64_t occurrenceDay(int64_t year, int64_t month, int64_t dayCode) const {
        return rule.nth == 1 ? Globals::gDayWeekDow(year, month, dayCode, rule.weekday) : dayCode;
    }
    bool isLeftOut(int64_t year, int64_t month, int64_t day) const {
        return leftOut.count(dateKey(year, month, day)) != 0;
    }
    bool afterUntil(int64_t year, int64_t month, int64_t day) const {
        if (!until) return false;
        const int64_t key = dateKey(year, month, day), end = dateKey(until->year, until->month, until->day);
        if (untilByDate || key != end) return key > end;
        return timeKey(start) > timeKey(*until);
    }
};

// What an event's items are made of: its text (after the time line), its
// start and zone, and the board they go to.
struct iCal::Placement {
    const IcsEvent& event;
    const ics::Stamp& start;
    size_t zone;
    const std::string& text;
    BoardDB& doc;
    ItemText area;
};

iCal::Rule iCal::i_SetDays(std::string_view dtstart, std::string_view rrule) {
    return readRule(ics::Stamp::Parse(dtstart), rrule);
}

std::string iCal::SetCardDB2(std::string_view dtstart, std::string_view rrule, int64_t& year, int64_t& month,
                             int64_t& day) {
    const Rule r = i_SetDays(dtstart, rrule);
    year = r.year;
    month = r.month;
    day = r.day;
    return headerLineOf(dtstart, r.repeat);
}

void iCal::SetCardDB(const IcsEvent& event, CardDB& doc) {
    const ics::Stamp start = ics::Stamp::Parse(event.dtstart);
    const Rule rule = readRule(start, event.rrule);
    const size_t zone = findZone(event.tzid);
    if (!rule.onWeekdays() || !hasCell(rule)) {
        // The page carries the real start date, also for an n-th weekday
        // rule: the page record keeps no weekday beside a day code.
        addEventPage(event, start, zone, rule.repeat, start.year, start.month, start.day, doc);
        return;
    }
    // A page repeats on one weekday: one page for each listed weekday, from
    // the weekday's first date in the rule. Those first dates are the rule's
    // first dates, one per weekday, so COUNT and UNTIL end the list.
    const Series series = seriesOf(event, rule, start, zone);
    const int64_t from = ics::DayNumber(rule.year, rule.month, rule.day);
    const int64_t span = rule.repeat == 1 ? 7 : 14;
    std::vector<int64_t> firsts;
    for (const int64_t offset : weekdayOffsets(rule)) {
        const int64_t date = weekOf(rule, from) + offset;
        firsts.push_back(date < from ? date + span : date);
    }
    std::sort(firsts.begin(), firsts.end());
    if (rule.count >= 0 && int64_t(firsts.size()) > rule.count) firsts.resize(size_t(rule.count));
    for (const int64_t date : firsts) {
        int64_t year = 0, month = 0, day = 0;
        ics::FromDayNumber(date, year, month, day);
        if (series.afterUntil(year, month, day)) return;
        addEventPage(event, start, zone, rule.repeat, year, month, day, doc);
    }
}

// One event page on a date: DTSTART's own, or a later first date of a
// weekday rule. Past the card document's page ceiling the reading ends.
void iCal::addEventPage(const IcsEvent& event, const ics::Stamp& start, size_t zone, int64_t repeat, int64_t year,
                        int64_t month, int64_t day, CardDB& doc) {
    const std::string body = timeLineBody(start, event.tzid, zone, year, month, day, event.description);
    if (year < kFirstYear || year > kLastYear) return;
    if (doc.pMxPage >= CardDB::kMaxPages) throw TooManyCards{};
    const bool asWritten = year == start.year && month == start.month && day == start.day;
    const std::string header =
        asWritten ? headerLineOf(event.dtstart, repeat)
                  : headerLine(std::to_string(year), std::to_string(month), std::to_string(day), repeat);
    doc.AddNewPage(header, event.summary, HandOverText(body));
}

iCal::Series iCal::seriesOf(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone) {
    Series s;
    s.rule = rule;
    s.start = start;
    const int64_t k = run_.options.years;
    if (k != 0) {
        s.firstYear = Globals::gYY;
        s.lastYear = std::min(Globals::gYY + k - 1, kLastYear);
    }
    auto asStartWrites = [&](std::string_view value) {
        ics::Stamp v = ics::Stamp::Parse(value);
        if (v.utc && !start.utc) utcToWallClock(zone, v.year, v.month, v.day, v.hour);
        return v;
    };
    if (!rule.until.empty()) {
        s.until = asStartWrites(rule.until);
        if (s.until->year < 1) s.until.reset();  // no date in it: no end
    }
    s.untilByDate = s.until && (!s.until->hasTime || !start.hasTime);
    for (const auto* list : {&event.exdates, &event.recurrenceIds})
        for (const std::string& v : *list) {
            const ics::Stamp d = asStartWrites(v);
            s.leftOut.insert(dateKey(d.year, d.month, d.day));
        }
    return s;
}

void iCal::placeOn(Placement& item, int64_t year, int64_t month, int64_t day) {
    if (day < 1) return;  // the month has no such n-th weekday
    // Without the time line the text is the event's and the date stays.
    const bool timed = run_.options.timeInBody;
    const std::string text =
        timed ? timeLineBody(item.start, item.event.tzid, item.zone, year, month, day, item.text) : std::string();
    if (!BoardDay::InTable(year, month, day) || !boardDays_) return;
    // Past the ceiling the reading stops (stopped() tells).
    boardDays_->add(year, month, day, item.area.of(timed ? text : item.text, *boardDays_));
}

// The dates an n-th weekday rule of monthly or yearly steps holds in 400
// years, from a start in month: the calendar repeats after them, weekdays
// and leap years alike. Counted once per kind of rule in a run.
int64_t iCal::datesPerCycle(const Series& s, int64_t month) {
    const std::array<int64_t, 4> kind{s.rule.day, s.rule.weekday, s.rule.repeat, month};
    const auto known = run_.cycleDates.find(kind);
    if (known != run_.cycleDates.end()) return known->second;
    int64_t dates = 0;
    RuleDate probe{2000, month, s.rule.day};
    for (int64_t i = stepsPerCycle(s.rule.repeat); i > 0; --i, probe.step(s.rule.repeat))
        dates += s.occurrenceDay(probe.year, probe.month, probe.day) >= 1;
    run_.cycleDates.emplace(kind, dates);
    return dates;
}

// Moves the rule date to the last of its dates before the year before the
// window in whole steps; answers how many dates of the series those steps
// held, so COUNT still counts from DTSTART.
int64_t iCal::skipToWindow(const Series& s, RuleDate& rule) {
    // Weekly steps and plain days have a date at every step.
    const bool everyStep = s.rule.nth == 0 || s.rule.repeat <= 2;
    if (everyStep || s.rule.count < 0) return rule.skipBefore(s.rule.repeat, s.firstYear);
    // An n-th weekday that some months lack: whole cycles counted at once,
    // the years left (fewer than 400) step by step, unless every step of a
    // cycle holds a date or none does.
    const int64_t perCycle = datesPerCycle(s, rule.month);
    const int64_t cycles = std::max<int64_t>(0, (s.firstYear - 1 - rule.year) / kCycleYears);
    rule.year += cycles * kCycleYears;
    int64_t dates = cycles * perCycle;
    if (perCycle == 0 || perCycle == stepsPerCycle(s.rule.repeat)) {
        const int64_t steps = rule.skipBefore(s.rule.repeat, s.firstYear);
        if (perCycle != 0) dates += steps;
    }
    return dates;
}

void iCal::expand(const Series& s, Placement& item) {
    RuleDate rule{s.rule.year, s.rule.month, s.rule.day};
    int64_t produced = 0;
    while (rule.year <= s.lastYear) {
        if (rule.year < s.firstYear - 1) produced += skipToWindow(s, rule);
        const int64_t day = s.occurrenceDay(rule.year, rule.month, rule.day);
        if (day >= 1) {
            if (s.rule.count >= 0 && produced >= s.rule.count) return;
            if (s.afterUntil(rule.year, rule.month, day)) return;
            ++produced;
            if (rule.year >= s.firstYear && !s.isLeftOut(rule.year, rule.month, day))
                placeOn(item, rule.year, rule.month, day);
        }
        if (stopped()) return;
        rule.step(s.rule.repeat);
    }
}

// The dates of a weekly rule over a list of weekdays: every listed weekday
// of every week the rule steps to (the start's week first), from the start
// on, in date order.
void iCal::expandWeekdays(const Series& s, Placement& item) {
    const std::vector<int64_t> offsets = weekdayOffsets(s.rule);
    const int64_t from = ics::DayNumber(s.rule.year, s.rule.month, s.rule.day);
    const int64_t span = s.rule.repeat == 1 ? 7 : 14;
    const int64_t window = ics::DayNumber(s.firstYear - 1, 1, 1);
    int64_t produced = 0;
    for (int64_t week = weekOf(s.rule, from);; week += span) {
        // Whole weeks before the year before the window at once: after the
        // start's week each holds every listed day.
        if (week > from && week < window) {
            const int64_t weeks = (window - week) / span;
            week += weeks * span;
            produced += weeks * int64_t(offsets.size());
        }
        for (const int64_t offset : offsets) {
            if (week + offset < from) continue;
            int64_t year = 0, month = 0, day = 0;
            ics::FromDayNumber(week + offset, year, month, day);
            if (year > s.lastYear) return;
            if (s.rule.count >= 0 && produced >= s.rule.count) return;
            if (s.afterUntil(year, month, day)) return;
            ++produced;
            if (year >= s.firstYear && !s.isLeftOut(year, month, day)) placeOn(item, year, month, day);
        }
        if (stopped()) return;
    }
}

void iCal::SetBoardDB(const IcsEvent& event, const std::string& text, BoardDB& doc) {
    const ics::Stamp start = ics::Stamp::Parse(event.dtstart);
    const Rule rule = readRule(start, event.rrule);
    // A date the day table has no cell for never reaches the board.
    if (!hasCell(rule)) return;
    const size_t zone = findZone(event.tzid);
    Placement item{event, start, zone, text, doc, {}};
    const Series series = seriesOf(event, rule, start, zone);
    if (rule.onWeekdays()) {
        expandWeekdays(series, item);
        return;
    }
    if (rule.repeat != 0) {
        expand(series, item);
        return;
    }
    // The single item (also the one of a daily series), unless left out.
    const int64_t day = series.occurrenceDay(rule.year, rule.month, rule.day);
    if (rule.year >= kFirstYear && !series.isLeftOut(rule.year, rule.month, day))
        placeOn(item, rule.year, rule.month, day);
}

} // namespace importer
