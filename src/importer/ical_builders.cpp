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
#include "importer/icaltext.h"
#include "importer/textreaders.h"

namespace importer {

namespace {

constexpr int64_t kFirstYear = 1995, kLastYear = 2039;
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

// Days since a fixed epoch of the proleptic Gregorian calendar, so week
// steps over many years can be taken at once.
int64_t dayNumber(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

void fromDayNumber(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

int64_t dateKey(int64_t y, int64_t m, int64_t d) { return (y * 100 + m) * 100 + d; }
int64_t timeKey(const ics::Stamp& s) { return (s.hour * 100 + s.minute) * 100 + s.second; }

// The rule date of a repetition and its steps.
struct RuleDate {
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
    // year; answers how many. Only a real calendar date is moved by weeks.
    int64_t skipBefore(int64_t repeat, int64_t first) {
        if (year >= first - 1) return 0;
        int64_t k = 0;
        if (repeat == 1 || repeat == 2) {
            if (day > Globals::gDayCount(year, month)) return 0;
            const int64_t span = repeat == 1 ? 7 : 14;
            const int64_t dn = dayNumber(year, month, day);
            k = std::max<int64_t>(0, (dayNumber(first - 1, 1, 1) - dn) / span);
            fromDayNumber(dn + k * span, year, month, day);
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

} // namespace

iCal::Rule iCal::i_SetDays(std::string_view dtstart, std::string_view rrule) {
    Rule r;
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
            const std::string_view code = ics::Bytes(value, 2, 2);
            for (size_t wd = 0; wd < kWeekdays.size(); ++wd) {
                if (ics::EqualsNoCase(code, kWeekdays[wd])) {
                    r.nth = 1;
                    r.weekday = int64_t(wd);
                }
            }
        } else if (ics::EqualsNoCase(name, "COUNT")) {
            r.count = std::max<int64_t>(0, ics::Number(value));
        } else if (ics::EqualsNoCase(name, "UNTIL")) {
            r.until = std::string(value);
        }
    });
    const ics::Stamp start = ics::Stamp::Parse(dtstart);
    r.year = start.year;
    r.month = start.month;
    r.day = r.nth == 1 ? 32 + r.n : start.day;
    return r;
}

std::string iCal::SetCardDB2(std::string_view dtstart, std::string_view rrule, int64_t& year, int64_t& month,
                             int64_t& day) {
    const Rule r = i_SetDays(dtstart, rrule);
    year = r.year;
    month = r.month;
    day = r.day;
    return headerLine(ics::Bytes(dtstart, 1, 4), ics::Bytes(dtstart, 5, 2), ics::Bytes(dtstart, 7, 2), r.repeat);
}

void iCal::SetCardDB(const IcsEvent& event, CardDB& doc) {
    int64_t year = 0, month = 0, day = 0;
    std::string header = SetCardDB2(event.dtstart, event.rrule, year, month, day);
    // The page carries the real start date, also for an n-th weekday rule:
    // the page record keeps no weekday beside a day code.
    const ics::Stamp start = ics::Stamp::Parse(event.dtstart);
    year = start.year;
    month = start.month;
    day = start.day;
    const std::string body = i_TimeZone(event.dtstart, event.tzid, year, month, day, event.description);
    if (year < kFirstYear || year > kLastYear) return;
    if (year != start.year || month != start.month || day != start.day)
        header = headerLine(std::to_string(year), std::to_string(month), std::to_string(day),
                            i_SetDays(event.dtstart, event.rrule).repeat);
    doc.AddNewPage(header, event.summary, HandOverText(body));
}

void iCal::SetBoardDB(const IcsEvent& event, const std::string& text, BoardDB& doc) {
    const Rule r = i_SetDays(event.dtstart, event.rrule);
    // A date the day table has no cell for never reaches the board.
    if (r.month < 1 || r.month > 12 || (r.nth == 0 && (r.day < 1 || r.day > 31))) return;
    if (r.year < 1 || r.year > kLastYear) return;

    // Most occurrences share one text: the styled text is made once per text.
    std::optional<std::string> areaText;
    platform::AttributedText area;
    auto place = [&](int64_t year, int64_t month, int64_t day) {
        if (day < 1) return;
        std::string itemText = i_TimeZone(event.dtstart, event.tzid, year, month, day, text);
        if (!BoardDay::InTable(year, month, day)) return;
        if (areaText != itemText) {
            area = HandOverText(itemText);
            areaText = std::move(itemText);
        }
        doc.AddRDB(year, month, day, area, std::string());
    };
    auto occurrenceDay = [&](int64_t year, int64_t month, int64_t dayCode) {
        return r.nth == 1 ? Globals::gDayWeekDow(year, month, dayCode, r.weekday) : dayCode;
    };

    if (r.repeat == 0) {
        if (r.year >= kFirstYear) place(r.year, r.month, occurrenceDay(r.year, r.month, r.day));
        return;
    }

    const int64_t k = pOptions.years;
    const int64_t firstYear = k == 0 ? kFirstYear : Globals::gYY;
    const int64_t lastYear = k == 0 ? kLastYear : std::min(Globals::gYY + k - 1, kLastYear);

    // The end of the series and the dates left out, all as the start's own
    // wall-clock dates: a UTC value for a zoned or floating start is turned
    // into that zone's time first.
    const ics::Stamp start = ics::Stamp::Parse(event.dtstart);
    auto asStartWrites = [&](std::string_view value) {
        ics::Stamp s = ics::Stamp::Parse(value);
        if (s.utc && !start.utc) utcToWallClock(event.tzid, s.year, s.month, s.day, s.hour);
        return s;
    };
    std::optional<ics::Stamp> until;
    if (!r.until.empty()) {
        until = asStartWrites(r.until);
        if (until->year < 1) until.reset();  // no date in it: no end
    }
    const bool compareDates = until && (!until->hasTime || !start.hasTime);
    std::set<int64_t> leftOut;
    for (const auto* list : {&event.exdates, &event.recurrenceIds})
        for (const std::string& v : *list) {
            const ics::Stamp s = asStartWrites(v);
            leftOut.insert(dateKey(s.year, s.month, s.day));
        }
    auto afterUntil = [&](int64_t y, int64_t m, int64_t d) {
        if (!until) return false;
        const int64_t key = dateKey(y, m, d), end = dateKey(until->year, until->month, until->day);
        if (compareDates || key != end) return key > end;
        return timeKey(start) > timeKey(*until);
    };

    RuleDate rule{r.year, r.month, r.day};
    int64_t produced = r.count < 0 ? rule.skipBefore(r.repeat, firstYear) : 0;
    while (rule.year <= lastYear) {
        const int64_t day = occurrenceDay(rule.year, rule.month, rule.day);
        if (day >= 1) {
            if (r.count >= 0 && produced >= r.count) return;
            if (afterUntil(rule.year, rule.month, day)) return;
            ++produced;
            if (rule.year >= firstYear && !leftOut.count(dateKey(rule.year, rule.month, day)))
                place(rule.year, rule.month, day);
        }
        if (pCancel && pCancel->cancelled()) return;
        rule.step(r.repeat);
        platform::Yield();
    }
}

} // namespace importer
