// The data editor's toolbar as the window handles it: every tag to its
// command (rows after the unsaved-changes question, buttons at once), the
// menu validation, the display-mode refresh, the enabled states, and the
// arrangement kept under the toolbar's identifier.
#include "window6_fixture.h"

#include "dataeditor/toolbarrows.h"

#include <QSettings>

using namespace w6test;
using dataeditor::Window6;

namespace {

// A data editor that records the commands its toolbar reaches.
class RecordingWindow6 : public Window6 {
public:
    std::vector<std::string> commands;
    void OpenStd(const std::string& kind) override { commands.push_back("OpenStd " + kind); }
    void OpenAsup(const std::string& kind) override { commands.push_back("OpenAsup " + kind); }
    void OpenFileDoc(int tag) override { commands.push_back("OpenFileDoc " + std::to_string(tag)); }
    // Always reports success without writing anything, so the save path's own file handling stays
    // out of these tests.
    bool SaveFile(const std::string& mode) override {
        commands.push_back("SaveFile " + mode);
        return true;
    }
    void ShowQuilDataFolder() override { commands.push_back("ShowQuilDataFolder"); }
    void OpenFolder2() override { commands.push_back("OpenFolder2"); }
    // Records pTagno rather than a parameter, so the window must set it to the chosen row's tag
    // before calling; the table below expects, for example, "OpenFileText2 660" for the menu-form
    // row 660.
    void OpenFileText2() override { commands.push_back("OpenFileText2 " + std::to_string(pTagno)); }
};

class Window6ToolbarTest : public Window6Test {
protected:
    // Replaces the factory so that open() builds a RecordingWindow6; it runs Event_Open before
    // show, the same order the window needs when it is opened normally.
    void installFactory() override {
        shell::installWindow6Factory([]() -> shell::ManagedWindow* {
            auto* w = new RecordingWindow6();
            w->Event_Open();
            w->show();
            return w;
        });
    }
    // The cast holds only because installFactory above makes every window opened by this fixture a
    // RecordingWindow6.
    RecordingWindow6& openRecording() { return static_cast<RecordingWindow6&>(open()); }
};

struct Dispatch {
    int tag;
    std::string command;
};

// Every row of the two pull-down menus and of their menu forms.
std::vector<Dispatch> rowTable() {
    // Rows sit at fixed offsets from each base, and offset 4 is skipped as the separator. For base
    // 611: 611 to 614 open data files, 616 opens a folder, and 617 to 619 import text. Base 654
    // gives the menu forms of the same rows, from 654 to 662.
    std::vector<Dispatch> rows;
    const char* kinds[] = {"btag", "ckid", "wizd", "word"};
    for (int base : {611, 654}) {
        for (int k = 0; k < 4; ++k) rows.push_back({base + k, "OpenFileDoc " + std::to_string(base + k)});
        rows.push_back({base + 5, "OpenFolder2"});
        for (int k = 1; k < 4; ++k)
            rows.push_back({base + 5 + k, "OpenFileText2 " + std::to_string(base + 5 + k)});
    }
    // For base 631: 631 to 634 open the factory copies, and 636 to 639 open the user copies, in
    // the order btag, ckid, wizd, word. Base 671 gives the same for the menu forms. The total is
    // 2×8 + 2×8 = 32 rows.
    for (int base : {631, 671}) {
        for (int k = 0; k < 4; ++k) rows.push_back({base + k, std::string("OpenStd ") + kinds[k]});
        for (int k = 0; k < 4; ++k) rows.push_back({base + 5 + k, std::string("OpenAsup ") + kinds[k]});
    }
    return rows;
}

// The four toolbar buttons; the first three save in three different modes.
const std::vector<Dispatch> kButtons = {
    {602, "SaveFile save"}, {603, "SaveFile saveAs"}, {604, "SaveFile text"}, {605, "ShowQuilDataFolder"}};

} // namespace

