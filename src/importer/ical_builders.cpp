// Events into documents: one card page per event, or one board item per
// date of the event's repetition.
#include "importer/ical.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <set>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "foundation/dates.h"
#include "foundation/globals.h"
#include "importer/boarddays.h"
#include "importer/ical_fullrule.h"
#include "importer/ical_zones.h"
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
// text before the first "=", value the text between the first and a second;
// platform::Yield() after each part.
template <typename Part>
void forEachRulePart(std::string_view rrule, Part part) {
    ics::ForEachRulePart(rrule, [&](std::string_view, std::string_view name, std::string_view value) {
        part(name, value.substr(0, value.find('=')));
        platform::Yield();
    });
}

// The Gregorian calendar repeats every 400 years, weekdays included.
constexpr int64_t kCycleYears = 400;
int64_t stepsPerCycle(int64_t repeat) {
    return repeat == 3 ? 12 * kCycleYears : repeat == 4 ? 6 * kCycleYears : kCycleYears;
}

int64_t dateKey(int64_t y, int64_t m, int64_t d) { return (y * 100 + m) * 100 + d; }
int64_t dateKey(const ics::Stamp& s) { return dateKey(s.year, s.month, s.day); }
// The most days the time line's conversion moves a date: the machine's
// offset and a zone's offset and shift are each within a day.
constexpr int64_t kMostDaysMoved = 3;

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

// An n-th weekday of a month as one entry ("2TU"): the one ordinal
// reading the day code keeps.
bool oneNthWeekday(std::string_view value) {
    return value.size() == 3 && value[0] >= '1' && value[0] <= '5' && weekdayCode(value.substr(1)) >= 0;
}

// Whether a rule says more than its repeat code (with COUNT, UNTIL, WKST, a
// weekly rule's weekday list or a monthly rule's n-th weekday) expresses:
// another frequency or interval, an interval before the frequency, other
// BY-parts or weekday ordinals.
bool needsFullReading(std::string_view rrule) {
    if (rrule.empty()) return false;
    std::string_view freq;
    std::optional<std::string_view> byday;
    bool more = false;
    forEachRulePart(rrule, [&](std::string_view name, std::string_view value) {
        if (ics::EqualsNoCase(name, "FREQ")) freq = value;
        else if (ics::EqualsNoCase(name, "INTERVAL"))
            more |= value != "1" && !(value == "2" && (ics::EqualsNoCase(freq, "WEEKLY") || ics::EqualsNoCase(freq, "MONTHLY")));
        else if (ics::EqualsNoCase(name, "BYDAY")) byday = value;
        else if (!name.empty() && !ics::EqualsNoCase(name, "COUNT") && !ics::EqualsNoCase(name, "UNTIL") &&
                 !ics::EqualsNoCase(name, "WKST"))
            more = true;
    });
    if (more) return true;
    if (ics::EqualsNoCase(freq, "WEEKLY")) return byday && plainWeekdays(*byday) == 0;
    if (ics::EqualsNoCase(freq, "MONTHLY")) return byday && !oneNthWeekday(*byday);
    return !ics::EqualsNoCase(freq, "YEARLY") || byday;
}

// A weekly rule over a list of plain weekdays with any interval and no
// other BY-part: its interval in weeks, 0 for any other rule.
int64_t weeksOfDayList(std::string_view rrule) {
    bool weekly = false, other = false;
    unsigned days = 0;
    int64_t interval = 1;
    forEachRulePart(rrule, [&](std::string_view name, std::string_view value) {
        if (ics::EqualsNoCase(name, "FREQ")) weekly = ics::EqualsNoCase(value, "WEEKLY");
        else if (ics::EqualsNoCase(name, "INTERVAL")) interval = ics::Number(value);
        else if (ics::EqualsNoCase(name, "BYDAY")) days = plainWeekdays(value);
        else if (!name.empty() && !ics::EqualsNoCase(name, "COUNT") && !ics::EqualsNoCase(name, "UNTIL") &&
                 !ics::EqualsNoCase(name, "WKST"))
            other = true;
    });
    return weekly && days != 0 && !other && interval >= 1 ? interval : 0;
}

// A whole number of digits, a sign first where signed, within lo to hi (0
// itself left out where signed); false for any other text.
bool numberIn(std::string_view text, int64_t lo, int64_t hi, bool isSigned = false) {
    bool negative = false;
    if (isSigned && !text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    // A longer number stays at kCap, above every bounded range.
    constexpr int64_t kCap = INT64_MAX / 10;
    int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n >= kCap ? kCap : n * 10 + (c - '0');
    }
    if (isSigned && n == 0) return false;
    return (negative ? -n : n) >= lo && n <= hi;
}

// Each entry of a comma list passes check.
template <typename Check>
bool eachEntry(std::string_view list, Check check) {
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (!check(list.substr(start, comma - start))) return false;
        start = comma + 1;
    }
    return true;
}

// A DATE (yyyymmdd) or DATE-TIME (yyyymmddThhmmss, Z after it for UTC)
// with its numbers in their ranges.
bool dateOrDateTime(std::string_view value) {
    if (value.size() != 8 && value.size() != 15 && value.size() != 16) return false;
    if (!numberIn(value.substr(0, 4), 0, 9999) || !numberIn(value.substr(4, 2), 1, 12) ||
        !numberIn(value.substr(6, 2), 1, 31))
        return false;
    if (value.size() == 8) return true;
    return (value[8] == 'T' || value[8] == 't') && numberIn(value.substr(9, 2), 0, 23) &&
           numberIn(value.substr(11, 2), 0, 59) && numberIn(value.substr(13, 2), 0, 60) &&
           (value.size() == 15 || value[15] == 'Z' || value[15] == 'z');
}

// Whether a rule has a part that cannot be read (RFC 5545 3.3.10): no
// frequency or an unknown one, a part of a name no reading is known of, a
// value that is no number or a number out of its range (a COUNT below 1
// among them), an unknown weekday, an UNTIL that is no date or date-time.
// A monthly rule's n-th weekday is the first to fifth or the last to fifth
// last (a month holds no other), any other's up to 53.
bool unreadableRule(std::string_view rrule) {
    static constexpr std::array<const char*, 7> kFrequencies = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY",
                                                                "WEEKLY",   "MONTHLY",  "YEARLY"};
    std::string_view freq;
    std::optional<std::string_view> byday;
    bool bad = false;
    forEachRulePart(rrule, [&](std::string_view given, std::string_view value) {
        auto numbers = [&](int64_t lo, int64_t hi, bool isSigned) {
            return eachEntry(value, [&](std::string_view v) { return numberIn(v, lo, hi, isSigned); });
        };
        auto is = [&](std::string_view name) { return ics::EqualsNoCase(given, name); };
        if (is("FREQ")) freq = value;
        else if (is("INTERVAL")) bad |= !numberIn(value, 1, INT64_MAX);
        else if (is("COUNT")) bad |= !numberIn(value, 1, INT64_MAX);
        else if (is("UNTIL")) bad |= !dateOrDateTime(value);
        else if (is("WKST")) bad |= weekdayCode(value) < 0;
        else if (is("BYDAY")) byday = value;
        else if (is("BYSECOND")) bad |= !numbers(0, 60, false);
        else if (is("BYMINUTE")) bad |= !numbers(0, 59, false);
        else if (is("BYHOUR")) bad |= !numbers(0, 23, false);
        else if (is("BYMONTHDAY")) bad |= !numbers(-31, 31, true);
        else if (is("BYYEARDAY")) bad |= !numbers(-366, 366, true);
        else if (is("BYWEEKNO")) bad |= !numbers(-53, 53, true);
        else if (is("BYSETPOS")) bad |= !numbers(-366, 366, true);
        else if (is("BYMONTH")) bad |= !numbers(1, 12, false);
        else if (!given.empty()) bad = true;
    });
    if (bad || std::none_of(kFrequencies.begin(), kFrequencies.end(),
                            [&](const char* f) { return ics::EqualsNoCase(freq, f); }))
        return true;
    if (!byday) return false;
    const int64_t most = ics::EqualsNoCase(freq, "MONTHLY") ? 5 : 53;
    return !eachEntry(*byday, [&](std::string_view v) {
        if (v.size() < 2 || weekdayCode(v.substr(v.size() - 2)) < 0) return false;
        const std::string_view ordinal = v.substr(0, v.size() - 2);
        return ordinal.empty() || numberIn(ordinal, -most, most, true);
    });
}

// The rule without the parts that change nothing of its dates: those whose
// name begins with "X-" (no reading of them is known; extensions set when
// any), and RSCALE=GREGORIAN, with SKIP=OMIT beside it (RFC 7529: the
// calendar this rule is read in, whose days that do not exist are passed
// over, as RFC 5545 does). Any other RSCALE or SKIP stays and makes the
// rule unreadable. None when nothing is left out, or nothing else is left.
std::optional<std::string> ruleWithoutExtensions(std::string_view rrule, bool& extensions) {
    extensions = false;
    const bool extension = ics::FindNoCase(rrule, "X-") != std::string_view::npos;
    const bool rscale = ics::FindNoCase(rrule, "RSCALE") != std::string_view::npos;
    if (!extension && !rscale) return std::nullopt;
    bool gregorian = false, otherScale = false;
    ics::ForEachRulePart(rrule, [&](std::string_view, std::string_view name, std::string_view value) {
        if (!ics::EqualsNoCase(name, "RSCALE")) return;
        (ics::EqualsNoCase(value, "GREGORIAN") ? gregorian : otherScale) = true;
    });
    const bool scaleDropped = gregorian && !otherScale;
    std::string rest;
    bool any = false;
    ics::ForEachRulePart(rrule, [&](std::string_view part, std::string_view name, std::string_view value) {
        if (ics::StartsWithNoCase(name, "X-")) {
            any = extensions = true;
        } else if (scaleDropped && (ics::EqualsNoCase(name, "RSCALE") ||
                                    (ics::EqualsNoCase(name, "SKIP") && ics::EqualsNoCase(value, "OMIT")))) {
            any = true;
        } else if (!part.empty()) {
            if (!rest.empty()) rest += ';';
            rest.append(part);
        }
    });
    if (!any || rest.empty()) return std::nullopt;
    return rest;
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
            r.count = ics::Count(value);
        } else if (ics::EqualsNoCase(name, "UNTIL")) {
            r.until = std::string(value);
        }
    });
    r.year = start.year;
    r.month = start.month;
    r.day = r.nth == 1 ? 32 + r.n : start.day;
    r.full = needsFullReading(rrule);
    if (r.full) r.weeks = weeksOfDayList(rrule);
    r.unreadable = !rrule.empty() && unreadableRule(rrule);
    return r;
}

// How far back a board steps a repeat for dates that last into its days.
constexpr int64_t kMostYearsBack = 100;

// The event without its rule: its start and its extra dates.
IcsEvent withoutRule(const IcsEvent& event) {
    IcsEvent read = event;
    read.rrule.clear();
    read.moreRules.clear();
    return read;
}

bool startExists(const ics::Stamp& start) { return ics::RealDate(start.year, start.month, start.day); }

// Whether an event has dates beside its start: by a rule or extra dates.
bool repeats(const IcsEvent& event) { return !event.rrule.empty() || !event.rdates.empty(); }

// Whether an event's dates are those of its repeat code from its start:
// none left out or added, no rule beyond the code, no n-th weekday.
bool plainRepeat(const IcsEvent& event, const iCal::Rule& rule) {
    return event.rdates.empty() && event.exdates.empty() && !event.changed && !rule.full &&
           rule.nth == 0;
}

// Whether the rule's first date can have a day cell: a month 1 to 12, a
// day 1 to 31 (or a day code), a year of the calendar. A start after the
// years a document holds may still have extra dates inside them.
bool hasCell(const iCal::Rule& r) {
    if (r.month < 1 || r.month > 12 || (r.nth == 0 && (r.day < 1 || r.day > 31))) return false;
    return r.year >= 1;
}

