#pragma once
// What a conversion consults at its yield points: the window's chance to
// handle its pending events (so that an Escape can arrive and the window
// repaints while a long conversion runs), then whether the user asked the
// run to stop. The readers need no widget: the window hands them both.
//
// A stop request holds for the rest of the run: the window makes a new
// token for every conversion and never resets one that a run still polls.
#include <functional>
#include <utility>

#include "platform/yield.h"

namespace importer {

class RunControl {
public:
    RunControl() = default;
    RunControl(const platform::CancelToken* cancel, std::function<void()> pump)
        : cancel_(cancel), pump_(std::move(pump)) {}

    // The window's events handled, then whether to stop.
    bool stopped() const {
        if (pump_) pump_();
        return cancel_ && cancel_->cancelled();
    }

private:
    const platform::CancelToken* cancel_ = nullptr;
    std::function<void()> pump_;
};

} // namespace importer
