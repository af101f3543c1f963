#pragma once
// The converter windows' toolbar: one item, "書類に変換", that turns the
// window's text into a document. Any number of converter windows carry one
// each. Every toolbar has its own target holding the handler of the window
// that built it, so a click reaches that window and no other.
//
// The class numbers the windows that build a toolbar (0, 1, 2 ... in that
// order, never reused) and records each window under its number; the item
// made while a window's toolbar is built carries the number in its segment
// tag. An item made later (after the user rearranged the toolbar) carries the
// number current then, which names no window: routing never relies on it.
#include "chrome/toolbar.h"

#include <QPointer>

#include <cstdint>
#include <map>

namespace chrome {

class CocoaToolBar2 {
public:
    using ActionDelegate = chrome::ActionDelegate;

    static constexpr const char* ToolbarIdentifier = "MySampleToolbar2";
    static constexpr const char* kLabel = "書類に変換";
    static constexpr const char* kToolTip = "書類に変換して保存します";
    static constexpr const char* kImageName = "square.and.arrow.down";

    // Builds and attaches the window's toolbar with the click handler, then
    // records the window under the next number.
    CocoaToolBar2(QMainWindow* window, ActionDelegate handler);

    void SetToolbar(QMainWindow* window);
    static void addWinHandle(QMainWindow* window);

    // Class-wide state.
    static QString SaveToolbarItemIdentifier();
    static int64_t WinCount();
    static void setWinCount(int64_t count);
    // Window number -> window (null once the window is gone).
    static const std::map<int64_t, QPointer<QMainWindow>>& WinInst();

    // The one delegate of the kind, made on first use.
    static ToolbarDelegate* makeDelegate();

    // The delegate's answers.
    static std::unique_ptr<ToolbarItem> toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(
        NativeToolbar* toolbar, const QString& identifier, bool willBeInserted);
    static QStringList toolbarAllowedItemIdentifiers(NativeToolbar* toolbar);
    static QStringList toolbarDefaultItemIdentifiers(NativeToolbar* toolbar);

    // The convert item: a 40 x 24 control with one 36-point segment carrying
    // the tag; its menu form is the item's default one (choosing it clicks
    // the control).
    static std::unique_ptr<ToolbarItem> setToolItemSCbutton(ToolbarTarget* target, const QString& identifier,
                                                            const QString& label, const QString& paletteLabel,
                                                            const QString& toolTip, const QString& symbolName,
                                                            const QString& imageName, const QString& imageExtension,
                                                            int tag);

private:
    ActionDelegate handler_;
};

} // namespace chrome
