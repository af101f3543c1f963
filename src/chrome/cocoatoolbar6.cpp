/*
 * Builds the data editor's toolbar and answers its delegate. The constructor keeps the click and
 * validation handlers and hands them, with one shared delegate, to attachKindToolbar. The
 * delegate's static methods map each identifier to an item: the two open identifiers become
 * pull-down controls whose menus makeMenu builds, and the four others become plain buttons from
 * the kButtons table. Every menu row takes its tag from a base plus its position. The pull-down
 * items also get a menu form from makeTbarMenu: a titled entry whose submenu repeats the same rows
 * under a different base.
 */
#include "chrome/cocoatoolbar6.h"

#include "chrome/cocoatoolbar.h"

#include <QMainWindow>
#include <QMenu>

namespace chrome {

namespace {

// A row with exactly this text becomes a separator; it still uses up a position, so the tag that
// would fall on it is never assigned.
constexpr const char* kSeparator = "---";

struct ButtonItem {
    const char* identifier;
    int tag;
    const char* label;  // also the palette label
    const char* toolTip;
    const char* image;  // symbol name and picture name
};

constexpr ButtonItem kOpenItem = {CocoaToolBar6::OpenToolbarItemIdentifier, 611, "開く", "任意のファイルを開きます",
                                  "square.and.arrow.up"};
constexpr ButtonItem kOpenStdItem = {CocoaToolBar6::OpenStdToolbarItemIdentifier, 612, "標準を開く",
                                     "アプリケーション添付またはインストール済のファイルを開きます",
                                     "square.and.arrow.up"};
constexpr ButtonItem kButtons[] = {
    {CocoaToolBar6::SaveToolbarItemIdentifier, 602, "保存", "編集内容を保存します", "square.and.arrow.down"},
    {CocoaToolBar6::SaveAsToolbarItemIdentifier, 603, "別名で保存", "編集内容を別名で保存します",
     "square.and.arrow.down_.fill"},
    {CocoaToolBar6::SaveAsTxtToolbarItemIdentifier, 604, "テキストに書き出し", "編集内容をテキスト形式で書き出します",
     "arrow.down.doc"},
    {CocoaToolBar6::ShowFinderToolbarItemIdentifier, 605, "Finderで表示",
     "Application Supportフォルダ内のDataフォルダをFinderで表示します", "arrowshape.turn.up.right"},
};

// Builds a pull-down item from a table entry; the menu passed in is the one its control will
// offer.
std::unique_ptr<ToolbarItem> pullDownItem(ToolbarTarget* target, const ButtonItem& b, QMenu* menu) {
    const QString label = QString::fromUtf8(b.label);
    const QString image = QString::fromUtf8(b.image);
    return CocoaToolBar6::setToolItemSCbuttonMenu(target, QString::fromLatin1(b.identifier), label, label,
                                                  QString::fromUtf8(b.toolTip), image, image, menu, b.tag);
}

} // namespace

CocoaToolBar6::CocoaToolBar6(QMainWindow* window, ActionDelegate click, ActionDelegate1 validate)
    : click_(std::move(click)), validate_(std::move(validate)) {
    SetToolbar(window);
}

void CocoaToolBar6::SetToolbar(QMainWindow* window) {
    attachKindToolbar(window, QString::fromLatin1(ToolbarIdentifier), makeDelegate(), click_, validate_);
}

ToolbarDelegate* CocoaToolBar6::makeDelegate() {
    static KindDelegate<CocoaToolBar6> delegate;
    return &delegate;
}

std::unique_ptr<ToolbarItem> CocoaToolBar6::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(
    NativeToolbar* toolbar, const QString& identifier, bool /*willBeInserted*/) {
    // A null toolbar gives a null target, and the builders accept it: rows are made without a
    // target and no menu is registered for validation.
    ToolbarTarget* target = toolbar ? toolbar->target() : nullptr;
    if (identifier == QLatin1String(kOpenItem.identifier))
        return pullDownItem(target, kOpenItem, makeMenuOpen(target, identifier));
    if (identifier == QLatin1String(kOpenStdItem.identifier))
        return pullDownItem(target, kOpenStdItem, makeMenuStd(target, identifier));
    // Plain buttons are found by a linear search of the four table entries. An identifier matching
    // none of them, the space identifiers included, yields nullptr.
    for (const ButtonItem& b : kButtons) {
        if (identifier != QLatin1String(b.identifier)) continue;
        const QString label = QString::fromUtf8(b.label);
        const QString image = QString::fromUtf8(b.image);
        return setToolItemSCbutton(target, identifier, label, label, QString::fromUtf8(b.toolTip), image, image,
                                   QStringLiteral("png"), b.tag);
    }
    return nullptr;
}

QStringList CocoaToolBar6::toolbarAllowedItemIdentifiers(NativeToolbar*) {
    return {QString::fromLatin1(OpenToolbarItemIdentifier),      QString::fromLatin1(OpenStdToolbarItemIdentifier),
            QString::fromLatin1(SaveToolbarItemIdentifier),      QString::fromLatin1(SaveAsToolbarItemIdentifier),
            QString::fromLatin1(SaveAsTxtToolbarItemIdentifier), QString::fromLatin1(ShowFinderToolbarItemIdentifier),
            QString::fromLatin1(kToolbarSpaceItemIdentifier),    QString::fromLatin1(kToolbarFlexibleSpaceItemIdentifier)};
}

QStringList CocoaToolBar6::toolbarDefaultItemIdentifiers(NativeToolbar*) {
    const QString space = QString::fromLatin1(kToolbarSpaceItemIdentifier);
    // The spaces split the defaults into four groups: the two open items, save and save as, text
    // export, and show in Finder.
    return {QString::fromLatin1(OpenToolbarItemIdentifier),
            QString::fromLatin1(OpenStdToolbarItemIdentifier),
            space,
            QString::fromLatin1(SaveToolbarItemIdentifier),
            QString::fromLatin1(SaveAsToolbarItemIdentifier),
            space,
            QString::fromLatin1(SaveAsTxtToolbarItemIdentifier),
            space,
            QString::fromLatin1(ShowFinderToolbarItemIdentifier)};
}

// The family's plain item: the main toolbar's buttons are built alike.
std::unique_ptr<ToolbarItem> CocoaToolBar6::setToolItemSCbutton(ToolbarTarget* target, const QString& identifier,
                                                                const QString& label, const QString& paletteLabel,
                                                                const QString& toolTip, const QString& imageName,
                                                                const QString& pictureName,
                                                                const QString& pictureExtension, int tag) {
    return CocoaToolBar::setToolItemSCbutton(target, identifier, paletteLabel, label, toolTip, imageName, pictureName,
                                             pictureExtension, tag);
}

std::unique_ptr<ToolbarItem> CocoaToolBar6::setToolItemSCbuttonMenu(ToolbarTarget* target, const QString& identifier,
                                                                    const QString& label, const QString& paletteLabel,
                                                                    const QString& toolTip, const QString& imageName,
                                                                    const QString& pictureName, QMenu* menu, int tag) {
    auto* control = new SegmentedControl(QRect(0, 0, 40, 22));
    control->setImageForSegment(iconImage(imageName, pictureName, QStringLiteral("png")), 0);
    control->setWidthForSegment(36, 0);
    control->setSelectedForSegment(false, 0);
    control->setTagForSegment(tag, 0);
    control->setMenuForSegment(menu, 0);
    control->setShowsMenuIndicatorForSegment(true, 0);
    // The rows send their own actions; the control has none, but its rows
    // are validated by the toolbar's target when the menu shows.
    if (target) target->validateMenuWhenShown(menu);

    auto item = std::make_unique<ToolbarItem>(identifier);
    item->setLabel(label);
    item->setPaletteLabel(paletteLabel);
    item->setToolTip(toolTip);
    // For the two open identifiers this is an entry with a submenu; any other identifier gets
    // nullptr from makeTbarMenu.
    item->setMenuFormRepresentation(makeTbarMenu(target, identifier));
    item->setView(control);
    return item;
}

QMenu* CocoaToolBar6::makeMenu(ToolbarTarget* target, const QString& /*identifier*/, const QStringList& items,
                               int base) {
    auto* menu = new QMenu;
    // i counts every entry, separators too. For openMenuRows with base 611, the rows get 611 to
    // 614, the separator at i = 4 skips 615, and the rest get 616 to 619.
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == QLatin1String(kSeparator)) {
            menu->addSeparator();
            continue;
        }
        auto* row = new MenuItem(items[i], menu);
        row->setTarget(target);
        row->setTag(base + i);
        menu->addAction(row);
    }
    return menu;
}