// An event's item text as the board's days know it, looked up once for the
// event: alone, and after a time line (a time of day beside the text, no
// text of its own made for each date).
class ItemText {
public:
    explicit ItemText(const std::string& text) : text_(text) {}
    BoardDays::Text alone(BoardDays& days) {
        if (!alone_) alone_ = days.textOf(text_);
        return *alone_;
    }
    BoardDays::Text timed(int64_t hour, int64_t minute, int64_t second, BoardDays& days) {
        if (!id_) id_ = days.idOf(text_);
        return days.timedText(hour, minute, second, *id_);
    }

private:
    const std::string& text_;
    std::optional<BoardDays::Text> alone_;
    std::optional<BoardDays::TextId> id_;
};

// The most days an event covers.
constexpr int64_t kMostDays = 366 * 10000;
constexpr int64_t kMostSeconds = kMostDays * ics::kDaySeconds;

// A duration's parts as RFC 5545 reads them: weeks and days nominal (the
// wall clock keeps its time of day across them), hours, minutes and
// seconds exact (time elapsed).
struct DurationParts {
    int64_t nominal = 0, exact = 0;  // seconds
};

// The parts of a duration ("P3D", "P1W", "PT1H30M", "P2DT12H"), each number
// read in full, their sum at most kMostSeconds; none for a text that is no
// duration and for a negative one.
DurationParts durationParts(std::string_view duration) {
    if (!duration.empty() && duration.front() == '+') duration.remove_prefix(1);
    if (duration.empty() || (duration.front() != 'P' && duration.front() != 'p')) return {};
    DurationParts parts;
    bool inTime = false;
    for (size_t at = 1; at < duration.size();) {
        if (duration[at] == 'T' || duration[at] == 't') {
            inTime = true;
            ++at;
            continue;
        }
        size_t end = at;
        while (end < duration.size() && duration[end] >= '0' && duration[end] <= '9') ++end;
        if (end == at || end == duration.size()) return {};
        // A part past the most the sum may hold counts as that most, so its product stays in range.
        const int64_t n = std::min(ics::Count(duration.substr(at, end - at)), kMostSeconds);
        const char unit = char(duration[end] & ~0x20);
        if (inTime && (unit == 'H' || unit == 'M' || unit == 'S')) {
            parts.exact += n * (unit == 'H' ? 3600 : unit == 'M' ? 60 : 1);
        } else if (!inTime && (unit == 'W' || unit == 'D')) {
            parts.nominal += n * (unit == 'W' ? 7 : 1) * ics::kDaySeconds;
        } else {
            return {};
        }
        // However many parts a damaged value holds, the sum stays bounded.
        parts.nominal = std::min(parts.nominal, kMostSeconds);
        parts.exact = std::min(parts.exact, kMostSeconds - parts.nominal);
        at = end + 1;
    }
    return parts;
}

// The seconds of a duration, its parts added as if no clock changed.
int64_t durationSeconds(std::string_view duration) {
    const DurationParts parts = durationParts(duration);
    return parts.nominal + parts.exact;
}

// The whole days of a duration ("P3D", "P1W", "P2DT0H0M0S"); 0 for any
// other duration.
int64_t wholeDays(std::string_view duration) {
    const int64_t seconds = durationSeconds(duration);
    return seconds % ics::kDaySeconds == 0 ? seconds / ics::kDaySeconds : 0;
}

// The days an all-day event covers: from its start up to its DTEND date
// (not included), or its DURATION in whole days; a timed event, and any
// other end, one day. Placing clips them to the days the board takes.
int64_t coveredDays(const IcsEvent& event, const ics::Stamp& start) {
    if (start.hasTime || !ics::RealDate(start.year, start.month, start.day)) return 1;
    int64_t days = 1;
    if (!event.dtend.empty()) {
        const ics::Stamp end = ics::Stamp::Parse(event.dtend);
        if (!end.hasTime && ics::RealDate(end.year, end.month, end.day))
            days = ics::DayNumber(end.year, end.month, end.day) - ics::DayNumber(start.year, start.month, start.day);
    } else if (!event.duration.empty()) {
        days = wholeDays(event.duration);
    }
    return std::clamp<int64_t>(days, 1, kMostDays);
}

// An event's rules by number: its first RRULE, then the others.
size_t ruleCount(const IcsEvent& event) { return event.moreRules.size() + 1; }
template <class Event> auto& ruleAt(Event& event, size_t i) { return i == 0 ? event.rrule : event.moreRules[i - 1]; }

// The first line of a summary, cut to a few dozen bytes on a character
// boundary, for a list in a message.
std::string shortSummary(std::string_view summary) {
    constexpr size_t kMost = 60;
    std::string_view line = summary.substr(0, summary.find_first_of("\r\n"));
    if (line.size() <= kMost) return std::string(line);
    size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return std::string(line.substr(0, cut)) + "…";
}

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

// A page's dates in the years a card holds: its date, then every step of
// its repeat code to the last of those years; a day its month lacks is no
// date of it.
class iCal::PageRun {
public:
    PageRun(const std::array<int64_t, 4>& page) : date_{page[0], page[1], page[2]}, repeat_(page[3]) { settle(); }
    bool done() const { return key_ > kLast; }
    int64_t key() const { return key_; }
    void advance() {
        if (repeat_ == 0) {
            key_ = INT64_MAX;
            return;
        }
        date_.step(repeat_);
        settle();
    }
    // How many dates the run holds from here on, and its last (as a date
    // key; 0 for none). Weekly steps in one go, others step by step (at
    // most 45 years of months).
    std::pair<int64_t, int64_t> countAndLast() {
        if (done()) return {0, 0};
        if (repeat_ == 1 || repeat_ == 2) {
            const int64_t span = repeat_ == 1 ? 7 : 14, from = ics::DayNumber(date_.year, date_.month, date_.day);
            const int64_t steps = (ics::DayNumber(kLastYear, 12, 31) - from) / span;
            int64_t y = 0, m = 0, d = 0;
            ics::FromDayNumber(from + steps * span, y, m, d);
            return {steps + 1, dateKey(y, m, d)};
        }
        int64_t count = 0, last = 0;
        for (; !done(); advance()) ++count, last = key_;
        return {count, last};
    }

private:
    static constexpr int64_t kLast = (int64_t(kLastYear) * 100 + 12) * 100 + 31;
    // The run's next date from date_ on.
    void settle() {
        for (;;) {
            if (date_.year > kLastYear) {
                key_ = INT64_MAX;
                return;
            }
            if (ics::RealDate(date_.year, date_.month, date_.day)) {
                key_ = dateKey(date_.year, date_.month, date_.day);
                return;
            }
            if (repeat_ == 0) {
                key_ = INT64_MAX;
                return;
            }
            date_.step(repeat_);
        }
    }
    RuleDate date_;
    int64_t repeat_;
    int64_t key_ = INT64_MAX;
};

// The pages' dates merged in order, each once, set against the event's
// dates as they come (in order, each once): the first date one has and the
// other lacks decides.
class iCal::PageComparison {
public:
    // A page on a date (after the time line's conversion) with its repeat
    // code, or none when the date gets no page.
    using FirstPage = std::function<std::optional<std::array<int64_t, 4>>(const Collected& date)>;
    explicit PageComparison(const std::vector<std::array<int64_t, 4>>& pages) {
        for (const auto& page : pages) add(page);
        std::make_heap(runs_.begin(), runs_.end(), later);
    }
    // The pages are one, made on the event's first date when it comes: the
    // stepping that finds that date goes on to judge the page.
    explicit PageComparison(FirstPage firstPage) : firstPage_(std::move(firstPage)) {}
    // One date of the event (its date key on the day it goes on, and the
    // date as the start's clock writes it, with its time).
    void take(const Collected& date) {
        const int64_t key = date.key;
        if (firstPage_) {
            const auto page = firstPage_(date);
            firstPage_ = nullptr;
            if (!page) {
                ended_ = true;
                return;
            }
            paged_ = true;
            add(*page);
        }
        if (differs_ || key > kLastKey) {
            ended_ = true;
            return;
        }
        differs_ = next() != key;
    }
    // Whether the dates taken so far already decide.
    bool decided() const { return differs_ || ended_; }
    // After the event's last date: whether the pages gave exactly its dates.
    bool same() { return !differs_ && next() == INT64_MAX; }
    // Whether the first date got its page (a comparison made with one).
    bool paged() const { return paged_; }
    // The pages are known to differ from the event's dates.
    void differ() { differs_ = true; }

private:
    void add(const std::array<int64_t, 4>& page) {
        runs_.emplace_back(page);
        if (runs_.back().done()) runs_.pop_back();
    }
    static constexpr int64_t kLastKey = (int64_t(kLastYear) * 100 + 12) * 100 + 31;
    static bool later(const PageRun& a, const PageRun& b) { return a.key() > b.key(); }
    // The pages' next date (INT64_MAX after the last), each once.
    int64_t next() {
        if (runs_.empty()) return INT64_MAX;
        const int64_t key = runs_.front().key();
        while (!runs_.empty() && runs_.front().key() == key) {
            std::pop_heap(runs_.begin(), runs_.end(), later);
            runs_.back().advance();
            if (runs_.back().done()) runs_.pop_back();
            else std::push_heap(runs_.begin(), runs_.end(), later);
        }
        return key;
    }
    std::vector<PageRun> runs_;
    FirstPage firstPage_;
    bool differs_ = false, ended_ = false, paged_ = false;
};

// The time an item's time line shows and its zone: DTSTART's, or an extra
// date's own, or the time of a day's first date of a rule of many dates a
// day.
struct iCal::When {
    ics::Stamp stamp;
    std::string_view tzid;  // a view of the event's own fields
    size_t zone = std::string::npos;
    // How long this date lasts, in seconds (an extra date's period); -1
    // for the event's own length.
    int64_t length = -1;
    bool extra = false;  // an extra date (RDATE)
};

struct iCal::ExtraDate {
    int64_t key;  // the date, as dateKey gives it
    When when;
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
    // Left-out dates (EXDATE, changed instances): whole days (a date alone,
    // or any value of an all-day event), and instants (date key, second).
    std::set<int64_t> leftOutDays;
    std::set<std::pair<int64_t, int64_t>> leftOutTimes;
    // Those of the changed instances of its UID, read once for all its
    // events.
    std::shared_ptr<const LeftOutDates> changed;
    // The extra dates (RDATE) in the window and not left out, in order, each
    // at its own time.
    std::vector<ExtraDate> extra;

    int64_t occurrenceDay(int64_t year, int64_t month, int64_t dayCode) const {
        return rule.nth == 1 ? Globals::gDayWeekDow(year, month, dayCode, rule.weekday) : dayCode;
    }
    // Whether the date at the start's time, or at second (after midnight),
    // is left out.
    bool isLeftOut(int64_t year, int64_t month, int64_t day) const {
        return isLeftOut(year, month, day, ics::SecondOfDay(start));
    }
    // Whether the whole day (a date key) is left out.
    bool dayLeftOut(int64_t key) const {
        return leftOutDays.count(key) != 0 || (changed && changed->days.count(key) != 0);
    }
    bool isLeftOut(int64_t year, int64_t month, int64_t day, int64_t second) const {
        const int64_t key = dateKey(year, month, day);
        if (dayLeftOut(key)) return true;
        return start.hasTime &&
               (leftOutTimes.count({key, second}) != 0 || (changed && changed->times.count({key, second}) != 0));
    }
    // Whether a date (at the start's time, or at second) lies after UNTIL.
    bool afterUntil(int64_t year, int64_t month, int64_t day) const {
        return afterUntil(year, month, day, ics::SecondOfDay(start));
    }
    bool afterUntil(int64_t year, int64_t month, int64_t day, int64_t second) const {
        if (!until) return false;
        const int64_t key = dateKey(year, month, day), end = dateKey(*until);
        if (untilByDate || key != end) return key > end;
        return second > ics::SecondOfDay(*until);
    }
    // The second after midnight before which a day's dates lie within
    // UNTIL (the day's end when UNTIL does not end on it).
    int64_t untilOn(int64_t year, int64_t month, int64_t day) const {
        if (!until || untilByDate || dateKey(year, month, day) != dateKey(*until)) return ics::kDaySeconds;
        return ics::SecondOfDay(*until) + 1;
    }
    // Whether the rule's day (or day code) is a date of that month.
    bool exists(int64_t year, int64_t month, int64_t dayCode) const {
        const int64_t day = occurrenceDay(year, month, dayCode);
        return day >= 1 && day <= Globals::gDayCount(year, month);
    }
};

