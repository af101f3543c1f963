#pragma once
// Long loops call Yield between iterations; in core code it does nothing.
// A window that lets the user stop a long run hands a CancelToken to it.
#include <atomic>

namespace platform {

inline void Yield() {}

class CancelToken {
public:
    void cancel() { flag_.store(true); }
    void reset() { flag_.store(false); }
    bool cancelled() const { return flag_.load(); }

private:
    std::atomic<bool> flag_{false};
};

} // namespace platform
