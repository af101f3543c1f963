// The main window's form, set-up geometry, window events, menu commands and
// toolbar.
#include "window1_fixture.h"

#include "chrome/cocoatoolbar.h"
#include "chrome/popupcocoa.h"
#include "chrome/toolbar.h"
#include "shell/app.h"
#include "shell/windowmenu.h"
#include "shell/prefdlg.h"
#include "zovozazor/clouddlg.h"
#include "support/carddocbuilder.h"
#include "support/widgetcheck.h"
#include "foundation/globals.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QApplication>
#include <QClipboard>

using w1test::Window1Test;
using zovozazor::Window1;
namespace fs = std::filesystem;

namespace {

void useStoredGeometry(int64_t width, int64_t height, int64_t split) {
    Globals::gPrefEx[Globals::gPrefEx_WinWidth] = width;
    Globals::gPrefEx[Globals::gPrefEx_WinHeight] = height;
    Globals::gPrefEx[Globals::gPrefEx_SepLine] = split;
}

QRect geometryOf(QWidget* w) { return w->geometry(); }

} // namespace

TEST_F(Window1Test, FormOfANewWindow) {
    listFolder(root_);
    auto* w = static_cast<Window1*>(shell::Window1());  // not yet set up
    EXPECT_EQ(w->windowTitle(), "Quilmeret III Vovizided");
    EXPECT_FALSE(w->isSetUp());
    EXPECT_EQ(w->Width(), 610);
    EXPECT_EQ(w->Height(), 466);
    EXPECT_EQ(geometryOf(w->Listbox1()), QRect(0, 25, 611, 127));
    EXPECT_EQ(geometryOf(w->EditField1()), QRect(0, 156, 611, 291));
    EXPECT_EQ(geometryOf(w->Canvas1()), QRect(0, 151, 611, 6));
    EXPECT_EQ(geometryOf(w->StaticText1()), QRect(180, 2, 100, 20));
    EXPECT_EQ(geometryOf(w->StaticText2()), QRect(280, 2, 330, 20));
    EXPECT_EQ(geometryOf(w->PopupMenu1()), QRect(10, 2, 160, 20));
    EXPECT_EQ(w->StaticText2()->text(), "Untitled");
    EXPECT_EQ(w->StaticText1()->palette().color(QPalette::WindowText), QColor(89, 89, 89));
    EXPECT_FALSE(w->EditField1()->isReadOnly());
    EXPECT_TRUE(w->EditField1()->tabChangesFocus());
    EXPECT_FALSE(w->Thread1()->isRunning());
    EXPECT_EQ(w->Thread1()->Window(), w);
    EXPECT_EQ(w->Listbox1()->objectName(), "Listbox1");
    EXPECT_TRUE(std::all_of(w->pEnabled.begin(), w->pEnabled.end(), [](bool b) { return !b; }));
    EXPECT_TRUE(w->pWin2.empty());
    // Its menu bar is the program's menu model.
    ASSERT_NE(w->FileSaveText(), nullptr);
    EXPECT_EQ(w->WinExch()->Text(), "Quilmeret III Vovizided");
    EXPECT_EQ(w->Win()->Count(), 8);
    // Nothing of the window lies above its content.
    for (QWidget* c : std::initializer_list<QWidget*>{w->Listbox1(), w->EditField1(), w->StaticText1(), w->StaticText2(),
                                                      w->PopupMenu1()})
        EXPECT_GE(c->y(), 0);
}