// How long an event's timed dates last, in seconds as its start's clock
// counts them: the first date (the start) to its DTEND as written, where it
// has one (first, else -1); any date nominal seconds on the wall clock and
// then exact seconds elapsed on the start's clock (clock: null where it
// keeps one offset, or the length has no exact part).
struct iCal::Lasting {
    ics::Stamp start;
    int64_t first = -1;
    int64_t nominal = 0, exact = 0;
    const ics::ZoneOffsets* clock = nullptr;
    // Whether the length differs from date to date.
    bool varies() const { return clock != nullptr; }
    // How long the date at (as the start's clock writes it) lasts.
    int64_t at(const ics::Stamp& date) const;
};

// A day an event's item goes on, after the time line's conversion, with
// the date (as the start's clock writes it) whose time comes first on it.
struct iCal::Pending {
    int64_t second;  // that time on the day the item goes on; -1 without a time line
    int64_t year, month, day;
    When when;
    // A later day a timed date lasts into: the text alone, the time line
    // standing on the date's first day.
    bool lastedInto = false;
};

// What an event's items are made of: its text (after the time line), its
// start and zone, and the board they go to. The days an item goes on come
// in order, each with its first date: the dates come in order as the
// start's clock writes them, and the time line's conversion moves each by
// at most kMostDaysMoved days, so a day that many days before the date in
// hand gets no earlier date any more.
struct iCal::Placement {
    const IcsEvent& event;
    const ics::Stamp& start;
    size_t zone;
    const std::string& text;
    ItemText area;
    int64_t span = 1;             // the days an all-day occurrence covers
    int64_t spanSeconds = -1;     // how long a timed occurrence lasts; -1 for an all-day event
    int64_t windowFirst, windowLast;  // the days (day numbers) the items may go on
    int64_t margin = 0;           // the days a conversion may move a date by
    std::vector<ExtraDate> extra;  // the extra dates, in order
    size_t nextExtra = 0;         // the first extra date not placed yet
    int64_t lastDay = INT64_MIN;  // the last day an all-day span covered, when a calendar date
    // By date key, in order: a few days at most.
    std::vector<std::pair<int64_t, Pending>> pending;
    // The later days timed dates last into, not placed yet: runs of day
    // numbers (first, last), in order, apart from each other. However many
    // dates cover a day, it is in them once.
    std::vector<std::pair<int64_t, int64_t>> lasted;
    int64_t placedKey = 0;        // the last day given an item
    // How long its timed dates last: where the zone's offset may change on
    // the way, each date's end is its own.
    Lasting lasting;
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
    if (const std::optional<IcsEvent> read = withoutExtensions(event)) {
        SetCardDB(*read, doc);
        return;
    }
    const ics::Stamp start = ics::Stamp::Parse(event.dtstart);
    if (const std::optional<std::string> unreadable = unreadableOf(event, start)) {
        // Its start and its extra dates, and named by what it got.
        const int64_t pages = doc.pMxPage;
        addCardPages(withoutRule(event), readRule(start, {}), start, doc, false);
        nameUnstepped(withRule(event, *unreadable, true), readRule(start, *unreadable), start,
                      cardPlaced(event, start, doc.pMxPage > pages));
        return;
    }
    if (!event.moreRules.empty()) setCardRules(event, start, doc);
    else addCardPages(event, readRule(start, event.rrule), start, doc, true);
}

void iCal::addCardPages(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, CardDB& doc, bool name) {
    const size_t zone = findZone(event.tzid);
    run_.utcGuessed = run_.zoneGuessed = false;
    std::vector<std::array<int64_t, 4>> pages;  // each page's date and repeat code
    // A page on a date, its time line showing at's time.
    auto pageAt = [&](const ics::Stamp& at, int64_t year, int64_t month, int64_t day, int64_t repeat,
                      bool dayKept = false) {
        const auto date = addEventPage(event, start, at, zone, repeat, year, month, day, doc, dayKept);
        if (date) pages.push_back({(*date)[0], (*date)[1], (*date)[2], repeat});
        return date.has_value();
    };
    // A page on a date at the start's time, or on a date the event's dates
    // gave, at its own time.
    auto page = [&](int64_t year, int64_t month, int64_t day, int64_t repeat) {
        return pageAt(start, year, month, day, repeat);
    };
    auto pageOn = [&](const Collected& date, int64_t repeat) {
        return pageAt(stampOf(start, date), date.year, date.month, date.day, repeat);
    };
    bool atStart = true;
    std::optional<bool> carried;  // the notice's answer, when the first page's stepping gave it
    if (rule.onWeekdays() && plainRepeat(event, rule) && startExists(start) && start.year >= kFirstYear &&
        start.year <= kLastYear) {
        // From a start in the years with no date left out or added, each
        // listed weekday's first date is its first in the start's week or,
        // before the start, one period on; COUNT and UNTIL end the list.
        const int64_t from = ics::DayNumber(start.year, start.month, start.day);
        const int64_t span = rule.repeat == 1 ? 7 : 14;
        std::vector<int64_t> firsts;
        for (const int64_t offset : weekdayOffsets(rule)) {
            const int64_t date = ics::WeekOf(from, rule.weekStart) + offset;
            firsts.push_back(date < from ? date + span : date);
        }
        std::sort(firsts.begin(), firsts.end());
        if (rule.count >= 0 && int64_t(firsts.size()) > rule.count) firsts.resize(size_t(rule.count));
        std::optional<Series> ended;
        if (!rule.until.empty()) ended = seriesOf(event, rule, start, zone, kFirstYear, kLastYear);
        for (const int64_t date : firsts) {
            // A first date the time line's conversion moves out of the
            // years gives way to the weekday's next.
            for (const int64_t on : {date, date + span}) {
                int64_t year = 0, month = 0, day = 0;
                ics::FromDayNumber(on, year, month, day);
                if ((ended && ended->afterUntil(year, month, day)) || page(year, month, day, rule.repeat)) break;
            }
        }
    } else if (rule.onWeekdays() && hasCell(rule)) {
        // A page repeats on one weekday: one page for each listed weekday,
        // from the weekday's first date in the years a card holds. Each
        // weekday's first date lies within the first of the rule's weeks
        // that no left-out date thins, so COUNT and UNTIL end the list. An
        // extra date on a weekday the rule does not list, before them, gets
        // a page of its own that does not repeat.
        const size_t listed = weekdayOffsets(rule).size();
        const size_t leftOut = event.exdates.size() + (event.changed ? event.changed->values.size() : 0);
        unsigned found = 0;
        size_t weekly = 0;
        for (const Collected& date :
             datesInCardYears(event, rule, start, zone, listed * (leftOut + 7) + 8 + event.rdates.size())) {
            const unsigned weekday = 1u << ics::WeekdayOf(ics::DayNumber(date.year, date.month, date.day));
            if ((rule.weekdays & weekday) == 0) {
                pageOn(date, 0);
                continue;
            }
            if ((found & weekday) != 0) continue;
            found |= weekday;
            weekly += pageOn(date, rule.repeat);
            if (weekly == listed) break;
        }
    } else if (repeats(event)) {
        // A repeating event's page goes on its first date in the years a
        // card holds, at that date's time: dates left out (EXDATE, a
        // cancelled or moved instance) and days that do not exist are no
        // dates of it. A plain repeat's first date is its start, unless
        // UNTIL comes before it, or the time line's conversion moves it out
        // of the years (the stepping then finds the first that is in them).
        if (plainRepeat(event, rule) && rule.until.empty() && startExists(start) && start.year >= kFirstYear &&
            start.year <= kLastYear && page(start.year, start.month, start.day, rule.repeat)) {
        } else if (plainRepeat(event, rule) && rule.repeat != 0 && startExists(start) && start.year <= kLastYear &&
                 carriedByCode(event, rule, start, zone)) {
            // Ended by UNTIL, on the days its start's clock writes: its start
            // unless UNTIL comes before it.
            if (!seriesOf(event, rule, start, zone, kFirstYear, kLastYear).afterUntil(start.year, start.month, start.day))
                page(start.year, start.month, start.day, rule.repeat);
        } else if (hasCell(rule) && !carriedByCode(event, rule, start, zone)) {
            // The stepping that finds the first date judges its page; a date
            // left out that the page holds decides at once.
            PageComparison* judged = nullptr;
            const bool alone = leftOutJudgedAlone(event, rule, start, zone);
            PageComparison comparison([&](const Collected& date) {
                if (!pageOn(date, rule.repeat)) return std::optional<std::array<int64_t, 4>>();
                if (alone && leftOutOnPages(event, rule, start, zone, pages)) judged->differ();
                return std::optional(pages.back());
            });
            judged = &comparison;
            const bool same = stepBeside(comparison, event, rule, start, zone);
            if (comparison.paged()) carried = same;
        } else
            for (const Collected& first : datesInCardYears(event, rule, start, zone, 1)) pageOn(first, rule.repeat);
    } else if (ownDateLeftOut(event, rule, start, zone)) {
        // Its one meeting moved (the moved one has its own page), cancelled
        // or left out.
    } else {
        // A one-off on its start's day (as the time line's conversion moves
        // it); one that starts before the years and lasts into them, on
        // their first day, at its start's time.
        const int64_t from = ics::DayNumber(kFirstYear, 1, 1);
        const auto [first, last] = daysCovered(event, start, zone, start);
        if (first < from && last >= from) {
            pageAt(start, kFirstYear, 1, 1, rule.repeat, true);
            atStart = false;
        } else {
            page(start.year, start.month, start.day, rule.repeat);
        }
    }
    if (pages.empty() && repeats(event) && hasCell(rule) && startExists(start)) {
        if (const std::optional<Collected> last = lastingIntoTheYears(event, rule, start, zone)) {
            // Its last date before the years lasts into them: one page on
            // their first day, at that date's time, which gives none of its
            // dates.
            if (pageAt(stampOf(start, *last), kFirstYear, 1, 1, 0, true)) run_.onePageOnly.add(event.summary);
            nameUnzoned(event);
            return;
        }
    }
    if (pages.empty()) {
        if (name)
            noDateLeft(event, rule, start, zone, true, ics::DayNumber(kFirstYear, 1, 1),
                       ics::DayNumber(kLastYear, 12, 31));
        nameUnzoned(event);
        return;
    }
    // A page repeats by its one repeat code without end: an event whose
    // dates its pages do not give is told after the save, by what its pages
    // do. A single event's page on a later day than its start gives no
    // date of it.
    if (!atStart || !(carried ? *carried : pagesCarry(event, rule, start, zone, pages)))
        (rule.repeat != 0 ? run_.repeatsOtherwise : run_.onePageOnly).add(event.summary);
    nameUnzoned(event);
}

std::optional<IcsEvent> iCal::withoutExtensions(const IcsEvent& event) {
    std::optional<IcsEvent> read;
    bool named = false;
    // Each of its rules.
    for (size_t i = 0; i < ruleCount(event); ++i) {
        const std::string& rule = ruleAt(event, i);
        bool extensions = false;
        const std::optional<std::string> rest = ruleWithoutExtensions(rule, extensions);
        if (!rest) continue;
        if (!read) read = event;
        ruleAt(*read, i) = *rest;
        if (extensions && !named && !unreadableRule(*rest)) {
            run_.extensionsLeftOut.add(event.summary);
            named = true;
        }
    }
    return read;
}

bool iCal::zoneKnown(std::string_view tzid) {
    return findZone(tzid) != std::string::npos || zoneBook().find(tzid) != nullptr;
}

