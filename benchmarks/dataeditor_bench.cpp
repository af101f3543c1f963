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
#include "benchmain.h"
#include "peakmemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "dataeditor/btagtextfolder.h"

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
    QCoreApplication app(argc, argv);
    return qmbench::RunBenchmarks(argc, argv);
}
