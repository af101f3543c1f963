// The data editor.
//
// The board-tag text folder import with one picture far larger than an icon
// (4000 x 4000, a few KB as a file) reached under many names: one name on 64
// lines, 200 symbolic links to it, 64 hard links to it; and, beside them, 40
// copies of it, which the import's decoding budget bounds.
//
// Also: a folder whose btag.txt names one file as a picture that is no
// icon at all, a sparse file of 512 MB or 1 GB named "0.png".
//
// peak_MB is how far the process's peak resident size rose above its
// resident size at the start of each import (benchmemory: Linux clear_refs
// restarts the peak), the largest over the iterations; rows is what the
// import made of the folder.
//
// The word list of N words opened into the window's list and saved from it,
// each beside its reference (benchmarks/README.md, "dataeditor_bench").
#include "benchmain.h"
#include "benchpairs.h"
#include "peakmemory.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dataeditor/btagtextfolder.h"
#include "dataeditor/datafile.h"
#include "dataeditor/window6.h"
#include "platform/heap.h"
#include "support/datafilebuilder.h"

namespace {

enum class Names { OneName = 0, SymbolicLinks = 1, HardLinks = 2, Copies = 3 };

// The folder: "large.png" and btag.txt naming it through count names.
void makeFolder(const QTemporaryDir& dir, Names names, int count) {
    QImage large(4000, 4000, QImage::Format_RGB32);
    large.fill(qRgb(0, 0, 200));
    large.save(dir.filePath("large.png"), "PNG");
    const std::filesystem::path folder = dir.path().toStdString();
    std::ofstream text(folder / "btag.txt");
    for (int i = 0; i < count; ++i) {
        const std::string name = names == Names::OneName ? "large.png" : "name" + std::to_string(i) + ".png";
        if (names == Names::SymbolicLinks) std::filesystem::create_symlink("large.png", folder / name);
        if (names == Names::HardLinks) std::filesystem::create_hard_link(folder / "large.png", folder / name);
        if (names == Names::Copies) std::filesystem::copy_file(folder / "large.png", folder / name);
        text << "\t" << name << "\n";
    }
}

void BM_BtagFolderLargePictureUnderManyNames(benchmark::State& state) {
    QTemporaryDir dir;
    makeFolder(dir, Names(state.range(0)), int(state.range(1)));
    const platform::FolderItem folder(dir.path().toStdString());
    size_t rows = 0;
    double peakKB = 0;
    for (auto _ : state) {
        const double before = benchmemory::resetPeakRssKB();
        {
            dataeditor::BtagModel model;
            dataeditor::LoadBtagTextFolder(folder, "UTF-8", model);
            rows = model.rows.size();
            benchmark::DoNotOptimize(model);
        }
        peakKB = std::max(peakKB, benchmemory::peakRssKB() - before);
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = peakKB / 1024.0;
}

// ---- The word list opened and saved -------------------------------------------------------------
//
// Each side's work is a function of its own that is never inlined, so that
// its instructions can be counted alone (valgrind --tool=callgrind
// --toggle-collect='*openWordList*'; README). The files, the window and the
// bare list are made once per process.

using Words = std::vector<std::pair<std::string, std::string>>;

constexpr int kWordCount = 10000;

// The words: a few Japanese characters and a number, with one of 50 tags.
const Words& words() {
    static const Words out = [] {
        Words w;
        for (int i = 0; i < kWordCount; ++i)
            w.emplace_back("見出しの単語" + std::to_string(i), "分類タグ" + std::to_string(i % 50));
        return w;
    }();
    return out;
}

// The word file of the words, in a folder of its own.
struct WordFile {
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    platform::FolderItem file{folder + "/word"};
    std::string bytes = testsupport::WordFile(words());
    bool written = testsupport::WriteDataFile(file, bytes);
};
const WordFile& wordFile() {
    static const WordFile f;
    return f;
}

// The data editor shown on its word-list page, as an opened word list
// leaves it.
dataeditor::Window6& wordWindow() {
    static dataeditor::Window6* w = [] {
        auto* window = new dataeditor::Window6();
        window->Event_Open();
        window->PagePanel1()->setCurrentIndex(4);
        window->show();
        QApplication::processEvents();
        return window;
    }();
    return *w;
}

// The window's open of the word file: the file read, its records decoded,
// the rows put into the list, the list laid out and drawn.
[[gnu::noinline]] bool openWordList(dataeditor::Window6& w, const platform::FolderItem& file) {
    const bool taken = w.LoadWord(file);
    QApplication::processEvents();
    return taken && w.Listbox4()->topLevelItemCount() == kWordCount;
}

void BM_OpenWordList(benchmark::State& state) {
    if (!wordFile().written) return state.SkipWithError("no word file");
    qmbench::warmThenTime(state, "the word file was refused",
                          [&] { return openWordList(wordWindow(), wordFile().file); });
}
BENCHMARK(BM_OpenWordList)->Apply(qmbench::pairSide);

// The least any open of the list must do: a bare list of the same two
// columns and size, shown, cleared and filled in one call with an item for
// each word made from its texts (in memory before the timing), then laid
// out and drawn.
[[gnu::noinline]] bool fillListAtOnce(QTreeWidget& list, const Words& rows) {
    list.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const auto& [item, tag] : rows)
        items.append(new QTreeWidgetItem(QStringList{QString::fromStdString(item), QString::fromStdString(tag)}));
    list.addTopLevelItems(items);
    QApplication::processEvents();
    return list.topLevelItemCount() == kWordCount;
}

QTreeWidget& bareList() {
    static QTreeWidget* list = [] {
        auto* l = new QTreeWidget();
        l->setHeaderLabels({QStringLiteral("項目"), QStringLiteral("タグ")});
        l->setRootIsDecorated(false);
        l->resize(wordWindow().Listbox4()->size());
        l->show();
        QApplication::processEvents();
        return l;
    }();
    return *list;
}

void BM_ReferenceQtListFilledAtOnce(benchmark::State& state) {
    qmbench::warmThenTime(state, "rows missing", [&] { return fillListAtOnce(bareList(), words()); });
}
BENCHMARK(BM_ReferenceQtListFilledAtOnce)->Apply(qmbench::pairSide);

// The window's save of the words in its list over the word file: the rows
// taken from the list, their records encoded, the file replaced (a new file
// beside it, synced, renamed over it, its type and creator kept).
[[gnu::noinline]] bool saveWordList(dataeditor::Window6& w, const platform::FolderItem& file) {
    return w.WriteWord(file, "save");
}

void BM_SaveWordList(benchmark::State& state) {
    if (!wordFile().written) return state.SkipWithError("no word file");
    dataeditor::Window6& w = wordWindow();
    if (w.Listbox4()->topLevelItemCount() != kWordCount && !openWordList(w, wordFile().file))
        return state.SkipWithError("the word file was refused");
    qmbench::warmThenTime(state, "the save failed", [&] { return saveWordList(w, wordFile().file); });
}
BENCHMARK(BM_SaveWordList)->Apply(qmbench::pairSide);

// The first save after the word file is opened again (the open untimed),
// and its reference: the careful write after the same open. The open
// leaves the caches to both as a user's open leaves them to the first save.
template <typename Write>
void afterOpen(benchmark::State& state, Write write) {
    if (!wordFile().written) return state.SkipWithError("no word file");
    dataeditor::Window6& w = wordWindow();
    for (auto _ : state) {
        state.PauseTiming();
        const bool opened = openWordList(w, wordFile().file);
        state.ResumeTiming();
        if (!opened || !write(w)) return state.SkipWithError("the open or the write failed");
    }
}

// A careful write of the same file's bytes (made before the timing): a new
// file beside the target written in one call, synced, renamed over the
// target, the folder synced.
[[gnu::noinline]] bool carefulWrite(const std::string& folder, const std::string& bytes) {
    const std::string target = folder + "/word.reference", temporary = folder + "/.word.new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

void BM_ReferenceCarefulWrite(benchmark::State& state) {
    if (!wordFile().written) return state.SkipWithError("no word file");
    qmbench::warmThenTime(state, "the write failed", [&] { return carefulWrite(wordFile().folder, wordFile().bytes); });
}
BENCHMARK(BM_ReferenceCarefulWrite)->Apply(qmbench::pairSide);

void BM_SaveWordListFirstAfterOpen(benchmark::State& state) {
    afterOpen(state, [](dataeditor::Window6& w) { return saveWordList(w, wordFile().file); });
}
BENCHMARK(BM_SaveWordListFirstAfterOpen)->Apply(qmbench::pairSide);

void BM_ReferenceCarefulWriteAfterOpen(benchmark::State& state) {
    afterOpen(state, [](dataeditor::Window6&) { return carefulWrite(wordFile().folder, wordFile().bytes); });
}
BENCHMARK(BM_ReferenceCarefulWriteAfterOpen)->Apply(qmbench::pairSide);

// The platform's atomic write of the same file's bytes over the word file
// (made before the timing): the part of the save that is the program's one
// replacing write (the file's type and creator carried over), without the
// rows read from the list and encoded.
[[gnu::noinline]] bool atomicWriteOnly(const platform::FolderItem& file, const std::string& bytes) {
    return platform::writeFileAtomic(file, bytes);
}

void BM_AtomicWriteOnly(benchmark::State& state) {
    if (!wordFile().written) return state.SkipWithError("no word file");
    qmbench::warmThenTime(state, "the write failed", [&] { return atomicWriteOnly(wordFile().file, wordFile().bytes); });
}
BENCHMARK(BM_AtomicWriteOnly)->Apply(qmbench::pairSide);

void BM_BtagFolderHugeFileNamedAsPicture(benchmark::State& state) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::ofstream(folder / "btag.txt") << "\t0.png\n";
    std::ofstream(folder / "0.png").close();
    std::filesystem::resize_file(folder / "0.png", uintmax_t(state.range(0)) << 20);  // sparse: no disk used
    size_t rows = 0;
    double peakKB = 0;
    for (auto _ : state) {
        const double before = benchmemory::resetPeakRssKB();
        {
            dataeditor::BtagModel model;
            dataeditor::LoadBtagTextFolder(platform::FolderItem(folder.string()), "UTF-8", model);
            rows = model.rows.size();
            benchmark::DoNotOptimize(model);
        }
        peakKB = std::max(peakKB, benchmemory::peakRssKB() - before);
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = peakKB / 1024.0;
}

} // namespace

BENCHMARK(BM_BtagFolderHugeFileNamedAsPicture)->ArgName("MB")->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BtagFolderLargePictureUnderManyNames)
    ->ArgNames({"names", "count"})
    ->Args({int(Names::OneName), 64})
    ->Args({int(Names::SymbolicLinks), 200})
    ->Args({int(Names::HardLinks), 64})
    ->Args({int(Names::Copies), 40})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The heap as the program sets it at its start.
    platform::KeepLargeBlocksInHeap();
    // Widgets without a display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return qmbench::RunBenchmarks(argc, argv);
}
