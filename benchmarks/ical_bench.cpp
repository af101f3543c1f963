// An iCalendar file of 10,000 events, half of them repeating (a third of
// those open-ended, the rest ended by COUNT or UNTIL), converted to a board
// document and saved, no time line, this year (2025) and the next. (Over
// all years the texts of the open-ended series, joined on their days, would
// pass the 64 MB text ceiling: the conversion is refused.)
// BM_IcsToBoard repeats weekly, the reference; BM_IcsRulesToBoard repeats
// by the rules calendar programs write beyond the repeat codes (daily for
// three days, every third week on two days, the 2nd and 4th Tuesday, the
// 1st and 15th, the last working day, the last Sunday of March or of every
// month), a tenth of them with extra dates (RDATE) and a tenth of the
// all-day ones over three days. The file is written once per run; with
// QM_ICAL_BENCH_FILE set the weekly one is written there as well, so other
// parsers can be timed on the same bytes. BM_IcsDailyToBoard repeats daily
// (dates stepped by day arithmetic, not libical's calendar); with
// QM_ICAL_BENCH_DAILY_FILE set its file is written there.
//
// peak_rss_MB is the process's peak resident size during a conversion (from
// the size before it), items the board's item count.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "boarddoc/boarddb.h"
#include "foundation/globals.h"
#include "importer/ical.h"
#include "importer/icaltext.h"
#include "platform/files.h"
#include "peakmemory.h"
#include "../tools/make-sample-notebook/samplenotebook.h"

