// A board with an item on every day of 1995 to 2039: building it day by
// day, saving the serialized variant, and loading it back; and loading a
// container board with an item on every day it can hold (1995 to 2020).
// Also: cutting an item text with many markers into segments, and a board
// whose items all share one long description.
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "boarddoc/boarddb.h"
#include "boarddoc/itemmarkers.h"
#include "foundation/styledtext.h"
#include "support/boarddocbuilder.h"

namespace {

struct Day {
    int64_t y, m, d;
    platform::AttributedText text;
};

Globals::StyledText body(const QDate& d) {
    Globals::StyledText st;
    Globals::StyleRun a = testsupport::PlainRun(d.toString(Qt::ISODate).toStdString() + " の予定: 会議と買い物。\n", "Hiragino Kaku Gothic ProN W3");
    Globals::StyleRun b = a;
    b.bold = true;
    b.color = Globals::StyleRun::rgb(200, 0, 0);
    b.text = "忘れないこと";
    st.runs = {a, b};
    return st;
}

std::vector<Day> everyDay(int lastYear) {
    std::vector<Day> days;
    for (QDate d(1995, 1, 1); d.year() <= lastYear; d = d.addDays(1))
        days.push_back({d.year(), d.month(), d.day(), body(d).toAttributedText()});
    return days;
}

void build(BoardDB& b, const std::vector<Day>& days) {
    b.InitAppBclassEx();
    for (const Day& d : days) b.AddRDB(d.y, d.m, d.d, d.text, "");
}

struct Fixture {
    QTemporaryDir dir;
    std::vector<Day> days = everyDay(2039);
    platform::FolderItem serial{dir.path().toStdString() + "/bench.qmbs"};
    platform::FolderItem container{dir.path().toStdString() + "/bench.qmb"};
    int64_t containerItems = 0;

    Fixture() {
        BoardDB b;
        build(b, days);
        b.pDoc = serial;
        b.SaveBDBclass();
        testsupport::ContainerBoardDoc c;
        for (QDate d(1995, 1, 1); d.year() <= 2020; d = d.addDays(1)) {
            c.items.push_back(testsupport::ContainerBoardItem::Dated(d.year(), d.month(), d.day(),
                                                                    testsupport::BoardStyleBytes(body(d))));
            c.cells[{d.year() - 1995, (d.month() - 1) * 31 + d.day() - 1}] = static_cast<uint32_t>(c.items.size());
        }
        containerItems = static_cast<int64_t>(c.items.size());
        c.writeTo(container);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BuildEveryDay(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        BoardDB b;
        build(b, f.days);
        if (b.pRIcnt != static_cast<int64_t>(f.days.size()) + 1) state.SkipWithError("wrong item count");
    }
}

void BM_SaveSerialized(benchmark::State& state) {
    auto& f = fixture();
    BoardDB b;
    build(b, f.days);
    b.pDoc = platform::FolderItem(f.dir.path().toStdString() + "/saved.qmbs");
    for (auto _ : state) {
        if (!b.SaveBDBclass()) state.SkipWithError("save failed");
    }
}

void BM_LoadSerialized(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        BoardDB b;
        b.pIdxPath = f.serial.nativePath();
        b.CheckPasswd();
        b.InitAppBclass(false);
        if (b.pRIcnt != static_cast<int64_t>(f.days.size()) + 1) state.SkipWithError("wrong item count");
    }
}

void BM_LoadContainer(benchmark::State& state) {
    auto& f = fixture();
    testsupport::BoardTypeFallback types;
    for (auto _ : state) {
        BoardDB b;
        b.pIdxPath = f.container.nativePath();
        b.CheckPasswd();
        b.InitAppBclass(false);
        if (b.pRIcnt != f.containerItems + 1) state.SkipWithError("wrong item count");
    }
}

// An item text of n picture markers: the scan's time grows with n, not n².
void BM_ScanMarkers(benchmark::State& state) {
    QString text;
    for (int64_t i = 0; i < state.range(0); ++i) text += QStringLiteral("写真 <img src=\"p%1.jpg\">\n").arg(i);
    for (auto _ : state) {
        if (boarddoc::ScanMarkers(text).size() != static_cast<size_t>(2 * state.range(0) + 1))
            state.SkipWithError("wrong segment count");
    }
}

// A weekly event's 2,348 dates from 1995 to 2039 with one 427 KB
// description, as an iCalendar conversion places it, saved and loaded back.
// peak_rss_MB is the process's peak resident size afterwards (run this
// benchmark alone for a meaningful figure).
void BM_SaveAndLoadWeeklyLongDescription(benchmark::State& state) {
    QTemporaryDir dir;
    const platform::AttributedText description(QString(427 * 1024, u'x'));
    const platform::FolderItem file(dir.path().toStdString() + "/weekly.qmbs");
    int64_t items = 0;
    for (auto _ : state) {
        {
            BoardDB b;
            b.InitAppBclassEx();
            for (QDate d(1995, 1, 2); d.year() <= 2039; d = d.addDays(7))
                b.AddRDB(d.year(), d.month(), d.day(), description, "");
            b.pDoc = file;
            if (!b.SaveBDBclass()) state.SkipWithError("save failed");
        }
        BoardDB back;
        back.pIdxPath = file.nativePath();
        back.CheckPasswd();
        back.InitAppBclass(false);
        items = back.pRIcnt - 1;
        if (items != 2348) state.SkipWithError("wrong item count");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["items"] = double(items);
    state.counters["file_KB"] = double(file.length()) / 1024.0;
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_SaveAndLoadWeeklyLongDescription)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanMarkers)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEveryDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSerialized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSerialized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadContainer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return qmbench::RunBenchmarks(argc, argv);
}
