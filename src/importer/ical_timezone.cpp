// The time-zone table and the time line of events: loading "tzone.txt",
// the offset of a table entry on a date, its daylight-saving period, and
// the conversion of an event's time to the machine's time.
#include "importer/ical.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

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

} // namespace

namespace ics {

// One entry of the time-zone table as a run reads it at its first look-up:
// its summer-time period read once, and its clock once asked.
struct TableEntry {
    // The entry as read: a table changed since is read again.
    std::string period;
    int64_t offset = 0, shift = 0;
    bool read = false;
    std::optional<TablePeriod> summer;  // none for no period or a damaged one
    std::optional<ZoneOffsets> clock;
};

struct TableZones {
    // By table index, those looked up (a table may be long, its events
    // few); an entry stays where it is while others are added.
    std::unordered_map<size_t, TableEntry> entries;
};

} // namespace ics

namespace {

// Entry i of the loaded table (i below the table's size), read at its
// first look-up in the run.
ics::TableEntry& entryOf(IcsRun& run, size_t i) {
    if (!run.tableZones) run.tableZones = std::make_shared<ics::TableZones>();
    ics::TableEntry& e = run.tableZones->entries[i];
    const std::string& period = Globals::gTzDSTd[i];
    const int64_t offset = i < Globals::gTzTime.size() ? Globals::gTzTime[i] : 0;
    const int64_t shift = i < Globals::gTzDSTf.size() ? Globals::gTzDSTf[i] : 0;
    if (e.read && e.period == period && e.offset == offset && e.shift == shift) return e;
    e = ics::TableEntry{};
    e.read = true;
    e.period = period;
    e.offset = offset;
    e.shift = shift;
    if (!period.empty()) e.summer = ics::TablePeriod::Parse(period);
    return e;
}

} // namespace

void iCal::i_LoadTzone() {
    Globals::gGetTimeZone();
    run_.tzLoaded = false;
    run_.zones.clear();
    run_.zonesIndexed = false;
    run_.tableZones.reset();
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
    ics::TableEntry& entry = entryOf(run_, index);
    if (entry.period.empty()) return false;
    if (!entry.summer) {
        // Told once; the zone then simply has no summer time.
        if (tell && !run_.dstWarned) {
            run_.dstWarned = true;
            Globals::gCautionDlg1(pMain_, badPeriod(Globals::gTzName[index]), kBadPeriodExplanation);
        }
        return false;
    }
    if (year < 1 || year > 9999) return false;  // no weekdays to count
    return entry.summer->summerOn(year, month, day);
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

bool iCal::summerTimeOff() const {
    const IcsOptions& o = run_.options;
    return o.timeInBody && o.localTime && !o.dst && run_.tzLoaded;
}

const ics::ZoneOffsets& iCal::tableClock(size_t zone) {
    ics::TableEntry& entry = entryOf(run_, zone);
    if (!entry.clock)
        entry.clock = entry.summer ? entry.summer->clock(entry.offset, entry.shift) : ics::TablePeriod::Fixed(entry.offset);
    return *entry.clock;
}

const ics::ZoneOffsets* iCal::clockOf(std::string_view tzid) {
    if (tzid.empty()) return nullptr;
    if (const ics::ZoneOffsets* own = zoneBook().find(tzid)) return own;
    const size_t zone = findZone(tzid);
    return zone == std::string::npos ? nullptr : &tableClock(zone);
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

void iCal::utcToZoneTime(std::string_view tzid, ics::Stamp& v) {
    const int64_t utc = ics::InstantOf(v);
    if (const ics::ZoneOffsets* clock = clockOf(tzid)) {
        setInstant(v, utc + clock->offsetAt(utc));
        return;
    }
    if (!tzid.empty()) run_.utcGuessed = true;
    setInstant(v, utc + 3600 * Globals::gZuru);
}

bool iCal::zoneTimeToUtc(std::string_view tzid, ics::Stamp& v) {
    if (const ics::ZoneOffsets* clock = clockOf(tzid)) {
        setInstant(v, clock->utcOf(ics::InstantOf(v)));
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
