#pragma once
// The converter windows as the main window sees them. The windows live in a
// higher folder than the main window can include: main.cpp installs the
// factory, and the main window makes them through NewWindow2().
//
// The windows of one run are numbered like their Window-menu entries (window
// k has entry k) and kept here for the whole run: a converter window is
// hidden, never destroyed, when it closes, and a main window made later still
// reaches the windows of an earlier one through their entries.
#include "shell/windows.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shell {

class ConverterWindowIface : public ManagedWindow {
public:
    // The title as given (the window shows its change mark beside it).
    virtual void setTitle(const std::string& title) = 0;
    virtual std::string title() const = 0;
    // Fills the text area; a leading byte-order mark is dropped and every
    // line end becomes LF. Counts as an edit (wChanged(true)).
    virtual void setText(const std::string& text) = 0;
    virtual std::string text() const = 0;
    virtual void wChanged(bool flag) = 0;
    virtual bool changed() const = 0;
    // The window's number: its index in the main window's list and the
    // number of its Window-menu entry. Set before the window first shows.
    virtual void setNo(int64_t n) = 0;
    virtual int64_t no() const = 0;
    // Whether a conversion runs in the window (from its button to its end).
    virtual bool converting() const { return false; }
};

// How to stop a conversion: the explanation of every refusal while one runs.
inline constexpr const char* kConvertingHint = "変換を中止するには、変換中のウインドウでescキーを押して下さい。";

using Window2Factory = std::function<ConverterWindowIface*()>;
void installWindow2Factory(Window2Factory f);
// A new converter window, hidden; nullptr when no factory is installed.
ConverterWindowIface* NewWindow2();

// Records window n (the registry grows to hold it).
void RegisterConverterWindow(int64_t n, QWidget* window);
// The windows of this run by number (null where a window is gone).
std::vector<QWidget*> ConverterWindows();
// Deletes every recorded window and forgets them (tests start afresh).
void DeleteConverterWindows();

// A quit asked for while a converter window converts: that window comes to
// the front with a caution that the conversion runs (Escape stops it), and
// the answer is true: the quit stops before any window closes or asks.
// False, with nothing shown, while no conversion runs.
bool RefuseQuitWhileConverting();

} // namespace shell