void iCal::noteUnknownZones(const IcsEvent& event) {
    const ics::Stamp start = ics::Stamp::Parse(event.dtstart);
    // UTC values are read in the start's zone; values of another zone
    // through UTC.
    std::optional<bool> unknown;  // looked up at the first UTC value
    auto startUnknown = [&] {
        if (!unknown) unknown = !event.tzid.empty() && !start.utc && !zoneKnown(event.tzid);
        return *unknown;
    };
    auto value = [&](std::string_view v, std::string_view valueZone) {
        const ics::Stamp at = ics::Stamp::Parse(v);
        if (!at.hasTime) return;
        if (at.utc) run_.utcGuessed |= startUnknown();
        else if (!valueZone.empty() && !ics::EqualsNoCase(valueZone, event.tzid) && !zoneKnown(valueZone))
            run_.zoneGuessed = true;
    };
    auto zoneOf = [](const std::vector<std::string>& zones, size_t i) {
        return i < zones.size() ? std::string_view(zones[i]) : std::string_view();
    };
    if (!event.dtend.empty()) value(event.dtend, event.dtendZone);
    for (size_t i = 0; i < event.exdates.size(); ++i) value(event.exdates[i], zoneOf(event.exdateZones, i));
    for (size_t i = 0; i < event.rdates.size(); ++i)
        value(std::string_view(event.rdates[i]).substr(0, event.rdates[i].find('/')), zoneOf(event.rdateZones, i));
    for (size_t i = 0; i < ruleCount(event); ++i) {
        const std::string& rule = ruleAt(event, i);
        if (ics::FindNoCase(rule, "UNTIL") != std::string_view::npos) value(readRule(start, rule).until, {});
    }
    if (event.changed) {
        run_.utcGuessed |= event.changed->anyUtc && startUnknown();
        for (const std::string& zone : event.changed->timeZones)
            if (!ics::EqualsNoCase(zone, event.tzid) && !zoneKnown(zone)) run_.zoneGuessed = true;
    }
}

void iCal::nameUnzoned(const IcsEvent& event) {
    noteUnknownZones(event);
    if (holdUnzoned_) {
        heldUtc_ |= run_.utcGuessed;
        heldZone_ |= run_.zoneGuessed;
        return;
    }
    if (run_.utcGuessed) run_.unzoned.add(event.summary);
    if (run_.zoneGuessed) run_.zonedAsStart.add(event.summary);
    if (run_.utcGuessed || run_.zoneGuessed) ++run_.unzonedEvents;
}

void iCal::nameUnstepped(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, Placed placed) {
    if (!placed.start && !placed.extra) run_.unsteppedNowhere.add(event.summary);
    else if (placed.start && placed.extra) run_.unsteppedWithExtra.add(event.summary);
    else if (placed.start) run_.unstepped.add(event.summary);
    else if (ownDateLeftOut(event, rule, start, findZone(event.tzid))) run_.unsteppedExtraOnly.add(event.summary);
    else run_.unsteppedExtraOnlyUnplaced.add(event.summary);
}

iCal::Placed iCal::cardPlaced(const IcsEvent& event, const ics::Stamp& start, bool added) {
    if (!added) return {};
    // The page's date: the first of the event's dates without its rule.
    const bool utc = run_.utcGuessed, guessed = run_.zoneGuessed, unread = ruleUnread_;
    const std::vector<Collected> first =
        datesInCardYears(withoutRule(event), readRule(start, {}), start, findZone(event.tzid), 1);
    run_.utcGuessed = utc, run_.zoneGuessed = guessed, ruleUnread_ = unread;
    const bool onStart = first.empty() || (first.front().year == start.year && first.front().month == start.month &&
                                           first.front().day == start.day);
    return {onStart, !onStart};
}

ics::Stamp iCal::stampOf(const ics::Stamp& start, const Collected& date) {
    ics::Stamp at = start;
    at.year = date.year, at.month = date.month, at.day = date.day;
    if (date.second >= 0) ics::SetSecondOfDay(at, date.second);
    at.utc = date.utc;
    return at;
}

std::optional<iCal::Collected> iCal::lastingIntoTheYears(const IcsEvent& event, const Rule& rule,
                                                         const ics::Stamp& start, size_t zone) {
    const int64_t from = ics::DayNumber(kFirstYear, 1, 1);
    const int64_t reach = daysReached(event, start, zone);
    if (reach <= 0) return std::nullopt;
    int64_t year = 0, month = 0, day = 0;
    ics::FromDayNumber(from - reach, year, month, day);
    const std::vector<Collected> dates =
        collect(seriesOf(event, rule, start, zone, year + 1, kFirstYear - 1), event, zone, from - reach, from - 1, SIZE_MAX);
    // Of the dates before the years, the one whose days reach furthest: the
    // last of those that last as long as the event, or an extra date's
    // period.
    std::optional<Collected> last;
    int64_t lastDay = from - 1;
    size_t lastOwn = dates.size();
    for (size_t i = 0; i < dates.size(); ++i)
        if (dates[i].length < 0) lastOwn = i;
    const Lasting lasting = lastingOf(event, start);
    for (size_t i = 0; i < dates.size(); ++i) {
        const Collected& date = dates[i];
        if (date.length < 0 && i != lastOwn) continue;
        const ics::Stamp at = stampOf(start, date);
        const int64_t length = date.length >= 0 ? date.length : at.hasTime ? lasting.at(at) : -1;
        const int64_t reaches = daysCovered(event, start, zone, at, length).second;
        if (reaches > lastDay) {
            last = date;
            lastDay = reaches;
        }
    }
    return last;
}

std::pair<int64_t, int64_t> iCal::daysCovered(const IcsEvent& event, const ics::Stamp& start, size_t zone,
                                              const ics::Stamp& at, int64_t length) {
    if (!ics::RealDate(at.year, at.month, at.day)) return {1, 0};
    const int64_t first = ics::DayNumber(at.year, at.month, at.day);
    if (!at.hasTime) return {first, first + coveredDays(event, start) - 1};
    const int64_t startSecond = ics::SecondOfDay(at);
    const int64_t end = startSecond + (length >= 0 ? length : timedLength(event, start, &at));
    const IcsOptions& o = run_.options;
    const When when{at, event.tzid, zone};
    return timedDays(when, first, at.year, at.month, at.day, startSecond, end,
                     o.timeInBody && o.localTime && run_.tzLoaded);
}

namespace {

// The seconds as a clock counts them from at (a wall-clock time of it) to
// the end of nominal seconds on the wall clock and then exact seconds
// elapsed: their sum where no clock is given (a UTC or floating time, a
// zone nobody knows, one read without summer time).
int64_t secondsOnClock(const ics::ZoneOffsets* clock, const ics::Stamp& at, int64_t nominal, int64_t exact) {
    if (!clock || exact == 0 || !at.hasTime || at.utc) return nominal + exact;
    const int64_t from = ics::InstantOf(at);
    const int64_t utc = clock->utcOf(from + nominal) + exact;
    return std::clamp<int64_t>(utc + clock->offsetAt(utc) - from, 0, kMostSeconds);
}

} // namespace

int64_t iCal::Lasting::at(const ics::Stamp& date) const {
    if (first >= 0 && date.year == start.year && date.month == start.month && date.day == start.day &&
        ics::SecondOfDay(date) == ics::SecondOfDay(start))
        return first;
    return secondsOnClock(clock, date, nominal, exact);
}

iCal::Lasting iCal::lastingOf(const IcsEvent& event, const ics::Stamp& start) {
    Lasting lasting;
    lasting.start = start;
    // The start's clock, where its offset changes from the start on (a
    // day's margin either way): a UTC or floating time, a zone nobody knows
    // or one whose offset no longer changes, and a time line converted
    // without summer time keep one offset.
    // Looked up only for a length that elapses.
    auto startClock = [&]() -> const ics::ZoneOffsets* {
        if (!start.hasTime || start.utc || summerTimeOff()) return nullptr;
        const ics::ZoneOffsets* own = clockOf(event.tzid);
        return own && own->changesAfter(ics::InstantOf(start) - 2 * ics::kDaySeconds) ? own : nullptr;
    };
    if (event.dtend.empty()) {
        const DurationParts parts = durationParts(event.duration);
        lasting.nominal = parts.nominal;
        lasting.exact = parts.exact;
        if (parts.exact != 0) lasting.clock = startClock();
        return lasting;
    }
    // The first date lasts to its DTEND as written; every other date the
    // same time elapsed, which the start's clock may count an hour more or
    // less.
    lasting.first = lengthTo(event, start, event.dtend, event.dtendZone);
    const ics::ZoneOffsets* clock = ics::Stamp::Parse(event.dtend).hasTime ? startClock() : nullptr;
    if (clock) {
        lasting.exact = elapsedToEnd(event, start);
        lasting.clock = clock;
    } else {
        lasting.nominal = lasting.first;
    }
    return lasting;
}

int64_t iCal::timedLength(const IcsEvent& event, const ics::Stamp& start, const ics::Stamp* at) {
    return lastingOf(event, start).at(at ? *at : start);
}

int64_t iCal::elapsedToEnd(const IcsEvent& event, const ics::Stamp& start) {
    ics::Stamp from = start, to = ics::Stamp::Parse(event.dtend);
    zoneTimeToUtc(event.tzid, from);
    // An end with no zone, or one nobody knows, is read on the start's clock.
    if (!to.utc && (event.dtendZone.empty() || !zoneTimeToUtc(event.dtendZone, to))) zoneTimeToUtc(event.tzid, to);
    return std::clamp<int64_t>(ics::InstantOf(to) - ics::InstantOf(from), 0, kMostSeconds);
}

int64_t iCal::clockLength(const IcsEvent& event, const ics::Stamp& at, std::string_view duration) {
    const DurationParts parts = durationParts(duration);
    const bool elapses = parts.exact != 0 && at.hasTime && !at.utc && !summerTimeOff();
    return secondsOnClock(elapses ? clockOf(event.tzid) : nullptr, at, parts.nominal, parts.exact);
}

ics::Stamp iCal::asStartWrites(const IcsEvent& event, const ics::Stamp& start, std::string_view value,
                               std::string_view valueZone) {
    ics::Stamp v = ics::Stamp::Parse(value);
    if (v.hasTime && !v.utc && !valueZone.empty() && !ics::EqualsNoCase(valueZone, event.tzid))
        v.utc = zoneTimeToUtc(valueZone, v);
    if (v.utc && !start.utc) utcToZoneTime(event.tzid, v);
    return v;
}

int64_t iCal::lengthTo(const IcsEvent& event, const ics::Stamp& start, std::string_view end,
                       std::string_view endZone) {
    if (!ics::Stamp::Parse(end).hasTime || !ics::RealDate(start.year, start.month, start.day)) return 0;
    const ics::Stamp e = asStartWrites(event, start, end, endZone);
    if (!ics::RealDate(e.year, e.month, e.day)) return 0;
    const int64_t days = ics::DayNumber(e.year, e.month, e.day) - ics::DayNumber(start.year, start.month, start.day);
    if (days > kMostDays) return kMostSeconds;
    return std::clamp<int64_t>(days * ics::kDaySeconds + ics::SecondOfDay(e) - ics::SecondOfDay(start), 0, kMostSeconds);
}

// Past the card document's page ceiling the reading ends.
std::optional<std::array<int64_t, 3>> iCal::addEventPage(const IcsEvent& event, const ics::Stamp& start,
                                                         const ics::Stamp& at, size_t zone, int64_t repeat,
                                                         int64_t year, int64_t month, int64_t day, CardDB& doc,
                                                         bool dayKept) {
    // A day that does not exist (30 February) is no date of the event.
    if (!ics::RealDate(year, month, day)) return std::nullopt;
    int64_t y = year, m = month, d = day;
    const std::string body = timeLineBody(at, event.tzid, zone, y, m, d, event.description);
    if (!dayKept) year = y, month = m, day = d;
    if (year < kFirstYear || year > kLastYear) return std::nullopt;
    if (doc.pMxPage >= CardDB::kMaxPages) throw TooManyCards{};
    const bool asWritten = year == start.year && month == start.month && day == start.day;
    const std::string header =
        asWritten ? headerLineOf(event.dtstart, repeat)
                  : headerLine(std::to_string(year), std::to_string(month), std::to_string(day), repeat);
    doc.AddNewPage(header, event.summary, HandOverText(body));
    return std::array<int64_t, 3>{year, month, day};
}

