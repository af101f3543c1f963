/*
 * Supplies the main window's toolbar through one shared delegate. The constructor attaches a
 * toolbar named by ToolbarIdentifier to the window, passing both handlers. The delegate answers
 * which identifiers are allowed, which are shown by default and what item each identifier builds.
 * Each of the four action items takes its tag, texts and image from kMainItems and is built as a
 * one-segment control.
 */
#include "chrome/cocoatoolbar.h"

#include <QMainWindow>

namespace chrome {

namespace {

// One action item's fixed data: the identifier it answers to, the tag its clicks report, and the
// texts and image it is built from.
struct MainItem {
    const char* identifier;
    int tag;
    const char* label;  // also the palette label
    const char* toolTip;
    const char* image;  // symbol name and image name
};

// In the order an identifier is compared.
constexpr MainItem kMainItems[] = {
    {CocoaToolBar::OpenTxtToolbarItemIdentifier, 101, "テキストを開く", "テキスト形式のボード／カードファイルを開きます",
     "arrow.up.doc"},
    {CocoaToolBar::OpenDocToolbarItemIdentifier, 102, "書類を開く", "書類形式のボード／カードファイルを開きます",
     "square.and.arrow.up"},
    {CocoaToolBar::ExportToolbarItemIdentifier, 105, "テキストに書き出し", "テキスト形式でボード／カードを書き出します",
     "arrow.down.doc"},
    {CocoaToolBar::CopyfToolbarItemIdentifier, 108, "Quil III書類フォルダをコピー", "Quil III書類フォルダをコピーします",
     "folder"},
};

} // namespace

// The handlers are moved into the members before SetToolbar runs, because SetToolbar passes those
// members on to the attached toolbar.
CocoaToolBar::CocoaToolBar(QMainWindow* window, ActionDelegate handler, ActionDelegate1 menuHandler)
    : handler_(std::move(handler)), menuHandler_(std::move(menuHandler)) {
    SetToolbar(window);
}

void CocoaToolBar::SetToolbar(QMainWindow* window) {
    attachKindToolbar(window, QString::fromLatin1(ToolbarIdentifier), makeDelegate(), handler_, menuHandler_);
}

ToolbarDelegate* CocoaToolBar::makeDelegate() {
    static KindDelegate<CocoaToolBar> delegate;
    return &delegate;
}

// Takes the first table entry whose identifier matches exactly. Its label serves as both palette
// label and label, and its image as both symbol and image name. A null toolbar gives a null
// target. Any identifier not in the table, the space items included, gives null.
std::unique_ptr<ToolbarItem> CocoaToolBar::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(
    NativeToolbar* toolbar, const QString& identifier, bool /*willBeInserted*/) {
    for (const MainItem& m : kMainItems) {
        if (identifier != QLatin1String(m.identifier)) continue;
        const QString label = QString::fromUtf8(m.label);
        const QString image = QString::fromUtf8(m.image);
        return setToolItemSCbutton(toolbar ? toolbar->target() : nullptr, identifier, label, label,
                                   QString::fromUtf8(m.toolTip), image, image, QStringLiteral("png"), m.tag);
    }
    return nullptr;
}

QStringList CocoaToolBar::toolbarAllowedItemIdentifiers(NativeToolbar*) {
    return {QString::fromLatin1(OpenTxtToolbarItemIdentifier),
            QString::fromLatin1(OpenDocToolbarItemIdentifier),
            QString::fromLatin1(ExportToolbarItemIdentifier),
            QString::fromLatin1(CopyfToolbarItemIdentifier),
            QString::fromLatin1(kToolbarSpaceItemIdentifier),
            QString::fromLatin1(kToolbarFlexibleSpaceItemIdentifier)};
}

// Default layout: the two open items, a space, then export. The copy-folder item is allowed but
// left out of this set.
QStringList CocoaToolBar::toolbarDefaultItemIdentifiers(NativeToolbar*) {
    return {QString::fromLatin1(OpenTxtToolbarItemIdentifier),
            QString::fromLatin1(OpenDocToolbarItemIdentifier),
            QString::fromLatin1(kToolbarSpaceItemIdentifier),
            QString::fromLatin1(ExportToolbarItemIdentifier)};
}

std::unique_ptr<ToolbarItem> CocoaToolBar::setToolItemSCbutton(ToolbarTarget* target, const QString& identifier,
                                                               const QString& paletteLabel, const QString& label,
                                                               const QString& toolTip, const QString& symbolName,
                                                               const QString& imageName,
                                                               const QString& imageExtension, int tag) {
    SegmentItemSpec spec = segmentItemSpec(identifier, label, paletteLabel, toolTip, symbolName, imageName,
                                           imageExtension, tag);
    spec.controlSize = QSize(35, 24);
    spec.segmentWidth = 31;
    spec.configureMenuForm = true;
    return makeSegmentItem(target, spec);
}

} // namespace chrome