TEST_F(Window6ToolbarTest, EveryRowAsksAboutChangedContentsThenRunsItsCommand) {
    const std::vector<Dispatch> rows = rowTable();
    ASSERT_EQ(rows.size(), 32u);
    RecordingWindow6& w = openRecording();
    for (const Dispatch& d : rows) {
        SCOPED_TRACE(d.tag);
        // Unchanged: at once. Changed: "キャンセル" stops, "保存しない" runs it.
        w.commands.clear();
        w.pChanged = false;
        chooseRow(w, d.tag);
        EXPECT_EQ(w.commands, std::vector<std::string>({d.command}));

        w.commands.clear();
        w.pChanged = true;
        // A changed window asks first. The queued Cancel must stop the command, and the queued
        // Alternate ("保存しない") must let it run.
        prompts_.answerDialog(DialogResult::Cancel);
        chooseRow(w, d.tag);
        EXPECT_TRUE(w.commands.empty());
        prompts_.answerDialog(DialogResult::Alternate);
        chooseRow(w, d.tag);
        EXPECT_EQ(w.commands, std::vector<std::string>({d.command}));
        // Both queued answers were used, so each changed dispatch asked exactly once.
        EXPECT_TRUE(prompts_.answers.empty());
    }
    // Each row asks once under Cancel and once under Alternate, so the window showed 64 questions
    // over the 32 rows.
    EXPECT_EQ(shownCount(Kind::Dialog), 2 * rows.size());
}

TEST_F(Window6ToolbarTest, ButtonsAndTheirMenuFormsRunTheirCommandsWithoutAsking) {
    RecordingWindow6& w = openRecording();
    w.pChanged = true;
    // All three states are turned on so that no disabled segment blocks the clicks below.
    w.ToolbarItemEnabled(true, true, true);
    for (const Dispatch& d : kButtons) {
        SCOPED_TRACE(d.tag);
        w.commands.clear();
        click(w, d.tag);
        // After a click the segment is left unselected, so the button acts as a push button.
        EXPECT_FALSE(w.ToolbarItemGetButton(d.tag)->isSelectedForSegment(0));
        chrome::MenuItem form;
        form.setTag(d.tag);
        // A menu item carrying the same tag goes through ToolbarItemClicked, so each command is
        // recorded twice: once for the click and once for the menu form.
        w.ToolbarItemClicked(&form);
        EXPECT_EQ(w.commands, std::vector<std::string>({d.command, d.command}));
    }
    // The segments of the pull-down items themselves, and unknown tags, run
    // nothing; a sender of another class is told "No Define".
    w.commands.clear();
    EXPECT_EQ(w.ToolbarItemGetButton(611)->target(), nullptr);
    EXPECT_EQ(w.ToolbarItemGetButton(612)->target(), nullptr);
    // These tags are gaps, separators or values past the ends of the ranges (0, 601, 606, 615,
    // 620, 635, 658, 675, 680), and none of them maps to a command.
    for (int tag : {0, 601, 606, 615, 620, 635, 658, 675, 680}) {
        chrome::MenuItem item;
        item.setTag(tag);
        w.ToolbarItemClicked(&item);
    }
    EXPECT_TRUE(w.commands.empty());
    EXPECT_TRUE(prompts_.shown.empty());
    // Any sender that is not a MenuItem produces the "No Define" message box instead of a command.
    QObject stranger;
    w.ToolbarItemClicked(&stranger);
    EXPECT_EQ(prompts_.messageBoxes(), std::vector<std::string>({"No Define"}));
}

