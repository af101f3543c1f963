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

// The phases of a conversion after its dialogs: the reading of the text,
// the size check of the new document's text, and the save; Ended once its
// work is over (what it tells from then on comes after the run).
enum class RunPhase { Reading, Checking, Saving, Ended };

class RunControl {
public:
    RunControl() = default;
    RunControl(const platform::CancelToken* cancel, std::function<void()> pump,
               std::function<void(RunPhase)> enter = {})
        : cancel_(cancel), pump_(std::move(pump)), enter_(std::move(enter)) {}

    // The window's events handled, then whether to stop.
    bool stopped() const {
        if (pump_) pump_();
        return cancel_ && cancel_->cancelled();
    }
    // Whether the user asked to stop, without handling events.
    bool stopRequested() const { return cancel_ && cancel_->cancelled(); }

    // The run moves on to phase: the window handles its events at the
    // phase's first yield point.
    void enter(RunPhase phase) const {
        if (enter_) enter_(phase);
    }

    // stopped() for the layers below that know no RunControl (the size
    // check and the save).
    std::function<bool()> poll() const {
        return [control = *this] { return control.stopped(); };
    }

private:
    const platform::CancelToken* cancel_ = nullptr;
    std::function<void()> pump_;
    std::function<void(RunPhase)> enter_;
};

// How the size check and the save of a document read whole came out.
enum class SaveOutcome { Saved, TooLarge, Stopped, WriteFailed };

// The size check, then the save, of a document read whole; each is handed
// the run's poll, so that the window handles its events and a stop ends
// either with nothing written.
using PolledStep = std::function<bool(const std::function<bool()>& stop)>;
inline SaveOutcome CheckAndSave(const RunControl& run, const PolledStep& fits, const PolledStep& save) {
    const std::function<bool()> poll = run.poll();
    run.enter(RunPhase::Checking);
    if (!fits(poll)) return run.stopRequested() ? SaveOutcome::Stopped : SaveOutcome::TooLarge;
    run.enter(RunPhase::Saving);
    if (save(poll)) return SaveOutcome::Saved;
    return run.stopRequested() ? SaveOutcome::Stopped : SaveOutcome::WriteFailed;
}

} // namespace importer
