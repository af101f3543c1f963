#pragma once
// The data editor's toolbar: two pull-down items that open data files ("開く"
// and "標準を開く") and four buttons (save, save as, export as text, show the
// data folder). The window builds it with its click handler and its
// menu-validation handler and keeps no reference to it. The buttons report
// their tags 602 to 605; the pull-down rows report 611 to 619 and 631 to 639,
// the rows of the pull-down items' menu forms 654 to 662 and 671 to 679.
#include "chrome/toolbar.h"

#include <QStringList>

namespace chrome {

class CocoaToolBar6 {
public:
    using ActionDelegate = chrome::ActionDelegate;
    using ActionDelegate1 = chrome::ActionDelegate1;

    static constexpr const char* ToolbarIdentifier = "MySampleToolbar6";
    static constexpr const char* OpenToolbarItemIdentifier = "My Ope Toolbar Item";
    static constexpr const char* OpenStdToolbarItemIdentifier = "My Open Std Toolbar Item";
    static constexpr const char* SaveToolbarItemIdentifier = "My Save Toolbar Item";
    static constexpr const char* SaveAsToolbarItemIdentifier = "My Save As Toolbar Item";
    static constexpr const char* SaveAsTxtToolbarItemIdentifier = "My Save As Text Toolbar Item";
    static constexpr const char* ShowFinderToolbarItemIdentifier = "My Show Finder Toolbar Item";

    // Bases of the row tags.
    static constexpr int kOpenMenuBase = 611;
    static constexpr int kStdMenuBase = 631;
    static constexpr int kOpenMenuFormBase = 654;
    static constexpr int kStdMenuFormBase = 671;

    // Builds and attaches the window's toolbar; its items and menu rows
    // report to these handlers.
    CocoaToolBar6(QMainWindow* window, ActionDelegate click, ActionDelegate1 validate);

    void SetToolbar(QMainWindow* window);

    static ToolbarDelegate* makeDelegate();

    static std::unique_ptr<ToolbarItem> toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(
        NativeToolbar* toolbar, const QString& identifier, bool willBeInserted);
    static QStringList toolbarAllowedItemIdentifiers(NativeToolbar* toolbar);
    static QStringList toolbarDefaultItemIdentifiers(NativeToolbar* toolbar);

    // A button: a 35 x 24 control with one 31-point segment carrying the tag;
    // its menu form carries the tag too.
    static std::unique_ptr<ToolbarItem> setToolItemSCbutton(ToolbarTarget* target, const QString& identifier,
                                                            const QString& label, const QString& paletteLabel,
                                                            const QString& toolTip, const QString& imageName,
                                                            const QString& pictureName,
                                                            const QString& pictureExtension, int tag);
    // A pull-down item: a 40 x 22 control with one 36-point segment carrying
    // the tag and offering the menu (the control takes it) with its
    // indicator; no action of its own. Its menu form is makeTbarMenu's entry.
    static std::unique_ptr<ToolbarItem> setToolItemSCbuttonMenu(ToolbarTarget* target, const QString& identifier,
                                                                const QString& label, const QString& paletteLabel,
                                                                const QString& toolTip, const QString& imageName,
                                                                const QString& pictureName, QMenu* menu, int tag);

    // A new menu, one row per entry: "---" a separator, any other text a row
    // with the target and the tag base + its position (separators counted).
    static QMenu* makeMenu(ToolbarTarget* target, const QString& identifier, const QStringList& items, int base);
    static QMenu* makeMenuOpen(ToolbarTarget* target, const QString& identifier);
    static QMenu* makeMenuStd(ToolbarTarget* target, const QString& identifier);
    // The menu form of a pull-down item (nullptr for any other identifier).
    static MenuItem* makeTbarMenu(ToolbarTarget* target, const QString& identifier);
    // An entry titled with the list's first text, holding the rest as a
    // submenu built with the base.
    static MenuItem* makeTbarMenu2(ToolbarTarget* target, const QString& identifier, QStringList items, int base);

    // The row titles of the two menus, in position order.
    static QStringList openMenuRows();
    static QStringList stdMenuRows();

private:
    ActionDelegate click_;
    ActionDelegate1 validate_;
};

} // namespace chrome