TEST_F(Window6ToolbarTest, MenuValidationFollowsTheRecordedStatesOfTheButtonsAndLeavesEveryRowOn) {
    RecordingWindow6& w = openRecording();
    struct Case {
        bool save, saveAs, exportText;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        w.ToolbarItemEnabled(c.save, c.saveAs, c.exportText);
        // Only 602 to 604 follow the recorded states; 605 and every menu row sampled here answer
        // true in every case.
        const std::pair<int, bool> expected[] = {{602, c.save},  {603, c.saveAs}, {604, c.exportText},
                                                 {605, true},    {611, true},     {616, true},
                                                 {617, true},    {619, true},     {659, true},
                                                 {660, true},    {662, true},
                                                 {636, true},    {639, true},     {654, true},
                                                 {679, true}};
        for (const auto& [tag, on] : expected) {
            chrome::MenuItem item;
            item.setTag(tag);
            EXPECT_EQ(w.MenuItemClicked(&item), on) << tag;
        }
        // The fourth entry, the show-folder button, stays enabled whatever the recorded states
        // are.
        EXPECT_EQ(shownStates(w), std::vector<bool>({c.save, c.saveAs, c.exportText, true}));
    }
}

TEST_F(Window6ToolbarTest, ResettingTheDisplayModePassesThroughAnotherModeAndComesBack) {
    // The temporary mode for each read mode, for example 3 → 1; out-of-range values such as 4 and
    // -1 fall to 0.
    const std::pair<int, int> table[] = {{0, 2}, {1, 2}, {2, 3}, {3, 1}, {4, 0}, {-1, 0}};
    for (const auto& [read, temporary] : table) EXPECT_EQ(Window6::TemporaryDisplayMode(read), temporary) << read;

    RecordingWindow6& w = openRecording();
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&w);
    // For each mode, ResetToolbarMode must pass through the temporary mode and come back to the
    // mode that was set.
    for (int mode : {1, 2, 3}) {
        toolbar->setDisplayMode(mode);
        w.ResetToolbarMode();
        EXPECT_EQ(toolbar->displayMode(), mode);
    }
}

TEST_F(Window6Test, ChangesEnableSaveOnlyWithACurrentFile) {
    installBoth();
    Window6& w = open();
    // A factory copy has no current file, so an edit turns Save As and export on but leaves Save
    // off.
    chooseRow(w, 632);  // the factory copy
    edit(w.Listbox2(), 0, 0, "変更");
    EXPECT_EQ(shownStates(w), std::vector<bool>({false, true, true, true}));
    prompts_.answerDialog(DialogResult::Alternate);
    // Discarding the edits and opening the user copy gives the window a current file, so Save
    // turns on.
    chooseRow(w, 677);  // "保存しない", then the user copy
    EXPECT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));
    // The edits were dropped: the file opened is not marked changed.
    EXPECT_FALSE(w.pChanged);
    EXPECT_FALSE(w.isWindowModified());
}

TEST_F(Window6Test, ARestoredSaveItemWithoutACurrentFileSavesUnderAnotherName) {
    installBoth();
    std::filesystem::create_directories(home_.home().child("picked").path());
    Window6& w = open();
    chooseRow(w, 634);  // the factory copy: save stays off
    edit(w.Listbox4(), 0, 0, "変更");
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&w);
    const QStringList ids = toolbar->itemIdentifiers();
    const int at = int(ids.indexOf(chrome::CocoaToolBar6::SaveToolbarItemIdentifier));
    // Removing the Save item and inserting it again yields a fresh segmented control, which is
    // fetched again below.
    toolbar->removeItemAtIndex(at);
    toolbar->insertItemWithItemIdentifier(chrome::CocoaToolBar6::SaveToolbarItemIdentifier, at);
    QApplication::processEvents();
    chrome::SegmentedControl* save = w.ToolbarItemGetButton(602);
    ASSERT_NE(save, nullptr);
    // Even when the new item arrives enabled, "save" finds no current file
    // and asks where to save.
    save->setEnabledForSegment(true, 0);
    prompts_.answerFile(platform::FileChoice{picked("words").nativePath(), 0});
    save->click();
    EXPECT_EQ(shownCount(Kind::SaveFile), 1u);
    EXPECT_TRUE(picked("words").exists());
    // Saving to the picked path leaves pFI null and clears pChanged, so Save goes back to
    // disabled.
    EXPECT_TRUE(w.pFI.isNull());
    EXPECT_FALSE(w.pChanged);
    EXPECT_FALSE(w.ToolbarItemGetButton(602)->isEnabledForSegment(0));
}