std::vector<iCal::Collected> iCal::datesInCardYears(const IcsEvent& event, const Rule& rule, const ics::Stamp& start,
                                                    size_t zone, size_t most) {
    if (!hasCell(rule)) return {};
    const Series series = seriesOf(event, rule, start, zone, kFirstYear, kLastYear);
    return collect(series, event, zone, ics::DayNumber(kFirstYear, 1, 1), ics::DayNumber(kLastYear, 12, 31), most);
}

std::vector<iCal::Collected> iCal::collect(const Series& series, const IcsEvent& event, size_t zone, int64_t firstDay,
                                           int64_t lastDay, size_t most) {
    std::vector<Collected> dates;
    collected_ = &dates;
    collectMost_ = most;
    const std::string none;
    try {
        placeSeries(series, event, none, zone, firstDay, lastDay);
    } catch (...) {
        collected_ = nullptr;
        throw;
    }
    collected_ = nullptr;
    if (dates.size() > most) dates.resize(most);
    return dates;
}

bool iCal::ownDateLeftOut(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone) {
    if (event.exdates.empty() && !event.changed) return false;
    return seriesOf(event, rule, start, zone, kFirstYear, kLastYear).isLeftOut(start.year, start.month, start.day);
}

void iCal::noDateLeft(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone, bool allYears,
                      int64_t firstDay, int64_t lastDay) {
    // A meeting moved into the years stands there on its own: the event is
    // not left out.
    if (movedIntoTheYears(event)) return;
    if ((!event.exdates.empty() || !!event.changed) && hasCell(rule)) {
        // Its dates without those left out: when it has some on these days,
        // each was moved, cancelled or left out. A one-off has them where
        // its days (from its start to its end) reach these.
        IcsEvent whole = event;
        whole.exdates.clear();
        whole.changed.reset();
        int64_t firstYear = 0, lastYear = 0, day = 0;
        ics::FromDayNumber(firstDay, firstYear, day, day);
        ics::FromDayNumber(lastDay, lastYear, day, day);
        const bool unread = ruleUnread_;
        bool hadDates = false;
        if (repeats(whole)) {
            hadDates = !collect(seriesOf(whole, rule, start, zone, firstYear, lastYear), whole, zone, firstDay, lastDay, 1)
                            .empty();
        } else {
            const auto [first, last] = daysCovered(whole, start, zone, start);
            hadDates = first <= last && last >= firstDay && first <= lastDay;
        }
        ruleUnread_ = unread;
        if (hadDates) {
            // A moved meeting stands on its own date: nothing is missing.
            // Meetings all cancelled or left out are no appointment.
            if (!event.changed || !event.changed->anyMoved) run_.cancelled.add(event.summary);
            return;
        }
    }
    if (!allYears && !startExists(start) && repeats(event) && hasCell(rule)) {
        // A repeat from a day that does not exist whose rule gives real
        // dates, none in the chosen years.
        const bool unread = ruleUnread_;
        const bool hasDates = !datesInCardYears(event, rule, start, zone, 1).empty();
        ruleUnread_ = unread;
        if (hasDates) {
            run_.outsideChosenYears.add(event.summary);
            return;
        }
    }
    leftOut(event, start, allYears);
}

bool iCal::movedIntoTheYears(const IcsEvent& event) {
    if (!event.moved) return false;
    std::optional<bool>& known = event.moved->inTheYears;
    if (known) return *known;
    known = false;
    // The meetings' values are read again: the event in hand is not named
    // for them.
    const bool utc = run_.utcGuessed, guessed = run_.zoneGuessed;
    for (const IcsEvent& meeting : event.moved->meetings) {
        const ics::Stamp start = ics::Stamp::Parse(meeting.dtstart);
        const auto [first, last] = daysCovered(meeting, start, findZone(meeting.tzid), start);
        if (first <= last && last >= ics::DayNumber(kFirstYear, 1, 1) && first <= ics::DayNumber(kLastYear, 12, 31)) {
            known = true;
            break;
        }
    }
    run_.utcGuessed = utc;
    run_.zoneGuessed = guessed;
    return *known;
}

void iCal::leftOut(const IcsEvent& event, const ics::Stamp& start, bool allYears) {
    NamedEvents& list = !startExists(start) ? run_.noSuchDate : allYears ? run_.outsideYears : run_.outsideChosenYears;
    list.add(event.summary);
}

std::pair<int64_t, int64_t> iCal::boardYears() const {
    const int64_t k = run_.options.years;
    if (k == 0) return {kFirstYear, kLastYear};
    return {Globals::gYY, std::min(Globals::gYY + k - 1, int64_t(kLastYear))};
}

// An extra date with a time of its own is that instant as the start's
// clock writes it (a UTC time, or a time of another zone, turned into the
// start's zone), and shows that time; a date alone takes the start's time.
// A period (start/end or start/duration) lasts to its own end, read in the
// extra date's zone.
iCal::When iCal::extraWhen(const IcsEvent& event, const ics::Stamp& start, size_t zone, size_t i) {
    const std::string_view value = event.rdates[i];
    const std::string_view valueZone = i < event.rdateZones.size() ? std::string_view(event.rdateZones[i]) : "";
    const size_t slash = value.find('/');
    const std::string_view at = value.substr(0, slash);
    const ics::Stamp written = ics::Stamp::Parse(at);
    When when{written, event.tzid, zone};
    when.extra = true;
    if (written.hasTime) {
        when.stamp = asStartWrites(event, start, at, valueZone);
        if (!start.utc) when.stamp.utc = false;
        if (slash != std::string_view::npos && start.hasTime) {
            const std::string_view end = value.substr(slash + 1);
            const bool duration = end.find_first_of("Pp") <= 1;
            when.length = duration ? clockLength(event, when.stamp, end) : lengthTo(event, when.stamp, end, valueZone);
        }
    } else if (start.hasTime) {
        when.stamp = start;
        when.stamp.year = written.year, when.stamp.month = written.month, when.stamp.day = written.day;
    }
    return when;
}

std::shared_ptr<const LeftOutDates> iCal::changedDates(const IcsEvent& event, const ics::Stamp& start) {
    const ChangedInstances& changed = *event.changed;
    // What the reading depends on: the start's zone, whether it has a
    // time, whether it is in UTC.
    std::string kind = ics::LowerCase(event.tzid);
    kind += start.hasTime ? "|T" : "|D";
    kind += start.utc ? "Z" : "";
    const auto known = changed.read.find(kind);
    if (known != changed.read.end()) {
        run_.utcGuessed |= known->second->utcGuessed;
        run_.zoneGuessed |= known->second->zoneGuessed;
        return known->second;
    }
    const bool utc = run_.utcGuessed, guessed = run_.zoneGuessed;
    run_.utcGuessed = run_.zoneGuessed = false;
    auto dates = std::make_shared<LeftOutDates>();
    for (size_t i = 0; i < changed.values.size(); ++i) {
        const std::string_view valueZone = i < changed.zones.size() ? std::string_view(changed.zones[i]) : "";
        const ics::Stamp d = asStartWrites(event, start, changed.values[i], valueZone);
        if (!d.hasTime || !start.hasTime) dates->days.insert(dateKey(d));
        else dates->times.insert({dateKey(d), ics::SecondOfDay(d)});
    }
    dates->utcGuessed = run_.utcGuessed;
    dates->zoneGuessed = run_.zoneGuessed;
    run_.utcGuessed |= utc;
    run_.zoneGuessed |= guessed;
    changed.read.emplace(std::move(kind), dates);
    return dates;
}

iCal::Series iCal::seriesOf(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone,
                            int64_t firstYear, int64_t lastYear) {
    Series s;
    s.rule = rule;
    s.start = start;
    s.firstYear = firstYear;
    s.lastYear = lastYear;
    auto asStartWrites = [&](std::string_view value, std::string_view valueZone = {}) {
        return this->asStartWrites(event, start, value, valueZone);
    };
    auto zoneOf = [](const std::vector<std::string>& zones, size_t i) {
        return i < zones.size() ? std::string_view(zones[i]) : std::string_view();
    };
    if (!rule.until.empty()) {
        s.until = asStartWrites(rule.until);
        if (s.until->year < 1) s.until.reset();  // no date in it: no end
    }
    s.untilByDate = s.until && (!s.until->hasTime || !start.hasTime);
    // A date alone leaves out its day; a time, the date at that instant.
    auto leaveOut = [&](std::string_view value, std::string_view valueZone) {
        const ics::Stamp d = asStartWrites(value, valueZone);
        if (!d.hasTime || !start.hasTime) s.leftOutDays.insert(dateKey(d));
        else s.leftOutTimes.insert({dateKey(d), ics::SecondOfDay(d)});
    };
    for (size_t i = 0; i < event.exdates.size(); ++i) leaveOut(event.exdates[i], zoneOf(event.exdateZones, i));
    if (event.changed) s.changed = changedDates(event, start);
    for (size_t i = 0; i < event.rdates.size(); ++i) {
        When when = extraWhen(event, start, zone, i);
        const ics::Stamp& d = when.stamp;
        if (d.year >= s.firstYear - 1 && d.year <= s.lastYear + 1 && ics::RealDate(d.year, d.month, d.day) &&
            !s.isLeftOut(d.year, d.month, d.day, ics::SecondOfDay(d)))
            s.extra.push_back({dateKey(d), std::move(when)});
    }
    // A day listed twice is placed once, at its first time.
    std::stable_sort(s.extra.begin(), s.extra.end(),
                     [](const ExtraDate& a, const ExtraDate& b) { return a.key < b.key; });
    return s;
}

int64_t iCal::placeOn(Placement& item, int64_t year, int64_t month, int64_t day, const When* when) {
    if (day < 1) return 0;  // the month has no such n-th weekday
    const When own{item.start, item.event.tzid, item.zone};
    const When& at = when ? *when : own;
    // Without the time line the date stays and the day holds no time.
    int64_t y = year, m = month, d = day, second = -1, shift = 0;
    if (run_.options.timeInBody && at.stamp.hasTime) {
        shift = localOffset(at.stamp, at.tzid, at.zone, y, m, d);
        int64_t hour = at.stamp.hour + shift;
        ics::NormaliseHour(hour, y, m, d);
        second = (hour * 60 + at.stamp.minute) * 60 + at.stamp.second;
    }
    const int64_t key = dateKey(y, m, d), dayNumber = ics::DayNumber(y, m, d);
    if (key > item.placedKey && dayNumber >= item.windowFirst && dayNumber <= item.windowLast) {
        const Pending date{second, year, month, day, at};
        auto it = item.pending.end();
        while (it != item.pending.begin() && std::prev(it)->first >= key) --it;
        if (it == item.pending.end() || it->first != key) item.pending.insert(it, {key, date});
        else if (second < it->second.second) it->second = date;
    }
    // Days the dates to come cannot reach any more: those before this
    // date's (the days dates last into run ahead of the dates to come and
    // wait in item.lasted).
    int64_t before = dateKey(year, month, day);
    if (item.margin > 0 && ics::RealDate(year, month, day)) {
        int64_t by = 0, bm = 0, bd = 0;
        ics::FromDayNumber(ics::DayNumber(year, month, day) - item.margin, by, bm, bd);
        before = dateKey(by, bm, bd);
    }
    placePending(item, before);
    return shift;
}

void iCal::placePending(Placement& item, int64_t before) {
    size_t placed = 0;
    if (item.lasted.empty()) {
        // Dates' own days alone (the common case: no date lasts into
        // another day).
        for (; placed < item.pending.size() && item.pending[placed].first < before; ++placed) {
            item.placedKey = item.pending[placed].first;
            placeDay(item, item.pending[placed].second);
        }
        item.pending.erase(item.pending.begin(), item.pending.begin() + ptrdiff_t(placed));
        return;
    }
    for (int64_t given = 1;; ++given) {
        // The next day: a date's own, or one a date lasts into (a date's
        // own day gives way to none).
        const int64_t ownKey = placed < item.pending.size() ? item.pending[placed].first : INT64_MAX;
        int64_t year = 0, month = 0, day = 0, lastedKey = INT64_MAX;
        if (!item.lasted.empty()) {
            ics::FromDayNumber(item.lasted.front().first, year, month, day);
            lastedKey = dateKey(year, month, day);
        }
        const int64_t key = std::min(ownKey, lastedKey);
        if (key >= before) break;
        item.placedKey = key;
        if (key == lastedKey && ++item.lasted.front().first > item.lasted.front().second)
            item.lasted.erase(item.lasted.begin());
        if (key == ownKey) placeDay(item, item.pending[placed++].second);
        else placeDay(item, Pending{-1, year, month, day, When{}, true});
        // A span of many days polls the run now and then.
        if (given % 1024 == 0 && stopped()) break;
    }
    item.pending.erase(item.pending.begin(), item.pending.begin() + ptrdiff_t(placed));
}

