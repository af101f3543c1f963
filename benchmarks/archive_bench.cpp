// The serialized-document archive of a card document of 10,000 styled
// pages (about 16 MB): writing it, reading it back, and how writing grows
// with the page count. Beside them, where libplist is installed, its
// parse (the outer list and every nested archive) and its writer on the
// same document, measured in the same run.
//
// peak_over_file is the growth of the peak resident size while the
// document loads in a fresh process (the peak reset first through
// clear_refs), over the file's size.
//
//   archive_bench [benchmark options]
//   archive_bench --write-document=PATH   writes the 10,000-page document
//                                         to PATH and exits (for timing
//                                         other readers on the same file)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "carddoc/carddb.h"
#include "foundation/cocoaserialize.h"
#include "platform/files.h"

#include "referenceplist.h"

#include <malloc.h>

#include <cstring>
#include <fstream>
#include <map>
#include <iostream>

namespace {

constexpr int kPages = 10000;

platform::TextAttributes runStyle(const char* font, double size, bool bold, bool italic, bool underline,
                                  int red) {
    platform::TextAttributes a;
    platform::TextFont f;
    f.name = QString::fromUtf8(font);
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    a.font = f;
    if (underline) a.underline = 1;
    a.color = platform::TextColor::fromRgb8(red, 0, 0);
    a.paragraphStyle = platform::ParagraphStyle{};
    return a;
}

AttributedString::Handle body(int i) {
    auto t = std::make_shared<platform::AttributedText>();
    const QString n = QString::number(i);
    t->append(platform::AttributedText(
        QString::fromUtf8("ページ %1 の本文です。会議の予定と持ち物、連絡先と次回までの宿題を書いておきます。\n").arg(n),
        runStyle("HiraginoSans-W3", 12, false, false, false, 0)));
    t->append(platform::AttributedText(QString::fromUtf8("重要: 𠮷野家の前で待ち合わせ。"),
                                       runStyle("HiraginoSans-W6", 14, true, false, false, 200)));
    t->append(platform::AttributedText(
        QStringLiteral("\nPlain English notes follow, with a few more words on page ") + n + QStringLiteral(".\n"),
        runStyle("Helvetica", 12, false, true, true, 0)));
    t->append(platform::AttributedText(QString::fromUtf8("締め切り: 金曜日の正午まで。"),
                                       runStyle("HiraginoSans-W3", 12, false, false, true, 120)));
    return t;
}

CocoaSerialize::Record page(int i) {
    CocoaSerialize::Record p;
    p[1] = int64_t(1 + i % 3);
    p[2] = int64_t(i);
    p[3] = std::string("2021.1.1 / 9:0:0");
    p[4] = std::string("2021.1.2 / 10:0:0");
    for (int k : {5, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 31, 51, 52, 53, 54, 55, 56}) p[k] = int64_t(k % 4);
    p[11] = int64_t(2021);
    p[12] = int64_t(1 + i % 12);
    p[13] = int64_t(1 + i % 28);
    p[41] = std::string("styled bytes");
    p[42] = std::string("0");
    p[43] = std::string("予定 ") + std::to_string(i);
    p[44] = body(i);
    p[61] = int64_t(0);
    return p;
}

// The first `count` pages (made once per count).
const std::vector<CocoaSerialize::Record>& pages(size_t count = kPages) {
    static std::map<size_t, std::vector<CocoaSerialize::Record>> made;
    auto it = made.find(count);
    if (it == made.end()) {
        std::vector<CocoaSerialize::Record> v;
        v.reserve(count);
        for (size_t i = 0; i < count; ++i) v.push_back(page(int(i)));
        it = made.emplace(count, std::move(v)).first;
    }
    return it->second;
}

// The card document's layout: header, three preference arrays (a new
// card's, with the page count and cipher mode), pages.
CocoaSerialize writer(const std::vector<CocoaSerialize::Record>& p, int mode) {
    CardDB card;
    card.InitAppClassEx();
    card.pPref[CardDB::pPref_PageCount] = int64_t(p.size());
    card.pPref[CardDB::pPref_CipherMode] = mode;
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddArrayInteger(card.pPref);
    w.AddArrayInteger(card.pPref2);
    w.AddArrayString(card.pPrefS);
    w.AddDictionaryCard(p, mode);
    return w;
}

// Starts a new peak at the current resident size, freed memory given back
// first; answers that size in KB.
double resetPeakRssKB() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

double peakRssKB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

QByteArray documentBytes(int mode) {
    return *platform::archivedData(writer(pages(), mode).OutAry);
}

void BM_WriteDocument(benchmark::State& state) {
    const int mode = int(state.range(0));
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/doc.qmcs").toStdString();
    const auto& p = pages();
    int64_t bytes = 0;
    for (auto _ : state) {
        CocoaSerialize w = writer(p, mode);
        if (!w.SaveData(path, false, std::nullopt)) state.SkipWithError("SaveData failed");
        bytes = platform::FolderItem(path).length();
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_WriteDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Writing in memory for growing page counts: linear growth shows as O(N).
void BM_WriteScaling(benchmark::State& state) {
    const auto& p = pages(size_t(state.range(0)));
    for (auto _ : state) {
        CocoaSerialize w = writer(p, 0);
        benchmark::DoNotOptimize(platform::archivedData(w.OutAry));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteScaling)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The outer archive only: the figure to set beside another reader's parse.
void BM_LoadOuterArchive(benchmark::State& state) {
    const QByteArray doc = documentBytes(0);
    for (auto _ : state) {
        platform::ArchiveValue root = CocoaSerialize::LoadBytes(std::string_view(doc.constData(), size_t(doc.size())));
        if (root.isNil()) state.SkipWithError("no root");
    }
}
BENCHMARK(BM_LoadOuterArchive)->Unit(benchmark::kMillisecond);

// What the card document does: load the file and restore every page with
// its nested attributed-text archive.
void BM_ReadDocument(benchmark::State& state) {
    const int mode = int(state.range(0));
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/doc.qmcs").toStdString();
    if (!writer(pages(), mode).SaveData(path, false, std::nullopt)) state.SkipWithError("SaveData failed");
    for (auto _ : state) {
        CocoaSerialize r;
        platform::ArchiveValue root = r.LoadData(path);
        std::vector<CocoaSerialize::Record> back;
        r.RestoreDictionaryCard(root, 4, back, mode);
        if (back.size() != size_t(kPages)) state.SkipWithError("pages lost");
    }
}
BENCHMARK(BM_ReadDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The card document's own load of the file at path (password check
// included), in this process: the growth of the peak resident size over
// the file's size.
double loadPeakOverFile(const std::string& path) {
    const double before = resetPeakRssKB();
    {
        CardDB doc;
        doc.pPath = path;
        if (!doc.CheckPasswd()) return -1;
        doc.InitAppClass(true, false);
        if (doc.PagesToShow() != kPages) return -1;
    }
    return (peakRssKB() - before) / (double(platform::FolderItem(path).length()) / 1024.0);
}

// The same measured in a fresh process, whose heap no earlier benchmark
// has shaped.
void BM_CardLoadPeakMemory(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/doc.qmcs").toStdString();
    if (!writer(pages(), 0).SaveData(path, false, std::nullopt)) state.SkipWithError("SaveData failed");
    double ratio = -1;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load-peak=") + QString::fromStdString(path)});
        if (!child.waitForFinished(-1)) state.SkipWithError("the measuring process failed");
        ratio = child.readAllStandardOutput().trimmed().toDouble();
        if (ratio < 0) state.SkipWithError("the document did not load");
    }
    state.counters["file_MB"] = double(platform::FolderItem(path).length()) / 1e6;
    state.counters["peak_over_file"] = ratio;
}
BENCHMARK(BM_CardLoadPeakMemory)->Unit(benchmark::kMillisecond);

#ifdef QM_HAVE_LIBPLIST
// libplist's parse of the same document: the outer list and every nested
// archive in it.
void BM_ReferenceParseWithNested(benchmark::State& state) {
    const QByteArray doc = documentBytes(0);
    size_t count = 0;
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_bin(doc.constData(), uint32_t(doc.size()), &root);
        if (!root) state.SkipWithError("no root");
        std::vector<plist_t> nested = referenceplist::nestedOf(root);
        count = nested.size();
        for (plist_t p : nested) plist_free(p);
        plist_free(root);
    }
    state.counters["nested"] = double(count);
}
BENCHMARK(BM_ReferenceParseWithNested)->Unit(benchmark::kMillisecond);

// libplist's writer on the same document (parsed beforehand): every nested
// archive written, then the outer list.
void BM_ReferenceWriteScaling(benchmark::State& state) {
    const QByteArray doc = *platform::archivedData(writer(pages(size_t(state.range(0))), 0).OutAry);
    plist_t root = nullptr;
    plist_from_bin(doc.constData(), uint32_t(doc.size()), &root);
    std::vector<plist_t> nested = referenceplist::nestedOf(root);
    for (auto _ : state) {
        for (plist_t p : nested) {
            char* bytes = nullptr;
            uint32_t length = 0;
            plist_to_bin(p, &bytes, &length);
            plist_to_bin_free(bytes);
        }
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bytes, &length);
        plist_to_bin_free(bytes);
    }
    for (plist_t p : nested) plist_free(p);
    plist_free(root);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReferenceWriteScaling)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const char* opt = "--write-document=";
        const char* peak = "--load-peak=";
        if (std::strncmp(argv[i], peak, std::strlen(peak)) == 0) {
            std::cout << loadPeakOverFile(argv[i] + std::strlen(peak)) << "\n";
            return 0;
        }
        if (std::strncmp(argv[i], opt, std::strlen(opt)) == 0) {
            const std::string path = argv[i] + std::strlen(opt);
            const bool ok = writer(pages(), 0).SaveData(path, false, std::nullopt);
            std::cout << (ok ? "wrote " : "could not write ") << path << "\n";
            return ok ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
