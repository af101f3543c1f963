// The menu model: its menus and items by name with captions and shortcuts,
// the bars built from it, and the dispatch of commands by item name.
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/menubar.h"
#include "shell/windows.h"
#include "support/temphome.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using shell::MenuBar1;
using shell::MenuItem;

namespace {

// Each test starts from a freshly reset menu model and resets it again afterwards, so handlers,
// enablers, marks and enabled states set by one test never reach the next.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override { MenuBar1::Reset(); }
    void TearDown() override {
        MenuBar1::Reset();
        // One test installs a factory that captures a local editor; clearing it here keeps a later
        // Window6 lookup from reaching that destroyed object.
        shell::installWindow6Factory(nullptr);
    }
    testsupport::TempHome home;
};

// One expected menu item, listed in menu order: its name, its caption ("-" for a separator), the
// shortcut as the model stores it, and the resulting key sequence.
struct Row {
    const char* name;
    const char* caption;
    const char* shortcut;
    const char* keys;  // as this system shows it
};

// Checks one menu against its rows: caption, item count, then for each item its name, caption,
// both shortcut forms, the action's shortcut and separator kind. An ASSERT here returns only from
// this helper, so the calling test goes on to the next menu.
void expectMenu(const char* menuName, const char* caption, const std::vector<Row>& rows) {
    MenuItem* menu = MenuBar1::Instance().Child(menuName);
    ASSERT_NE(menu, nullptr) << menuName;
    EXPECT_EQ(menu->Text().toStdString(), caption);
    ASSERT_EQ(menu->Count(), int(rows.size())) << menuName;
    for (int i = 0; i < menu->Count(); ++i) {
        const Row& r = rows[size_t(i)];
        MenuItem* item = menu->Item(i);
        EXPECT_EQ(item->Name(), r.name) << menuName << " " << i;
        EXPECT_EQ(item->Text().toStdString(), r.caption) << r.name;
        EXPECT_EQ(item->Shortcut(), r.shortcut) << r.name;
        // Qt's portable text writes the Command modifier as Ctrl, so a stored "Cmd+Shift+O" must
        // come back as "Ctrl+Shift+O".
        EXPECT_EQ(item->KeySequence().toString(QKeySequence::PortableText).toStdString(), r.keys) << r.name;
        EXPECT_EQ(item->action()->shortcut(), item->KeySequence()) << r.name;
        EXPECT_EQ(item->isSeparator(), std::string(r.caption) == "-") << r.name;
        // A separator shows as a plain line, not as a section titled "-".
        if (item->isSeparator()) EXPECT_TRUE(item->action()->text().isEmpty()) << r.name;
        // After Reset every item must be in its default state: visible, enabled, auto-enabled and
        // unchecked.
        EXPECT_TRUE(item->Visible() && item->Enabled() && item->AutoEnabled && !item->Checked()) << r.name;
        // Every item is found by its name in the whole tree.
        EXPECT_EQ(MenuBar1::Instance().Child(r.name), item) << r.name;
    }
}

} // namespace

