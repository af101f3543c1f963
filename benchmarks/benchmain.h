#pragma once
// What every benchmark program's main() does once its application object
// exists: parse the benchmark flags, refuse unknown ones, run.
#include <benchmark/benchmark.h>

namespace qmbench {

inline int RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qmbench
