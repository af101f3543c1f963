// The main window's toolbar item states with their menu forms, its fit to
// the screen at start-up, and its worker-thread control.
#include "window1_fixture.h"

#include "chrome/cocoatoolbar.h"
#include "chrome/toolbar.h"
#include "chrome/toolbarcustomize.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"

#include <QListWidget>
#include <QScreen>

using w1test::Window1Test;
using zovozazor::Window1;
namespace fs = std::filesystem;

namespace {

// Tag 100 + i answers expected[i].
using TagStates = std::array<bool, 10>;
//                                 100   101   102   103    104    105    106    107    108   109
constexpr TagStates kNoExport = {true, true, true, false, false, false, false, false, true, true};
// Differs from kNoExport only at tag 105, which the steps below expect to turn on whenever a
// readable document is selected.
constexpr TagStates kExport = {true, true, true, false, false, true, false, false, true, true};

// Asks the window's menu-form validation for tags 100 to 109 in turn, reusing one menu item and
// changing only its tag, and collects each answer by index.
TagStates validated(Window1& w) {
    TagStates out{};
    chrome::MenuItem form;
    for (int i = 0; i < 10; ++i) {
        form.setTag(100 + i);
        out[size_t(i)] = w.MenuItemClicked(&form);
    }
    return out;
}

// Finds the palette row whose UserRole data holds the identifier, or -1 when no row does.
int paletteRow(QListWidget* list, const QString& identifier) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == identifier) return i;
    return -1;
}

} // namespace

TEST_F(Window1Test, ToolbarItemsFollowTheSelectionInBothForms) {
    // Two documents that read (without pages or items) and a file of no kind.
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(platform::FolderItem(root_ / "a.qmcs"), {}));
    ASSERT_TRUE(testsupport::ContainerBoardDoc().writeTo(platform::FolderItem(root_ / "b.qmb")));
    w1test::writeFile(root_ / "notes.txt", "");
    fs::create_directories(root_ / "sub");
    listFolder(root_);
    Window1& w = openShown();
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&w);
    ASSERT_NE(toolbar, nullptr);
    // With no row selected, the recorded states match the no-export set before any selection step
    // runs.
    EXPECT_EQ(validated(w), kNoExport);

    // Each item's control and, in the text-only display, its menu form.
    auto expectItems = [&](const TagStates& states, const std::string& when) {
        EXPECT_EQ(validated(w), states) << when;
        // Checks every item twice against the same expected state: its segmented control in the
        // default display, then its menu-form button in the label-only display. The mode is
        // switched back each time so the next item's control is read in the default form.
        for (chrome::ToolbarItem* item : toolbar->items()) {
            auto* control = qobject_cast<chrome::SegmentedControl*>(item->view());
            // Items whose view is not a segmented control have no tag to compare and are skipped.
            if (!control) continue;
            const int tag = control->tagForSegment(0);
            EXPECT_EQ(control->isEnabledForSegment(0), states[size_t(tag - 100)]) << when << " " << tag;
            toolbar->setDisplayMode(chrome::kDisplayModeLabelOnly);
            EXPECT_EQ(toolbar->isMenuFormButtonEnabled(item), states[size_t(tag - 100)]) << when << " " << tag;
            toolbar->setDisplayMode(chrome::kDisplayModeDefault);
        }
    };
    expectItems(kNoExport, "after the set-up");

    const struct {
        const char* row;  // nullptr: no selection
        const TagStates& states;
    } steps[] = {{"a.qmcs", kExport}, {"sub", kNoExport},  {"b.qmb", kExport},   {"notes.txt", kNoExport},
                 {"a.qmcs", kExport}, {nullptr, kNoExport}, {"docs", kNoExport}};
    for (const auto& s : steps) {
        // A null row clears the selection through index -1.
        w.Listbox1()->setListIndex(s.row ? rowNamed(w, s.row) : -1);
        expectItems(s.states, s.row ? s.row : "no selection");
    }

    // The copy-folder item added through the customisation dialog takes the
    // recorded state and follows the selection from then on.
    toolbar->setAllowsUserCustomization(true);
    chrome::ToolbarCustomizeDialog* dialog = toolbar->runCustomizationPalette();
    ASSERT_NE(dialog, nullptr);
    const QString copyId = chrome::CocoaToolBar::CopyfToolbarItemIdentifier;
    dialog->paletteList()->setCurrentRow(paletteRow(dialog->paletteList(), copyId));
    dialog->addSelected();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->toolbarIdentifiers().contains(copyId));
    // Tag 108 is the copy-folder item. It takes the enabled state recorded at index 8 when it is
    // inserted.
    chrome::SegmentedControl* copy = w.ToolbarItemGetButton(108);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabledForSegment(0));
    dialog->close();

    // The fourth flag turns the copy item off both as a control and in the menu form, where
    // validated index 8 is tag 108.
    w.ToolbarItemEnabled(true, true, false, false);
    EXPECT_FALSE(copy->isEnabledForSegment(0));
    EXPECT_FALSE(validated(w)[8]);
    w.Listbox1()->setListIndex(rowNamed(w, "a.qmcs"));
    expectItems(kExport, "with the copy-folder item");
}