// The bar has four menus in a fixed order, and each menu's items come in the order given by its
// rows.
TEST_F(MenuBarTest, MenusItemsCaptionsAndShortcuts) {
    MenuBar1& bar = MenuBar1::Instance();
    ASSERT_EQ(bar.Count(), 4);
    EXPECT_EQ(bar.Item(0)->Name(), "File");
    EXPECT_EQ(bar.Item(1)->Name(), "EditMenu");
    EXPECT_EQ(bar.Item(2)->Name(), "Win");
    EXPECT_EQ(bar.Item(3)->Name(), "Help");
    expectMenu("File", "ファイル",
               {{"FileOpenText", "テキストを開く...", "Cmd+O", "Ctrl+O"},
                {"FileOpenDoc", "書類を開く...", "Cmd+Shift+O", "Ctrl+Shift+O"},
                {"FileClose", "閉じる", "Cmd+W", "Ctrl+W"},
                {"FileSaveText", "テキストに書き出し...", "Cmd+T", "Ctrl+T"},
                {"FileQuit", "終了", "Cmd+Q", "Ctrl+Q"}});
    expectMenu("EditMenu", "編集",
               {{"EditUndo", "取り消し", "Cmd+Z", "Ctrl+Z"},
                {"UntitledMenu1", "-", "", ""},
                {"EditCut", "カット", "Cmd+X", "Ctrl+X"},
                {"EditCopy", "コピー", "Cmd+C", "Ctrl+C"},
                {"EditPaste", "ペースト", "Cmd+V", "Ctrl+V"},
                {"EditClear", "削除", "", ""},
                {"UntitledMenu0", "-", "", ""},
                {"EditSelectAll", "すべてを選択", "Cmd+A", "Ctrl+A"},
                {"EditPreferences", "環境設定...", "", ""},
                {"AppleAbout", "Quilmeret III Zovozazorについて", "", ""}});
    expectMenu("Win", "ウィンドウ",
               {{"WinCollapse", "しまう", "Cmd+M", "Ctrl+M"},
                {"WinZoom", "拡大／縮小", "", ""},
                {"UntitledSeparator", "-", "", ""},
                {"WinBringAllFront", "すべてを手前に移動", "", ""},
                {"UntitledItem1", "-", "", ""},
                {"WinExch", "Quilmeret III Vovizided", "", ""},
                {"WinData", "データ編集", "", ""},
                {"UntitledItem2", "-", "", ""}});
    expectMenu("Help", "ヘルプ",
               {{"HelpReadme", "お読み下さい", "", ""}, {"HelpHelp", "Quilmeret III Vovizided ヘルプ", "", ""}});

    // The special kinds and their roles.
    EXPECT_EQ(bar.Child("FileQuit")->kind(), MenuItem::Kind::Quit);
    // The Preferences and About roles let Qt move these items into the application menu on macOS;
    // an ordinary item keeps NoRole and stays where it is.
    EXPECT_EQ(bar.Child("EditPreferences")->action()->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(bar.Child("AppleAbout")->action()->menuRole(), QAction::AboutRole);
    EXPECT_EQ(bar.Child("FileOpenText")->action()->menuRole(), QAction::NoRole);
    // U+FF0F in the zoom caption; three full stops, not an ellipsis.
    EXPECT_TRUE(bar.Child("WinZoom")->Text().contains(QChar(0xFF0F)));
    EXPECT_FALSE(bar.Child("FileOpenText")->Text().contains(QChar(0x2026)));
    // An unknown name gives a null pointer rather than failing.
    EXPECT_EQ(bar.Child("NoSuchItem"), nullptr);
}

// There is one model, and every bar built from it reuses the model's QAction objects. That is why
// the action lists of the two windows compare equal and a change made on the model shows in both
// bars.
TEST_F(MenuBarTest, OneModelSharedByEveryWindowsBar) {
    EXPECT_EQ(&MenuBar1::Instance(), &MenuBar1::Instance());
    QMainWindow a, b;
    a.setMenuBar(MenuBar1::Instance().NewMenuBar(&a));
    b.setMenuBar(MenuBar1::Instance().NewMenuBar(&b));
    auto menus = [](QMainWindow& w) { return w.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly); };
    ASSERT_EQ(menus(a).size(), 4);
    ASSERT_EQ(menus(b).size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(menus(a)[i]->title(), MenuBar1::Instance().Item(i)->Text());
        EXPECT_EQ(menus(a)[i]->actions(), menus(b)[i]->actions());
    }
    // A state change shows in both windows at once.
    shell::WinExch()->setChecked(true);
    QMenu* winA = a.menuBar()->findChild<QMenu*>("Win");
    QMenu* winB = b.menuBar()->findChild<QMenu*>("Win");
    // Position 5 of the Window menu is WinExch: WinCollapse, WinZoom, a separator,
    // WinBringAllFront and a second separator come before it.
    EXPECT_TRUE(winA->actions()[5]->isChecked());
    EXPECT_TRUE(winB->actions()[5]->isChecked());

    // The module accessors find their items.
    EXPECT_EQ(shell::Win(), MenuBar1::Instance().Item(2));
    EXPECT_EQ(shell::WinData()->Name(), "WinData");
    EXPECT_EQ(shell::WinExch()->Name(), "WinExch");
    EXPECT_EQ(shell::FileClose()->Name(), "FileClose");
    EXPECT_EQ(shell::AppleAbout()->Name(), "AppleAbout");
}