TEST_F(Window1Test, FirstStartUsesTheDesignGeometry) {
    listFolder(root_);
    Window1& w = openShown();
    EXPECT_TRUE(w.isSetUp());
    EXPECT_EQ(w.Width(), 610);
    EXPECT_EQ(w.Listbox1()->geometry(), QRect(0, 25, 611, 127));
    EXPECT_EQ(w.EditField1()->y(), 156);
    EXPECT_EQ(w.EditField1()->height(), w.Height() - 156 - 19);
    EXPECT_EQ(w.pSepY, 151);
    EXPECT_EQ(w.Canvas1()->y(), -100);
    EXPECT_TRUE(w.EditField1()->isReadOnly());
    EXPECT_TRUE(w.StaticText2()->text().toStdString() == root_.string());

    // The window is placed five points below the top of the screen's
    // available area (its frame when it has one).
    QScreen* screen = w.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(w.frameGeometry().y(), screen->availableGeometry().top() + 5);

    // The design size is also the least size.
    w.resize(100, 100);
    QApplication::processEvents();
    EXPECT_GE(w.Width(), 610);
    EXPECT_GE(w.Height(), 466);
}

TEST_F(Window1Test, StoredSizeAndSplitAreRestored) {
    listFolder(root_);
    useStoredGeometry(800, 600, 300);
    Window1& w = openShown();
    EXPECT_EQ(w.Width(), 800);
    EXPECT_EQ(w.Height(), 600);  // the window had no frame yet at its set-up
    EXPECT_EQ(w.Listbox1()->geometry(), QRect(0, 25, 801, 275));
    EXPECT_EQ(w.EditField1()->y(), 304);
    EXPECT_EQ(w.EditField1()->height(), 277);
    EXPECT_EQ(w.EditField1()->width(), 801);
    EXPECT_EQ(w.StaticText2()->width(), 800 - 280);
    EXPECT_EQ(w.pSepY, 299);
    EXPECT_EQ(w.Canvas1()->y(), -100);
}

TEST_F(Window1Test, StoredSplitsOutsideTheWindowStayInside) {
    listFolder(root_);
    useStoredGeometry(0, 600, 10);  // split above the list's top
    {
        Window1& w = openShown();
        EXPECT_EQ(w.Listbox1()->height(), 0);
        EXPECT_EQ(w.EditField1()->y(), 29);
        EXPECT_EQ(w.pSepY, 24);
        EXPECT_EQ(w.EditField1()->height(), w.Height() - 29 - 19);
        closeWindow();
    }
    useStoredGeometry(0, 600, 2000);  // split below the window
    Window1& w = openShown();
    // As low as a drag could put it: the text view keeps 100 - 4 - 19 rows.
    EXPECT_EQ(w.Listbox1()->y() + w.Listbox1()->height(), w.Height() - 100);
    EXPECT_EQ(w.EditField1()->height(), 77);
    EXPECT_EQ(w.pSepY, w.Height() - 101);
    w.Event_Resizing();
    EXPECT_EQ(w.EditField1()->height(), 77);
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_SepLine], 2000);  // the user's setting stays
}

TEST_F(Window1Test, ResizingKeepsTheMarginAndStoresTheSizeOnceSetUp) {
    listFolder(root_);
    Window1& w = openShown();
    w.setHeight(700);
    QApplication::processEvents();
    EXPECT_EQ(w.Height(), 700);
    EXPECT_EQ(w.EditField1()->height(), 700 - 156 - 19);
    EXPECT_EQ(w.Listbox1()->height(), 127);
    // While the resize goes on nothing is stored.
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_WinHeight], 0);

    w.setWidth(800);
    w.setHeight(600);
    QApplication::processEvents();
    w.Event_Resized();
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_WinWidth], 800);
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_WinHeight], 600);
    EXPECT_EQ(w.Canvas1()->width(), w.EditField1()->width());
    EXPECT_EQ(w.Listbox1()->width(), 801);
}

TEST_F(Window1Test, NothingIsStoredBeforeTheSetUpHasFinished) {
    listFolder(root_);
    auto* w = static_cast<Window1*>(shell::Window1());
    w->setWidth(900);
    w->Event_Resized();
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_WinWidth], 0);
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_WinHeight], 0);
}

