#pragma once
// Accessors of the windows that live in higher folders (the main window and
// the data editor). main.cpp installs the factories at start-up; the shell
// reaches the windows only through these.
#include <cstdint>
#include <functional>

class QWidget;

namespace shell {

// What the shell needs of the main window and of the data editor.
class ManagedWindow {
public:
    virtual ~ManagedWindow() = default;
    virtual QWidget* widget() = 0;
    virtual bool pMinimize() const = 0;
    // The window's ordinary show operation (brings it to the front).
    virtual void showWindow() = 0;
    // Whether closing the window would ask about unsaved changes.
    virtual bool hasUnsavedChanges() const { return false; }
    // The close question alone, asked by a quit before any window closes:
    // the answer is carried out (a save), nothing closes. True when the user
    // keeps the window ("キャンセル", or a save that wrote nothing), which
    // stops the quit.
    virtual bool askBeforeQuit() { return false; }
};

class MainWindowIface : public ManagedWindow {
public:
    // The main window's set-up; reads the preferences, so it runs only once
    // the start-up sequence has completed them.
    virtual void InitApp() = 0;
    virtual bool isSetUp() const = 0;
    // A Window-menu entry was chosen: check it and bring converter window k
    // to the front; true when handled.
    virtual bool WinDocSelected(int64_t k) {
        (void)k;
        return false;
    }
};

using Window1Factory = std::function<MainWindowIface*()>;
using Window6Factory = std::function<ManagedWindow*()>;

void installWindow1Factory(Window1Factory f);
void installWindow6Factory(Window6Factory f);

// The single main window; created when none exists, then set up (its Open
// event) once the start-up sequence has completed the preferences.
MainWindowIface* Window1();
bool Window1Exists();
// The windows report their own destruction so the accessors make new ones.
void Window1Destroyed(MainWindowIface* w);

ManagedWindow* Window6();
bool Window6Exists();
void Window6Destroyed(ManagedWindow* w);

} // namespace shell
