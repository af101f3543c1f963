// The Window menu: converter windows' entries appended, hidden and checked,
// and the check marks of the main window and the data editor.
#include "shell/app.h"
#include "shell/windowmenu.h"
#include "shell/windows.h"
#include "support/temphome.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using shell::MenuBar1;
using shell::MenuItem;

namespace {

struct FakeMain : shell::MainWindowIface {
    bool minimized = false;
    std::vector<int64_t> selected;
    QWidget* widget() override { return nullptr; }
    bool pMinimize() const override { return minimized; }
    void showWindow() override {}
    void InitApp() override {}
    bool isSetUp() const override { return true; }
    bool WinDocSelected(int64_t k) override {
        selected.push_back(k);
        shell::App().MenuCheckDoc(k + 3);
        return true;
    }
};

struct FakeEditor : shell::ManagedWindow {
    bool minimized = false;
    QWidget* widget() override { return nullptr; }
    bool pMinimize() const override { return minimized; }
    void showWindow() override {}
};

class WindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        MenuBar1::Reset();
        shell::installWindow1Factory([this] {
            ++mainCreated;
            return &main;
        });
        shell::installWindow6Factory([this] {
            ++editorCreated;
            return &editor;
        });
    }
    void TearDown() override {
        shell::Window1Destroyed(&main);
        shell::Window6Destroyed(&editor);
        shell::installWindow1Factory(nullptr);
        shell::installWindow6Factory(nullptr);
        MenuBar1::Reset();
    }
    // Positions of the Window menu that carry a check mark.
    std::vector<int> checked() const {
        std::vector<int> out;
        for (int i = 0; i < shell::Win()->Count(); ++i)
            if (shell::Win()->Item(i)->Checked()) out.push_back(i);
        return out;
    }
    testsupport::TempHome home;
    FakeMain main;
    FakeEditor editor;
    int mainCreated = 0, editorCreated = 0;
};

} // namespace

TEST_F(WindowMenuTest, EntriesAreAppendedAfterTheFixedItems) {
    QMainWindow built;  // a bar that exists before the entries
    built.setMenuBar(MenuBar1::Instance().NewMenuBar(&built));
    EXPECT_EQ(shell::Win()->Count(), 8);

    EXPECT_EQ(shell::AppendWinDoc("memo"), 0);
    EXPECT_EQ(shell::AppendWinDoc("予定"), 1);
    ASSERT_EQ(shell::Win()->Count(), 10);
    MenuItem* first = shell::Win()->Item(8);
    EXPECT_EQ(shell::Win()->Item(7)->Name(), "UntitledItem2");
    EXPECT_EQ(first->Name(), "WinDoc");
    EXPECT_EQ(first->Text(), "memo");
    EXPECT_EQ(first->Index, 0);
    EXPECT_EQ(shell::Win()->Item(9)->Text(), "予定");
    EXPECT_EQ(shell::Win()->Item(9)->Index, 1);
    EXPECT_TRUE(dynamic_cast<shell::WinDoc*>(first));
    // Every bar shows the entries, also one built before they came.
    QMainWindow later;
    later.setMenuBar(MenuBar1::Instance().NewMenuBar(&later));
    for (QMainWindow* w : {&built, &later}) {
        QList<QAction*> acts = w->menuBar()->findChild<QMenu*>("Win")->actions();
        ASSERT_EQ(acts.size(), 10);
        EXPECT_EQ(acts[9]->text(), "予定");
    }

    // Hiding keeps the position; the next entry comes after it.
    shell::HideWinDoc(0);
    EXPECT_FALSE(first->Visible());
    EXPECT_FALSE(first->action()->isVisible());
    EXPECT_EQ(shell::AppendWinDoc("third"), 2);
    EXPECT_EQ(shell::Win()->Item(10)->Index, 2);
}

TEST_F(WindowMenuTest, ChoosingAnEntryAsksTheMainWindow) {
    shell::AppendWinDoc("a");
    shell::AppendWinDoc("b");
    EXPECT_TRUE(MenuBar1::Instance().DispatchItem(shell::Win()->Item(9), nullptr));
    EXPECT_EQ(main.selected, std::vector<int64_t>{1});
    EXPECT_EQ(checked(), std::vector<int>{9});
}