TEST_F(Window6Test, TheToolbarArrangementIsKeptUnderItsIdentifier) {
    Window6& w = open();
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&w);
    ASSERT_NE(toolbar, nullptr);
    // The arrangement and the display mode are kept under this identifier, and the next window
    // opened restores them.
    EXPECT_EQ(toolbar->identifier(), "MySampleToolbar6");
    const QStringList defaults = toolbar->itemIdentifiers();
    EXPECT_EQ(defaults, chrome::CocoaToolBar6::toolbarDefaultItemIdentifiers(toolbar));
    QStringList mine = {chrome::CocoaToolBar6::ShowFinderToolbarItemIdentifier,
                        chrome::CocoaToolBar6::OpenStdToolbarItemIdentifier,
                        chrome::kToolbarFlexibleSpaceItemIdentifier,
                        chrome::CocoaToolBar6::SaveToolbarItemIdentifier};
    toolbar->setItemIdentifiers(mine);
    toolbar->setDisplayMode(chrome::kDisplayModeLabelOnly);
    closeWindow();

    Window6& again = open();
    chrome::NativeToolbar* restored = chrome::toolbarOf(&again);
    EXPECT_EQ(restored->itemIdentifiers(), mine);
    EXPECT_EQ(restored->displayMode(), chrome::kDisplayModeLabelOnly);
    // In labels only the "保存" entry follows the recorded state.
    chrome::ToolbarItem* save = restored->items().value(3);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(restored->isMenuFormButtonEnabled(save));
    again.ToolbarItemEnabled(true, true, true);
    EXPECT_TRUE(restored->isMenuFormButtonEnabled(save));
}

// ToolbarRowOfTag maps each menu-row tag to its command and data kind, and returns nullopt for
// separators, gaps and button tags.
TEST(ToolbarRows, EachMenuRowTagNamesItsCommandAndKind) {
    using dataeditor::DataKind;
    using dataeditor::RowCommand;
    using dataeditor::ToolbarRow;
    const struct {
        int64_t tag;
        std::optional<ToolbarRow> row;
    } cases[] = {
        {610, std::nullopt},
        {611, ToolbarRow{RowCommand::OpenFile, DataKind::Btag}},
        {614, ToolbarRow{RowCommand::OpenFile, DataKind::Word}},
        {615, std::nullopt},  // the separator
        {616, ToolbarRow{RowCommand::OpenText, DataKind::Btag}},
        {619, ToolbarRow{RowCommand::OpenText, DataKind::Word}},
        {620, std::nullopt},
        {631, ToolbarRow{RowCommand::OpenFactoryCopy, DataKind::Btag}},
        {636, ToolbarRow{RowCommand::OpenUserCopy, DataKind::Btag}},
        {639, ToolbarRow{RowCommand::OpenUserCopy, DataKind::Word}},
        {654, ToolbarRow{RowCommand::OpenFile, DataKind::Btag}},
        {658, std::nullopt},
        {660, ToolbarRow{RowCommand::OpenText, DataKind::Ckid}},
        {673, ToolbarRow{RowCommand::OpenFactoryCopy, DataKind::Wizd}},
        {678, ToolbarRow{RowCommand::OpenUserCopy, DataKind::Wizd}},
        {680, std::nullopt},
        {602, std::nullopt},  // a button
    };
    // The tag is streamed with the failure so that a wrong mapping names the row that caused it.
    for (const auto& c : cases) EXPECT_EQ(dataeditor::ToolbarRowOfTag(c.tag), c.row) << c.tag;
}
