// The converter's two text readers on large texts: a card text of 10,000
// pages and a board text with an item on every day of 1995 to 2039, each
// read into a new document and saved in the serialized variant. Beside them,
// the main window's way back: the same saved documents loaded and written as
// text, and the text writers alone.
//
// peak_rss_MB is the process's peak resident size (ru_maxrss) during the
// benchmark: the peak is reset before it starts (Linux clear_refs), after
// the fixture is built; where that reset is refused it is the peak of the
// process so far. rss_before_MB is the resident size when it started.
//
// The *PeakMemory benchmarks convert once in a fresh process that holds
// nothing but the text: peak_over_written is the growth of its peak
// resident size over the size of the document written (the document built
// in memory included), save_peak_over_written the growth during the save
// alone, whole_peak_MB the process's whole peak.
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "doctext/doctext.h"
#include "importer/textreaders.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "peakmemory.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace {

constexpr int kPages = 10000;

double peakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Starts a new peak at the current resident size; answers that size.
double resetPeakRssMB(benchmark::State& state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) {
            const double mb = std::stod(line.substr(6)) / 1024.0;
            state.counters["rss_before_MB"] = mb;
            return mb;
        }
    return 0;
}

std::string cardHeader(int i) {
    const std::string n = std::to_string(i);
    const std::string stamps = "\t2021.1.1 / 9:0:0\t2021.1.2 / 10:0:0";
    switch (i % 3) {
    case 0:
        return "出来事\t2021\t" + std::to_string(1 + i % 12) + "\t" + std::to_string(1 + i % 28) +
               "\t一時停止なし\t未完了\t毎月\t繰り上げなし\t予告日数3日\t" + n + stamps;
    case 1:
        return "メモ\tリマインダに表示する" + stamps;
    default:
        return "リンク\t/home/user/doc" + n + ".txt" + stamps;
    }
}

std::string bodyText(const std::string& what) {
    return what + " の本文です。会議の予定と持ち物を書いておきます。\n重要: 資料を忘れないこと。";
}

struct Fixture {
    QTemporaryDir dir;
    platform::FolderItem card{dir.path().toStdString() + "/source.qmcs"};
    platform::FolderItem board{dir.path().toStdString() + "/source.qmbs"};
    platform::FolderItem cardTarget{dir.path().toStdString() + "/converted.qmcs"};
    platform::FolderItem boardTarget{dir.path().toStdString() + "/converted.qmbs"};
    std::string cardText, boardText;
    int64_t boardItems = 0;

    Fixture() {
        std::vector<testsupport::CardTextPage> pages;
        for (int i = 0; i < kPages; ++i)
            pages.push_back({cardHeader(i), "タイトル " + std::to_string(i),
                             testsupport::PlainBody(bodyText("ページ " + std::to_string(i)))});
        testsupport::WriteSerialCardDoc(card, pages);

        std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>> days;
        for (QDate d(1995, 1, 1); d.year() <= 2039; d = d.addDays(1))
            days.emplace_back(d.year(), d.month(), d.day(), bodyText(d.toString(Qt::ISODate).toStdString()));
        boardItems = int64_t(days.size());
        testsupport::WriteSerialBoard(board, days);

        cardText = doctext::CardTextOf(loadCard()).value_or(std::string());
        boardText = doctext::BoardTextOf(loadBoard()).value_or(std::string());
    }

