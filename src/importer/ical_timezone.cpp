// The time-zone table and the time line of events: loading "tzone.txt",
// the offset of a table entry on a date, its daylight-saving period, and
// the conversion of an event's time to the machine's time.
#include "importer/ical.h"

#include "docshared/numbertext.h"
#include "foundation/caution.h"
#include "foundation/datafolder.h"
#include "foundation/dates.h"
#include "foundation/globals.h"
#include "importer/boarddays.h"
#include "importer/ical_zones.h"
#include "importer/icaltext.h"
#include "importer/textreaders.h"

namespace importer {

namespace {

constexpr const char* kNoTable = "タイムゾーンファイルが見つかりませんでした。";
constexpr const char* kNoTableExplanation = "タイムゾーン補正は行われません。";
constexpr const char* kNoTime = "時刻情報が含まれていません。";
constexpr const char* kNoTimeExplanation = "時刻の埋め込みは行われません。";
constexpr const char* kClose = "閉じる";
constexpr const char* kDontShowAgain = "以後表示しない";
constexpr const char* kBadPeriodExplanation = "夏時間は計算に入れずに変換します。";

std::string unsupportedZone(std::string_view zone) {
    return "タイムゾーン「" + std::string(zone) + "」に未対応です。変換のチェックを外して再度実行して下さい。";
}

std::string badPeriod(std::string_view zone) {
    return "タイムゾーン「" + std::string(zone) + "」の夏時間の指定が正しくありません。";
}

// The table's line reading: an empty file still gives one (empty) line.
std::vector<std::string_view> tableLines(std::string_view text) {
    std::vector<std::string_view> lines;
    IcsLineStream stream(text);
    do lines.push_back(stream.next());
    while (!stream.atEnd());
    return lines;
}

int64_t tableNumber(std::string_view line, int field) {
    return ics::Number(docshared::NthField(line, ",", field));
}

// No zone lies further than a day from GMT, nor moves its clocks further.
constexpr int64_t kMostHours = 24;
bool fitsADay(int64_t hours) { return hours >= -kMostHours && hours <= kMostHours; }

// One switch point of a daylight-saving period: month/week/weekday/hour,
// week a number (the n-th such weekday) or "l" (the last Sunday).
struct SwitchPoint {
    int64_t month = 0, week = 0, weekday = 0;
    bool last = false;

    // False for a point the table cannot mean: a month outside 1 to 12, a
    // week that is neither "l" nor a number 1 to 9, or a weekday outside 0 to
    // 6 with a week number.
    bool parse(std::string_view text) {
        const std::string m = docshared::NthField(text, "/", 1), w = docshared::NthField(text, "/", 2),
                          d = docshared::NthField(text, "/", 3);
        month = ics::Number(m);
        last = ics::EqualsNoCase(w, "l");
        week = ics::Number(w);
        weekday = ics::Number(d);
        if (m.empty() || month < 1 || month > 12) return false;
        if (last) return true;
        return !w.empty() && week >= 1 && week <= 9 && !d.empty() && weekday >= 0 && weekday <= 6;
    }

