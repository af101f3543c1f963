// The serialized-document archive of a card document of 10,000 styled
// pages (about 16 MB): writing it, reading it back, and how writing grows
// with the page count. Beside them, where libplist is installed, in the
// same run: its parse of the same document read as text (each nested
// archive freed once read; the bytes already in memory) and its writer on
// the same document, in memory and saved to a file as ours is. Each pair
// runs alike (benchpairs.h); README.md says what each side does and how to
// run them.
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
#include "benchpairs.h"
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

// The page counts the writers are measured for, the same on both sides:
// linear growth shows as O(N). Fewer iterations than the other pairs, as
// the reference's writer takes seconds for the largest.
void scalingPairSide(benchmark::internal::Benchmark* b) {
    b->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
}

// Writing in memory, from the pages: every page's styled text archived,
// then the outer archive.
void BM_WriteScaling(benchmark::State& state) {
    const auto& p = pages(size_t(state.range(0)));
    qmbench::warmThenTime(state, "ArchiveData failed", [&] {
        CocoaSerialize w = writer(p, 0);
        const std::optional<QByteArray> bytes = w.ArchiveData();
        benchmark::DoNotOptimize(bytes);
        return bytes.has_value();
    });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteScaling)->Apply(scalingPairSide);

// Saving, as a document saves (the archive streamed into a new file beside
// the target, synced, then put in its place), for the same page counts.
void BM_SaveScaling(benchmark::State& state) {
    const auto& p = pages(size_t(state.range(0)));
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/doc.qmcs").toStdString();
    qmbench::warmThenTime(state, "SaveData failed", [&] { return writer(p, 0).SaveData(path, false, std::nullopt); });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveScaling)->Apply(scalingPairSide);

// The outer archive only, from its bytes in memory: the figure to set
// beside another reader's parse of the outer list
// (BM_ReferenceParseOuterOnly_FromMemory).
void BM_LoadOuterArchive(benchmark::State& state) {
    const QByteArray doc = documentBytes(0);
    qmbench::warmThenTime(state, "no root", [&] {
        return !CocoaSerialize::LoadBytes(std::string_view(doc.constData(), size_t(doc.size()))).isNil();
    });
}
BENCHMARK(BM_LoadOuterArchive)->Apply(qmbench::pairSide);

// What the card document does: load the file (read inside the timing) and
// restore every page with its nested attributed-text archive, all pages
// kept until the end.
void BM_ReadDocument(benchmark::State& state) {
    const int mode = int(state.range(0));
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/doc.qmcs").toStdString();
    if (!writer(pages(), mode).SaveData(path, false, std::nullopt)) state.SkipWithError("SaveData failed");
    qmbench::warmThenTime(state, "pages lost", [&] {
        CocoaSerialize r;
        platform::ArchiveValue root = r.LoadData(path);
        std::vector<CocoaSerialize::Record> back;
        r.RestoreDictionaryCard(root, 4, back, mode);
        return back.size() == size_t(kPages);
    });
}
BENCHMARK(BM_ReadDocument)->Arg(0)->Arg(1)->Apply(qmbench::pairSide);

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
// libplist's parse of the same document read as text
// (referenceplist::readAsText), from its bytes in memory: beside
// BM_ReadDocument/0, which reads the file.
void BM_ReferenceParseAsText_FromMemory(benchmark::State& state) {
    const QByteArray doc = documentBytes(0);
    const std::string_view bytes(doc.constData(), size_t(doc.size()));
    uint64_t touched = 0;
    long count = 0;
    qmbench::warmThenTime(state, "no root or pages lost", [&] {
        count = referenceplist::parseAsText(bytes, touched);
        return count == kPages;
    });
    benchmark::DoNotOptimize(touched);
    state.counters["nested"] = double(count);
}
BENCHMARK(BM_ReferenceParseAsText_FromMemory)->Apply(qmbench::pairSide);

// libplist's parse of the outer list alone, from the bytes in memory.
void BM_ReferenceParseOuterOnly_FromMemory(benchmark::State& state) {
    const QByteArray doc = documentBytes(0);
    qmbench::warmThenTime(state, "no root", [&] {
        return referenceplist::parseOuterOnly(std::string_view(doc.constData(), size_t(doc.size())));
    });
}
BENCHMARK(BM_ReferenceParseOuterOnly_FromMemory)->Apply(qmbench::pairSide);

// libplist's writer on the same document, from its trees built beforehand
// (the document parsed, every nested archive parsed): every nested archive
// written and put into the outer list in place of its old bytes, then the
// outer list written. Ours builds its archive objects from the pages inside
// its timing. With file false the bytes stay in memory (beside
// BM_WriteScaling); with file true they are saved as ours saves (beside
// BM_SaveScaling): a new file beside the target, synced, renamed over it.
void referenceWriting(benchmark::State& state, bool file) {
    const QByteArray doc = *writer(pages(size_t(state.range(0))), 0).ArchiveData();
    plist_t root = nullptr;
    plist_from_bin(doc.constData(), uint32_t(doc.size()), &root);
    if (!root) {
        state.SkipWithError("no root");
        return;
    }
    const std::vector<referenceplist::Nested> nested = referenceplist::nestedTrees(root);
    QTemporaryDir dir;
    const platform::FolderItem target((dir.path() + "/doc.qmcs").toStdString());
    qmbench::warmThenTime(state, "the writer failed", [&] {
        return referenceplist::writeDocument(root, nested, [&](const char* bytes, size_t size) {
            if (!file) {
                benchmark::DoNotOptimize(bytes);
                return true;
            }
            return platform::writeFileAtomic(target, [&](const platform::WritePiece& write) { return write(bytes, size); });
        });
    });
    for (const referenceplist::Nested& n : nested) plist_free(n.tree);
    plist_free(root);
    state.SetComplexityN(state.range(0));
}

void BM_ReferenceWriteScaling_FromParsedTrees(benchmark::State& state) { referenceWriting(state, false); }
BENCHMARK(BM_ReferenceWriteScaling_FromParsedTrees)->Apply(scalingPairSide);

void BM_ReferenceSaveScaling_FromParsedTrees(benchmark::State& state) { referenceWriting(state, true); }
BENCHMARK(BM_ReferenceSaveScaling_FromParsedTrees)->Apply(scalingPairSide);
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