TEST_F(WindowMenuTest, CheckMarkFollowsTheActiveWindow) {
    shell::Application& app = shell::App();
    // Nothing opened yet: only the main window's mark, and no data editor
    // comes into being.
    app.MenuCheckDoc(0);
    EXPECT_EQ(checked(), std::vector<int>{5});
    app.MenuCheckDoc(1);
    EXPECT_TRUE(checked().empty());
    EXPECT_EQ(editorCreated, 0);

    for (const char* t : {"one", "two", "three"}) shell::AppendWinDoc(t);
    app.MenuCheckDoc(3);
    EXPECT_EQ(checked(), std::vector<int>{8});
    app.MenuCheckDoc(2);  // names no window: every mark cleared
    EXPECT_TRUE(checked().empty());

    // The second converter window closed: its hidden entry is never marked;
    // the third one is still found at position 10.
    shell::HideWinDoc(1);
    app.MenuCheckDoc(4);
    EXPECT_TRUE(checked().empty());
    app.MenuCheckDoc(5);
    EXPECT_EQ(checked(), std::vector<int>{10});

    // Codes without an entry change nothing but the clearing.
    app.MenuCheckDoc(40);
    app.MenuCheckDoc(-3);
    EXPECT_TRUE(checked().empty());

    // The data editor is looked at only after its command.
    app.pWinData = true;
    app.MenuCheckDoc(1);
    EXPECT_EQ(checked(), std::vector<int>{6});
    app.pWinData = false;  // it went on to open another data file
    app.MenuCheckDoc(1);
    EXPECT_TRUE(checked().empty());
}

TEST_F(WindowMenuTest, MinimisedWindowsKeepTheirDiamond) {
    shell::Application& app = shell::App();
    shell::Window1();
    shell::AppendWinDoc("doc");
    main.minimized = true;
    Globals::gSetMenuOnStateImage(shell::WinExch(), true);
    EXPECT_TRUE(shell::WinExch()->Checked());
    EXPECT_TRUE(shell::WinExch()->diamondOnState());
    EXPECT_FALSE(shell::WinExch()->action()->isChecked());      // no check mark...
    EXPECT_FALSE(shell::WinExch()->action()->icon().isNull());  // ...the diamond

    app.MenuCheckDoc(3);  // a converter window became active
    EXPECT_EQ(checked(), (std::vector<int>{5, 8}));
    app.MenuCheckDoc(0);
    EXPECT_TRUE(shell::WinExch()->diamondOnState());

    // Restored: the ordinary mark again, and the next activation moves it.
    main.minimized = false;
    Globals::gSetMenuOnStateImage(shell::WinExch(), false);
    EXPECT_TRUE(shell::WinExch()->action()->isChecked());
    EXPECT_TRUE(shell::WinExch()->action()->icon().isNull());
    app.MenuCheckDoc(3);
    EXPECT_EQ(checked(), std::vector<int>{8});

    // The data editor minimised while its command is in force.
    app.pWinData = true;
    shell::Window6();
    editor.minimized = true;
    Globals::gSetMenuOnStateImage(shell::WinData(), true);
    app.MenuCheckDoc(0);
    EXPECT_EQ(checked(), (std::vector<int>{5, 6}));
    app.MenuCheckDoc(1);  // a minimised editor gets no check mark
    EXPECT_EQ(checked(), std::vector<int>{6});
    EXPECT_TRUE(shell::WinData()->diamondOnState());

    Globals::gSetMenuOnStateImage(nullptr, true);  // no item: nothing happens
}

TEST_F(WindowMenuTest, ClosedMainWindowIsNotBroughtBack) {
    shell::AppendWinDoc("doc");
    shell::App().MenuCheckDoc(3);
    EXPECT_EQ(mainCreated, 0);
    EXPECT_EQ(checked(), std::vector<int>{8});
}
