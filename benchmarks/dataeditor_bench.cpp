// The board-tag text folder import with one picture far larger than an icon
// (4000 x 4000, a few KB as a file) named by 64 lines.
//
// peak_rss_MB is the process's peak resident size (ru_maxrss) during the
// benchmark: the peak is reset before it starts (Linux clear_refs), after
// the fixture is built; where that reset is refused it is the peak of the
// process so far.
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <fstream>
#include <string>

#include "dataeditor/btagtextfolder.h"

namespace {

double peakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_BtagFolderLargePictureNamedByManyLines(benchmark::State& state) {
    QTemporaryDir dir;
    QImage large(4000, 4000, QImage::Format_RGB32);
    large.fill(qRgb(0, 0, 200));
    large.save(dir.filePath("large.png"), "PNG");
    large = QImage();
    std::ofstream text(dir.filePath("btag.txt").toStdString());
    for (int i = 0; i < 64; ++i) text << "\tlarge.png\n";
    text.close();
    std::ofstream("/proc/self/clear_refs") << "5";
    size_t rows = 0;
    for (auto _ : state) {
        dataeditor::BtagModel model;
        dataeditor::LoadBtagTextFolder(platform::FolderItem(dir.path().toStdString()), "UTF-8", model);
        rows = model.rows.size();
        benchmark::DoNotOptimize(model);
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_rss_MB"] = peakRssMB();
}

} // namespace

BENCHMARK(BM_BtagFolderLargePictureNamedByManyLines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return qmbench::RunBenchmarks(argc, argv);
}