QStringList CocoaToolBar6::openMenuRows() {
    // Four document-format rows, a separator, then four text-format rows: nine positions, so tags
    // run from base to base + 8.
    return {"書類形式のbtag",       "書類形式のckid",       "書類形式のwizd",       "書類形式のword", kSeparator,
            "テキスト形式のbtag", "テキスト形式のckid", "テキスト形式のwizd", "テキスト形式のword"};
}

QStringList CocoaToolBar6::stdMenuRows() {
    return {"アプリ添付のbtag",   "アプリ添付のckid",   "アプリ添付のwizd",   "アプリ添付のword", kSeparator,
            "インストール済btag", "インストール済ckid", "インストール済wizd", "インストール済word"};
}

QMenu* CocoaToolBar6::makeMenuOpen(ToolbarTarget* target, const QString& identifier) {
    return makeMenu(target, identifier, openMenuRows(), kOpenMenuBase);
}

QMenu* CocoaToolBar6::makeMenuStd(ToolbarTarget* target, const QString& identifier) {
    return makeMenu(target, identifier, stdMenuRows(), kStdMenuBase);
}

MenuItem* CocoaToolBar6::makeTbarMenu(ToolbarTarget* target, const QString& identifier) {
    // The item's own label is put in front so makeTbarMenu2 can take it as the entry's title; the
    // nine rows that follow become the submenu.
    if (identifier == QLatin1String(OpenToolbarItemIdentifier))
        return makeTbarMenu2(target, identifier, QStringList{QString::fromUtf8(kOpenItem.label)} + openMenuRows(),
                             kOpenMenuFormBase);
    if (identifier == QLatin1String(OpenStdToolbarItemIdentifier))
        return makeTbarMenu2(target, identifier, QStringList{QString::fromUtf8(kOpenStdItem.label)} + stdMenuRows(),
                             kStdMenuFormBase);
    return nullptr;
}

MenuItem* CocoaToolBar6::makeTbarMenu2(ToolbarTarget* target, const QString& identifier, QStringList items,
                                       int base) {
    // An empty list has no title to take, so no entry is made.
    if (items.isEmpty()) return nullptr;
    auto* entry = new MenuItem(items.takeFirst());
    // Sets an empty icon, so the entry shows no image.
    entry->setIcon(QIcon());
    entry->setTarget(target);
    QMenu* sub = makeMenu(target, identifier, items, base);
    // The entry owns its submenu.
    sub->setParent(nullptr);
    // Detaching the submenu and deleting it when the entry is destroyed ties its lifetime to the
    // entry alone. deleteLater defers that deletion to the event loop.
    QObject::connect(entry, &QObject::destroyed, sub, &QObject::deleteLater);
    entry->setMenu(sub);
    // The submenu's rows are validated through the target when it shows, as the pull-down
    // control's menu rows are.
    if (target) target->validateMenuWhenShown(sub);
    return entry;
}

} // namespace chrome
