// The main window's toolbar: its items, clicks reaching the owning window,
// menu-form validation, and the user's arrangement kept per identifier.
#include "test_toolbar_owner.h"

#include "chrome/toolbarcustomize.h"
#include "foundation/globals.h"
#include "shell/prefrecords.h"
#include "support/widgetcheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include <memory>

using chrome::CocoaToolBar;
using chrometest::ChromeTest;
using chrometest::OwnerWindow;

namespace {

const QString kOpenText = CocoaToolBar::OpenTxtToolbarItemIdentifier;
const QString kOpenDoc = CocoaToolBar::OpenDocToolbarItemIdentifier;
const QString kExport = CocoaToolBar::ExportToolbarItemIdentifier;
const QString kCopy = CocoaToolBar::CopyfToolbarItemIdentifier;
const QString kSpace = chrome::kToolbarSpaceItemIdentifier;
const QString kFlexible = chrome::kToolbarFlexibleSpaceItemIdentifier;

QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->text() == title) return a;
    return nullptr;
}

int rowOf(QListWidget* list, const QString& identifier) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == identifier) return i;
    return -1;
}

chrome::ToolbarCustomizeDialog* openCustomisation(OwnerWindow& w) {
    std::unique_ptr<QMenu> menu(w.toolbar()->makeContextMenu());
    QAction* customise = actionTitled(menu.get(), "ツールバーをカスタマイズ...");
    if (!customise || !customise->isEnabled()) return nullptr;
    customise->trigger();
    return w.findChild<chrome::ToolbarCustomizeDialog*>();
}

} // namespace

TEST_F(ChromeTest, MainToolbarItemsCarryTheirTagsTextsAndPictures) {
    struct Row {
        QString id;
        int tag;
        const char* label;
        const char* tip;
        const char* image;
    } rows[] = {
        {kOpenText, 101, "テキストを開く", "テキスト形式のボード／カードファイルを開きます", "arrow.up.doc.png"},
        {kOpenDoc, 102, "書類を開く", "書類形式のボード／カードファイルを開きます", "square.and.arrow.up.png"},
        {kExport, 105, "テキストに書き出し", "テキスト形式でボード／カードを書き出します", "arrow.down.doc.png"},
        {kCopy, 108, "Quil III書類フォルダをコピー", "Quil III書類フォルダをコピーします", "folder.png"},
    };
    EXPECT_EQ(kOpenText, "My Open Text Toolbar Item");
    EXPECT_EQ(kOpenDoc, "My Open Doc Toolbar Item");
    EXPECT_EQ(kExport, "My Export Toolbar Item");
    EXPECT_EQ(kCopy, "My Copy Folder Toolbar Item");

    chrome::NativeToolbar toolbar(CocoaToolBar::ToolbarIdentifier);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id.toStdString());
        auto item = CocoaToolBar::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(&toolbar, r.id, true);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->itemIdentifier(), r.id);
        EXPECT_EQ(item->label(), QString::fromUtf8(r.label));
        EXPECT_EQ(item->paletteLabel(), QString::fromUtf8(r.label));
        EXPECT_EQ(item->toolTip(), QString::fromUtf8(r.tip));
        EXPECT_EQ(item->target(), toolbar.target());

        auto* control = qobject_cast<chrome::SegmentedControl*>(item->view());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->size(), QSize(35, 24));
        EXPECT_EQ(control->segmentCount(), 1);
        EXPECT_EQ(control->widthForSegment(0), 31);
        EXPECT_EQ(control->tagForSegment(0), r.tag);
        EXPECT_FALSE(control->isSelectedForSegment(0));
        EXPECT_TRUE(control->isEnabledForSegment(0));
        EXPECT_EQ(control->target(), toolbar.target());
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(r.tip));
        // Globals start reset: not Big Sur, so the PNG as a template image.
        EXPECT_EQ(control->imageForSegment(0).name, QString::fromLatin1(r.image));
        EXPECT_TRUE(control->imageForSegment(0).isTemplate);
        EXPECT_FALSE(control->icon().isNull());
        // The dummy segment menu: one separator, never offered.
        QMenu* dummy = control->menuForSegment(0);
        ASSERT_NE(dummy, nullptr);
        ASSERT_EQ(dummy->actions().size(), 1);
        EXPECT_TRUE(dummy->actions()[0]->isSeparator());
        EXPECT_EQ(control->menu(), nullptr);

        chrome::MenuItem* form = item->menuFormRepresentation();
        EXPECT_EQ(form->tag(), r.tag);
        EXPECT_EQ(form->target(), toolbar.target());
        EXPECT_TRUE(form->icon().isNull());
        EXPECT_EQ(form->text(), QString::fromUtf8(r.label));
    }

    // Every request makes a new item; an unknown identifier makes none.
    auto a = CocoaToolBar::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(&toolbar, kExport, true);
    auto b = CocoaToolBar::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(&toolbar, kExport, false);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a->view(), b->view());
    EXPECT_FALSE(CocoaToolBar::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(&toolbar, "My Save Toolbar Item", true));
    EXPECT_FALSE(CocoaToolBar::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(&toolbar, kSpace, true));

    EXPECT_EQ(CocoaToolBar::toolbarAllowedItemIdentifiers(&toolbar),
              QStringList({kOpenText, kOpenDoc, kExport, kCopy, "NSToolbarSpaceItem", "NSToolbarFlexibleSpaceItem"}));
    EXPECT_EQ(CocoaToolBar::toolbarDefaultItemIdentifiers(&toolbar),
              QStringList({kOpenText, kOpenDoc, "NSToolbarSpaceItem", kExport}));
}

