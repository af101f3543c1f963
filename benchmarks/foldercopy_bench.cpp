// The document folder copy on a folder of 5,000 documents (about 200 MB in
// 50 sub-folders), extensions added, against "cp -a" of the same folder in
// the same run as the side-by-side figure. Destinations are removed between
// iterations, and what the previous one wrote is synced to the disk, outside
// the timing, so that no side pays for the other's write-back. Beside the
// wall time each side reports the processor time of its copy (`cpu_ms`, user
// and system, of this process or of "cp"), which a loaded machine disturbs
// less.
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"
#include "shell/filetypes.h"
#include "zovozazor/foldercopy.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDocuments = 5000;
constexpr int kFolders = 50;
constexpr size_t kDocumentBytes = 40 * 1024;

struct Fixture {
    QTemporaryDir dir;
    fs::path source = fs::path(dir.path().toStdString()) / "書類";
    fs::path cloud = fs::path(dir.path().toStdString()) / "cloud";
    int typedWithoutExtension = 0;

    Fixture() {
        shell::_InitFileTypes();
        fs::create_directories(cloud);
        std::mt19937 random(17);
        std::string data(kDocumentBytes, '\0');
        for (int i = 0; i < kDocuments; ++i) {
            const fs::path folder = source / ("フォルダ " + std::to_string(i % kFolders));
            fs::create_directories(folder);
            // Half are known only by their type codes and get an extension;
            // the rest carry one already or have a digits-only last part.
            const bool board = i % 2 == 0;
            std::string name = "書類 " + std::to_string(i);
            if (i % 4 == 1) name += ".qmc";
            if (i % 4 == 3) name += ".2024";
            for (char& c : data) c = static_cast<char>(random());
            const fs::path file = folder / name;
            std::ofstream(file, std::ios::binary) << data;
            std::string info(32, '\0');
            info.replace(0, 8, board ? "Brd3vTz8" : "Crd3vTz8");
            ::setxattr(file.c_str(), "user.com.apple.FinderInfo", info.data(), info.size(), 0);
            if (i % 4 != 1) ++typedWithoutExtension;
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void clearDestination(const fs::path& destination) {
    if (fs::exists(fs::symlink_status(destination))) platform::deleteTree(platform::FolderItem(destination));
    // The removal and the previous copy reach the disk before the next copy.
    const int fd = ::open(destination.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// Processor time (user and system) of this process or of its waited-for
// children, in milliseconds.
double cpuMilliseconds(int who) {
    rusage usage {};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_FolderCopy5000Documents(benchmark::State& state) {
    Fixture& f = fixture();
    const bool addExtensions = state.range(0) != 0;
    const fs::path destination = f.cloud / "copy";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearDestination(destination);
        const double before = cpuMilliseconds(RUSAGE_SELF);
        state.ResumeTiming();
        const auto r = zovozazor::FolderCopy::CopyToCloud1(
            {f.source.string(), destination.string(), addExtensions, std::chrono::system_clock::now()});
        state.PauseTiming();
        cpu += cpuMilliseconds(RUSAGE_SELF) - before;
        state.ResumeTiming();
        if (!r.ok()) state.SkipWithError(("copy failed: " + r.failedPath + ": " + std::strerror(r.error)).c_str());
        if (static_cast<int>(r.renamed.size()) != (addExtensions ? f.typedWithoutExtension : 0))
            state.SkipWithError("wrong rename count");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDocuments * int64_t(kDocumentBytes));
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    clearDestination(destination);
}

void BM_CpA5000Documents_Reference(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path destination = f.cloud / "cp-a";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearDestination(destination);
        const double before = cpuMilliseconds(RUSAGE_CHILDREN);
        state.ResumeTiming();
        const platform::ProcessResult r =
            platform::runProcess("cp", {"-a", f.source.string(), destination.string()}, 600000);
        state.PauseTiming();
        cpu += cpuMilliseconds(RUSAGE_CHILDREN) - before;
        state.ResumeTiming();
        if (!r.ok()) state.SkipWithError(("cp -a failed: " + r.stdErr).c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDocuments * int64_t(kDocumentBytes));
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    clearDestination(destination);
}

} // namespace

// Wall time: "cp -a" spends its time in a child process.
BENCHMARK(BM_FolderCopy5000Documents)
    ->ArgName("extensions")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_CpA5000Documents_Reference)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return qmbench::RunBenchmarks(argc, argv);
}
