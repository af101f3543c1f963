// Card documents of 10,000 styled pages: building from card text, saving
// the serialized variant, and loading both variants.
//
// BM_OpenCard/<card>: a serialized card opened as the main window opens
// it to show it (password check, load, the card's text made), once in a
// fresh process each iteration: the time (manual) and the growth of the
// peak resident size (peak_MB), with whether the text was made (shown: 1,
// refused: 0). The cards: the sample notebook's large card of 10,000 and
// of 20,000 pages, and the hostile ones of tests/support/hostilecard.h
// (1,000 and 65,535 pages whose titles name one text of a million
// characters; one page with a title of 8,000 characters named 65,535 times
// beside 24 MB of bytes nothing names).
//
//   carddoc_bench [benchmark options]
//   carddoc_bench --open-once=PATH   opens the card once and prints
//                                    "milliseconds peak-MB shown"
//   carddoc_bench --write-cards=DIR  writes the opened cards to DIR as
//                                    <name>.qmcs (to try them in the program)
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>

#include "carddoc/carddb.h"
#include "doctext/doctext.h"
#include "foundation/styledtext.h"
#include "peakmemory.h"
#include "samplenotebook.h"
#include "support/carddocbuilder.h"
#include "support/hostilecard.h"

namespace {

constexpr int kPages = 10000;

Globals::StyledText body(int i) {
    Globals::StyledText st;
    Globals::StyleRun a;
    a.font = "Hiragino Kaku Gothic ProN W3";
    a.size = 12;
    a.text = "ページ " + std::to_string(i) + " の本文です。会議の予定と持ち物を書いておきます。\n";
    Globals::StyleRun b = a;
    b.bold = true;
    b.size = 14;
    b.color = Globals::StyleRun::rgb(200, 0, 0);
    b.text = "重要: 資料を忘れないこと。";
    Globals::StyleRun c = a;
    c.underline = true;
    c.text = "\nPlain English text follows, with a few more words on the second line.";
    st.runs = {a, b, c};
    return st;
}

std::vector<testsupport::CardTextPage> textPages() {
    std::vector<testsupport::CardTextPage> pages;
    pages.reserve(kPages);
    for (int i = 0; i < kPages; ++i) {
        std::string header = i % 3 == 0   ? "出来事\t2021\t" + std::to_string(1 + i % 12) + "\t" + std::to_string(1 + i % 28) +
                                                "\t一時停止なし\t未完了\t毎月\t繰り上げなし\t予告日数3日\t" + std::to_string(i) +
                                                "\t2021.1.1 / 9:0:0\t2021.1.2 / 10:0:0"
                             : i % 3 == 1 ? "メモ\tリマインダに表示する\t2021.1.1 / 9:0:0\t"
                                          : "リンク\t/home/user/doc" + std::to_string(i) + ".txt\t2021.1.1 / 9:0:0\t";
        pages.push_back({header, "タイトル " + std::to_string(i), body(i).toAttributedText()});
    }
    return pages;
}

struct Fixture {
    QTemporaryDir dir;
    std::vector<testsupport::CardTextPage> pages = textPages();
    platform::FolderItem serial{dir.path().toStdString() + "/bench.qmcs"};
    platform::FolderItem container{dir.path().toStdString() + "/bench.qmc"};

