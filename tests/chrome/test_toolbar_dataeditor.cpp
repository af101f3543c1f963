// The data editor's toolbar: its six items, the two pull-down menus and the
// menu forms with their row tags, and choices reaching the window's handler.
#include "test_toolbar_owner.h"

#include "chrome/cocoatoolbar6.h"

#include <QMenu>

using chrome::CocoaToolBar6;
using chrometest::ChromeTest;

namespace {

// Each identifier is read from the builder class, so the checks below follow it rather than a
// second copy of the string.
const QString kOpen = CocoaToolBar6::OpenToolbarItemIdentifier;
const QString kOpenStd = CocoaToolBar6::OpenStdToolbarItemIdentifier;
const QString kSave = CocoaToolBar6::SaveToolbarItemIdentifier;
const QString kSaveAs = CocoaToolBar6::SaveAsToolbarItemIdentifier;
const QString kSaveAsText = CocoaToolBar6::SaveAsTxtToolbarItemIdentifier;
const QString kShowFinder = CocoaToolBar6::ShowFinderToolbarItemIdentifier;
const QString kSpace = chrome::kToolbarSpaceItemIdentifier;
const QString kFlexible = chrome::kToolbarFlexibleSpaceItemIdentifier;

// One menu row as the tests compare it: the shown title (or "---" for a separator) and the row's
// tag.
struct Row {
    QString title;
    int tag;  // 0 for a separator
};

// Reads a menu back in order. A plain QAction has no tag and counts as 0, so separators compare
// equal to the "---" rows built by expectedRows.
std::vector<Row> rowsOf(QMenu* menu) {
    std::vector<Row> rows;
    for (QAction* a : menu->actions()) {
        auto* item = qobject_cast<chrome::MenuItem*>(a);
        rows.push_back({a->isSeparator() ? QStringLiteral("---") : a->text(), item ? item->tag() : 0});
    }
    return rows;
}

// Builds the rows a menu should have: row i gets base + i, and a "---" row gets tag 0 but still
// uses its index. With base 611 and nine titles whose fifth is "---", the tags run 611–614, 0,
// 616–619.
std::vector<Row> expectedRows(const QStringList& titles, int base) {
    std::vector<Row> rows;
    for (int i = 0; i < titles.size(); ++i) rows.push_back({titles[i], titles[i] == "---" ? 0 : base + i});
    return rows;
}

// EXPECT_EQ on std::vector<Row> needs this. It sits in the same anonymous namespace as Row, so
// argument-dependent lookup finds it.
bool operator==(const Row& a, const Row& b) { return a.title == b.title && a.tag == b.tag; }

} // namespace