TEST_F(ChromeTest, FirstStartShowsTheDefaultItemsWithExportDisabled) {
    OwnerWindow w;
    w.resize(900, 400);
    w.InitToolbar();
    w.show();

    chrome::NativeToolbar* tb = w.toolbar();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->identifier(), "MySampleToolbar");
    EXPECT_TRUE(tb->allowsUserCustomization());
    EXPECT_TRUE(tb->autosavesConfiguration());
    EXPECT_EQ(tb->displayMode(), chrome::kDisplayModeIconAndLabel);
    EXPECT_EQ(tb->itemIdentifiers(), QStringList({kOpenText, kOpenDoc, kSpace, kExport}));
    EXPECT_EQ(tb->visibleItems().size(), 4);
    EXPECT_FALSE(tb->overflowButtonShown());

    EXPECT_TRUE(w.ToolbarItemGetButton(101)->isEnabledForSegment(0));
    EXPECT_TRUE(w.ToolbarItemGetButton(102)->isEnabledForSegment(0));
    EXPECT_FALSE(w.ToolbarItemGetButton(105)->isEnabledForSegment(0));
    EXPECT_EQ(w.ToolbarItemGetButton(108), nullptr);  // only on the palette
    EXPECT_TRUE(w.pEnabled[1] && w.pEnabled[2] && w.pEnabled[8]);
    EXPECT_FALSE(w.pEnabled[5]);

    // The items sit in the toolbar area, the strip using the toolbar's width
    // (the QToolBar's own extension never takes it).
    auto* ext = tb->findChild<QWidget*>("qt_toolbar_ext_button");
    EXPECT_TRUE(!ext || !ext->isVisible());
    EXPECT_TRUE(w.ToolbarItemGetButton(101)->isVisible());
}