// Dispatch tries the given window's handler first and falls back to the application's handler when
// the window has none or its handler returns false. It returns false when nobody handled the
// command. For example, WinZoom runs front's handler, which declines, then the application's.
TEST_F(MenuBarTest, CommandsGoToTheFrontWindowThenTheApplication) {
    std::vector<std::string> calls;
    QWidget front, other;
    MenuBar1& bar = MenuBar1::Instance();
    bar.AddHandler(&front, "FileClose", [&] { calls.push_back("front FileClose"); return true; });
    bar.AddHandler(&front, "WinZoom", [&] { calls.push_back("front WinZoom"); return false; });
    bar.AddHandler(&other, "FileClose", [&] { calls.push_back("other FileClose"); return true; });
    bar.AddApplicationHandler("WinZoom", [&] { calls.push_back("app WinZoom"); return true; });
    bar.AddApplicationHandler("FileClose", [&] { calls.push_back("app FileClose"); return true; });

    EXPECT_TRUE(bar.Dispatch("FileClose", &front));
    EXPECT_TRUE(bar.Dispatch("WinZoom", &front));  // the window declines, the application takes it
    EXPECT_TRUE(bar.Dispatch("FileClose", nullptr));
    EXPECT_FALSE(bar.Dispatch("FileSaveText", &front));  // nobody handles it
    // A separator has no handler anywhere, so dispatching its name does nothing.
    EXPECT_FALSE(bar.Dispatch("UntitledMenu1", &front));
    EXPECT_EQ(calls, (std::vector<std::string>{"front FileClose", "front WinZoom", "app WinZoom", "app FileClose"}));

    // A child widget of the window counts as the window.
    calls.clear();
    // A child widget's dispatch reaches its window's handler, and only that one.
    QLineEdit field(&front);
    EXPECT_TRUE(bar.Dispatch("FileClose", &field));
    EXPECT_EQ(calls, std::vector<std::string>{"front FileClose"});

    // A window's handlers go with it.
    calls.clear();
    {
        // The handler is registered on a widget that is destroyed at the end of this block; a new
        // widget must not inherit it, even if it is allocated at the same address.
        QWidget gone;
        bar.AddHandler(&gone, "FileOpenDoc", [&] { calls.push_back("gone"); return true; });
    }
    QWidget reused;
    EXPECT_FALSE(bar.Dispatch("FileOpenDoc", &reused));
    EXPECT_TRUE(calls.empty());
}

// The bar's QAction objects dispatch by their item's name, so an application handler runs when a
// bar action fires.
TEST_F(MenuBarTest, TheActionsOfTheBarsDispatchByName) {
    bool handled = false;
    MenuBar1::Instance().AddApplicationHandler("HelpReadme", [&] { return handled = true; });
    QMainWindow w;
    w.setMenuBar(MenuBar1::Instance().NewMenuBar(&w));
    w.menuBar()->findChild<QMenu*>("Help")->actions()[0]->trigger();
    EXPECT_TRUE(handled);
    // Triggering does not toggle a mark the model does not hold.
    QAction* exch = shell::WinExch()->action();
    // WinExch has no mark in the model, so triggering its action must leave it unchecked.
    exch->trigger();
    EXPECT_FALSE(exch->isChecked());
}

// _ApplicationAddMenuHandlers registers the application handlers by item name. The WinData handler
// sets pWinData and shows the editor it gets from the installed factory.
TEST_F(MenuBarTest, ApplicationHandlersAreBoundByName) {
    struct FakeEditor : shell::ManagedWindow {
        int shown = 0;
        QWidget* widget() override { return nullptr; }
        bool pMinimize() const override { return false; }
        void showWindow() override { ++shown; }
    } editor;
    shell::installWindow6Factory([&] { return &editor; });
    shell::_ApplicationAddMenuHandlers();
    EXPECT_TRUE(MenuBar1::Instance().Dispatch("WinData", nullptr));
    EXPECT_TRUE(shell::App().pWinData);
    EXPECT_EQ(editor.shown, 1);
    // The read-me is missing from this bundle: the application says so.
    platform::ScopedScriptedPrompts prompts;
    // This Contents folder under the temporary home holds no read-me. The handler still reports
    // the command as handled and shows "File Not Found." instead.
    platform::setBundleContentsOverride(home.path() + "/App.app/Contents");
    EXPECT_TRUE(MenuBar1::Instance().Dispatch("HelpReadme", nullptr));
    platform::setBundleContentsOverride("");
    EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{"File Not Found."});
    // Unregisters the local editor before it goes out of scope.
    shell::Window6Destroyed(&editor);
}

