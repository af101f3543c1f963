// An iCalendar file of 10,000 events, half of them repeating (a third of
// those open-ended, the rest ended by COUNT or UNTIL), converted to a board
// document and saved, options as stored (all years, no time line).
// BM_IcsToBoard repeats weekly, the reference; BM_IcsRulesToBoard repeats
// by the rules calendar programs write beyond the repeat codes (daily for
// three days, every third week on two days, the 2nd and 4th Tuesday, the
// 1st and 15th, the last working day, the last Sunday of March or of every
// month), a tenth of them with extra dates (RDATE) and a tenth of the
// all-day ones over three days. The file is written once per run; with
// QM_ICAL_BENCH_FILE set the weekly one is written there as well, so other
// parsers can be timed on the same bytes.
//
// peak_rss_MB is the process's peak resident size during a conversion (from
// the size before it), items the board's item count.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "boarddoc/boarddb.h"
#include "foundation/globals.h"
#include "importer/ical.h"
#include "platform/files.h"
#include "peakmemory.h"

namespace {

constexpr int kEvents = 10000;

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

// The repeat of event i: weekly, or one of the rules above in turn.
std::string repeatOf(int i, bool rules) { return rules ? kRules[(i / 2) % std::size(kRules)] : "FREQ=WEEKLY"; }

std::string makeCalendar(bool rules) {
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
        const std::string repeat = repeatOf(i, rules);
        if (i % 2 == 1) {
            s += "RRULE:" + repeat;
            const bool ended = repeat.find("COUNT") != std::string::npos;
            if (!ended && i % 6 == 1) s += ";COUNT=" + std::to_string(4 + i % 20);
            else if (!ended && i % 6 == 3) s += ";UNTIL=" + std::to_string(year + 1) + two(month) + two(day) + "T000000Z";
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

void convertToBoard(benchmark::State& state, bool rules) {
    QTemporaryDir dir;
    const platform::FolderItem source(dir.path().toStdString() + "/events.ics");
    const std::string text = makeCalendar(rules);
    platform::writeFileAtomic(source, text);
    if (const char* copy = std::getenv("QM_ICAL_BENCH_FILE"); copy && !rules)
        platform::writeFileAtomic(platform::FolderItem(std::string(copy)), text);
    Globals::gCR = "\n";
    double peakMB = 0;
    for (auto _ : state) {
        const platform::FolderItem target(dir.path().toStdString() + "/events.qmbs");
        const double before = benchmemory::resetPeakRssKB();
        importer::iCal ical;
        if (ical.Execute(source, target, false) != importer::iCal::Outcome::Saved) state.SkipWithError("not saved");
        peakMB = std::max(peakMB, (benchmemory::peakRssKB() - before) / 1024.0);
    }
    // Items placed, counted once outside the timing.
    int64_t items = 0;
    {
        BoardDB board;
        board.InitAppBclassEx();
        importer::iCal ical;
        ical.GetPutBoard(text, board);
        items = board.pRIcnt - 1;
    }
    state.counters["events"] = kEvents;
    state.counters["file_MB"] = double(text.size()) / (1024.0 * 1024.0);
    state.counters["items"] = double(items);
    state.counters["peak_rss_MB"] = peakMB;
}

void BM_IcsToBoard(benchmark::State& state) { convertToBoard(state, false); }
void BM_IcsRulesToBoard(benchmark::State& state) { convertToBoard(state, true); }
BENCHMARK(BM_IcsToBoard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcsRulesToBoard)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