namespace {

constexpr int kEvents = 10000;

// While it lives: the sample notebook's time-zone table in a data folder
// of its own, and the machine in Tokyo (GMT+9), so that the time line can
// be converted to the machine's time.
class SampleTable {
public:
    SampleTable() : oldData_(held(std::getenv("XDG_DATA_HOME"))), oldZone_(held(std::getenv("TZ"))) {
        setenv("XDG_DATA_HOME", dir_.path().toUtf8().constData(), 1);
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
        const platform::FolderItem folder =
            platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data");
        QDir().mkpath(QString::fromStdString(folder.nativePath()));
        platform::writeFileAtomic(folder.child("tzone.txt"), samplenotebook::kTimeZoneTable);
    }
    ~SampleTable() {
        restore("XDG_DATA_HOME", oldData_);
        restore("TZ", oldZone_);
        tzset();
    }

private:
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    static std::optional<std::string> held(const char* value) {
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    QTemporaryDir dir_;
    std::optional<std::string> oldData_, oldZone_;
};

// Every option of the time line: the time in the body, converted to the
// machine's time with summer time, or none.
void setTimeLine(bool on) {
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = on;
    Globals::gPrefEx[Globals::gPrefEx_IcsLocalTime] = on;
    Globals::gPrefEx[Globals::gPrefEx_IcsDst] = on;
}

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

constexpr const char* kRules[] = {
    "FREQ=DAILY;COUNT=3",
    "FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,SA",
    "FREQ=MONTHLY;BYDAY=2TU,4TU",
    "FREQ=MONTHLY;BYMONTHDAY=1,15",
    "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
    "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
    "FREQ=MONTHLY;BYDAY=-1SU",
};

// What the repeating events repeat by: weekly (the reference), the rules
// above in turn, or daily.
enum class Repeats { Weekly, Rules, Daily };

// The repeat of event i.
std::string repeatOf(int i, Repeats repeats) {
    switch (repeats) {
    case Repeats::Rules: return kRules[(i / 2) % std::size(kRules)];
    case Repeats::Daily: return "FREQ=DAILY";
    default: return "FREQ=WEEKLY";
    }
}

std::string makeCalendar(Repeats repeats) {
    const bool rules = repeats == Repeats::Rules;
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\n";
    for (int i = 0; i < kEvents; ++i) {
        const int year = 2024 + i % 3, month = 1 + i % 12, day = 1 + i % 28, hour = 8 + i % 10;
        const std::string date = std::to_string(year) + two(month) + two(day);
        s += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) + "@bench.example\r\nDTSTAMP:20240101T000000Z\r\n";
        if (i % 4 == 0) s += "DTSTART;VALUE=DATE:" + date + "\r\n";
        else s += "DTSTART;TZID=Asia/Tokyo:" + date + "T" + two(hour) + "0000\r\n";
        if (rules && i % 40 == 0) s += "DURATION:P3D\r\n";
        if (rules && i % 10 == 3)
            s += "RDATE;TZID=Asia/Tokyo:" + std::to_string(year) + "1224T" + two(hour) + "0000," +
                 std::to_string(year + 1) + "0105T" + two(hour) + "0000\r\n";
        const std::string repeat = repeatOf(i, repeats);
        if (i % 2 == 1) {
            s += "RRULE:" + repeat;
            const bool ended = repeat.find("COUNT") != std::string::npos;
            // Daily series all end (open-ended ones joined on every day would
            // pass the text ceiling): by COUNT, or by UNTIL a month on.
            const bool daily = repeats == Repeats::Daily;
            if (!ended && (i % 6 == 1 || (daily && i % 6 == 5))) s += ";COUNT=" + std::to_string(4 + i % 20);
            else if (!ended && i % 6 == 3)
                s += ";UNTIL=" + (daily ? std::to_string(year + month / 12) + two(month % 12 + 1) + two(day)
                                        : std::to_string(year + 1) + two(month) + two(day)) + "T000000Z";
            s += "\r\n";
        }
        s += "SUMMARY:打ち合わせ " + std::to_string(i) + " \\, 会議室A\r\n";
        s += "DESCRIPTION:議題：予算と日程の確認\\n持ち物：資料一式。長い説明が続くので折り返されます。\r\n"
             " 続きの行です。\r\n";
        if (i % 5 == 0) s += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
        s += "END:VEVENT\r\n";
    }
    return s + "END:VCALENDAR\r\n";
}

void convert(benchmark::State& state, Repeats repeats, bool isCard, bool localTime = false) {
    QTemporaryDir dir;
    std::optional<SampleTable> table;
    if (localTime) table.emplace();
    setTimeLine(localTime);
    const platform::FolderItem source(dir.path().toStdString() + "/events.ics");
    const std::string text = makeCalendar(repeats);
    platform::writeFileAtomic(source, text);
    const char* copy = std::getenv(repeats == Repeats::Daily ? "QM_ICAL_BENCH_DAILY_FILE" : "QM_ICAL_BENCH_FILE");
    if (copy && repeats != Repeats::Rules) platform::writeFileAtomic(platform::FolderItem(std::string(copy)), text);
    Globals::gCR = "\n";
    Globals::gYY = 2025;
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 2;
    double peakMB = 0;
    for (auto _ : state) {
        const platform::FolderItem target(dir.path().toStdString() + (isCard ? "/events.qmcs" : "/events.qmbs"));
        const double before = benchmemory::resetPeakRssKB();
        importer::iCal ical;
        if (ical.Execute(source, target, isCard) != importer::iCal::Outcome::Saved) state.SkipWithError("not saved");
        peakMB = std::max(peakMB, (benchmemory::peakRssKB() - before) / 1024.0);
    }
    // Items placed, counted once outside the timing.
    int64_t items = 0;
    {
        BoardDB board;
        board.InitAppBclassEx();
        importer::iCal ical;
        ical.BeginRun(importer::IcsOptions::FromPrefs());
        ical.GetPutBoard(text, board);
        items = board.pRIcnt - 1;
    }
    state.counters["events"] = kEvents;
    state.counters["file_MB"] = double(text.size()) / (1024.0 * 1024.0);
    state.counters["items"] = double(items);
    state.counters["peak_rss_MB"] = peakMB;
    setTimeLine(false);
}

void BM_IcsToBoard(benchmark::State& state) { convert(state, Repeats::Weekly, false); }
void BM_IcsRulesToBoard(benchmark::State& state) { convert(state, Repeats::Rules, false); }
void BM_IcsDailyToBoard(benchmark::State& state) { convert(state, Repeats::Daily, false); }
BENCHMARK(BM_IcsToBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsRulesToBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsDailyToBoard)->Unit(benchmark::kMillisecond);
// The same boards with every option of the time line on: each timed
// date's time in its text, converted from its zone (Tokyo) to the
// machine's time with summer time.
void BM_IcsToBoardLocal(benchmark::State& state) { convert(state, Repeats::Weekly, false, true); }
void BM_IcsRulesToBoardLocal(benchmark::State& state) { convert(state, Repeats::Rules, false, true); }
void BM_IcsDailyToBoardLocal(benchmark::State& state) { convert(state, Repeats::Daily, false, true); }
BENCHMARK(BM_IcsToBoardLocal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsRulesToBoardLocal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsDailyToBoardLocal)->Unit(benchmark::kMillisecond);
// The same calendars as cards: a page per event, and the comparison of
// each repeating event's pages with its dates over 1995-2039 that the card
// notice makes.
void BM_IcsToCard(benchmark::State& state) { convert(state, Repeats::Weekly, true); }
void BM_IcsRulesToCard(benchmark::State& state) { convert(state, Repeats::Rules, true); }
void BM_IcsDailyToCard(benchmark::State& state) { convert(state, Repeats::Daily, true); }
BENCHMARK(BM_IcsToCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsRulesToCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsDailyToCard)->Unit(benchmark::kMillisecond);

// Series whose card pages the notice compares with their dates, as cards
// and as boards (this year and the next): 5,000 weekly series on Monday,
// Wednesday and Friday and 5,000 weekly ones in a zone, a third of each
// open-ended, a third ended by COUNT and a third by UNTIL; and series on
// every day of the week from 1995, one meeting each left out by EXDATE
// (500, 1,000 and 2,000 of them); 5,000 such series whose one meeting left
// out lies late in 2039, cancelled (RECURRENCE-ID and STATUS:CANCELLED),
// moved to the next day or left out by EXDATE in turn, floating or in
// Berlin.
struct SeriesShape {
    const char* name;
    int events;
};
constexpr SeriesShape kSeriesShapes[] = {{"weekdays", 5000}, {"zoned", 5000}, {"sevenDays", 500},
                                         {"sevenDays", 1000}, {"sevenDays", 2000},
                                         {"sevenDaysLate", 5000}, {"sevenDaysLateBerlin", 5000}};

std::string seriesCalendar(const SeriesShape& shape) {
    const std::string name = shape.name;
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\n";
    for (int i = 0; i < shape.events; ++i) {
        const int month = 1 + i % 12, day = 1 + i % 28, hour = 8 + i % 10;
        s += "BEGIN:VEVENT\r\nUID:series-" + std::to_string(i) + "@bench.example\r\n";
        if (name.rfind("sevenDaysLate", 0) == 0) {
            const std::string at = name == "sevenDaysLateBerlin" ? ";TZID=Europe/Berlin:" : ":";
            const std::string late = "2039" + two(10 + i % 3) + two(day) + "T090000";
            s += "DTSTART" + at + "19950102T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\n";
            if (i % 3 == 2) s += "EXDATE" + at + late + "\r\n";
            s += "SUMMARY:定例 " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
            if (i % 3 == 2) continue;
            s += "BEGIN:VEVENT\r\nUID:series-" + std::to_string(i) + "@bench.example\r\nRECURRENCE-ID" + at + late +
                 "\r\n";
            s += i % 3 == 0 ? "DTSTART" + at + late + "\r\nSTATUS:CANCELLED\r\n"
                            : "DTSTART" + at + "2039" + two(10 + i % 3) + two(day + 1) + "T090000\r\n";
        } else if (name == "sevenDays") {
            s += "DTSTART:19950102T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\nEXDATE:" +
                 std::to_string(1995 + i % 45) + two(month) + two(day) + "T090000\r\n";
        } else {
            s += "DTSTART;TZID=Asia/Tokyo:2025" + two(month) + two(day) + "T" + two(hour) + "0000\r\nRRULE:FREQ=WEEKLY";
            if (name == "weekdays") s += ";BYDAY=MO,WE,FR";
            if (i % 3 == 1) s += ";COUNT=" + std::to_string(4 + i % 20);
            else if (i % 3 == 2) s += ";UNTIL=2026" + two(month) + two(day) + "T000000Z";
            s += "\r\n";
        }
        s += "SUMMARY:定例 " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    return s + "END:VCALENDAR\r\n";
}

void convertSeries(benchmark::State& state, bool isCard, bool localTime = false) {
    const SeriesShape& shape = kSeriesShapes[state.range(0)];
    state.SetLabel(std::string(shape.name) + " " + std::to_string(shape.events));
    QTemporaryDir dir;
    std::optional<SampleTable> table;
    if (localTime) table.emplace();
    const platform::FolderItem source(dir.path().toStdString() + "/series.ics");
    platform::writeFileAtomic(source, seriesCalendar(shape));
    Globals::gCR = "\n";
    Globals::gYY = 2025;
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 2;
    setTimeLine(localTime);
    for (auto _ : state) {
        const platform::FolderItem target(dir.path().toStdString() + (isCard ? "/series.qmcs" : "/series.qmbs"));
        importer::iCal ical;
        if (ical.Execute(source, target, isCard) != importer::iCal::Outcome::Saved) state.SkipWithError("not saved");
    }
    setTimeLine(false);
}
void BM_SeriesToCard(benchmark::State& state) { convertSeries(state, true); }
void BM_SeriesToBoard(benchmark::State& state) { convertSeries(state, false); }
BENCHMARK(BM_SeriesToCard)->DenseRange(0, std::size(kSeriesShapes) - 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SeriesToBoard)->DenseRange(0, std::size(kSeriesShapes) - 1)->Unit(benchmark::kMillisecond)->Iterations(1);
// With every option of the time line on: the zoned weekly series (Tokyo)
// as a board, the late left-out meetings in Berlin as a card.
void BM_SeriesToCardLocal(benchmark::State& state) { convertSeries(state, true, true); }
void BM_SeriesToBoardLocal(benchmark::State& state) { convertSeries(state, false, true); }
BENCHMARK(BM_SeriesToCardLocal)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SeriesToBoardLocal)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Masters that share one UID (as some exports write a series split in
// parts), each weekly from its own start with COUNT, and as many changed
// instances of that UID, each moving the second meeting of one master to
// the next day: the changed instances must be looked up once each, not
// once for every master. Args: the masters (and changed instances), card.
std::string sharedUidCalendar(int masters) {
    namespace ics = importer::ics;
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\n";
    for (int i = 0; i < masters; ++i) {
        // Each master on its own day and hour of 2025 or 2026.
        const int64_t first = ics::DayNumber(2025, 1, 1) + i % 700;
        int64_t year = 0, month = 0, day = 0;
        ics::FromDayNumber(first, year, month, day);
        const std::string date = std::to_string(year) + two(int(month)) + two(int(day));
        const std::string hour = two(8 + i % 10) + two(i / 700 % 60) + "00";
        s += "BEGIN:VEVENT\r\nUID:shared@bench.example\r\nDTSTART;TZID=Europe/Berlin:" + date + "T" + hour +
             "\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:分割 " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
        ics::FromDayNumber(first + 7, year, month, day);
        const std::string second = std::to_string(year) + two(int(month)) + two(int(day));
        ics::FromDayNumber(first + 8, year, month, day);
        const std::string moved = std::to_string(year) + two(int(month)) + two(int(day));
        s += "BEGIN:VEVENT\r\nUID:shared@bench.example\r\nRECURRENCE-ID;TZID=Europe/Berlin:" + second + "T" + hour +
             "\r\nDTSTART;TZID=Europe/Berlin:" + moved + "T" + hour + "\r\nSUMMARY:分割 " + std::to_string(i) +
             " 変更\r\nEND:VEVENT\r\n";
    }
    return s + "END:VCALENDAR\r\n";
}

// Converts a calendar to a board or a card once per iteration, with the
// sample table loaded, no time line, this year (2025) and the next.
void convertWithTable(benchmark::State& state, const std::string& calendar, bool isCard) {
    QTemporaryDir dir;
    SampleTable table;
    const platform::FolderItem source(dir.path().toStdString() + "/calendar.ics");
    platform::writeFileAtomic(source, calendar);
    Globals::gCR = "\n";
    Globals::gYY = 2025;
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 2;
    setTimeLine(false);
    for (auto _ : state) {
        const platform::FolderItem target(dir.path().toStdString() + (isCard ? "/calendar.qmcs" : "/calendar.qmbs"));
        importer::iCal ical;
        if (ical.Execute(source, target, isCard) != importer::iCal::Outcome::Saved) state.SkipWithError("not saved");
    }
}

void BM_SharedUid(benchmark::State& state) {
    convertWithTable(state, sharedUidCalendar(int(state.range(0))), state.range(1) != 0);
}
BENCHMARK(BM_SharedUid)
    ->ArgsProduct({{1500, 6000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 5,000 weekly meetings with a DTEND an hour or two after their start
// (a third open-ended, a third ended by COUNT, a third by UNTIL in UTC),
// into a board of this year and the next, no time line, the sample table
// loaded: in Berlin, whose offset changes twice a year (a date's end is
// taken on its clock), and its twin in Tokyo, which keeps one offset.
// Arg: 0 Berlin, 1 Tokyo.
std::string zonedWeeklyCalendar(const char* zone) {
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\n";
    for (int i = 0; i < 5000; ++i) {
        const int month = 1 + i % 12, day = 1 + i % 28, hour = 8 + i % 14;
        const std::string date = "2025" + two(month) + two(day);
        s += "BEGIN:VEVENT\r\nUID:weekly-" + std::to_string(i) + "@bench.example\r\nDTSTART;TZID=" + zone + ":" +
             date + "T" + two(hour) + "0000\r\nDTEND;TZID=" + zone + ":" + date + "T" + two(hour + 1 + i % 2) +
             "3000\r\nRRULE:FREQ=WEEKLY";
        if (i % 3 == 1) s += ";COUNT=" + std::to_string(10 + i % 40);
        else if (i % 3 == 2) s += ";UNTIL=2026" + two(month) + two(day) + "T000000Z";
        s += "\r\nSUMMARY:定例 " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    return s + "END:VCALENDAR\r\n";
}

void BM_ZonedWeeklyToBoard(benchmark::State& state) {
    const char* zone = state.range(0) == 0 ? "Europe/Berlin" : "Asia/Tokyo";
    state.SetLabel(zone);
    convertWithTable(state, zonedWeeklyCalendar(zone), false);
}
BENCHMARK(BM_ZonedWeeklyToBoard)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);

// One event of 10,000 RRULEs (each a day of the month, a few months from a
// start in Berlin), into a board of this year and the next and into a
// card: each rule's dates are placed (or its first date looked for) without
// copying the other rules. Arg: card.
void BM_ManyRulesOneEvent(benchmark::State& state) {
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\nBEGIN:VEVENT\r\n"
                    "UID:rules@bench.example\r\nDTSTART;TZID=Europe/Berlin:20250101T090000\r\n"
                    "DTEND;TZID=Europe/Berlin:20250101T100000\r\n";
    for (int i = 0; i < 10000; ++i)
        s += "RRULE:FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(1 + i % 28) + ";COUNT=" + std::to_string(1 + i % 7) +
             "\r\n";
    s += "SUMMARY:規則の多い予定\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    convertWithTable(state, s, state.range(0) != 0);
}
BENCHMARK(BM_ManyRulesOneEvent)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// 20 events that repeat daily and last 45 years each (1995 to the end of
// 2039), into a board over all years with the time line: every day of the
// board is covered by every event's earlier dates.
void BM_LongSpansToBoard(benchmark::State& state) {
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\n";
    for (int i = 0; i < 20; ++i)
        s += "BEGIN:VEVENT\r\nUID:span-" + std::to_string(i) + "@bench.example\r\nDTSTART:19950101T" + two(8 + i % 10) +
             "0000\r\nDTEND:20391231T" + two(8 + i % 10) + "3000\r\nRRULE:FREQ=DAILY\r\nSUMMARY:長い予定 " +
             std::to_string(i) + "\r\nEND:VEVENT\r\n";
    s += "END:VCALENDAR\r\n";
    QTemporaryDir dir;
    const platform::FolderItem source(dir.path().toStdString() + "/spans.ics");
    platform::writeFileAtomic(source, s);
    Globals::gCR = "\n";
    Globals::gYY = 2025;
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 0;  // all years
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 1;
    double peak = 0;
    for (auto _ : state) {
        const platform::FolderItem target(dir.path().toStdString() + "/spans.qmbs");
        const double before = benchmemory::resetPeakRssKB();
        importer::iCal ical;
        if (ical.Execute(source, target, false) != importer::iCal::Outcome::Saved) state.SkipWithError("not saved");
        peak = std::max(peak, benchmemory::peakRssKB() - before);
    }
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 0;
    state.counters["peak_MB"] = peak / 1024.0;
}
BENCHMARK(BM_LongSpansToBoard)->Unit(benchmark::kMillisecond)->Iterations(1);

// 5,000 events that repeat on every day of the week from year 1 without
// end, each with a text of its own, into a board over all years: joined
// day by day, their text would pass the document-text ceiling (64 MB)
// many times over, so the conversion must stop there, refused, without
// building the rest. peak_MB is the growth of the resident size during the
// run. The floor, BM_DailyEventsOnceEach, reads the same events without
// their rule (one item each): the reading and the save alone.
std::string dailyCalendar(bool repeating) {
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\n";
    for (int i = 0; i < 5000; ++i) {
        s += "BEGIN:VEVENT\r\nUID:daily-" + std::to_string(i) + "@bench.example\r\n";
        if (repeating) {
            s += "DTSTART;VALUE=DATE:00010101\r\nRRULE:FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\n";
        } else {  // a day of its own for each
            s += "DTSTART;VALUE=DATE:" + std::to_string(2000 + i / 336) + two(1 + i / 28 % 12) + two(1 + i % 28) +
                 "\r\n";
        }
        s += "SUMMARY:毎日の予定 " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    return s + "END:VCALENDAR\r\n";
}

void runDaily(benchmark::State& state, bool repeating, importer::iCal::Outcome want) {
    QTemporaryDir dir;
    const platform::FolderItem source(dir.path().toStdString() + "/daily.ics");
    platform::writeFileAtomic(source, dailyCalendar(repeating));
    Globals::gCR = "\n";
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 0;  // all years
    double peak = 0;
    for (auto _ : state) {
        const platform::FolderItem target(dir.path().toStdString() + "/daily.qmbs");
        const double before = benchmemory::resetPeakRssKB();
        importer::iCal ical;
        if (ical.Execute(source, target, false) != want) state.SkipWithError("not the outcome expected");
        peak = std::max(peak, benchmemory::peakRssKB() - before);
    }
    state.counters["peak_MB"] = peak / 1024.0;
}

void BM_DailyEventsStopAtTheTextCeiling(benchmark::State& state) {
    runDaily(state, true, importer::iCal::Outcome::TooLarge);
}
BENCHMARK(BM_DailyEventsStopAtTheTextCeiling)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DailyEventsOnceEach(benchmark::State& state) { runDaily(state, false, importer::iCal::Outcome::Saved); }
BENCHMARK(BM_DailyEventsOnceEach)->Unit(benchmark::kMillisecond)->Iterations(3);

// Calendars whose rules libical would step second by second, or count
// date by date from year 1, into a board over all years: each must convert
// (or be refused at the text ceiling) within seconds and bounded memory.
// outcome: 0 saved, 1 no events, 5 too large (iCal::Outcome).
struct HostileShape {
    const char* start;
    const char* rule;
    int events;
    bool timeLine = false;  // each item's time in its text: a text of its own nearly every date
    bool longSummary = false;  // a summary of 60 characters instead of a few
};
constexpr HostileShape kHostileShapes[] = {
    {"DTSTART:20240101T000000", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;BYSETPOS=1", 1},
    {"DTSTART:18990101T000000", "FREQ=SECONDLY;UNTIL=18991231T235959Z", 1},
    {"DTSTART:20240101T090000", "FREQ=SECONDLY", 2000},
    {"DTSTART;VALUE=DATE:00010101", "FREQ=YEARLY;BYDAY=5MO;COUNT=1000000", 2000},
    {"DTSTART:20240101T090000", "FREQ=SECONDLY;COUNT=999999", 20},
    // One date a day from year 1, COUNT running out on 30 June 2030.
    {"DTSTART:00010101T090000", "FREQ=DAILY;COUNT=741258", 2000},
    {"DTSTART:00010101T090000", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=529470", 2000},
    // Rules of lists of days a period, over all the board's years.
    {"DTSTART:19950102T090000", "FREQ=MONTHLY;BYDAY=1MO,2TU,3WE,4TH,-1FR", 2000},
    {"DTSTART:19950102T090000", "FREQ=YEARLY;BYWEEKNO=2,10,20,30,50;BYDAY=MO,TU,WE,TH,FR", 2000},
    {"DTSTART:19950131T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", 2000},
    {"DTSTART:19950101T090000",
     "FREQ=MONTHLY;BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28", 2000},
    {"DTSTART:19950101T090000", "FREQ=SECONDLY;INTERVAL=65537", 2000},
    {"DTSTART:19950101T090000", "FREQ=SECONDLY;INTERVAL=65537", 2000, true},
    // Its neighbours with the time line: a date a day or so, each a little
    // later than the one before.
    {"DTSTART:19950101T090000", "FREQ=SECONDLY;INTERVAL=65537", 2000, true, true},
    {"DTSTART:19950101T090000", "FREQ=MINUTELY;INTERVAL=1441", 2000, true},
    {"DTSTART:19950101T090000", "FREQ=HOURLY;INTERVAL=25", 2000, true},
    {"DTSTART:19950101T090000", "FREQ=SECONDLY;INTERVAL=86401", 2000, true},
};

// A summary of 60 characters (Japanese, three bytes each in UTF-8) ending
// in the event's number.
std::string longSummary(int i) {
    const std::string phrase = "長い件名の予定です", number = std::to_string(i);
    std::string s;
    for (size_t n = 0; n + number.size() < 60; ++n) s += phrase.substr(3 * (n % 9), 3);
    return s + number;
}

std::string hostileCalendar(int64_t kind) {
    const HostileShape& shape = kHostileShapes[kind];
    std::string s = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Generator//EN\r\n";
    for (int i = 0; i < shape.events; ++i)
        s += "BEGIN:VEVENT\r\nUID:hostile-" + std::to_string(i) + "@bench.example\r\n" + shape.start + "\r\nRRULE:" +
             shape.rule + "\r\nSUMMARY:" + (shape.longSummary ? longSummary(i) : "予定 " + std::to_string(i)) +
             "\r\nEND:VEVENT\r\n";
    return s + "END:VCALENDAR\r\n";
}

void BM_HostileCalendar(benchmark::State& state) {
    QTemporaryDir dir;
    const platform::FolderItem source(dir.path().toStdString() + "/hostile.ics");
    platform::writeFileAtomic(source, hostileCalendar(state.range(0)));
    Globals::gCR = "\n";
    Globals::gYY = 2025;
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 0;  // all years
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = kHostileShapes[state.range(0)].timeLine ? 1 : 0;
    double peak = 0;
    int outcome = -1;
    for (auto _ : state) {
        const platform::FolderItem target(dir.path().toStdString() + "/hostile.qmbs");
        const double before = benchmemory::resetPeakRssKB();
        importer::iCal ical;
        outcome = int(ical.Execute(source, target, false));
        peak = std::max(peak, benchmemory::peakRssKB() - before);
    }
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["outcome"] = outcome;
}
BENCHMARK(BM_HostileCalendar)->DenseRange(0, std::size(kHostileShapes) - 1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