    CardDB loadCard() const {
        CardDB doc;
        doc.pPath = card.nativePath();
        doc.InitAppClass(true, false);
        return doc;
    }
    BoardDB loadBoard() const {
        BoardDB b;
        b.pIdxPath = board.nativePath();
        b.InitAppBclass(false);
        return b;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_CardTextToDocument10000Pages(benchmark::State& state) {
    auto& f = fixture();
    resetPeakRssMB(state);
    for (auto _ : state) {
        CardDB doc;
        doc.InitAppClassEx();
        importer::PutCardText(f.cardText, doc);
        doc.pDoc = f.cardTarget;
        if (doc.pMxPage != kPages || !doc.SaveAndDiscard()) state.SkipWithError("conversion failed");
    }
    state.counters["text_MB"] = double(f.cardText.size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peakRssMB();
}

void BM_BoardTextToDocumentEveryDay(benchmark::State& state) {
    auto& f = fixture();
    resetPeakRssMB(state);
    for (auto _ : state) {
        BoardDB b;
        b.InitAppBclassEx();
        importer::PutBoardText(f.boardText, b);
        b.pDoc = f.boardTarget;
        if (b.pRIcnt != f.boardItems + 1 || !b.SaveAndDiscard()) state.SkipWithError("conversion failed");
    }
    state.counters["items"] = double(f.boardItems);
    state.counters["text_MB"] = double(f.boardText.size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peakRssMB();
}

// The main window's document-to-text: load the saved document, write its text.
void BM_CardDocumentToText10000Pages(benchmark::State& state) {
    auto& f = fixture();
    resetPeakRssMB(state);
    for (auto _ : state) {
        std::string text = doctext::CardTextOf(f.loadCard()).value_or(std::string());
        if (text.size() != f.cardText.size()) state.SkipWithError("wrong text");
        benchmark::DoNotOptimize(text);
    }
    state.counters["peak_rss_MB"] = peakRssMB();
}

void BM_BoardDocumentToTextEveryDay(benchmark::State& state) {
    auto& f = fixture();
    resetPeakRssMB(state);
    for (auto _ : state) {
        std::string text = doctext::BoardTextOf(f.loadBoard()).value_or(std::string());
        if (text.size() != f.boardText.size()) state.SkipWithError("wrong text");
        benchmark::DoNotOptimize(text);
    }
    state.counters["peak_rss_MB"] = peakRssMB();
}

// The text writers alone, on documents already loaded.
void BM_CardTextWriterOnly10000Pages(benchmark::State& state) {
    const CardDB doc = fixture().loadCard();
    for (auto _ : state) benchmark::DoNotOptimize(doctext::CardTextOf(doc));
}

void BM_BoardTextWriterOnlyEveryDay(benchmark::State& state) {
    const BoardDB b = fixture().loadBoard();
    for (auto _ : state) benchmark::DoNotOptimize(doctext::BoardTextOf(b));
}

// In a fresh process: the text at textPath converted into a document saved
// at targetPath; prints the peak's growth over the size written, the save's
// alone, then the whole peak in MB.
int convertOnce(bool card, const std::string& textPath, const std::string& targetPath) {
    const std::optional<std::string> text = platform::readFile(platform::FolderItem(textPath));
    if (!text) return 1;
    const platform::FolderItem target(targetPath);
    const double before = benchmemory::resetPeakRssKB();
    double saveBefore = 0, buildPeak = 0;
    // The peak of the build, then a new peak for the save alone.
    auto save = [&](auto&& write) {
        buildPeak = benchmemory::peakRssKB();
        saveBefore = benchmemory::resetPeakRssKB();
        return write();
    };
    bool ok = false;
    if (card) {
        CardDB doc;
        doc.InitAppClassEx();
        ok = importer::PutCardText(*text, doc) == importer::CardTextResult::Read;
        doc.pDoc = target;
        ok = ok && save([&] { return doc.SaveAndDiscard(); });
    } else {
        BoardDB b;
        b.InitAppBclassEx();
        ok = importer::PutBoardText(*text, b) == importer::BoardTextResult::Read;
        b.pDoc = target;
        ok = ok && save([&] { return b.SaveAndDiscard(); });
    }
    if (!ok) return 1;
    const double savePeak = benchmemory::peakRssKB();
    const double written = double(target.length()) / 1024.0;
    std::cout << (std::max(buildPeak, savePeak) - before) / written << " " << (savePeak - saveBefore) / written << " "
              << std::max(buildPeak, savePeak) / 1024.0 << "\n";
    return 0;
}

void BM_TextToDocumentPeakMemory(benchmark::State& state, bool card) {
    auto& f = fixture();
    const std::string textPath = f.dir.path().toStdString() + (card ? "/card.txt" : "/board.txt");
    const platform::FolderItem target(f.dir.path().toStdString() + (card ? "/peak.qmcs" : "/peak.qmbs"));
    if (!platform::writeFileAtomic(platform::FolderItem(textPath), card ? f.cardText : f.boardText))
        state.SkipWithError("could not write the text");
    double ratio = -1, save = -1, whole = -1;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromStdString(std::string(card ? "--card-peak=" : "--board-peak=") + textPath),
                     QString::fromStdString(target.nativePath())});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) state.SkipWithError("the measuring process failed");
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() == 3) ratio = figures[0].toDouble(), save = figures[1].toDouble(), whole = figures[2].toDouble();
    }
    state.counters["peak_over_written"] = ratio;
    state.counters["save_peak_over_written"] = save;
    state.counters["whole_peak_MB"] = whole;
    state.counters["written_MB"] = double(target.length()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK_CAPTURE(BM_TextToDocumentPeakMemory, card, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextToDocumentPeakMemory, board, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardTextToDocument10000Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardTextToDocumentEveryDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardDocumentToText10000Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardDocumentToTextEveryDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardTextWriterOnly10000Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardTextWriterOnlyEveryDay)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The heap as the program sets it at its start.
    platform::KeepLargeBlocksInHeap();
    QCoreApplication app(argc, argv);
    for (const char* option : {"--card-peak=", "--board-peak="})
        if (argc == 3 && std::strncmp(argv[1], option, std::strlen(option)) == 0)
            return convertOnce(option[2] == 'c', argv[1] + std::strlen(option), argv[2]);
    return qmbench::RunBenchmarks(argc, argv);
}