void iCal::addLasted(Placement& item, int64_t from, int64_t to) {
    // Days given already stay as they are.
    const int64_t placed = item.placedKey;
    if (placed > 0) from = std::max(from, ics::DayNumber(placed / 10000, placed / 100 % 100, placed % 100) + 1);
    if (from > to) return;
    auto& runs = item.lasted;
    // The runs that end before the day before from stay apart; those that
    // touch the new one join it.
    size_t i = runs.size();
    while (i > 0 && runs[i - 1].second + 1 >= from) --i;
    size_t j = i;
    for (; j < runs.size() && runs[j].first <= to + 1; ++j) {
        from = std::min(from, runs[j].first);
        to = std::max(to, runs[j].second);
    }
    runs.erase(runs.begin() + ptrdiff_t(i), runs.begin() + ptrdiff_t(j));
    runs.insert(runs.begin() + ptrdiff_t(i), {from, to});
}

void iCal::placeDay(Placement& item, const Pending& date) {
    int64_t year = date.year, month = date.month, day = date.day;
    const When& at = date.when;
    if (collected_) {
        // Only the date the conversion gives: no caution for a date alone.
        const Collected got{item.placedKey, year, month, day, at.stamp.hasTime ? ics::SecondOfDay(at.stamp) : -1,
                            at.stamp.utc, at.length};
        if (comparing_) comparing_->take(got);
        else collected_->push_back(got);
        return;
    }
    if (date.lastedInto) {
        if (!BoardDay::InTable(year, month, day) || !boardDays_) return;
        ++itemsPlaced_;
        ++startItems_;
        boardDays_->add(year, month, day, item.area.alone(*boardDays_));
        return;
    }
    if (run_.options.timeInBody && at.stamp.hasTime) {
        const int64_t hour = timeLineHour(at.stamp, at.tzid, at.zone, year, month, day);
        if (!BoardDay::InTable(year, month, day) || !boardDays_) return;
        ++itemsPlaced_;
        ++(at.extra ? extraItems_ : startItems_);
        // Past the ceiling the reading stops (stopped() tells).
        boardDays_->add(year, month, day, item.area.timed(hour, at.stamp.minute, at.stamp.second, *boardDays_));
        return;
    }
    if (run_.options.timeInBody) cautionNoTime();
    if (!BoardDay::InTable(year, month, day) || !boardDays_) return;
    ++itemsPlaced_;
    ++(at.extra ? extraItems_ : startItems_);
    boardDays_->add(year, month, day, item.area.alone(*boardDays_));
}

void iCal::placeDate(Placement& item, int64_t year, int64_t month, int64_t day, const When* when,
                     int64_t lastSecond) {
    const int64_t key = dateKey(year, month, day);
    for (; item.nextExtra < item.extra.size() && item.extra[item.nextExtra].key <= key; ++item.nextExtra)
        placeExtra(item, item.extra[item.nextExtra]);
    placeSpan(item, year, month, day, when, lastSecond);
}

void iCal::placeExtra(Placement& item, const ExtraDate& extra) {
    placeSpan(item, extra.key / 10000, extra.key / 100 % 100, extra.key % 100, &extra.when);
}

void iCal::placeExtraDates(Placement& item) {
    for (; item.nextExtra < item.extra.size(); ++item.nextExtra) {
        placeExtra(item, item.extra[item.nextExtra]);
        if (stopped()) return;
    }
}

// The dates come in order, so a day an earlier span covered is the last
// one or before it. A day that does not exist (a monthly 31st in April, a
// start on 30 February) is no date and covers no day. A span is judged by
// the days it covers: those within the days the items may go on (and as
// many more either side as a conversion can move a date by) are placed,
// wherever it starts.
void iCal::placeSpan(Placement& item, int64_t year, int64_t month, int64_t day, const When* when,
                     int64_t lastSecond) {
    if (!ics::RealDate(year, month, day)) return;
    const int64_t first = ics::DayNumber(year, month, day);
    if (item.spanSeconds >= 0) {
        // A timed date's own day, which its time line stands on; the days it
        // lasts into, unless it ends on the day it starts on (after the
        // conversion its own day's took, when converted).
        if (first > item.windowLast + item.margin) return;
        const int64_t startSecond = ics::SecondOfDay(when ? when->stamp : item.start);
        const int64_t from = std::max(lastSecond, startSecond);
        int64_t length = when && when->length >= 0 ? when->length : item.spanSeconds;
        if (item.lasting.varies() && !(when && when->length >= 0)) {
            ics::Stamp at = item.start;
            at.year = year, at.month = month, at.day = day;
            ics::SetSecondOfDay(at, from);
            length = item.lasting.at(at);
        }
        const int64_t end = from + length;
        if (first < item.windowFirst - item.margin) {
            if (item.margin > 0 || end > ics::kDaySeconds) placeTimed(item, first, year, month, day, when, end);
            return;
        }
        const int64_t shift = placeOn(item, year, month, day, when);
        if (item.margin == 0) {
            if (end > ics::kDaySeconds) placeTimed(item, first, year, month, day, when, end);
            return;
        }
        // An end on the start's own day has that day's offset too.
        const int64_t seconds = 3600 * shift;
        if (end < ics::kDaySeconds && ics::FloorDiv(startSecond + seconds, ics::kDaySeconds) ==
                                          ics::FloorDiv(std::max(end - 1, startSecond) + seconds, ics::kDaySeconds))
            return;
        placeTimed(item, first, year, month, day, when, end, &shift);
        return;
    }
    const int64_t to = std::min(item.span, item.windowLast + item.margin - first + 1);
    // Days before the window are passed over at once, and so are days an
    // earlier date covered.
    int64_t i = std::max<int64_t>(0, item.windowFirst - item.margin - first);
    if (item.span > 1 && item.lastDay >= first) i = std::max(i, item.lastDay - first + 1);
    for (; i < to; ++i) {
        if (i > 0) ics::FromDayNumber(first + i, year, month, day);
        item.lastDay = first + i;
        placeOn(item, year, month, day, when);
        if (i > 0 && stopped()) return;
    }
}

// A timed date covers the days from its start's to its end's (an end at
// midnight covering no part of that day), both in the machine's time when
// the time line is converted; its time line stands on the first.
void iCal::placeTimed(Placement& item, int64_t first, int64_t year, int64_t month, int64_t day, const When* when,
                      int64_t end, const int64_t* shift) {
    const When own{item.start, item.event.tzid, item.zone};
    const When& at = when ? *when : own;
    const auto [firstDay, lastDay] =
        timedDays(at, first, year, month, day, ics::SecondOfDay(at.stamp), end, item.margin > 0, shift);
    addLasted(item, std::max(firstDay + 1, item.windowFirst), std::min(lastDay, item.windowLast));
}

std::pair<int64_t, int64_t> iCal::timedDays(const When& at, int64_t first, int64_t year, int64_t month, int64_t day,
                                            int64_t startSecond, int64_t end, bool converted, const int64_t* shift) {
    int64_t from = first * ics::kDaySeconds + startSecond, to = first * ics::kDaySeconds + end;
    if (converted && at.stamp.hasTime) {
        // Start and end each moved by the machine's offset from the zone on
        // their own day.
        const int64_t startShift = 3600 * (shift ? *shift : localOffset(at.stamp, at.tzid, at.zone, year, month, day));
        int64_t endShift = startShift;
        if (const int64_t endDay = ics::FloorDiv(to, ics::kDaySeconds); endDay != first) {
            int64_t y = 0, m = 0, d = 0;
            ics::FromDayNumber(endDay, y, m, d);
            endShift = 3600 * localOffset(at.stamp, at.tzid, at.zone, y, m, d);
        }
        from += startShift;
        to += endShift;
    }
    return {ics::FloorDiv(from, ics::kDaySeconds), ics::FloorDiv(std::max(to - 1, from), ics::kDaySeconds)};
}

// The dates a monthly or yearly rule on an n-th weekday or on a day some
// months lack holds in 400 years, from a start in month: the calendar
// repeats after them, weekdays and leap years alike. Counted once per kind
// of rule in a run.
int64_t iCal::datesPerCycle(const Series& s, int64_t month) {
    const std::array<int64_t, 4> kind{s.rule.day, s.rule.weekday, s.rule.repeat, month};
    const auto known = run_.cycleDates.find(kind);
    if (known != run_.cycleDates.end()) return known->second;
    int64_t dates = 0;
    RuleDate probe{2000, month, s.rule.day};
    for (int64_t i = stepsPerCycle(s.rule.repeat); i > 0; --i, probe.step(s.rule.repeat))
        dates += s.exists(probe.year, probe.month, probe.day);
    run_.cycleDates.emplace(kind, dates);
    return dates;
}