TEST_F(Window1Test, MinimizeRestoreAndActivateMarkTheWindowMenu) {
    listFolder(root_);
    Window1& w = open();
    shell::MenuItem* exch = w.WinExch();

    exch->setChecked(false);
    w.Event_Restore();  // without a minimize: nothing
    EXPECT_FALSE(exch->Checked());
    EXPECT_FALSE(w.pMinimize());

    w.Event_Minimize();
    EXPECT_TRUE(w.pMinimize());
    EXPECT_TRUE(exch->Checked());
    EXPECT_TRUE(exch->diamondOnState());
    // Activation keeps the minimised window's mark.
    w.Event_Activate();
    EXPECT_TRUE(exch->diamondOnState());

    w.Event_Restore();
    EXPECT_FALSE(w.pMinimize());
    EXPECT_TRUE(exch->Checked());
    EXPECT_FALSE(exch->diamondOnState());

    exch->setChecked(false);
    w.Event_Activate();
    EXPECT_TRUE(exch->Checked());
}

TEST_F(Window1Test, MenuCommandsOfTheMainWindow) {
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(platform::FolderItem(root_ / "a.qmcs"), {}));
    listFolder(root_);
    Window1& w = openShown();
    shell::MenuBar1& bar = shell::MenuBar1::Instance();

    // The export command follows the selection.
    w.Event_EnableMenuItems();
    EXPECT_FALSE(w.FileSaveText()->Enabled());
    w.Listbox1()->setListIndex(rowNamed(w, "a.qmcs"));
    prompts_.shown.clear();
    w.Event_EnableMenuItems();
    EXPECT_TRUE(w.FileSaveText()->Enabled());
    w.Listbox1()->setListIndex(0);
    EXPECT_FALSE(w.FileSaveText()->Enabled());
    w.Listbox1()->setListIndex(-1);
    w.Event_EnableMenuItems();
    EXPECT_FALSE(w.FileSaveText()->Enabled());

    // Each command is handled by the window, also when cancelled.
    prompts_.shown.clear();
    prompts_.answerFile(std::nullopt);
    EXPECT_TRUE(bar.Dispatch("FileSaveText", &w));
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].kind, platform::ScriptedPrompts::Kind::SaveFile);
    prompts_.answerFile(std::nullopt);
    EXPECT_TRUE(bar.Dispatch("FileOpenDoc", &w));
    ASSERT_EQ(prompts_.shown.size(), 2u);
    EXPECT_EQ(prompts_.shown[1].kind, platform::ScriptedPrompts::Kind::OpenFile);
    // The open-text command's panel answers from the event loop.
    prompts_.answerFile(std::nullopt);
    EXPECT_TRUE(bar.Dispatch("FileOpenText", &w));
    QApplication::processEvents();
    ASSERT_EQ(prompts_.shown.size(), 3u);
    EXPECT_EQ(prompts_.shown[2].kind, platform::ScriptedPrompts::Kind::OpenFile);
    // The preferences command runs the preferences dialog; leaving it with
    // its cancel button keeps the settings.
    Globals::gPrefEx[Globals::gPrefEx_InEnc] = 2;
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<shell::PrefDlg*>(QApplication::activeModalWidget());
        dialogShown = d != nullptr;
        if (d) d->close();
    });
    EXPECT_TRUE(bar.Dispatch("EditPreferences", &w));
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_InEnc], 2);

    EXPECT_TRUE(bar.Dispatch("WinZoom", &w));
    QApplication::processEvents();
    EXPECT_TRUE(w.isMaximized());
    EXPECT_TRUE(bar.Dispatch("WinCollapse", &w));
    QApplication::processEvents();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(w.pMinimize());

    // With another window in front the main window's handlers do not run.
    QWidget other;
    EXPECT_FALSE(bar.Dispatch("FileSaveText", &other));
    EXPECT_EQ(prompts_.shown.size(), 3u);
}