TEST_F(ChromeTest, DataEditorToolbarItemsCarryTheirTagsTextsAndPictures) {
    // The expected state of one item. segmentWidth is the width of segment 0, which is narrower
    // than the control's width, and pullDown says whether segment 0 shows a menu indicator.
    struct Item {
        QString id;
        int tag;
        const char* label;
        const char* tip;
        const char* image;
        QSize size;
        int segmentWidth;
        bool pullDown;
    } items[] = {
        {kOpen, 611, "開く", "任意のファイルを開きます", "square.and.arrow.up.png", {40, 22}, 36, true},
        {kOpenStd, 612, "標準を開く", "アプリケーション添付またはインストール済のファイルを開きます",
         "square.and.arrow.up.png", {40, 22}, 36, true},
        {kSave, 602, "保存", "編集内容を保存します", "square.and.arrow.down.png", {35, 24}, 31, false},
        {kSaveAs, 603, "別名で保存", "編集内容を別名で保存します", "square.and.arrow.down_.fill.png", {35, 24}, 31, false},
        {kSaveAsText, 604, "テキストに書き出し", "編集内容をテキスト形式で書き出します", "arrow.down.doc.png", {35, 24},
         31, false},
        {kShowFinder, 605, "Finderで表示", "Application Supportフォルダ内のDataフォルダをFinderで表示します",
         "arrowshape.turn.up.right.png", {35, 24}, 31, false},
    };
    EXPECT_EQ(kOpen, "My Ope Toolbar Item");
    EXPECT_EQ(kOpenStd, "My Open Std Toolbar Item");
    EXPECT_EQ(kSave, "My Save Toolbar Item");
    EXPECT_EQ(kSaveAs, "My Save As Toolbar Item");
    EXPECT_EQ(kSaveAsText, "My Save As Text Toolbar Item");
    EXPECT_EQ(kShowFinder, "My Show Finder Toolbar Item");

    // One toolbar serves every item so that each item's targets can be compared with the same
    // toolbar.target().
    chrome::NativeToolbar toolbar(CocoaToolBar6::ToolbarIdentifier);
    for (const Item& r : items) {
        SCOPED_TRACE(r.id.toStdString());
        // Every item is built with the third argument true. Only the identifier changes from row
        // to row.
        auto item = CocoaToolBar6::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(&toolbar, r.id, true);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->label(), QString::fromUtf8(r.label));
        EXPECT_EQ(item->paletteLabel(), QString::fromUtf8(r.label));
        EXPECT_EQ(item->toolTip(), QString::fromUtf8(r.tip));
        auto* control = qobject_cast<chrome::SegmentedControl*>(item->view());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->size(), r.size);
        EXPECT_EQ(control->widthForSegment(0), r.segmentWidth);
        EXPECT_EQ(control->tagForSegment(0), r.tag);
        EXPECT_FALSE(control->isSelectedForSegment(0));
        EXPECT_TRUE(control->isEnabledForSegment(0));
        // The picture is compared by the name the image was loaded under, not by its pixels.
        EXPECT_EQ(control->imageForSegment(0).name, QString::fromLatin1(r.image));
        EXPECT_FALSE(control->icon().isNull());
        EXPECT_EQ(control->showsMenuIndicatorForSegment(0), r.pullDown);
        chrome::MenuItem* form = item->menuFormRepresentation();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->text(), QString::fromUtf8(r.label));
        EXPECT_EQ(form->target(), toolbar.target());
        // The menu form is text only, while the control keeps its icon.
        EXPECT_TRUE(form->icon().isNull());
        if (r.pullDown) {
            // No action of its own: the segment only offers its menu.
            EXPECT_EQ(control->target(), nullptr);
            EXPECT_EQ(item->target(), nullptr);
            // A pull-down item's menu form carries tag 0 and instead holds a submenu of rows, each
            // with its own tag.
            EXPECT_EQ(form->tag(), 0);
            EXPECT_NE(form->menu(), nullptr);
        } else {
            EXPECT_EQ(control->target(), toolbar.target());
            // A plain button's menu form carries the button's tag and has no submenu, so choosing
            // it sends that tag.
            EXPECT_EQ(form->tag(), r.tag);
            EXPECT_EQ(form->menu(), nullptr);
        }
    }
    // This identifier belongs to the main window's toolbar. This builder knows only its own six,
    // so it returns no item.
    EXPECT_FALSE(CocoaToolBar6::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(&toolbar, "My Open Text Toolbar Item", true));
    // The defaults put a fixed space between groups. The flexible space never appears there, only
    // in the allowed list.
    EXPECT_EQ(CocoaToolBar6::toolbarDefaultItemIdentifiers(&toolbar),
              QStringList({kOpen, kOpenStd, kSpace, kSave, kSaveAs, kSpace, kSaveAsText, kSpace, kShowFinder}));
    // The allowed list names each item once and then both kinds of space.
    EXPECT_EQ(CocoaToolBar6::toolbarAllowedItemIdentifiers(&toolbar),
              QStringList({kOpen, kOpenStd, kSave, kSaveAs, kSaveAsText, kShowFinder, kSpace, kFlexible}));
}

