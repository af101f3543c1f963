// The main window's two long jobs: listing a folder of 5,000 documents, and
// turning a card document of 10,000 styled pages into card text (both
// variants; the load included, as a selection in the list does it, the
// load alone and the text writer alone). Beside them, in the same run: a bare readdir + stat
// walk of the same folder, and, where libplist is installed, its parse of
// the serialized document read as text (referenceplist::readAsText: each
// nested archive freed once read), the file's bytes already in memory
// (BM_ReferenceParseAsText10000Pages_FromMemory).
//
// What a user waits for on the three cards of benchdocuments.h: a row
// selected until the card's text is drawn in the view
// (BM_SelectionToTextOnScreen/<card>, the file read included), beside
// libplist's parse of the same file read as text
// (BM_ReferenceParseCardAsText_FromMemory/<card>) and of its outer list
// alone (BM_ReferenceParseCardOuterOnly_FromMemory/<card>), both from the
// file's bytes read beforehand; BM_ReadFileOnly/<card> is that read, which
// our side makes inside its timing (a piece at a time, as it restores the
// pages). Each of these four runs in a process of its own (manual time),
// one untimed pass and then the pair's timed iterations there: in one
// process, the side run second was charged for what the first left (the
// reference some 40% after the selection). The *_FreshProcess forms time
// the same once in a new process each (manual time), without the untimed
// pass; the reference's process reads the file before its clock starts.
// README.md says how to run them.
// BM_LoadPeakMemory/<card> is the growth of the peak
// resident size while a fresh process loads the card, over the file's size;
// BM_SavePeakMemory/<card> the growth while it saves the loaded card anew,
// over the size written.
//
//   zovozazor_bench [benchmark options]
//   zovozazor_bench --write-cards=DIR   writes the three cards to DIR
#include "benchmain.h"
#include "benchpairs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "benchdocuments.h"
#include "peakmemory.h"
#include "referenceplist.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QScrollBar>

#include <chrono>
#include <iostream>

#include "carddoc/carddb.h"
#include "foundation/styledtext.h"
#include "platform/heap.h"
#include "shell/filetypes.h"
#include "samplenotebook.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "zovozazor/doclist.h"
#include "doctext/doctext.h"
#include "zovozazor/window1.h"

namespace {

constexpr int kDocuments = 5000;
constexpr int kPages = 10000;

Globals::StyledText body(int i) {
    Globals::StyleRun a;
    a.font = "Hiragino Kaku Gothic ProN W3";
    a.size = 12;
    a.text = "ページ " + std::to_string(i) + " の本文です。会議の予定と持ち物を書いておきます。\n";
    Globals::StyleRun b = a;
    b.bold = true;
    b.size = 14;
    b.color = Globals::StyleRun::rgb(200, 0, 0);
    b.text = "重要: 資料を忘れないこと。";
    Globals::StyledText st;
    st.runs = {a, b};
    return st;
}

struct Fixture {
    QTemporaryDir dir;
    std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "documents";
    platform::FolderItem serial{dir.path().toStdString() + "/large.qmcs"};
    platform::FolderItem container{dir.path().toStdString() + "/large.qmc"};

