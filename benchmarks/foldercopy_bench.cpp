// The document folder copy on a folder of 5,000 documents (about 200 MB in
// 50 sub-folders), extensions added, against "cp -a" of the same folder in
// the same run as the side-by-side figure. Destinations are removed between
// iterations, outside the timing.
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/xattr.h>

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
}

void BM_FolderCopy5000Documents(benchmark::State& state) {
    Fixture& f = fixture();
    const bool addExtensions = state.range(0) != 0;
    const fs::path destination = f.cloud / "copy";
    for (auto _ : state) {
        state.PauseTiming();
        clearDestination(destination);
        state.ResumeTiming();
        const auto r = zovozazor::FolderCopy::CopyToCloud1(
            {f.source.string(), destination.string(), addExtensions, std::chrono::system_clock::now()});
        if (!r.ok()) state.SkipWithError(("copy failed: " + r.failedPath + ": " + std::strerror(r.error)).c_str());
        if (static_cast<int>(r.renamed.size()) != (addExtensions ? f.typedWithoutExtension : 0))
            state.SkipWithError("wrong rename count");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDocuments * int64_t(kDocumentBytes));
    clearDestination(destination);
}

void BM_CpA5000Documents_Reference(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path destination = f.cloud / "cp-a";
    for (auto _ : state) {
        state.PauseTiming();
        clearDestination(destination);
        state.ResumeTiming();
        const platform::ProcessResult r =
            platform::runProcess("cp", {"-a", f.source.string(), destination.string()}, 600000);
        if (!r.ok()) state.SkipWithError(("cp -a failed: " + r.stdErr).c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDocuments * int64_t(kDocumentBytes));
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