TEST_F(Window1Test, ToolbarStartsWithExportDisabled) {
    listFolder(root_);
    Window1& w = openShown();
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&w);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->identifier(), "MySampleToolbar");
    EXPECT_TRUE(w.pEnabled[1]);
    EXPECT_TRUE(w.pEnabled[2]);
    EXPECT_FALSE(w.pEnabled[5]);
    EXPECT_TRUE(w.pEnabled[8]);
    for (size_t i : {0, 3, 4, 6, 7, 9, 10}) EXPECT_FALSE(w.pEnabled[i]);

    ASSERT_NE(w.ToolbarItemGetButton(101), nullptr);
    EXPECT_TRUE(w.ToolbarItemGetButton(101)->isEnabledForSegment(0));
    EXPECT_TRUE(w.ToolbarItemGetButton(102)->isEnabledForSegment(0));
    ASSERT_NE(w.ToolbarItemGetButton(105), nullptr);
    EXPECT_FALSE(w.ToolbarItemGetButton(105)->isEnabledForSegment(0));
    EXPECT_EQ(w.ToolbarItemGetButton(108), nullptr);  // not among the default items

    // The toolbar sits outside the content, which kept its size.
    EXPECT_EQ(w.Width(), 610);
    EXPECT_GE(w.Height(), 466);

    // The menu forms answer the recorded states.
    chrome::MenuItem form;
    for (auto [tag, enabled] : std::vector<std::pair<int, bool>>{{101, true}, {105, false}, {108, true}, {103, false},
                                                                 {100, true}, {109, true}, {0, true}}) {
        form.setTag(tag);
        EXPECT_EQ(w.MenuItemClicked(&form), enabled) << tag;
    }

    // An item the user adds later takes its recorded state.
    w.ToolbarItemEnabled(true, true, false, false);
    toolbar->insertItemWithItemIdentifier(chrome::CocoaToolBar::CopyfToolbarItemIdentifier, 0);
    QApplication::processEvents();
    chrome::SegmentedControl* copy = w.ToolbarItemGetButton(108);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isEnabledForSegment(0));
    w.ToolbarItemEnabled(true, true, false, true);
    EXPECT_TRUE(copy->isEnabledForSegment(0));
}

TEST_F(Window1Test, ToolbarClicksRunTheCommandsByTag) {
    listFolder(root_);
    auto& w = openShown();
    w.SetText("notes.qmcs", "shown text");

    // A disabled item sends nothing.
    w.ToolbarItemGetButton(105)->click();
    EXPECT_TRUE(prompts_.shown.empty());

    w.ToolbarItemEnabled(true, true, true, true);
    prompts_.answerFile(platform::FileChoice{(root_ / "out.txt").string(), 0});
    chrome::SegmentedControl* exportButton = w.ToolbarItemGetButton(105);
    exportButton->click();
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].kind, platform::ScriptedPrompts::Kind::SaveFile);
    EXPECT_FALSE(exportButton->isSelectedForSegment(0));
    EXPECT_EQ(w1test::readAll(root_ / "out.txt"), "shown text");

    // The open-document item.
    prompts_.answerFile(std::nullopt);
    w.ToolbarItemGetButton(102)->click();
    ASSERT_EQ(prompts_.shown.size(), 2u);
    EXPECT_EQ(prompts_.shown[1].kind, platform::ScriptedPrompts::Kind::OpenFile);

    // Menu forms: the tag is read from the menu item.
    chrome::MenuItem form;
    form.setTag(105);
    prompts_.answerFile(std::nullopt);
    w.ToolbarItemClicked(&form);
    ASSERT_EQ(prompts_.shown.size(), 3u);
    EXPECT_EQ(prompts_.shown[2].kind, platform::ScriptedPrompts::Kind::SaveFile);
    form.setTag(104);
    w.ToolbarItemClicked(&form);  // no command, no message
    form.setTag(101);
    w.ToolbarItemClicked(&form);  // open text comes with its window
    EXPECT_EQ(prompts_.shown.size(), 3u);
    QApplication::processEvents();  // the open panel comes up
    const size_t shownBeforeCopy = prompts_.shown.size();
    form.setTag(108);
    bool copyOptions = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<zovozazor::CloudDlg*>(QApplication::activeModalWidget());
        if (!d) return;
        copyOptions = true;
        d->PushButton1()->click();
    });
    w.ToolbarItemClicked(&form);  // the folder copy's options, cancelled
    EXPECT_TRUE(copyOptions);
    EXPECT_EQ(prompts_.shown.size(), shownBeforeCopy);

    // A sender that is neither.
    QObject stranger;
    w.ToolbarItemClicked(&stranger);
    EXPECT_EQ(prompts_.messageBoxes(), std::vector<std::string>{"No Define"});
}

