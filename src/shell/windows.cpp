#include "shell/windows.h"

#include "shell/app.h"

namespace shell {

namespace {
Window1Factory& factory1() {
    static Window1Factory f;
    return f;
}
Window6Factory& factory6() {
    static Window6Factory f;
    return f;
}
MainWindowIface*& window1() {
    static MainWindowIface* w = nullptr;
    return w;
}
ManagedWindow*& window6() {
    static ManagedWindow* w = nullptr;
    return w;
}
} // namespace

void installWindow1Factory(Window1Factory f) { factory1() = std::move(f); }
void installWindow6Factory(Window6Factory f) { factory6() = std::move(f); }

MainWindowIface* Window1() {
    if (!window1() && factory1()) {
        // Known to the accessor before its Open event runs, so the set-up
        // reaches this window and never makes a second one. A window made
        // while the preferences are still being read waits for the start-up
        // sequence to set it up.
        window1() = factory1()();
        if (window1() && App().prefsComplete() && !window1()->isSetUp()) window1()->InitApp();
    }
    return window1();
}
bool Window1Exists() { return window1() != nullptr; }
void Window1Destroyed(MainWindowIface* w) {
    if (window1() == w) window1() = nullptr;
}

ManagedWindow* Window6() {
    if (!window6() && factory6()) window6() = factory6()();
    return window6();
}
bool Window6Exists() { return window6() != nullptr; }
void Window6Destroyed(ManagedWindow* w) {
    if (window6() == w) window6() = nullptr;
}

} // namespace shell