    Fixture() {
        CardDB doc;
        testsupport::BuildCardDoc(doc, pages);
        doc.pDoc = serial;
        doc.SaveFileClass();
        testsupport::ContainerCardDoc c;
        for (int i = 0; i < kPages; ++i) {
            testsupport::ContainerPage p;
            p.kind = i % 2;
            p.title = "タイトル " + std::to_string(i);
            p.styleData = Globals::gStyleGet(body(i));
            c.pages.push_back(std::move(p));
        }
        c.writeTo(container);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BuildFromCardText(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        CardDB doc;
        testsupport::BuildCardDoc(doc, f.pages);
        benchmark::DoNotOptimize(doc.pMxPage);
    }
}

void BM_SaveSerialized(benchmark::State& state) {
    auto& f = fixture();
    CardDB doc;
    testsupport::BuildCardDoc(doc, f.pages);
    doc.pDoc = platform::FolderItem(f.dir.path().toStdString() + "/saved.qmcs");
    for (auto _ : state) {
        if (!doc.SaveFileClass()) state.SkipWithError("save failed");
    }
}

void BM_LoadSerialized(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        CardDB doc;
        doc.pPath = f.serial.nativePath();
        doc.CheckPasswd();
        doc.InitAppClass(true, false);
        if (doc.pPref[2] != kPages) state.SkipWithError("wrong page count");
    }
}

void BM_LoadContainer(benchmark::State& state) {
    auto& f = fixture();
    testsupport::CardTypeFallback types;
    for (auto _ : state) {
        CardDB doc;
        doc.pPath = f.container.nativePath();
        doc.CheckPasswd();
        doc.InitAppClass(true, false);
        if (doc.pPref[2] != kPages) state.SkipWithError("wrong page count");
    }
}

// ---- Opening a card to show it, in a fresh process -----------------------

struct OpenedCard {
    const char* name;
    bool (*write)(const std::string& path);
};

const OpenedCard kOpenedCards[] = {
    {"sample10000", [](const std::string& p) { return samplenotebook::WriteLargeCard(p, 10000); }},
    {"sample20000", [](const std::string& p) { return samplenotebook::WriteLargeCard(p, 20000); }},
    {"sharedTitle1000", [](const std::string& p) { return testsupport::WriteSharedTitleCard(p, 1000, 1000000); }},
    {"sharedTitle65535", [](const std::string& p) { return testsupport::WriteSharedTitleCard(p, 65535, 1000000); }},
    {"repeatedPagePadded",
     [](const std::string& p) { return testsupport::WriteRepeatedPageCard(p, 65535, 8000, int64_t(24) << 20); }},
};

// The card at path opened once in this process: milliseconds, growth of
// the peak resident size in MB, and 1 when its text was made.
std::string openOnce(const std::string& path) {
    const double before = benchmemory::resetPeakRssKB();
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    {
        CardDB doc;
        doc.pPath = path;
        if (doc.CheckPasswd() && doc.InitAppClass(true, false) == 0) shown = doctext::CardTextOf(doc).has_value();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::ostringstream out;
    out << ms << " " << (benchmemory::peakRssKB() - before) / 1024.0 << " " << (shown ? 1 : 0);
    return out.str();
}

void BM_OpenCard(benchmark::State& state, size_t card) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/card.qmcs").toStdString();
    if (!kOpenedCards[card].write(path)) {
        state.SkipWithError("could not write the card");
        return;
    }
    double peak = 0, shown = -1;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-once=") + QString::fromStdString(path)});
        double ms = -1;
        if (child.waitForFinished(-1) && child.exitCode() == 0) {
            std::istringstream in(child.readAllStandardOutput().toStdString());
            double mb = -1;
            in >> ms >> mb >> shown;
            peak = std::max(peak, mb);
        }
        if (ms < 0) {
            state.SkipWithError("the measuring process failed");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["file_MB"] = double(platform::FolderItem(path).length()) / 1e6;
    state.counters["peak_MB"] = peak;
    state.counters["shown"] = shown;
}

} // namespace

BENCHMARK(BM_BuildFromCardText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSerialized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSerialized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadContainer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* once = "--open-once=";
    const char* write = "--write-cards=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], once, std::strlen(once)) == 0) {
            std::cout << openOnce(argv[i] + std::strlen(once)) << "\n";
            return 0;
        }
        if (std::strncmp(argv[i], write, std::strlen(write)) == 0) {
            bool ok = true;
            for (const OpenedCard& card : kOpenedCards)
                ok = card.write(std::string(argv[i] + std::strlen(write)) + "/" + card.name + ".qmcs") && ok;
            return ok ? 0 : 1;
        }
    }
    for (size_t card = 0; card < std::size(kOpenedCards); ++card)
        benchmark::RegisterBenchmark((std::string("BM_OpenCard/") + kOpenedCards[card].name).c_str(), BM_OpenCard, card)
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    return qmbench::RunBenchmarks(argc, argv);
}
