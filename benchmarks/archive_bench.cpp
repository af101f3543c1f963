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

#include "benchdocuments.h"
#include "peakmemory.h"
#include "referenceplist.h"

#include <cstring>
#include <fstream>
#include <map>
#include <iostream>

namespace {

using benchdocs::kPages;

const std::vector<CocoaSerialize::Record>& pages(size_t count = kPages) { return benchdocs::styledPages(count); }

CocoaSerialize writer(const std::vector<CocoaSerialize::Record>& p, int mode) { return benchdocs::cardWriter(p, mode); }

using benchmemory::peakRssKB;
using benchmemory::resetPeakRssKB;

QByteArray documentBytes(int mode) {
    return *writer(pages(), mode).ArchiveData();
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
        benchmark::DoNotOptimize(w.ArchiveData());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteScaling)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Saving, as a document saves (the archive streamed into a new file beside
// the target, then put in its place), for the same page counts.
void BM_SaveScaling(benchmark::State& state) {
    const auto& p = pages(size_t(state.range(0)));
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/doc.qmcs").toStdString();
    for (auto _ : state) {
        CocoaSerialize w = writer(p, 0);
        if (!w.SaveData(path, false, std::nullopt)) state.SkipWithError("SaveData failed");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveScaling)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN)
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
    const QByteArray doc = *writer(pages(size_t(state.range(0))), 0).ArchiveData();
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
BENCHMARK(BM_ReferenceWriteScaling)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN)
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