TEST_F(ChromeTest, AClickReachesOnlyTheWindowThatOwnsTheToolbar) {
    OwnerWindow a, b;
    a.InitToolbar();
    b.InitToolbar();
    a.show();
    b.show();
    a.ToolbarItemEnabled(true, true, true, true);

    chrome::SegmentedControl* exportA = a.ToolbarItemGetButton(105);
    ASSERT_NE(exportA, nullptr);
    exportA->click();
    EXPECT_EQ(a.clickedTags, std::vector<int>({105}));
    EXPECT_EQ(a.senders, std::vector<QObject*>({exportA}));
    EXPECT_TRUE(b.clickedTags.empty());
    EXPECT_FALSE(exportA->isSelectedForSegment(0));  // the handler put it back

    b.ToolbarItemGetButton(101)->click();
    EXPECT_EQ(b.clickedTags, std::vector<int>({101}));
    EXPECT_EQ(a.clickedTags.size(), 1u);

    // A disabled control sends nothing.
    b.ToolbarItemGetButton(105)->click();
    EXPECT_EQ(b.clickedTags.size(), 1u);

    // A window built anew keeps its own handlers too.
    b.InitToolbar();
    a.ToolbarItemGetButton(102)->click();
    EXPECT_EQ(a.clickedTags, std::vector<int>({105, 102}));
    EXPECT_EQ(b.clickedTags.size(), 1u);

    // The menu form, chosen from a menu, reports itself with the tag.
    chrome::MenuItem* form = a.item(CocoaToolBar::OpenDocToolbarItemIdentifier)->menuFormRepresentation();
    QMenu menu;
    menu.addAction(form);
    a.toolbar()->target()->validateMenu(&menu);
    form->trigger();
    EXPECT_EQ(a.clickedTags.back(), 102);
    EXPECT_EQ(a.senders.back(), form);
    EXPECT_EQ(b.clickedTags.size(), 1u);
}

TEST_F(ChromeTest, BuildingAgainReplacesTheWindowsToolbar) {
    OwnerWindow w;
    w.InitToolbar();
    chrome::NativeToolbar* first = w.toolbar();
    w.InitToolbar();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    chrome::NativeToolbar* second = w.toolbar();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(w.findChildren<chrome::NativeToolbar*>().size(), 1);
    EXPECT_EQ(second->itemIdentifiers(), QStringList({kOpenText, kOpenDoc, kSpace, kExport}));
    w.show();
    w.ToolbarItemGetButton(101)->click();
    EXPECT_EQ(w.clickedTags, std::vector<int>({101}));
}

TEST_F(ChromeTest, MenuFormsAreEnabledByTheWindowsValidation) {
    OwnerWindow w;
    w.resize(900, 400);
    w.InitToolbar();
    w.show();
    chrome::NativeToolbar* tb = w.toolbar();
    chrome::ToolbarItem* exportItem = w.item(CocoaToolBar::ExportToolbarItemIdentifier);
    chrome::ToolbarItem* openItem = w.item(CocoaToolBar::OpenTxtToolbarItemIdentifier);

    // Text-only display: each item shows as its menu form.
    tb->setDisplayMode(chrome::kDisplayModeLabelOnly);
    EXPECT_FALSE(tb->isMenuFormButtonEnabled(exportItem));
    EXPECT_TRUE(tb->isMenuFormButtonEnabled(openItem));
    tb->chooseMenuForm(exportItem);  // refused by validation
    EXPECT_TRUE(w.clickedTags.empty());

    w.ToolbarItemEnabled(true, true, true, true);
    tb->validateVisibleItems();
    EXPECT_TRUE(tb->isMenuFormButtonEnabled(exportItem));
    tb->chooseMenuForm(exportItem);
    ASSERT_EQ(w.clickedTags, std::vector<int>({105}));
    EXPECT_TRUE(qobject_cast<chrome::MenuItem*>(w.senders.back()));

    // Clearing the selection disables both forms of export again.
    w.ToolbarItemEnabled(true, true, false, true);
    tb->validateVisibleItems();
    EXPECT_FALSE(tb->isMenuFormButtonEnabled(exportItem));
    EXPECT_FALSE(w.ToolbarItemGetButton(105)->isEnabledForSegment(0));

    // Too narrow a window: the items that do not fit go to the overflow menu,
    // whose entries follow validation each time it opens.
    tb->setDisplayMode(chrome::kDisplayModeIconAndLabel);
    w.resize(150, 300);
    QApplication::processEvents();
    ASSERT_TRUE(tb->overflowButtonShown());
    QList<chrome::ToolbarItem*> hidden = tb->overflowItems();
    ASSERT_TRUE(hidden.contains(exportItem));
    EXPECT_FALSE(tb->visibleItems().contains(exportItem));
    EXPECT_EQ(w.ToolbarItemGetButton(105), nullptr);  // not a visible item any more

    QMenu* overflow = tb->overflowMenu();
    emit overflow->aboutToShow();
    QAction* exportEntry = actionTitled(overflow, "テキストに書き出し");
    ASSERT_NE(exportEntry, nullptr);
    EXPECT_FALSE(exportEntry->isEnabled());
    for (QAction* a : overflow->actions()) EXPECT_FALSE(a->isSeparator());  // spaces are left out

    w.pEnabled[5] = true;
    emit overflow->aboutToShow();
    exportEntry = actionTitled(overflow, "テキストに書き出し");
    ASSERT_NE(exportEntry, nullptr);
    EXPECT_TRUE(exportEntry->isEnabled());
    exportEntry->trigger();
    EXPECT_EQ(w.clickedTags.back(), 105);

    // Wide again: everything back in the bar.
    w.resize(900, 300);
    QApplication::processEvents();
    EXPECT_FALSE(tb->overflowButtonShown());
    EXPECT_TRUE(tb->overflowItems().isEmpty());
}