TEST_F(ChromeTest, DataEditorPullDownMenusAndTheirMenuFormsNumberRowsFromTheirBases) {
    const QStringList open = {"書類形式のbtag", "書類形式のckid", "書類形式のwizd", "書類形式のword", "---",
                              "テキスト形式のbtag", "テキスト形式のckid", "テキスト形式のwizd", "テキスト形式のword"};
    const QStringList standard = {"アプリ添付のbtag", "アプリ添付のckid", "アプリ添付のwizd", "アプリ添付のword", "---",
                                  "インストール済btag", "インストール済ckid", "インストール済wizd", "インストール済word"};
    struct Case {
        QString id;
        QStringList titles;
        // The two bases differ, so the tag sent by a row tells a pull-down row apart from the same
        // title in the menu form.
        int pullDownBase, menuFormBase;
    } cases[] = {{kOpen, open, 611, 654}, {kOpenStd, standard, 631, 671}};

    chrome::NativeToolbar toolbar(CocoaToolBar6::ToolbarIdentifier);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        auto item = CocoaToolBar6::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(&toolbar, c.id, true);
        ASSERT_TRUE(item);
        auto* control = qobject_cast<chrome::SegmentedControl*>(item->view());
        // If the segment had no menu, the comparisons below would dereference null, so this check
        // runs first.
        ASSERT_NE(control->menuForSegment(0), nullptr);
        EXPECT_EQ(control->menu(), control->menuForSegment(0));  // offered on press
        // Traced for kOpen: the pull-down rows carry tags 611–614, 0, 616–619, and the menu-form
        // rows carry 654–657, 0, 659–662.
        EXPECT_EQ(rowsOf(control->menuForSegment(0)), expectedRows(c.titles, c.pullDownBase));
        EXPECT_EQ(rowsOf(item->menuFormRepresentation()->menu()), expectedRows(c.titles, c.menuFormBase));
        // Every row that is a MenuItem, in both menus, must point at the toolbar's own target so
        // that its choice reaches the window's handler.
        for (QMenu* menu : {control->menuForSegment(0), item->menuFormRepresentation()->menu()})
            for (QAction* a : menu->actions())
                if (auto* row = qobject_cast<chrome::MenuItem*>(a)) EXPECT_EQ(row->target(), toolbar.target());
    }
    // An identifier without a pull-down gets no menu at all.
    EXPECT_EQ(CocoaToolBar6::makeTbarMenu(toolbar.target(), kSave), nullptr);
}

TEST_F(ChromeTest, DataEditorMenuRowsReachTheClickHandlerAndStayEnabledWhateverTheButtonsSay) {
    QMainWindow window;
    std::vector<int> tags;
    // The builder is only a temporary. The toolbar it puts on the window stays, as toolbarOf shows
    // below.
    CocoaToolBar6(
        &window,
        [&](QObject* sender) {
            if (auto* item = qobject_cast<chrome::MenuItem*>(sender)) tags.push_back(item->tag());
        },
        [](chrome::MenuItem* item) { return item->tag() < 602 || item->tag() > 605; });
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&window);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->identifier(), "MySampleToolbar6");
    EXPECT_TRUE(toolbar->allowsUserCustomization());
    EXPECT_TRUE(toolbar->autosavesConfiguration());
    EXPECT_EQ(toolbar->displayMode(), chrome::kDisplayModeIconAndLabel);

    // value(0) gives null rather than failing when the bar is empty. The first default item is
    // kOpen.
    chrome::ToolbarItem* openItem = toolbar->items().value(0);
    ASSERT_NE(openItem, nullptr);
    QMenu* pullDown = qobject_cast<chrome::SegmentedControl*>(openItem->view())->menuForSegment(0);
    // Enabled state comes only from validation, so each menu is validated before its rows are
    // checked.
    toolbar->target()->validateMenu(pullDown);
    QMenu* formMenu = openItem->menuFormRepresentation()->menu();
    toolbar->target()->validateMenu(formMenu);
    for (QMenu* menu : {pullDown, formMenu})
        for (QAction* a : menu->actions()) EXPECT_TRUE(a->isSeparator() || a->isEnabled());
    pullDown->actions()[6]->trigger();  // テキスト形式のckid
    formMenu->actions()[2]->trigger();  // 書類形式のwizd
    // Pull-down index 6 with base 611 gives 617. Menu-form index 2 with base 654 gives 656.
    EXPECT_EQ(tags, std::vector<int>({617, 656}));
}