TEST_F(Window1Test, WindowMenuEntrySelectionChecksTheEntry) {
    listFolder(root_);
    Window1& w = open();
    EXPECT_TRUE(w.WinDocSelected(0));  // no converter window yet: only the marks
    EXPECT_FALSE(w.WinExch()->Checked());
}

TEST_F(Window1Test, ControlsShowTheirWholeTexts) {
    ASSERT_TRUE(testsupport::hasJapaneseFont()) << "the set-up installs a Japanese font";
    w1test::writeFile(root_ / "a.qmcs", "");
    listFolder(root_);
    Window1& w = openShown();
    EXPECT_EQ(testsupport::cutTexts(&w), QStringList());
}

TEST_F(Window1Test, MenuItemsAreEnabledOnlyWhereTheyAct) {
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(platform::FolderItem(root_ / "a.qmcs"), {}));
    listFolder(root_);
    Window1& w = openShown();
    shell::MenuBar1& bar = shell::MenuBar1::Instance();
    shell::_ApplicationAddMenuHandlers();
    auto enabled = [&](const std::vector<std::string>& names) {
        std::vector<std::string> on;
        for (const auto& n : names)
            if (bar.Child(n)->Enabled()) on.push_back(n);
        return on;
    };
    const std::vector<std::string> items = {"FileOpenText", "FileOpenDoc", "FileClose",    "FileSaveText",
                                            "EditUndo",     "EditCut",     "EditCopy",     "EditPaste",
                                            "EditClear",    "EditSelectAll", "EditPreferences", "WinZoom"};
    QGuiApplication::clipboard()->setText("clip");

    // The list has the focus and no row is chosen.
    w.Listbox1()->setFocus();
    bar.EnableMenuItems(&w);
    EXPECT_EQ(enabled(items), (std::vector<std::string>{"FileOpenText", "FileOpenDoc", "EditPreferences", "WinZoom"}));

    // A document's text shown in the read-only text view, which has the
    // focus: copy and select all only.
    w.Listbox1()->setListIndex(rowNamed(w, "a.qmcs"));
    w.SetText("a.qmcs", "本文");
    w.EditField1()->setFocus();
    bar.EnableMenuItems(&w);
    EXPECT_EQ(enabled(items), (std::vector<std::string>{"FileOpenText", "FileOpenDoc", "FileSaveText",
                                                        "EditSelectAll", "EditPreferences", "WinZoom"}));
    w.EditField1()->selectAll();
    bar.EnableMenuItems(&w);
    EXPECT_EQ(enabled(items), (std::vector<std::string>{"FileOpenText", "FileOpenDoc", "FileSaveText", "EditCopy",
                                                        "EditSelectAll", "EditPreferences", "WinZoom"}));

    // Another window in front that can be closed: only its commands.
    QWidget converter;
    bar.AddHandler(&converter, "FileClose", [] { return true; });
    bar.EnableMenuItems(&converter);
    EXPECT_EQ(enabled(items), std::vector<std::string>{"FileClose"});
}