TEST_F(ChromeTest, ACustomisedArrangementIsSavedAndSharedByIdentifier) {
    OwnerWindow a;
    a.InitToolbar();
    a.show();
    OwnerWindow open;  // another toolbar of the identifier, open meanwhile
    open.InitToolbar();

    chrome::ToolbarCustomizeDialog* dlg = openCustomisation(a);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->paletteIdentifiers(), CocoaToolBar::toolbarAllowedItemIdentifiers(nullptr));
    EXPECT_EQ(dlg->toolbarIdentifiers(), QStringList({kOpenText, kOpenDoc, kSpace, kExport}));
    QListWidget* palette = dlg->paletteList();
    // Items already in the toolbar cannot be placed twice; spaces can.
    EXPECT_FALSE(palette->item(rowOf(palette, kOpenText))->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(palette->item(rowOf(palette, kSpace))->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(palette->item(rowOf(palette, kCopy))->text(), "Quil III書類フォルダをコピー");

    // The window disables everything; the copy item added next still starts
    // enabled on its control, while its menu form follows the window's flag.
    a.ToolbarItemEnabled(false, false, false, false);
    palette->setCurrentRow(rowOf(palette, kCopy));
    dlg->toolbarList()->setCurrentRow(-1);
    dlg->findChild<QPushButton*>("addButton")->click();
    EXPECT_EQ(dlg->toolbarIdentifiers(), QStringList({kOpenText, kOpenDoc, kSpace, kExport, kCopy}));
    EXPECT_EQ(a.toolbar()->itemIdentifiers(), QStringList({kOpenText, kOpenDoc, kSpace, kExport, kCopy}));
    EXPECT_TRUE(a.ToolbarItemGetButton(108)->isEnabledForSegment(0));
    EXPECT_FALSE(a.ToolbarItemGetButton(105)->isEnabledForSegment(0));  // items that stay keep their state
    EXPECT_FALSE(a.MenuItemClicked(a.item(CocoaToolBar::CopyfToolbarItemIdentifier)->menuFormRepresentation()));
    a.ToolbarItemGetButton(108)->click();
    EXPECT_EQ(a.clickedTags, std::vector<int>({108}));

    // Move the copy item before the space, add a flexible space at the end.
    dlg->toolbarList()->setCurrentRow(4);
    dlg->findChild<QPushButton*>("upButton")->click();
    dlg->findChild<QPushButton*>("upButton")->click();
    palette->setCurrentRow(rowOf(palette, kFlexible));
    dlg->toolbarList()->setCurrentRow(4);
    dlg->findChild<QPushButton*>("addButton")->click();
    const QStringList arranged({kOpenText, kOpenDoc, kCopy, kSpace, kExport, kFlexible});
    EXPECT_EQ(a.toolbar()->itemIdentifiers(), arranged);
    dlg->findChild<QPushButton*>("doneButton")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(a.findChild<chrome::ToolbarCustomizeDialog*>(), nullptr);

    // The toolbar open meanwhile follows; its clicks still go to its window.
    EXPECT_EQ(open.toolbar()->itemIdentifiers(), arranged);
    open.show();
    open.ToolbarItemGetButton(108)->click();
    EXPECT_EQ(open.clickedTags, std::vector<int>({108}));
    EXPECT_EQ(a.clickedTags.size(), 1u);

    // A toolbar made later starts with the saved arrangement.
    auto later = std::make_unique<OwnerWindow>();
    later->InitToolbar();
    EXPECT_EQ(later->toolbar()->itemIdentifiers(), arranged);

    // Also in a later run: with every toolbar gone it comes from the file.
    later.reset();
    const QString path = chrome::programSettingsPath();
    EXPECT_TRUE(path.startsWith(QString::fromStdString(home_.path())));
    EXPECT_TRUE(QFileInfo(path).isFile());
    delete a.toolbar();
    delete open.toolbar();
    OwnerWindow next;
    next.InitToolbar();
    EXPECT_EQ(next.toolbar()->itemIdentifiers(), arranged);
}

TEST_F(ChromeTest, RemovingItemsAndRestoringTheDefaults) {
    OwnerWindow w;
    w.InitToolbar();
    w.show();
    chrome::ToolbarCustomizeDialog* dlg = openCustomisation(w);
    ASSERT_NE(dlg, nullptr);

    dlg->toolbarList()->setCurrentRow(0);
    dlg->findChild<QPushButton*>("removeButton")->click();
    EXPECT_EQ(w.toolbar()->itemIdentifiers(), QStringList({kOpenDoc, kSpace, kExport}));
    // The removed item can be placed again; the others stay at most once.
    QListWidget* palette = dlg->paletteList();
    EXPECT_TRUE(palette->item(rowOf(palette, kOpenText))->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(w.ToolbarItemGetButton(101), nullptr);

    // An item removed from the toolbar is skipped by the enabling; its flag
    // is still written.
    w.ToolbarItemEnabled(false, true, true, true);
    EXPECT_FALSE(w.pEnabled[1]);

    OwnerWindow other;
    other.InitToolbar();
    EXPECT_EQ(other.toolbar()->itemIdentifiers(), QStringList({kOpenDoc, kSpace, kExport}));

    dlg->findChild<QPushButton*>("defaultsButton")->click();
    const QStringList defaults({kOpenText, kOpenDoc, kSpace, kExport});
    EXPECT_EQ(w.toolbar()->itemIdentifiers(), defaults);
    EXPECT_EQ(other.toolbar()->itemIdentifiers(), defaults);
    EXPECT_EQ(dlg->toolbarIdentifiers(), defaults);
}

TEST_F(ChromeTest, DisplayModeFromTheContextMenuIsKept) {
    OwnerWindow w;
    w.InitToolbar();
    w.show();
    std::unique_ptr<QMenu> menu(w.toolbar()->makeContextMenu());
    QAction* iconAndText = actionTitled(menu.get(), "アイコンとテキスト");
    QAction* iconOnly = actionTitled(menu.get(), "アイコンのみ");
    QAction* textOnly = actionTitled(menu.get(), "テキストのみ");
    ASSERT_TRUE(iconAndText && iconOnly && textOnly);
    EXPECT_TRUE(iconAndText->isChecked());
    textOnly->trigger();
    EXPECT_EQ(w.toolbar()->displayMode(), chrome::kDisplayModeLabelOnly);
    // Controls stay the items' views; only the text entries show.
    EXPECT_FALSE(w.ToolbarItemGetButton(101)->isVisible());
    EXPECT_NE(w.ToolbarItemGetButton(101), nullptr);

    OwnerWindow later;
    later.InitToolbar();
    EXPECT_EQ(later.toolbar()->displayMode(), chrome::kDisplayModeLabelOnly);
    iconOnly->trigger();
    EXPECT_EQ(later.toolbar()->displayMode(), chrome::kDisplayModeIconOnly);

    // A toolbar that goes through another mode and back (as the data editor
    // does to lay itself out again) ends where it was.
    chrome::NativeToolbar* tb = later.toolbar();
    const int was = tb->displayMode();
    tb->setDisplayMode(chrome::kDisplayModeLabelOnly);
    tb->setDisplayMode(was);
    tb->setDisplayMode(7);  // not a mode
    EXPECT_EQ(tb->displayMode(), chrome::kDisplayModeIconOnly);
}

TEST_F(ChromeTest, SavedArrangementsThatNoLongerFitAreMended) {
    const QString path = chrome::programSettingsPath();
    ASSERT_FALSE(path.isEmpty());
    QDir().mkpath(QFileInfo(path).absolutePath());
    struct Case {
        QStringList saved;
        QVariant mode;
        QStringList expected;
        int expectedMode;
    } cases[] = {
        // Unknown identifiers and a second copy of an item are skipped.
        {{"My Gone Item", kExport, kSpace, kSpace, kExport}, 2, {kExport, kSpace, kSpace}, 2},
        // Nothing known any more: the defaults.
        {{"My Gone Item"}, 9, {kOpenText, kOpenDoc, kSpace, kExport}, 1},
        // An empty arrangement is the user's choice.
        {{}, QVariant("text"), {}, 1},
    };
    for (const Case& c : cases) {
        {
            QSettings s(path, QSettings::IniFormat);
            s.beginGroup("Toolbars/MySampleToolbar");
            s.setValue("items", c.saved);
            s.setValue("displayMode", c.mode);
        }
        OwnerWindow w;
        w.InitToolbar();
        EXPECT_EQ(w.toolbar()->itemIdentifiers(), c.expected) << c.saved.join(",").toStdString();
        EXPECT_EQ(w.toolbar()->displayMode(), c.expectedMode);
    }
}

// A settings file far larger than the program writes is damaged: the
// toolbar takes its defaults, and a change made in it leaves the file as it is.
TEST_F(ChromeTest, ASettingsFileFarLargerThanTheProgramWritesIsNeitherReadNorAddedTo) {
    const QString path = chrome::programSettingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue("Toolbars/MySampleToolbar/items", QStringList({kExport}));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("; " + QByteArray(qsizetype(shell::kSettingsFileMaxBytes), 'x') + "\n");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    OwnerWindow w;
    w.InitToolbar();
    EXPECT_EQ(w.toolbar()->itemIdentifiers(), QStringList({kOpenText, kOpenDoc, kSpace, kExport}));
    std::unique_ptr<QMenu> menu(w.toolbar()->makeContextMenu());
    QAction* textOnly = actionTitled(menu.get(), "テキストのみ");
    ASSERT_NE(textOnly, nullptr);
    textOnly->trigger();
    EXPECT_EQ(w.toolbar()->displayMode(), chrome::kDisplayModeLabelOnly);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == before);
}

TEST_F(ChromeTest, TheCustomisationDialogShowsItsWholeTexts) {
    ASSERT_TRUE(testsupport::hasJapaneseFont()) << "the set-up installs a Japanese font";
    OwnerWindow w;
    w.InitToolbar();
    w.show();
    chrome::ToolbarCustomizeDialog* dlg = openCustomisation(w);
    ASSERT_NE(dlg, nullptr);
    dlg->show();
    QApplication::processEvents();
    EXPECT_EQ(testsupport::cutTexts(dlg), QStringList());
    EXPECT_EQ(testsupport::cutTexts(&w), QStringList());
    dlg->close();
}