TEST(Window1Fit, FitBelowTheMenuBarAsArithmetic) {
    const QRect belowMenuBar(0, 24, 1440, 876);  // a 24-pixel menu bar above
    struct {
        const char* what;
        QRect available;
        int titleBar, outside, height;
        int top, content;
    } cases[] = {
        {"title bar 28: Top 57, the height less 28", belowMenuBar, 28, 28, 566, 57, 538},
        {"the same whatever the height was", belowMenuBar, 28, 28, 700, 57, 672},
        {"a tall stored height is cut to the room left", belowMenuBar, 28, 28, 2000, 57, 900 - 29 - 28},
        {"never below the least height", QRect(0, 24, 640, 400), 28, 28, 900, 57, 466},
        {"no frame, menu bar and toolbar in the window", QRect(0, 100, 800, 600), 0, 60, 500, 105, 500},
        {"room just enough", QRect(0, 0, 800, 600), 0, 60, 535, 5, 535},
        {"one row too many", QRect(0, 0, 800, 600), 0, 60, 536, 5, 535},
    };
    for (const auto& c : cases) {
        // Worked from the first case: the top is the available top plus the five-point gap plus
        // the title bar, 24 + 5 + 28 = 57. The content height is the stored height, cut to the
        // available bottom less that gap and the outside part, 900 - 29 - 28 = 843, but never
        // below the least height passed here, 466.
        const Window1::WinFit fit = Window1::FitBelowMenuBar(c.available, c.titleBar, c.outside, c.height, 466);
        EXPECT_EQ(fit.top, c.top) << c.what;
        EXPECT_EQ(fit.contentHeight, c.content) << c.what;
    }
}

TEST_F(Window1Test, TheWindowFitsTheScreenAtStartUp) {
    listFolder(root_);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // Stored heights: ordinary, taller than the screen, below the least.
    for (int64_t stored : {int64_t(480), int64_t(3000), int64_t(100)}) {
        SCOPED_TRACE(stored);
        Globals::gPrefEx[Globals::gPrefEx_WinHeight] = stored;
        Window1& w = openShown();
        EXPECT_EQ(w.frameGeometry().top(), available.top() + 5);
        EXPECT_GE(w.Height(), Window1::kDesignHeight);
        // The bottom is checked only when the screen has room for the frame plus the least height
        // below the gap. On a smaller screen the least size wins, and the window may reach past
        // the bottom.
        if (available.height() - 5 >= w.frameGeometry().height() - w.Height() + Window1::kDesignHeight)
            EXPECT_LE(w.frameGeometry().bottom(), available.bottom());
        if (stored == 480) EXPECT_EQ(w.Height(), 480);
        // Each stored height is read at set-up, so the window is closed before the next one is
        // opened.
        closeWindow();
    }
}