    Fixture() {
        shell::_InitFileTypes();
        // The bundle's row pictures, found where the program finds them.
        const std::filesystem::path contents = std::filesystem::path(dir.path().toStdString()) / "App.app" / "Contents";
        std::filesystem::create_directories(contents);
        std::filesystem::create_directory_symlink(std::filesystem::path(QM_RESOURCES_DIR), contents / "Resources");
        platform::setBundleContentsOverride(contents.string());
        // 5,000 documents of the four kinds, 2 KB each.
        std::filesystem::create_directories(folder);
        const char* extensions[] = {".qmcs", ".qmbs", ".qmc", ".qmb"};
        const std::string data(2048, 'x');
        for (int i = 0; i < kDocuments; ++i) {
            std::ofstream out(folder / ("文書 " + std::to_string(i) + extensions[i % 4]), std::ios::binary);
            out << data;
        }

        std::vector<testsupport::CardTextPage> pages;
        testsupport::ContainerCardDoc c;
        for (int i = 0; i < kPages; ++i) {
            const std::string n = std::to_string(i);
            const std::string header =
                i % 3 == 0   ? "出来事\t2021\t" + std::to_string(1 + i % 12) + "\t" + std::to_string(1 + i % 28) +
                                   "\t一時停止なし\t未完了\t毎月\t繰り上げなし\t予告日数3日\t" + n +
                                   "\t2021.1.1 / 9:0:0\t2021.1.2 / 10:0:0"
                : i % 3 == 1 ? "メモ\tリマインダに表示する\t2021.1.1 / 9:0:0\t"
                             : "リンク\t/home/user/doc" + n + ".txt\t2021.1.1 / 9:0:0\t";
            pages.push_back({header, "タイトル " + n, body(i).toAttributedText()});
            testsupport::ContainerPage p;
            p.kind = i % 2;
            p.title = "タイトル " + n;
            p.styleData = Globals::gStyleGet(body(i));
            c.pages.push_back(std::move(p));
        }
        testsupport::WriteSerialCardDoc(serial, pages);
        c.writeTo(container);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

zovozazor::Window1& window() {
    static zovozazor::Window1* w = new zovozazor::Window1();
    return *w;
}

void BM_ListFolder5000Documents(benchmark::State& state) {
    auto& f = fixture();
    zovozazor::Window1& w = window();
    const platform::FolderItem folder(f.folder);
    for (auto _ : state) {
        w.MakeListRoot(folder);
        if (w.Listbox1()->topLevelItem(0)->childCount() != kDocuments) state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = kDocuments;
}

// The same folder read bare: every entry's name and one stat, sorted.
void BM_ReferenceReaddirStatWalk(benchmark::State& state) {
    auto& f = fixture();
    const std::string folder = f.folder.string();
    for (auto _ : state) {
        std::vector<std::pair<std::string, struct stat>> rows;
        DIR* d = opendir(folder.c_str());
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            struct stat st {};
            const std::string path = folder + "/" + e->d_name;
            if (stat(path.c_str(), &st) == 0) rows.emplace_back(e->d_name, st);
        }
        closedir(d);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (rows.size() != size_t(kDocuments)) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
}

// The file at its path turned into card text (the file read included).
void BM_CardToText10000Pages_Serialized(benchmark::State& state) {
    auto& f = fixture();
    zovozazor::Window1& w = window();
    qmbench::warmThenTime(state, "no text", [&] {
        std::string text = w.GetBin_Card(f.serial);
        benchmark::DoNotOptimize(text);
        return !text.empty();
    });
}

// The load alone, as a selection makes it (the file read and the password
// check included; every page kept until the document goes): the figure to
// set document-to-text beside.
void BM_CardLoadOnly10000Pages_Serialized(benchmark::State& state) {
    auto& f = fixture();
    qmbench::warmThenTime(state, "refused or wrong page count", [&] {
        CardDB doc;
        doc.pPath = f.serial.nativePath();
        if (!doc.CheckPasswd()) return false;
        doc.InitAppClass(true, false);
        return doc.PagesToShow() == kPages;
    });
}

void BM_CardToText10000Pages_Container(benchmark::State& state) {
    auto& f = fixture();
    zovozazor::Window1& w = window();
    for (auto _ : state) {
        std::string text = w.GetBin_Card(f.container);
        if (text.empty()) state.SkipWithError("no text");
        benchmark::DoNotOptimize(text);
    }
}

void BM_CardTextWriterOnly10000Pages(benchmark::State& state) {
    auto& f = fixture();
    CardDB doc;
    doc.pPath = f.serial.nativePath();
    doc.InitAppClass(true, false);
    if (doc.pPref[CardDB::pPref_PageCount] != kPages) state.SkipWithError("wrong page count");
    for (auto _ : state) {
        std::string text = doctext::CardTextOf(doc).value_or(std::string());
        benchmark::DoNotOptimize(text);
    }
}

// Showing the 10,000-page card's text in the main window's text area.
void BM_ShowText10000Pages(benchmark::State& state) {
    auto& f = fixture();
    zovozazor::Window1& w = window();
    const std::string text = w.GetBin_Card(f.serial);
    for (auto _ : state) w.SetText("large.qmcs", text);
    state.counters["chars"] = double(w.EditField1()->document()->characterCount());
}
BENCHMARK(BM_ShowText10000Pages)->Unit(benchmark::kMillisecond);

#ifdef QM_HAVE_LIBPLIST
// libplist's parse of the serialized document file read as text
// (referenceplist::readAsText), from the file's bytes read beforehand.
void BM_ReferenceParseAsText10000Pages_FromMemory(benchmark::State& state) {
    auto& f = fixture();
    const std::string doc = platform::readFile(f.serial).value_or(std::string());
    uint64_t touched = 0;
    qmbench::warmThenTime(state, "no root or wrong page count",
                          [&] { return referenceplist::parseAsText(doc, touched) == kPages; });
    benchmark::DoNotOptimize(touched);
}
#endif

// ---- The three cards -------------------------------------------------------

struct Cards {
    QTemporaryDir dir;
    std::vector<std::string> paths;
    Cards() {
        for (const benchdocs::Document& d : benchdocs::kDocuments) {
            paths.push_back(dir.path().toStdString() + "/" + d.name + ".qmcs");
            if (!d.write(paths.back())) std::cerr << "could not write " << paths.back() << "\n";
        }
    }
};

Cards& cards() {
    static Cards c;
    return c;
}

// The row of the list that shows the file at path.
int64_t rowOfPath(zovozazor::Window1& w, const std::string& path) {
    for (int64_t r = 0; r < w.Listbox1()->ListCount(); ++r)
        if (w.Listbox1()->Cell(r, zovozazor::Window1::kColPath).toStdString() == path) return r;
    return -1;
}

// The window shown, listing the folder of path.
zovozazor::Window1& windowListing(const std::string& path) {
    zovozazor::Window1& w = window();
    if (!w.isVisible()) {
        w.resize(900, 700);
        w.show();
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (w.Listbox1()->Cell(0, zovozazor::Window1::kColPath).toStdString() != folder)
        w.MakeListRoot(platform::FolderItem(folder));
    QApplication::processEvents();
    return w;
}

// The row selected as a click selects it, until the text is drawn.
void selectAndDraw(zovozazor::Window1& w, int64_t row) {
    w.Listbox1()->setListIndex(row);
    w.EditField1()->viewport()->repaint();
}

// Each side of the selection pair runs in a process of its own: the
// side's heap, caches and the program's state are then those its own work
// left, never the other side's (run after the selection in one process,
// libplist's parse took some 40% longer than alone). The child makes one
// untimed pass, then the pair's timed iterations, and prints the
// milliseconds of each on one line and the minor page faults of each (the
// fresh pages the work touched, getrusage's ru_minflt) on the next; the
// parent reports the milliseconds as its iterations and the faults'
// median as the counter "minflt".
struct Timed {
    std::vector<double> ms;
    std::vector<double> faults;
};
using PairSide = Timed (*)(const std::string& path);

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// work() once untimed, then timed kPairIterations times, each after an
// untimed reset(); empty when any work() answered false.
template <class Work, class Reset>
Timed warmThenTimeMs(Work work, Reset reset) {
    reset();
    if (!work()) return {};
    Timed timed;
    for (int i = 0; i < qmbench::kPairIterations; ++i) {
        reset();
        const long faultsBefore = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        if (!work()) return {};
        timed.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        timed.faults.push_back(double(minorFaults() - faultsBefore));
    }
    return timed;
}

template <class Work>
Timed warmThenTimeMs(Work work) {
    return warmThenTimeMs(work, [] {});
}

Timed selectionSide(const std::string& path) {
    zovozazor::Window1& w = windowListing(path);
    const int64_t row = rowOfPath(w, path);
    return warmThenTimeMs(
        [&] {
            selectAndDraw(w, row);
            return !w.EditField1()->document()->isEmpty();
        },
        [&] { selectAndDraw(w, 0); });  // the folder's row: an empty view
}

Timed readFileSide(const std::string& path) {
    const platform::FolderItem file(path);
    return warmThenTimeMs([&] {
        const std::optional<std::string> bytes = platform::readFile(file);
        benchmark::DoNotOptimize(bytes);
        return bytes.has_value();
    });
}

#ifdef QM_HAVE_LIBPLIST
bool referenceParseAsText(const std::string& doc);

Timed referenceAsTextSide(const std::string& path) {
    const std::string doc = platform::readFile(platform::FolderItem(path)).value_or(std::string());
    return warmThenTimeMs([&] { return referenceParseAsText(doc); });
}

Timed referenceOuterOnlySide(const std::string& path) {
    const std::string doc = platform::readFile(platform::FolderItem(path)).value_or(std::string());
    return warmThenTimeMs([&] { return referenceplist::parseOuterOnly(doc); });
}
#endif

struct NamedSide {
    const char* name;
    PairSide run;
};

const NamedSide kPairSides[] = {
    {"BM_SelectionToTextOnScreen", selectionSide},
    {"BM_ReadFileOnly", readFileSide},
#ifdef QM_HAVE_LIBPLIST
    {"BM_ReferenceParseCardAsText_FromMemory", referenceAsTextSide},
    {"BM_ReferenceParseCardOuterOnly_FromMemory", referenceOuterOnlySide},
#endif
};

// One side of the pair for the card, run in a child process of its own.
void BM_PairSideOwnProcess(benchmark::State& state, size_t side, size_t card) {
    const std::string& path = cards().paths[card];
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--pair-side=%1:").arg(side) + QString::fromStdString(path)});
    std::vector<double> figures[2];
    if (child.waitForFinished(-1) && child.exitCode() == 0) {
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (size_t line = 0; line < 2 && line < size_t(lines.size()); ++line)
            for (const QByteArray& figure : lines[qsizetype(line)].split(' '))
                if (!figure.trimmed().isEmpty()) figures[line].push_back(figure.trimmed().toDouble());
    }
    const std::vector<double>& ms = figures[0];
    std::vector<double>& faults = figures[1];
    if (ms.size() != size_t(qmbench::kPairIterations) || faults.size() != ms.size()) {
        state.SkipWithError("the measuring process failed");
        return;
    }
    size_t i = 0;
    for (auto _ : state) state.SetIterationTime(ms[i++] / 1000.0);
    state.counters["file_MB"] = double(platform::FolderItem(path).length()) / 1e6;
    std::nth_element(faults.begin(), faults.begin() + faults.size() / 2, faults.end());
    state.counters["minflt"] = faults[faults.size() / 2];
}

// The selection once, in this process: milliseconds from the click to the
// text drawn (-1 when no text showed).
double selectOnceMs(const std::string& path) {
    zovozazor::Window1& w = windowListing(path);
    const int64_t row = rowOfPath(w, path);
    QElapsedTimer clock;
    clock.start();
    selectAndDraw(w, row);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return w.EditField1()->document()->isEmpty() ? -1 : ms;
}

// Runs this program with one option and reads the figure it prints.
double childFigure(const QString& option, const std::string& path) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {option + QString::fromStdString(path)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return -1;
    return child.readAllStandardOutput().trimmed().toDouble();
}

// Each iteration one fresh process that measures once and prints the
// milliseconds it took.
void timedInFreshProcesses(benchmark::State& state, const QString& option, size_t card) {
    const std::string& path = cards().paths[card];
    for (auto _ : state) {
        const double ms = childFigure(option, path);
        if (ms < 0) state.SkipWithError("the measuring process failed");
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_SelectionToTextOnScreen_FreshProcess(benchmark::State& state, size_t card) {
    timedInFreshProcesses(state, QStringLiteral("--select-once="), card);
}

// The card loaded as the list's selection loads it (password check
// included), in this process: the growth of the peak resident size over
// the file's size.
double loadPeakOverFile(const std::string& path) {
    const double before = benchmemory::resetPeakRssKB();
    {
        CardDB doc;
        doc.pPath = path;
        if (!doc.CheckPasswd() || doc.InitAppClass(true, false) != 0 || doc.PagesToShow() != benchdocs::kPages) return -1;
    }
    return (benchmemory::peakRssKB() - before) / (double(platform::FolderItem(path).length()) / 1024.0);
}

// The card loaded, then saved anew beside it: the growth of the peak
// resident size during the save over the size written.
double savePeakOverWritten(const std::string& path) {
    CardDB doc;
    doc.pPath = path;
    if (!doc.CheckPasswd() || doc.InitAppClass(true, false) != 0) return -1;
    const platform::FolderItem out(path + ".saved");
    doc.pDoc = out;
    const double before = benchmemory::resetPeakRssKB();
    if (!doc.SaveFileClass()) return -1;
    const double growth = benchmemory::peakRssKB() - before;
    const double written = double(out.length()) / 1024.0;
    std::filesystem::remove(out.path());
    return growth / written;
}

void BM_LoadPeakMemory(benchmark::State& state, size_t card) {
    double ratio = -1;
    for (auto _ : state) ratio = childFigure(QStringLiteral("--load-peak="), cards().paths[card]);
    if (ratio < 0) state.SkipWithError("the measuring process failed");
    state.counters["peak_over_file"] = ratio;
}

void BM_SavePeakMemory(benchmark::State& state, size_t card) {
    double ratio = -1;
    for (auto _ : state) ratio = childFigure(QStringLiteral("--save-peak="), cards().paths[card]);
    if (ratio < 0) state.SkipWithError("the measuring process failed");
    state.counters["peak_over_written"] = ratio;
}

#ifdef QM_HAVE_LIBPLIST
// libplist's parse of the card's bytes (read beforehand) as a text reader
// makes it (referenceplist::readAsText).
bool referenceParseAsText(const std::string& doc) {
    uint64_t touched = 0;
    const bool ok = referenceplist::parseAsText(doc, touched) == benchdocs::kPages;
    benchmark::DoNotOptimize(touched);
    return ok;
}

void BM_ReferenceParseCardAsText_FromMemory_FreshProcess(benchmark::State& state, size_t card) {
    timedInFreshProcesses(state, QStringLiteral("--reference-once="), card);
}
#endif

// ---- A long session ------------------------------------------------------------
//
// The main window of one process, its list showing a folder of mixed
// documents: the three cards of 10,000 pages, a card of 1,000 pages, a card
// of 20 pages and a board of a few days. 50 selections go through them in a
// fixed order that shows a small document after each large one and ends on
// the small card, each drawn and the events it left processed, as a user
// leaves the window between clicks. The resident size at the end tells what
// a long session keeps (rss_MB), and again after the window was left on the
// small card for two seconds (idle_rss_MB); the milliseconds are all 50
// selections'.

constexpr const char* kSessionSmallCard = "small.qmcs";
constexpr const char* kSessionMediumCard = "medium.qmcs";
constexpr const char* kSessionBoard = "days.qmbs";

// The documents of the session written into folder.
bool writeSessionDocuments(const std::string& folder) {
    bool ok = true;
    for (const benchdocs::Document& d : benchdocs::kDocuments) ok = d.write(folder + "/" + d.name + ".qmcs") && ok;
    ok = samplenotebook::WriteLargeCard(folder + "/" + kSessionMediumCard, 1000) && ok;
    ok = samplenotebook::WriteLargeCard(folder + "/" + kSessionSmallCard, 20) && ok;
    return testsupport::WriteSerialBoard(platform::FolderItem(folder + "/" + kSessionBoard),
                                         {{2024, 1, 1, "元日。"}, {2024, 2, 14, "チョコレートを買う。"},
                                          {2024, 12, 31, "大晦日。"}}) &&
           ok;
}

// The order of one round (five rounds make the session).
const char* const kSessionRound[] = {"sample.qmcs", kSessionSmallCard, "styledRuns.qmcs", kSessionBoard,
                                     "plain.qmcs",  kSessionSmallCard, kSessionMediumCard, kSessionBoard,
                                     "sample.qmcs", kSessionSmallCard};
constexpr int kSessionRounds = 5;

struct Session {
    double rssMB, idleRssMB, ms;
};

// The session in this process over the documents in folder, or nothing
// when a document showed no text.
std::optional<Session> runSession(const std::string& folder) {
    zovozazor::Window1& w = windowListing(folder + "/" + kSessionSmallCard);
    double ms = 0;
    for (int round = 0; round < kSessionRounds; ++round)
        for (const char* name : kSessionRound) {
            const int64_t row = rowOfPath(w, folder + "/" + name);
            QElapsedTimer clock;
            clock.start();
            selectAndDraw(w, row);
            ms += double(clock.nsecsElapsed()) / 1e6;
            if (w.EditField1()->document()->isEmpty()) return std::nullopt;
            QApplication::processEvents();
        }
    const double rss = benchmemory::statusKB("VmRSS:") / 1024.0;
    QEventLoop idle;
    QTimer::singleShot(2000, &idle, &QEventLoop::quit);
    idle.exec();
    return Session{rss, benchmemory::statusKB("VmRSS:") / 1024.0, ms};
}

void BM_SessionResidentSize(benchmark::State& state) {
    QTemporaryDir dir;
    if (!writeSessionDocuments(dir.path().toStdString())) return state.SkipWithError("could not write the documents");
    double rss = -1, idleRss = -1, ms = -1;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--session=") + dir.path()});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) return state.SkipWithError("the session failed");
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3) return state.SkipWithError("the session printed no figures");
        rss = figures[0].toDouble();
        idleRss = figures[1].toDouble();
        ms = figures[2].toDouble();
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rss_MB"] = rss;
    state.counters["idle_rss_MB"] = idleRss;
    state.counters["selections"] = double(kSessionRounds * std::size(kSessionRound));
}

void RegisterCardBenchmarks() {
    for (size_t card = 0; card < std::size(benchdocs::kDocuments); ++card) {
        const std::string name = benchdocs::kDocuments[card].name;
        for (size_t side = 0; side < std::size(kPairSides); ++side)
            benchmark::RegisterBenchmark((std::string(kPairSides[side].name) + "/" + name).c_str(), BM_PairSideOwnProcess,
                                         side, card)
                ->UseManualTime()->Iterations(qmbench::kPairIterations)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SelectionToTextOnScreen_FreshProcess/" + name).c_str(),
                                     BM_SelectionToTextOnScreen_FreshProcess, card)
            ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
#ifdef QM_HAVE_LIBPLIST
        benchmark::RegisterBenchmark(("BM_ReferenceParseCardAsText_FromMemory_FreshProcess/" + name).c_str(),
                                     BM_ReferenceParseCardAsText_FromMemory_FreshProcess, card)
            ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
#endif
        benchmark::RegisterBenchmark(("BM_LoadPeakMemory/" + name).c_str(), BM_LoadPeakMemory, card)
            ->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SavePeakMemory/" + name).c_str(), BM_SavePeakMemory, card)
            ->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

// The modes in which this program measures one thing and prints it.
std::optional<int> RunChildMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* option) -> std::optional<std::string> {
            if (arg.rfind(option, 0) != 0) return std::nullopt;
            return arg.substr(std::strlen(option));
        };
        double figure = -1;
        if (auto folder = value("--session=")) {
            const std::optional<Session> session = runSession(*folder);
            if (!session) return 1;
            std::cout << session->rssMB << " " << session->idleRssMB << " " << session->ms << "\n";
            return 0;
        }
        if (auto sidePath = value("--pair-side=")) {
            const size_t colon = sidePath->find(':');
            const size_t side = colon == std::string::npos ? std::size(kPairSides) : std::stoul(sidePath->substr(0, colon));
            if (side >= std::size(kPairSides)) return 1;
            const Timed timed = kPairSides[side].run(sidePath->substr(colon + 1));
            for (double m : timed.ms) std::cout << m << " ";
            std::cout << "\n";
            for (double f : timed.faults) std::cout << f << " ";
            std::cout << "\n";
            return timed.ms.empty() ? 1 : 0;
        }
        if (auto path = value("--select-once=")) figure = selectOnceMs(*path);
        else if (auto path = value("--load-peak=")) figure = loadPeakOverFile(*path);
        else if (auto path = value("--save-peak=")) figure = savePeakOverWritten(*path);
#ifdef QM_HAVE_LIBPLIST
        else if (auto path = value("--reference-once=")) {
            // The file in memory before the clock starts.
            const std::optional<std::string> doc = platform::readFile(platform::FolderItem(*path));
            const auto start = std::chrono::steady_clock::now();
            if (doc && referenceParseAsText(*doc))
                figure = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
#endif
        else if (auto dir = value("--write-cards=")) {
            bool ok = true;
            for (const benchdocs::Document& d : benchdocs::kDocuments) ok = d.write(*dir + "/" + d.name + ".qmcs") && ok;
            return ok ? 0 : 1;
        } else continue;
        std::cout << figure << "\n";
        return figure < 0 ? 1 : 0;
    }
    return std::nullopt;
}

} // namespace

BENCHMARK(BM_ListFolder5000Documents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceReaddirStatWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardToText10000Pages_Serialized)->Apply(qmbench::pairSide);
BENCHMARK(BM_CardLoadOnly10000Pages_Serialized)->Apply(qmbench::pairSide);
#ifdef QM_HAVE_LIBPLIST
BENCHMARK(BM_ReferenceParseAsText10000Pages_FromMemory)->Apply(qmbench::pairSide);
#endif
BENCHMARK(BM_CardToText10000Pages_Container)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardTextWriterOnly10000Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionResidentSize)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The heap as the program sets it at its start.
    platform::KeepLargeBlocksInHeap();
    // Widgets without a display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (const std::optional<int> child = RunChildMode(argc, argv)) return *child;
    RegisterCardBenchmarks();
    return qmbench::RunBenchmarks(argc, argv);
}
