/*
 * Keeps, for the whole run, the installed converter-window factory and a registry of converter
 * windows indexed by their number, and refuses a quit while one of them converts. The registry
 * holds guarded pointers, so an entry reads as null once its window is destroyed.
 */
#include "shell/converterwindows.h"

#include "foundation/caution.h"

namespace shell {

namespace {

constexpr const char* kMsgConverting = "書類に変換している途中のため、終了できません。";

Window2Factory& factory() {
    static Window2Factory f;
    return f;
}

std::vector<QPointer<QWidget>>& registry() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

} // namespace

void installWindow2Factory(Window2Factory f) { factory() = std::move(f); }

// An empty factory (never installed) answers nullptr instead of being called.
ConverterWindowIface* NewWindow2() { return factory() ? factory()() : nullptr; }

void RegisterConverterWindow(int64_t n, QWidget* window) {
    if (n < 0) return;
    auto& windows = registry();
    // Growing to n+1 leaves skipped slots null: registering window 5 into an empty registry gives
    // six slots, five of them null.
    if (size_t(n) >= windows.size()) windows.resize(size_t(n) + 1);
    windows[size_t(n)] = window;
}

std::vector<QWidget*> ConverterWindows() {
    std::vector<QWidget*> out;
    for (const QPointer<QWidget>& w : registry()) out.push_back(w.data());
    return out;
}

void DeleteConverterWindows() {
    for (QPointer<QWidget>& w : registry()) delete w.data();
    registry().clear();
}

bool RefuseQuitWhileConverting() {
    // Windows are checked in number order, so the lowest-numbered converting window is the one
    // brought forward.
    for (QWidget* w : ConverterWindows()) {
        auto* converter = dynamic_cast<ConverterWindowIface*>(w);
        if (!converter || !converter->converting()) continue;
        converter->showWindow();
        Globals::gCautionDlg1(w, kMsgConverting, kConvertingHint);
        return true;
    }
    return false;
}

} // namespace shell
