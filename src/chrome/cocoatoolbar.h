#pragma once
// The main window's toolbar: open a text file, open a document, export the
// shown text, copy the document folder. The window builds it with its click
// handler and its menu-validation handler and keeps no reference to it; the
// items report their tags (101, 102, 105, 108) to those handlers.
#include "chrome/toolbar.h"

namespace chrome {

class CocoaToolBar {
public:
    using ActionDelegate = chrome::ActionDelegate;
    using ActionDelegate1 = chrome::ActionDelegate1;

    static constexpr const char* ToolbarIdentifier = "MySampleToolbar";
    static constexpr const char* OpenTxtToolbarItemIdentifier = "My Open Text Toolbar Item";
    static constexpr const char* OpenDocToolbarItemIdentifier = "My Open Doc Toolbar Item";
    static constexpr const char* ExportToolbarItemIdentifier = "My Export Toolbar Item";
    static constexpr const char* CopyfToolbarItemIdentifier = "My Copy Folder Toolbar Item";

    // Builds and attaches the window's toolbar; the new toolbar's items
    // report to these handlers (and to no other window's). A window built
    // anew gets a new toolbar in place of its old one.
    CocoaToolBar(QMainWindow* window, ActionDelegate handler, ActionDelegate1 menuHandler);

    void SetToolbar(QMainWindow* window);

    // The one delegate of the kind, made on first use.
    static ToolbarDelegate* makeDelegate();

    // The delegate's answers.
    static std::unique_ptr<ToolbarItem> toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(
        NativeToolbar* toolbar, const QString& identifier, bool willBeInserted);
    static QStringList toolbarAllowedItemIdentifiers(NativeToolbar* toolbar);
    static QStringList toolbarDefaultItemIdentifiers(NativeToolbar* toolbar);

    // One plain item: a 35 x 24 control with one 31-point segment carrying
    // the tag, inside an item with the texts; its menu form carries the tag.
    static std::unique_ptr<ToolbarItem> setToolItemSCbutton(ToolbarTarget* target, const QString& identifier,
                                                            const QString& paletteLabel, const QString& label,
                                                            const QString& toolTip, const QString& symbolName,
                                                            const QString& imageName, const QString& imageExtension,
                                                            int tag);

private:
    ActionDelegate handler_;
    ActionDelegate1 menuHandler_;
};

} // namespace chrome