// FileQuit has no handler of its own; its Quit kind makes Dispatch request a quit with exit status
// 0.
TEST_F(MenuBarTest, QuitItemQuitsWithoutAHandlerOfItsOwn) {
    EXPECT_FALSE(shell::App().quitRequested());
    EXPECT_TRUE(MenuBar1::Instance().Dispatch("FileQuit", nullptr));
    EXPECT_TRUE(shell::App().quitRequested());
    EXPECT_EQ(shell::App().exitStatus(), 0);
    // No event loop was running to end: leave none of later tests' loops ending.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Trace: select all gives "hello"; cut empties the field; pasting twice gives "hellohello"; undo
// removes the last paste, leaving "hello"; clearing the first two characters leaves "llo". A
// command that is not an edit command returns false.
TEST_F(MenuBarTest, EditingCommandsActOnTheFocusedTextControl) {
    QWidget window;
    auto* line = new QLineEdit("hello", &window);
    MenuBar1& bar = MenuBar1::Instance();
    line->setFocus();
    auto run = [&](const char* name) { return shell::RunStandardEditCommand(name, line); };

    EXPECT_TRUE(run("EditSelectAll"));
    EXPECT_EQ(line->selectedText(), "hello");
    EXPECT_TRUE(run("EditCut"));
    EXPECT_EQ(line->text(), "");
    EXPECT_TRUE(run("EditPaste"));
    EXPECT_TRUE(run("EditPaste"));
    EXPECT_EQ(line->text(), "hellohello");
    EXPECT_TRUE(run("EditUndo"));
    EXPECT_EQ(line->text(), "hello");
    line->setSelection(0, 2);
    EXPECT_TRUE(run("EditClear"));
    EXPECT_EQ(line->text(), "llo");
    EXPECT_FALSE(run("FileOpenText"));

    // A read-only text view copies but never changes.
    QTextEdit view;
    view.setPlainText("読み取り専用");
    view.setReadOnly(true);
    // On a read-only view each command still returns true, but none of them changes the text.
    for (const char* name : {"EditSelectAll", "EditCut", "EditClear", "EditPaste"})
        EXPECT_TRUE(shell::RunStandardEditCommand(name, &view)) << name;
    EXPECT_EQ(view.toPlainText().toStdString(), "読み取り専用");

    // Through the menu model: the front window's focused control.
    QTextEdit* edit = new QTextEdit(&window);
    edit->setPlainText("abc");
    edit->setFocus();
    EXPECT_EQ(window.focusWidget(), edit);
    // With no handler for these commands, Dispatch falls through to the focused control of the
    // window it was given.
    EXPECT_TRUE(bar.Dispatch("EditSelectAll", &window));
    EXPECT_TRUE(bar.Dispatch("EditClear", &window));
    EXPECT_EQ(edit->toPlainText(), "");
    // Without a control there is nothing to act on, so the call returns false.
    EXPECT_FALSE(shell::RunStandardEditCommand("EditCopy", nullptr));
}

namespace {

// The enabled items among `names`, after the menus were prepared.
std::vector<std::string> enabledOf(const std::vector<std::string>& names) {
    // Keeps the order of names, so the expected lists must follow the order of their input.
    std::vector<std::string> on;
    for (const auto& n : names)
        if (MenuBar1::Instance().Child(n)->Enabled()) on.push_back(n);
    return on;
}

const std::vector<std::string> kEditItems = {"EditUndo", "EditCut",   "EditCopy",
                                             "EditPaste", "EditClear", "EditSelectAll"};

} // namespace

// Items handled by the application stay enabled whatever the front window is. FileClose is enabled
// only while the front window has a handler for it. The front window's enabler runs last, so the
// WinZoom it enables stays enabled. FileOpenText and EditPreferences stay disabled in both cases
// here.
TEST_F(MenuBarTest, ItemsAreEnabledWhileAHandlerOfTheFrontWindowOrTheApplicationCanAct) {
    MenuBar1& bar = MenuBar1::Instance();
    shell::_ApplicationAddMenuHandlers();
    QWidget plain, closable;
    bar.AddHandler(&closable, "FileClose", [] { return true; });
    bool enablerRan = false;
    bar.AddEnabler(&closable, [&] {
        enablerRan = true;
        MenuBar1::Instance().Child("WinZoom")->setEnabled(true);  // the window's own event has the last word
    });
    const std::vector<std::string> items = {"FileOpenText", "FileClose", "FileQuit", "AppleAbout", "WinZoom",
                                            "WinExch",      "WinData",   "HelpHelp", "EditPreferences"};

    bar.EnableMenuItems(&plain);
    EXPECT_EQ(enabledOf(items),
              (std::vector<std::string>{"FileQuit", "AppleAbout", "WinExch", "WinData", "HelpHelp"}));
    EXPECT_FALSE(enablerRan);
    bar.EnableMenuItems(&closable);
    EXPECT_EQ(enabledOf(items), (std::vector<std::string>{"FileClose", "FileQuit", "AppleAbout", "WinZoom",
                                                          "WinExch", "WinData", "HelpHelp"}));
    EXPECT_TRUE(enablerRan);
    // The bar's actions follow the model; a Window-menu entry keeps acting.
    EXPECT_TRUE(shell::FileClose()->action()->isEnabled());
    // With no front window, FileClose loses its only handler and its bar action goes disabled.
    // FileQuit stays enabled through the application.
    bar.EnableMenuItems(nullptr);
    EXPECT_FALSE(shell::FileClose()->action()->isEnabled());
    EXPECT_TRUE(bar.Child("FileQuit")->Enabled());
}

// The clipboard holds "clip", so Paste is enabled for any editable field. A password field with a
// selection still offers neither Cut nor Copy, though Clear stays enabled. A read-only view offers
// only Copy and Select All. A focused button enables none of the edit items.
TEST_F(MenuBarTest, EditItemsFollowTheFocusedTextControl) {
    MenuBar1& bar = MenuBar1::Instance();
    QGuiApplication::clipboard()->setText("clip");
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget&)> make;
        std::vector<std::string> enabled;
    } cases[] = {
        {"empty field", [](QWidget& w) { return new QLineEdit(&w); }, {"EditPaste"}},
        {"typed text",
         [](QWidget& w) {
             auto* f = new QLineEdit(&w);
             f->insert("abc");
             return f;
         },
         {"EditUndo", "EditPaste", "EditSelectAll"}},
        {"selected text",
         [](QWidget& w) {
             auto* f = new QLineEdit("abc", &w);
             f->setSelection(0, 2);
             return f;
         },
         {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}},
        {"password field",
         [](QWidget& w) {
             auto* f = new QLineEdit("secret", &w);
             f->setEchoMode(QLineEdit::Password);
             f->selectAll();
             return f;
         },
         {"EditPaste", "EditClear", "EditSelectAll"}},
        {"read-only view with a selection",
         [](QWidget& w) {
             auto* v = new QPlainTextEdit("読み取り専用", &w);
             v->setReadOnly(true);
             v->selectAll();
             return v;
         },
         {"EditCopy", "EditSelectAll"}},
        {"editable text area",
         [](QWidget& w) {
             auto* t = new QTextEdit(&w);
             t->setPlainText("x");
             return t;
         },
         {"EditPaste", "EditSelectAll"}},
        {"no text control", [](QWidget& w) { return new QPushButton("OK", &w); }, {}},
    };
    for (const auto& c : cases) {
        QWidget window;
        QWidget* control = c.make(window);
        // The window must be shown for focus to land on the control; the ASSERT below stops the
        // test if it did not.
        window.show();
        control->setFocus();
        ASSERT_EQ(window.focusWidget(), control) << c.what;
        bar.EnableMenuItems(&window);
        EXPECT_EQ(enabledOf(kEditItems), c.enabled) << c.what;
    }
    // Nothing on the clipboard: nothing to paste.
    QGuiApplication::clipboard()->clear();
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    bar.EnableMenuItems(&window);
    EXPECT_EQ(enabledOf(kEditItems), std::vector<std::string>{});
}

TEST_F(MenuBarTest, MenusArePreparedWhenTheyOpenAndWhenTheFocusedTextChanges) {
    MenuBar1& bar = MenuBar1::Instance();
    QMainWindow w;
    w.setMenuBar(bar.NewMenuBar(&w));
    auto* field = new QLineEdit("abc", &w);
    w.setCentralWidget(field);
    w.show();
    // The window is made active and events are processed so that focus and activation reach the
    // menu model before the checks.
    QApplication::setActiveWindow(&w);
    field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &w);

    // The focused field's selection changes the items without a menu opening.
    EXPECT_FALSE(bar.Child("EditCopy")->Enabled());
    field->selectAll();
    QApplication::processEvents();
    EXPECT_TRUE(bar.Child("EditCopy")->Enabled());
    field->deselect();
    QApplication::processEvents();
    EXPECT_FALSE(bar.Child("EditCopy")->Enabled());

    // A menu opening prepares the items for its window.
    bar.Child("EditCopy")->setEnabled(true);
    emit w.menuBar()->findChild<QMenu*>("EditMenu")->aboutToShow();
    EXPECT_FALSE(bar.Child("EditCopy")->Enabled());
}