// Moves the rule date to the last of its dates before the year before the
// window in whole steps; answers how many dates of the series those steps
// held, so COUNT still counts from DTSTART.
int64_t iCal::skipToWindow(const Series& s, RuleDate& rule) {
    // Weekly steps and days every month has hold a date at every step.
    const bool everyStep = (s.rule.nth == 0 && s.rule.day <= 28) || s.rule.repeat <= 2;
    if (everyStep || s.rule.count < 0) return rule.skipBefore(s.rule.repeat, s.firstYear);
    // A day or n-th weekday that some months lack: whole cycles counted at once,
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
    // The start's month holds no date before the start: an n-th weekday
    // that comes earlier in it is no date of the event, neither placed nor
    // counted.
    if (s.rule.nth == 1 && s.occurrenceDay(rule.year, rule.month, rule.day) < s.start.day) rule.step(s.rule.repeat);
    int64_t produced = 0;
    while (rule.year <= s.lastYear) {
        if (rule.year < s.firstYear - 1) produced += skipToWindow(s, rule);
        const int64_t day = s.occurrenceDay(rule.year, rule.month, rule.day);
        if (day >= 1) {
            if (s.rule.count >= 0 && produced >= s.rule.count) return;
            if (s.afterUntil(rule.year, rule.month, day)) return;
            // A day the month lacks (a monthly 31st, a yearly 29 February) is
            // no date: neither counted nor placed.
            const bool real = day <= Globals::gDayCount(rule.year, rule.month);
            produced += real;
            if (real && !s.isLeftOut(rule.year, rule.month, day)) placeDate(item, rule.year, rule.month, day);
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
    const int64_t span = s.rule.weeks != 0 ? 7 * s.rule.weeks : s.rule.repeat == 1 ? 7 : 14;
    const int64_t window = ics::DayNumber(s.firstYear - 1, 1, 1);
    int64_t produced = 0;
    for (int64_t week = ics::WeekOf(from, s.rule.weekStart);; week += span) {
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
            if (!s.isLeftOut(year, month, day)) placeDate(item, year, month, day);
        }
        if (stopped()) return;
    }
}

// Without COUNT, or with one that cannot run out by the window's last
// year, the rule starts again just before the window, so a rule from year 1
// costs what its dates in the window cost. Otherwise every date from the
// start is counted: rules of a day or finer count the days before the
// window without going through them.
bool iCal::expandFull(const Series& s, Placement& item) {
    ics::Stamp before;
    before.year = s.firstYear - 1;
    before.month = before.day = 1;
    // A start on a day that does not exist steps from its month.
    const bool real = startExists(s.start);
    const std::unique_ptr<ics::FullRule> rule =
        ics::FullRule::Read(item.event.rrule, s.start, s.lastYear, real ? &before : nullptr, s.rule.count);
    if (!rule) return false;
    const bool counted = rule->counted();
    When when{s.start, item.event.tzid, item.zone};
    int64_t produced = rule->skipped();
    for (ics::Stamp d; rule->next(d, [this] { return stopped(); });) {
        if (d.year > s.lastYear || (counted && produced >= s.rule.count)) break;
        const int64_t second = d.hasTime ? ics::SecondOfDay(d) : ics::SecondOfDay(s.start);
        if (s.afterUntil(d.year, d.month, d.day, second)) break;
        if (rule->byDays() && d.hasTime) {
            // The day's dates within COUNT and UNTIL.
            const int64_t dates = rule->datesOfLastDay();
            int64_t last = s.untilOn(d.year, d.month, d.day);
            if (counted && produced + dates > s.rule.count) last = std::min(last, rule->nthDate(s.rule.count - produced) + 1);
            produced += dates;
            placeDayDates(s, item, *rule, d, last, when);
        } else {
            ++produced;
            if (!s.isLeftOut(d.year, d.month, d.day, second)) {
                if (d.hasTime) ics::SetSecondOfDay(when.stamp, second);
                placeDate(item, d.year, d.month, d.day, &when);
            }
        }
        if (stopped()) break;
    }
    return true;
}

// With the time line converted, a day's dates can go on two days (or
// more): each of those days gets its own first date. Dates left out are
// passed over one by one; a day left out whole places nothing.
void iCal::placeDayDates(const Series& s, Placement& item, ics::FullRule& rule, const ics::Stamp& date, int64_t last,
                         When& when) {
    if (s.dayLeftOut(dateKey(date))) return;
    // The days a timed event covers run to the end of the day's last date
    // that is not left out.
    int64_t lastSecond = -1;
    if (item.spanSeconds > 0)
        for (int64_t n = rule.datesWithin(0, last).first; n >= 1 && lastSecond < 0; --n) {
            const int64_t second = rule.nthDate(n);
            if (!s.isLeftOut(date.year, date.month, date.day, second)) lastSecond = second;
        }
    const bool converted = run_.options.timeInBody && when.stamp.hasTime;
    const int64_t shift =
        converted ? 3600 * localOffset(when.stamp, when.tzid, when.zone, date.year, date.month, date.day) : 0;
    for (int64_t lo = 0; lo < last;) {
        // The dates that the conversion moves to one day.
        const int64_t hi = std::min(last, (ics::FloorDiv(lo + shift, ics::kDaySeconds) + 1) * ics::kDaySeconds - shift);
        for (int64_t from = lo;;) {
            const auto [dates, first] = rule.datesWithin(from, hi);
            if (dates == 0) break;
            if (!s.isLeftOut(date.year, date.month, date.day, first)) {
                ics::SetSecondOfDay(when.stamp, first);
                placeDate(item, date.year, date.month, date.day, &when, lastSecond);
                break;
            }
            from = first + 1;
        }
        lo = hi;
    }
}

void iCal::SetBoardDB(const IcsEvent& event, const std::string& text) {
    if (const std::optional<IcsEvent> read = withoutExtensions(event)) {
        SetBoardDB(*read, text);
        return;
    }
    const ics::Stamp start = ics::Stamp::Parse(event.dtstart);
    if (const std::optional<std::string> unreadable = unreadableOf(event, start)) {
        // Its start and its extra dates, and named by what it got.
        placeOnBoard(withoutRule(event), readRule(start, {}), start, text, false);
        nameUnstepped(withRule(event, *unreadable, true), readRule(start, *unreadable), start, boardPlaced());
        return;
    }
    if (!event.moreRules.empty()) setBoardRules(event, start, text);
    else placeOnBoard(event, readRule(start, event.rrule), start, text, true);
}

IcsEvent iCal::withRule(const IcsEvent& event, const std::string& rrule, bool extra) {
    IcsEvent one = event;
    one.rrule = rrule;
    one.moreRules.clear();
    if (!extra) {
        one.rdates.clear();
        one.rdateZones.clear();
    }
    return one;
}

std::optional<std::string> iCal::unreadableOf(const IcsEvent& event, const ics::Stamp& start) const {
    for (size_t i = 0; i < ruleCount(event); ++i)
        if (readRule(start, ruleAt(event, i)).unreadable) return ruleAt(event, i);
    return std::nullopt;
}

// Each rule is placed as a series of its own (with the left-out dates and
// changed instances of the event): a day that two rules give holds the
// event once. The extra dates go with the first rule. The event is named
// once, by what all its rules got.
void iCal::setBoardRules(const IcsEvent& event, const ics::Stamp& start, const std::string& text) {
    holdUnzoned_ = true;
    heldUtc_ = heldZone_ = false;
    int64_t items = 0;
    bool unread = false;
    Placed placed;
    // One copy of the event, which takes each rule in turn: the other rules
    // are not copied for each.
    IcsEvent one = withRule(event, event.rrule, false);
    try {
        for (const std::string& rule : event.moreRules) {
            one.rrule = rule;
            items += placeOnBoard(one, readRule(start, rule), start, text, false);
            unread |= ruleUnread_;
            placed.start |= boardPlaced().start;
            if (stopped()) break;
        }
        IcsEvent& first = one;
        first.rrule = event.rrule;
        first.rdates = event.rdates;
        first.rdateZones = event.rdateZones;
        const Rule rule = readRule(start, event.rrule);
        if (!stopped()) {
            // Named here when no other rule placed anything.
            const bool alone = items == 0 && !unread;
            placeOnBoard(first, rule, start, text, alone);
            // A rule no stepper reads is placed on the start alone, and
            // named so.
            if (!alone && (unread || ruleUnread_))
                nameUnstepped(first, rule, start, {placed.start || boardPlaced().start, boardPlaced().extra});
        }
    } catch (...) {
        holdUnzoned_ = false;
        throw;
    }
    holdUnzoned_ = false;
    run_.utcGuessed = heldUtc_;
    run_.zoneGuessed = heldZone_;
    nameUnzoned(event);
}

// A card page repeats by one code: the event's pages come from the rule
// whose first date in the years comes first (with the extra dates), and
// name the event, since they cannot give the other rules' dates.
void iCal::setCardRules(const IcsEvent& event, const ics::Stamp& start, CardDB& doc) {
    const size_t zone = findZone(event.tzid);
    const std::string* chosen = &event.rrule;
    std::optional<int64_t> firstKey;
    holdUnzoned_ = true;
    heldUtc_ = heldZone_ = false;
    IcsEvent one = withRule(event, event.rrule, false);
    for (size_t i = 0; i < ruleCount(event); ++i) {
        const std::string& rule = ruleAt(event, i);
        one.rrule = rule;
        const bool unread = ruleUnread_;
        const std::vector<Collected> first = datesInCardYears(one, readRule(start, rule), start, zone, 1);
        ruleUnread_ = unread;
        if (!first.empty() && (!firstKey || first.front().key < *firstKey)) {
            firstKey = first.front().key;
            chosen = &rule;
        }
    }
    holdUnzoned_ = false;
    const int64_t pages = doc.pMxPage;
    const int64_t otherwise = run_.repeatsOtherwise.count, onePage = run_.onePageOnly.count;
    one.rrule = *chosen;
    one.rdates = event.rdates;
    one.rdateZones = event.rdateZones;
    const Rule rule = readRule(start, *chosen);
    addCardPages(one, rule, start, doc, true);
    // Pages that give the chosen rule's dates do not give the others'.
    if (doc.pMxPage > pages && run_.repeatsOtherwise.count == otherwise && run_.onePageOnly.count == onePage)
        (rule.repeat != 0 ? run_.repeatsOtherwise : run_.onePageOnly).add(event.summary);
}

int64_t iCal::placeOnBoard(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, const std::string& text,
                           bool name) {
    const bool single = !repeats(event);
    // A date the day table has no cell for never reaches the board, nor
    // does a day that does not exist (30 February).
    if (!hasCell(rule) || (single && !startExists(start))) {
        if (name) leftOut(event, start, true);
        return 0;
    }
    run_.utcGuessed = run_.zoneGuessed = false;
    const size_t zone = findZone(event.tzid);
    const auto [firstYear, lastYear] = boardYears();
    // A repeat's items (by a rule or extra dates) go on the days of the
    // years the options give, a single event's on any day the board has.
    const int64_t firstDay = ics::DayNumber(single ? kFirstYear : firstYear, 1, 1);
    const int64_t lastDay = ics::DayNumber(single ? kLastYear : lastYear, 12, 31);
    // Dates that start before those days and last into them are stepped
    // too (back at most kMostYearsBack years); the steppers start a year
    // before the years they are given.
    // The event's lengths, read once for it.
    std::optional<Lasting> lasting;
    if (start.hasTime) lasting = lastingOf(event, start);
    int64_t steppedFrom = firstYear;
    if (!single) {
        const int64_t reach = daysReached(event, start, zone, lasting ? &*lasting : nullptr);
        int64_t year = 0, month = 0, day = 0;
        ics::FromDayNumber(firstDay - reach, year, month, day);
        steppedFrom = std::min(firstYear, year + 1);
    }
    const Series series = seriesOf(event, rule, start, zone, steppedFrom, lastYear);
    itemsPlaced_ = startItems_ = extraItems_ = 0;
    placeSeries(series, event, text, zone, firstDay, lastDay, lasting ? &*lasting : nullptr);
    const int64_t items = itemsPlaced_;
    // A rule placed without its rule (on its start and extra dates) is
    // named as such, unless no date got an item either (a start on a day
    // that does not exist).
    if (name && ruleUnread_ && items > 0) nameUnstepped(event, rule, start, boardPlaced());
    // An event the board holds no date of is told after the save.
    if (name && items == 0 && !stopped())
        noDateLeft(event, rule, start, zone, single || run_.options.years == 0, firstDay, lastDay);
    nameUnzoned(event);
    return items;
}

int64_t iCal::daysReached(const IcsEvent& event, const ics::Stamp& start, size_t zone, const Lasting* read) {
    int64_t days = 0;
    if (!start.hasTime) {
        days = coveredDays(event, start) - 1;
    } else {
        // The event's own length, or an extra date's period's.
        const Lasting lasting = read ? *read : lastingOf(event, start);
        int64_t length = lasting.at(start);
        for (size_t i = 0; i < event.rdates.size(); ++i)
            if (event.rdates[i].find('/') != std::string::npos)
                length = std::max(length, extraWhen(event, start, zone, i).length);
        // A change of the zone's offset on the way moves an elapsed end by
        // hours: a day more is looked at.
        if (lasting.varies()) length += ics::kDaySeconds;
        if (length > 0) days = ics::FloorDiv(length + ics::kDaySeconds - 1, ics::kDaySeconds) + 1;
    }
    return std::min(days, kMostYearsBack * 366);
}

void iCal::placeSeries(const Series& given, const IcsEvent& event, const std::string& text, size_t zone,
                       int64_t firstDay, int64_t lastDay, const Lasting* lasting) {
    // A conversion of the time line may move dates a day or so: those
    // just outside the days may come inside them.
    const IcsOptions& o = run_.options;
    const int64_t margin = o.timeInBody && o.localTime && run_.tzLoaded ? kMostDaysMoved : 0;
    Series series = given;
    if (margin > 0) ++series.lastYear;
    const Rule& rule = series.rule;
    // A card's repeat is judged by the days its dates start on.
    const int64_t span = collected_ ? 1 : coveredDays(event, series.start);
    Placement item{event, series.start, zone, text, ItemText(text), span, -1, firstDay, lastDay, margin, series.extra, 0, INT64_MIN, {}, {}, 0, {}};
    if (!collected_ && series.start.hasTime) {
        item.lasting = lasting ? *lasting : lastingOf(event, series.start);
        item.spanSeconds = item.lasting.at(series.start);
    }
    const bool read = !rule.full || rule.weeks != 0 || expandFull(series, item);
    // A rule that cannot be stepped within bounds is placed without it, on
    // its start (as the start's clock writes it) and its extra dates, and
    // named.
    ruleUnread_ = !read;
    if (!read) {
        if (!series.isLeftOut(series.start.year, series.start.month, series.start.day))
            placeDate(item, series.start.year, series.start.month, series.start.day);
    } else if (rule.weeks != 0 || (!rule.full && rule.onWeekdays())) {
        expandWeekdays(series, item);
    } else if (rule.full) {
    } else if (rule.repeat != 0) {
        expand(series, item);
    } else {
        // The single item, unless left out.
        const int64_t day = series.occurrenceDay(rule.year, rule.month, rule.day);
        if (!series.isLeftOut(rule.year, rule.month, day)) placeDate(item, rule.year, rule.month, day);
    }
    if (!stopped()) placeExtraDates(item);
    placePending(item, INT64_MAX);
}

bool iCal::comparisonDecided() const { return comparing_->decided(); }

bool iCal::datesMove(const ics::Stamp& start, size_t zone) const {
    const IcsOptions& o = run_.options;
    return o.timeInBody && o.localTime && run_.tzLoaded && start.hasTime && (start.utc || zone != std::string::npos);
}

bool iCal::carriedByCode(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone) const {
    return plainRepeat(event, rule) && !datesMove(start, zone) && start.year >= kFirstYear;
}

// The pages' dates and the event's own, compared over the years a card
// holds, in the days the pages carry (after the time line's conversion):
// each page repeats by its code from its date to the last of those years.
// A plain repeat code from DTSTART with no date left out or added carries
// its own dates, unless the conversion moves some of them; one ended by
// COUNT or UNTIL is judged by its end alone. Any other event's dates are
// stepped beside the pages' up to the first that differs.
bool iCal::pagesCarry(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone,
                      const std::vector<std::array<int64_t, 4>>& pages) {
    if (!repeats(event) || pages.empty()) return true;
    if (carriedByCode(event, rule, start, zone)) {
        if (rule.count < 0 && rule.until.empty()) return true;
        // Its pages, from its first dates, hold its dates from the start
        // to 2039 and no others: the event gives them all unless its end
        // comes before the pages' last date or its count falls short of
        // their number.
        int64_t dates = 0, last = 0;
        for (const auto& page : pages) {
            if (page[3] != rule.repeat) return false;
            const auto [count, runLast] = PageRun(page).countAndLast();
            dates += count;
            last = std::max(last, runLast);
        }
        if (rule.count >= 0 && rule.count < dates) return false;
        if (rule.until.empty() || last == 0) return true;
        const Series s = seriesOf(event, rule, start, zone, kFirstYear, kLastYear);
        return !s.afterUntil(last / 10000, last / 100 % 100, last % 100);
    }
    if (leftOutOnPages(event, rule, start, zone, pages)) return false;
    PageComparison comparison(pages);
    return stepBeside(comparison, event, rule, start, zone);
}

bool iCal::leftOutJudgedAlone(const IcsEvent& event, const Rule& rule, const ics::Stamp&, size_t) const {
    return event.rdates.empty() && (!event.exdates.empty() || !!event.changed) && !rule.full &&
           rule.nth == 0 && rule.repeat != 0;
}

// A date left out is no date of the event (no extra date puts its day
// back, and the rule has one date a day): a page that holds the day it
// would go on gives a date the event lacks, unless another date of the
// event goes on that day. Where the time line's conversion moves dates (by
// at most kMostDaysMoved days each), the days within twice that many of
// the left-out one that the rule may hold are looked at (some may be no
// dates of the event, which only keeps a day from deciding).
bool iCal::leftOutOnPages(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone,
                          const std::vector<std::array<int64_t, 4>>& pages) {
    if (!leftOutJudgedAlone(event, rule, start, zone)) return false;
    const Series s = seriesOf(event, rule, start, zone, kFirstYear, kLastYear);
    const bool moves = datesMove(start, zone);
    // The day (a date key) a date at the start's time goes on.
    auto dayOf = [&](int64_t dayNumber) {
        int64_t y = 0, m = 0, d = 0;
        ics::FromDayNumber(dayNumber, y, m, d);
        if (moves) timeLineHour(start, event.tzid, zone, y, m, d);
        return dateKey(y, m, d);
    };
    const int64_t from = ics::DayNumber(start.year, start.month, start.day);
    const int64_t period = rule.repeat == 2 ? 14 : 7;
    // Whether the rule may hold a day (a day number from its start on).
    auto mayHold = [&](int64_t dayNumber) {
        if (dayNumber < from) return false;
        if (rule.onWeekdays())
            return (rule.weekdays & (1u << ics::WeekdayOf(dayNumber))) != 0 &&
                   ics::FloorMod(ics::WeekOf(dayNumber, rule.weekStart) - ics::WeekOf(from, rule.weekStart), period) == 0;
        if (rule.repeat <= 2) return (dayNumber - from) % period == 0;
        int64_t y = 0, m = 0, d = 0;
        ics::FromDayNumber(dayNumber, y, m, d);
        return d == start.day && (rule.repeat != 5 || m == start.month);
    };
    // Whether no other date of the event goes on the day a left-out date
    // (a day number) goes on.
    auto alone = [&](int64_t left, int64_t key) {
        if (!moves) return true;
        for (int64_t other = left - 2 * kMostDaysMoved; other <= left + 2 * kMostDaysMoved; ++other)
            if (other != left && mayHold(other) && dayOf(other) == key) return false;
        return true;
    };
    auto onPage = [&](int64_t key) {
        const int64_t y = key / 10000, m = key / 100 % 100, d = key % 100;
        if (y < kFirstYear || y > kLastYear || !ics::RealDate(y, m, d)) return false;
        for (const auto& page : pages) {
            if (key < dateKey(page[0], page[1], page[2])) continue;
            const int64_t repeat = page[3];
            const bool holds =
                repeat == 0   ? key == dateKey(page[0], page[1], page[2])
                : repeat <= 2 ? (ics::DayNumber(y, m, d) - ics::DayNumber(page[0], page[1], page[2])) %
                                        (repeat == 1 ? 7 : 14) == 0
                : repeat <= 4 ? d == page[2] && (y * 12 + m - page[0] * 12 - page[1]) % (repeat == 3 ? 1 : 2) == 0
                              : m == page[1] && d == page[2];
            if (holds) return true;
        }
        return false;
    };
    // A left-out date (a date key as the start's clock writes it) whose day
    // a page holds and no other date takes.
    auto decides = [&](int64_t written) {
        const int64_t y = written / 10000, m = written / 100 % 100, d = written % 100;
        if (!ics::RealDate(y, m, d)) return false;
        const int64_t left = ics::DayNumber(y, m, d);
        const int64_t key = moves ? dayOf(left) : written;
        return onPage(key) && alone(left, key);
    };
    const int64_t second = ics::SecondOfDay(start);
    // No date comes before the start, nor after its end (COUNT's last
    // date lies at most COUNT periods on, UNTIL): left-out dates beyond
    // them (of other events of the UID) are not looked at.
    const int64_t firstKey = dateKey(start);
    int64_t lastKey = INT64_MAX;
    if (rule.count >= 0) {
        const int64_t days = rule.repeat <= 2 ? period : rule.repeat <= 4 ? 62 : 366;
        const int64_t most = ics::DayNumber(kLastYear + 1, 12, 31);
        int64_t y = 0, m = 0, d = 0;
        ics::FromDayNumber(from + std::min(rule.count, most / days + 1) * days, y, m, d);
        lastKey = dateKey(y, m, d);
    }
    if (s.until) lastKey = std::min(lastKey, dateKey(*s.until) + 1);
    auto anyDecides = [&](const std::set<int64_t>& days, const std::set<std::pair<int64_t, int64_t>>& times) {
        for (auto it = days.lower_bound(firstKey); it != days.end() && *it <= lastKey; ++it)
            if (decides(*it)) return true;
        for (auto it = times.lower_bound({firstKey, INT64_MIN}); it != times.end() && it->first <= lastKey; ++it)
            if (it->second == second && decides(it->first)) return true;
        return false;
    };
    return anyDecides(s.leftOutDays, s.leftOutTimes) || (s.changed && anyDecides(s.changed->days, s.changed->times));
}

bool iCal::stepBeside(PageComparison& comparison, const IcsEvent& event, const Rule& rule, const ics::Stamp& start,
                      size_t zone) {
    std::vector<Collected> none;
    collected_ = &none;
    collectMost_ = SIZE_MAX;
    comparing_ = &comparison;
    const std::string noText;
    try {
        placeSeries(seriesOf(event, rule, start, zone, kFirstYear, kLastYear), event, noText, zone,
                    ics::DayNumber(kFirstYear, 1, 1), ics::DayNumber(kLastYear, 12, 31));
    } catch (...) {
        collected_ = nullptr;
        comparing_ = nullptr;
        throw;
    }
    collected_ = nullptr;
    comparing_ = nullptr;
    if (ruleUnread_) return false;
    return comparison.same();
}

void NamedEvents::add(std::string_view summary) {
    if (first.size() < kNamed) first.push_back(shortSummary(summary));
    ++count;
}

bool iCal::tellNamed(const std::string& message,
                     const std::vector<std::pair<std::string, const NamedEvents*>>& lists) {
    platform::DialogSpec spec;
    spec.icon = platform::DialogIcon::Caution;
    spec.message = message;
    bool any = false;
    for (const auto& [explanation, events] : lists) {
        if (events->count == 0) continue;
        any = true;
        std::string part = explanation;
        for (const std::string& summary : events->first) part += (part.empty() ? "「" : "\n「") + summary + "」";
        const int64_t rest = events->count - int64_t(events->first.size());
        if (rest > 0 && !events->first.empty()) part += "\nほか" + std::to_string(rest) + "件";
        spec.explanation += (spec.explanation.empty() || part.empty() ? "" : "\n\n") + part;
    }
    if (!any) return false;
    spec.actionButton = "閉じる";
    platform::prompts().showDialog(pMain_, spec);
    return true;
}

void iCal::tellUncarried() {
    const int64_t count = run_.repeatsOtherwise.count + run_.onePageOnly.count;
    tellNamed("ページの日付がカレンダーと異なるイベントが" + std::to_string(count) + "件あります。ページを確かめて下さい。",
              {{"次のイベントのページは、カレンダーとは違う日付で繰り返します（カレンダーで終わった繰り返しも、"
                "ページでは続きます）。",
                &run_.repeatsOtherwise},
               {"次のイベントは、1日分の繰り返さないページだけを作りました（ほかの日付のページはありません）。",
                &run_.onePageOnly}});
}

bool iCal::tellUnstepped() {
    bool told = tellUnreadRules();
    told |= tellNamed("繰り返しの規則に、このプログラムが知らない「X-」で始まる部分があるイベントが" +
                          std::to_string(run_.extensionsLeftOut.count) + "件あります。",
                      {{"これらは、その部分を除いた規則で置きました。", &run_.extensionsLeftOut}});
    return told;
}

bool iCal::tellUnreadRules() {
    const int64_t count = run_.unstepped.count + run_.unsteppedWithExtra.count + run_.unsteppedExtraOnly.count +
                          run_.unsteppedExtraOnlyUnplaced.count + run_.unsteppedNowhere.count;
    return tellNamed("繰り返しの規則を読み取れないイベントが" + std::to_string(count) + "件あります。",
              {{"次のイベントは、規則を使わずに開始日にだけ置きました。", &run_.unstepped},
               {"次のイベントは、規則を使わずに開始日と追加の日付（RDATE）にだけ置きました。", &run_.unsteppedWithExtra},
               {"次のイベントは開始日の回が除外・変更・中止されているため、規則を使わずに追加の日付（RDATE）にだけ"
                "置きました。",
                &run_.unsteppedExtraOnly},
               {"次のイベントは開始日を書類に置けないため、規則を使わずに追加の日付（RDATE）にだけ置きました。",
                &run_.unsteppedExtraOnlyUnplaced},
               {"次のイベントは、規則のほかに読み取れた日付（開始日と追加の日付）がどれも書類に置けないため、"
                "書類に入れませんでした。",
                &run_.unsteppedNowhere}});
}

} // namespace importer