    // Its day in the year; 0 when the month has no such weekday.
    int64_t dayIn(int64_t year) const {
        if (last) {
            const int64_t days = Globals::gDayCount(year, month);
            return days - Globals::gCalcDow(year, month, days);
        }
        return Globals::gWeekDow(year, month, week * 10 + weekday, true);
    }
};

bool earlier(int64_t m1, int64_t d1, int64_t m2, int64_t d2) { return m1 < m2 || (m1 == m2 && d1 < d2); }

} // namespace

void iCal::i_LoadTzone() {
    Globals::gGetTimeZone();
    run_.tzLoaded = false;
    run_.zones.clear();
    run_.zonesIndexed = false;
    platform::FolderItem file = Globals::gGetDataFolder("tzone.txt");
    if (file.isNull() || !file.isRegularFile()) file = Globals::gGetDataFolder("tzone");
    const std::optional<std::string> text =
        file.isNull() || !file.isRegularFile() ? std::nullopt : platform::readFile(file);
    if (!text) {
        Globals::gCautionDlg1(nullptr, kNoTable, kNoTableExplanation);
        return;
    }
    Globals::gTzName.clear();
    Globals::gTzTime.clear();
    Globals::gTzDSTd.clear();
    Globals::gTzDSTf.clear();
    for (const std::string_view line : tableLines(*text)) {
        const int64_t offset = tableNumber(line, 2), shift = tableNumber(line, 4);
        if (line.substr(0, 2) != "//" && fitsADay(offset) && fitsADay(shift)) {
            Globals::gTzName.push_back(docshared::NthField(line, ",", 1));
            Globals::gTzTime.push_back(offset);
            Globals::gTzDSTd.push_back(docshared::NthField(line, ",", 3));
            Globals::gTzDSTf.push_back(shift);
        }
        platform::Yield();
    }
    run_.tzLoaded = true;
}

size_t iCal::findZone(std::string_view tzid) {
    if (!run_.tzLoaded || tzid.empty()) return std::string::npos;
    if (!run_.zonesIndexed) {
        const size_t n = std::min({Globals::gTzName.size(), Globals::gTzTime.size(), Globals::gTzDSTd.size(),
                                   Globals::gTzDSTf.size()});
        for (size_t i = 0; i < n; ++i) run_.zones.emplace(ics::LowerCase(Globals::gTzName[i]), i);
        run_.zonesIndexed = true;
    }
    const auto it = run_.zones.find(ics::LowerCase(tzid));
    return it == run_.zones.end() ? std::string::npos : it->second;
}

bool iCal::inDstPeriod(size_t index, int64_t year, int64_t month, int64_t day, bool tell) {
    if (index >= Globals::gTzDSTd.size() || index >= Globals::gTzName.size()) return false;
    const std::string& period = Globals::gTzDSTd[index];
    if (period.empty()) return false;
    const size_t dash = period.find('-');
    SwitchPoint start, end;
    if (dash == std::string::npos || !start.parse(std::string_view(period).substr(0, dash)) ||
        !end.parse(std::string_view(period).substr(dash + 1))) {
        // Told once; the zone then simply has no summer time.
        if (tell && !run_.dstWarned) {
            run_.dstWarned = true;
            Globals::gCautionDlg1(pMain_, badPeriod(Globals::gTzName[index]), kBadPeriodExplanation);
        }
        return false;
    }
    if (year < 1 || year > 9999) return false;  // no weekdays to count
    const int64_t sd = start.dayIn(year), ed = end.dayIn(year);
    const bool afterStart = !earlier(month, day, start.month, sd);
    const bool beforeEnd = earlier(month, day, end.month, ed);
    // A period whose start follows its end (southern hemisphere) wraps the
    // year end.
    if (earlier(end.month, ed, start.month, sd)) return afterStart || beforeEnd;
    return afterStart && beforeEnd;
}

int64_t iCal::i_TimeZone2(size_t index, int64_t year, int64_t month, int64_t day) {
    const int64_t base = Globals::gZuru - Globals::gTzTime.at(index);
    if (!run_.options.dst || Globals::gTzDSTd.at(index).empty()) return base;
    return inDstPeriod(index, year, month, day) ? base - Globals::gTzDSTf.at(index) : base;
}

std::string iCal::i_TimeZone(std::string_view dtstart, std::string_view tzid, int64_t& year, int64_t& month,
                             int64_t& day, const std::string& description) {
    return timeLineBody(ics::Stamp::Parse(dtstart), tzid, findZone(tzid), year, month, day, description);
}

std::string iCal::timeLineBody(const ics::Stamp& stamp, std::string_view tzid, size_t zone, int64_t& year,
                               int64_t& month, int64_t& day, const std::string& description) {
    const IcsOptions& o = run_.options;
    if (!o.timeInBody) return description;
    if (!stamp.hasTime) {
        cautionNoTime();
        return description;
    }
    const int64_t hour = timeLineHour(stamp, tzid, zone, year, month, day);
    return TimeLine(hour, stamp.minute, stamp.second) + LineEnd() + description;
}

void iCal::cautionNoTime() {
    if (run_.pMsgFlg02) return;
    platform::DialogSpec spec;
    spec.icon = platform::DialogIcon::Caution;
    spec.message = kNoTime;
    spec.explanation = kNoTimeExplanation;
    spec.actionButton = kClose;
    spec.cancelButton = kDontShowAgain;
    if (platform::prompts().showDialog(pMain_, spec) == platform::DialogResult::Cancel) run_.pMsgFlg02 = true;
}

int64_t iCal::timeLineHour(const ics::Stamp& stamp, std::string_view tzid, size_t zone, int64_t& year,
                           int64_t& month, int64_t& day) {
    int64_t hour = stamp.hour + localOffset(stamp, tzid, zone, year, month, day);
    ics::NormaliseHour(hour, year, month, day);
    return hour;
}

int64_t iCal::localOffset(const ics::Stamp& stamp, std::string_view tzid, size_t zone, int64_t year, int64_t month,
                          int64_t day) {
    // A floating time (no zone, no UTC mark) is the machine's time already.
    const IcsOptions& o = run_.options;
    if (!o.localTime || !run_.tzLoaded || (tzid.empty() && !stamp.utc)) return 0;
    if (stamp.utc) return Globals::gZuru;
    if (zone == std::string::npos) {
        platform::prompts().messageBox(unsupportedZone(tzid));
        throw ics::Abandon{};
    }
    return i_TimeZone2(zone, year, month, day);
}

int64_t iCal::offsetFromUtc(size_t zone, int64_t year, int64_t month, int64_t day) {
    // Whatever the option says: the zone's clocks do go forward.
    const bool shifted = inDstPeriod(zone, year, month, day, false);
    return Globals::gTzTime[zone] + (shifted ? Globals::gTzDSTf[zone] : 0);
}

void iCal::wallClockToUtc(size_t zone, int64_t& year, int64_t& month, int64_t& day, int64_t& hour) {
    hour -= offsetFromUtc(zone, year, month, day);
    ics::NormaliseHour(hour, year, month, day);
}

void iCal::utcToWallClock(size_t zone, int64_t& year, int64_t& month, int64_t& day, int64_t& hour) {
    hour += zone == std::string::npos ? Globals::gZuru : offsetFromUtc(zone, year, month, day);
    ics::NormaliseHour(hour, year, month, day);
}

ics::ZoneBook& iCal::zoneBook() {
    if (!run_.zoneBook) run_.zoneBook = std::make_shared<ics::ZoneBook>();
    return *run_.zoneBook;
}

void iCal::startZoneBook(std::string_view text) {
    // A new book for each text: none holds views of a text read before. Its
    // gathering stops for the user alone: a card's dates collected, or a
    // full board, end the reading of dates, not that of the zones.
    run_.zoneBook = std::make_shared<ics::ZoneBook>(text, [this] { return userStopped(); });
}

namespace {

// A stamp's date and time set from an instant, its marks kept.
void setInstant(ics::Stamp& v, int64_t instant) {
    const ics::Stamp at = ics::StampOf(instant);
    v.year = at.year, v.month = at.month, v.day = at.day;
    v.hour = at.hour, v.minute = at.minute, v.second = at.second;
}

} // namespace

void iCal::utcToZoneTime(std::string_view tzid, size_t zone, ics::Stamp& v) {
    if (zone == std::string::npos && !tzid.empty()) {
        if (const ics::ZoneOffsets* own = zoneBook().find(tzid)) {
            const int64_t utc = ics::InstantOf(v);
            setInstant(v, utc + own->offsetAt(utc));
            return;
        }
        run_.utcGuessed = true;
    }
    utcToWallClock(zone, v.year, v.month, v.day, v.hour);
}

bool iCal::zoneTimeToUtc(std::string_view tzid, ics::Stamp& v) {
    if (const size_t zone = findZone(tzid); zone != std::string::npos) {
        wallClockToUtc(zone, v.year, v.month, v.day, v.hour);
        return true;
    }
    if (const ics::ZoneOffsets* own = zoneBook().find(tzid)) {
        setInstant(v, own->utcOf(ics::InstantOf(v)));
        return true;
    }
    run_.zoneGuessed = true;
    return false;
}

void iCal::tellUnzoned() {
    tellNamed("タイムゾーンが分からないイベントが" + std::to_string(run_.unzonedEvents) + "件あります。",
              {{"次のイベントの終了日時・追加の日付・除外日などのうち、分からないタイムゾーンで書かれた日時は、"
                "開始日時（DTSTART）のタイムゾーンの時刻として読みました。",
                &run_.zonedAsStart},
               {"次のイベントは開始日時（DTSTART）のタイムゾーンが分からないため、終了日・除外日などのUTCの日時を、"
                "このコンピュータの時差で読みました。",
                &run_.unzoned}});
}

} // namespace importer
