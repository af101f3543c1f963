#pragma once
// A conversion's yield points counted and the heap measured at every
// sixteenth: how much work a reading did and about the most memory it held,
// as counts (the same run gives the same figures), never as a time.
#include <algorithm>
#include <cstdint>

#include "importer/runcontrol.h"
#include "support/heapusage.h"

namespace testsupport {

class RunMeter {
public:
    RunMeter() : baseline_(HeapBytesInUse()) {}
    RunMeter(const RunMeter&) = delete;
    RunMeter& operator=(const RunMeter&) = delete;

    // A control for the reading to poll (stop, when given, stops it).
    importer::RunControl control(const platform::CancelToken* stop = nullptr) {
        return importer::RunControl(stop, [this] {
            if (polls_++ % kPollsPerMeasure != 0) return;
            const size_t now = HeapBytesInUse();
            peak_ = std::max(peak_, now > baseline_ ? now - baseline_ : 0);
        });
    }
    int64_t polls() const { return polls_; }
    // The most heap bytes held above what was held when the meter was made.
    size_t peakBytes() const { return peak_; }

private:
    static constexpr int64_t kPollsPerMeasure = 16;
    size_t baseline_;
    int64_t polls_ = 0;
    size_t peak_ = 0;
};

} // namespace testsupport
