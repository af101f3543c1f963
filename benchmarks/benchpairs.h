#pragma once
// The benchmarks that set one of ours beside a reference run alike, so that
// their ratio means something: the same fixed number of timed iterations,
// after one untimed pass of the same work that warms the caches, the page
// cache and the heap on both sides. Repetitions come from the command line
// (--benchmark_repetitions) and apply to both.
#include <benchmark/benchmark.h>

namespace qmbench {

constexpr int kPairIterations = 5;

// For Benchmark::Apply on both sides of a pair.
inline void pairSide(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(kPairIterations);
}

// work() once untimed, then once for each timed iteration; a false answer
// fails the benchmark with failure.
template <class Work>
void warmThenTime(benchmark::State& state, const char* failure, Work work) {
    if (!work()) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state)
        if (!work()) state.SkipWithError(failure);
}

} // namespace qmbench
