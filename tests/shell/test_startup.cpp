/*
 * Tests shell::StartUp and nearby start-time helpers against a temporary home and scripted
 * prompts. The fixture installs a window factory that hands out FakeMainWindow objects it owns, so
 * each test can count the main windows start-up asked for and see whether InitApp ran on them.
 * Prompts are captured by ScopedScriptedPrompts, so tests compare the exact message texts and
 * dialog fields shown, and can script answers before the call. Tests outside the fixture check how
 * system-version text is parsed, the sizes the global tables get on Reset, and the read-me action.
 */
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/windows.h"
#include "support/fakelauncher.h"
#include "support/killedsave.h"
#include "support/prefwriter.h"
#include "support/temphome.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

using platform::ScopedScriptedPrompts;
using platform::ScriptedPrompts;

namespace {

// Expected text of the single message a completed start shows in these tests, because the
// temporary home has no day-table file.
const char* const kNoDayTable = "日付データファイル「days2」が見つかりません（Quilmeret IIのデータフォルダが分かりません）。";

// A stand-in main window that records when its set-up ran.
struct FakeMainWindow : shell::MainWindowIface {
    // Static so tests can read it after the factory's lambda has made the window; static inline
    // values outlive each test, so SetUp sets it back to 0.
    static inline int created = 0;
    // Holds App().prefsComplete() as it was when InitApp ran, which lets a test check that the
    // window was set up only after the preferences were complete.
    static inline bool prefsWereComplete = false;
    bool setUp = false;
    FakeMainWindow() { ++created; }
    // Returns null, so no Qt widget is made for the fake window.
    QWidget* widget() override { return nullptr; }
    bool pMinimize() const override { return false; }
    void showWindow() override {}
    void InitApp() override {
        prefsWereComplete = shell::App().prefsComplete();
        setUp = true;
    }
    bool isSetUp() const override { return setUp; }
};

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeMainWindow::created = 0;
        FakeMainWindow::prefsWereComplete = false;
        // The factory stores the new window in windows before returning its raw pointer, so the
        // fixture keeps ownership and windows[0] is the first window start-up asked for.
        shell::installWindow1Factory([this] {
            windows.push_back(std::make_unique<FakeMainWindow>());
            return windows.back().get();
        });
    }
    void TearDown() override {
        // Each window is reported destroyed before the factory is cleared, so the shell drops its
        // pointers before the unique_ptrs free the windows when the fixture is destroyed.
        for (auto& w : windows) shell::Window1Destroyed(w.get());
        shell::installWindow1Factory(nullptr);
    }
    testsupport::TempHome home;
    ScopedScriptedPrompts prompts;
    std::vector<std::unique_ptr<FakeMainWindow>> windows;
};

} // namespace

TEST_F(StartUpTest, MissingPreferenceFolderShowsTheMessageAndQuitsWithStatusZero) {
    // With no preference folder in the temporary home, StartUp returns false after exactly one
    // message box.
    EXPECT_FALSE(shell::StartUp());
    EXPECT_EQ(prompts.messageBoxes(),
              std::vector<std::string>{
                  "Rudadoderarezファイルの読み込みに失敗しました。プログラムを終了します。\n設定フォルダが見つかりません：" +
                  home.notebookPrefFolder(false).nativePath()});
    // A failed start asks to quit with status 0, and no main window is made.
    EXPECT_TRUE(shell::App().quitRequested());
    EXPECT_EQ(shell::App().exitStatus(), 0);
    EXPECT_EQ(FakeMainWindow::created, 0);
    // Nothing was created in the preferences folder, also not at quit.
    shell::App().Event_CancelClose();
    // Passing false looks up the path without creating the folder, unlike the no-argument call in
    // the next test.
    EXPECT_FALSE(home.notebookPrefFolder(false).exists());
    EXPECT_GT(Globals::gOSVer, 0);  // the sequence's first step ran
}

TEST_F(StartUpTest, NoNotebookPreferenceFileShowsTheSecondMessage) {
    // Called for its side effect of making the folder, so start-up gets past the folder check and
    // fails on the missing preference file instead.
    home.notebookPrefFolder();
    EXPECT_FALSE(shell::StartUp());
    EXPECT_EQ(prompts.messageBoxes(),
              std::vector<std::string>{"Quilmeret初期設定ファイルの読み込みに失敗しました。プログラムを終了します。\n"
                                       "設定ファイル（pref3、pref2、pref）がありません：" +
                                       home.notebookPrefFolder().nativePath()});
    EXPECT_EQ(shell::App().exitStatus(), 0);
    EXPECT_EQ(FakeMainWindow::created, 0);
}

TEST_F(StartUpTest, CompleteStartUpSetsUpTheDefaultWindowAfterThePreferences) {
    // A single file named "pref" written from NotebookPrefSpec is enough for a full start.
    testsupport::WritePrefFile(home.notebookPrefFolder().child("pref"), testsupport::NotebookPrefSpec());
    EXPECT_TRUE(shell::StartUp());
    // This home has no day table: its message is the only thing shown.
    EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{kNoDayTable});
    // shown counts prompts of every kind, not only message boxes, so this also rules out any
    // dialog.
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(FakeMainWindow::created, 1);
    EXPECT_TRUE(windows[0]->setUp);
    // InitApp saw prefsComplete as true, so the window was set up after the preferences were
    // loaded.
    EXPECT_TRUE(FakeMainWindow::prefsWereComplete);
    // Start-up has filled in gYY and set the line-end global to a single LF.
    EXPECT_NE(Globals::gYY, 0);
    EXPECT_EQ(Globals::gCR, "\n");
}

// A save the last run did not finish: the start names the document, where
// its whole old contents are and where its whole new ones are, and the
// button shows the copy in the file manager; the document and both files
// stay as they are. A start while
// the document's folder is away (renamed for a while, a disk not mounted)
// tells nothing and keeps the note for the first start that finds it back.
TEST_F(StartUpTest, ASaveTheLastRunDidNotFinishIsToldAtTheStart) {
    namespace fs = std::filesystem;
    testsupport::WritePrefFile(home.notebookPrefFolder().child("pref"), testsupport::NotebookPrefSpec());
    const fs::path folder = fs::path(home.path()) / "書類";
    fs::create_directories(folder);
    const platform::FolderItem file(folder / "予定.txt");
    // The old and new contents differ in size and letter, so the torn, old and new files can be
    // told apart byte for byte.
    const std::string old(200 * 1024, 'o'), fresh(300 * 1024, 'n');
    ASSERT_TRUE(platform::writeFileAtomic(file, old));
    fs::create_hard_link(file.path(), folder / "別名.txt");
    ASSERT_TRUE(testsupport::SaveKilledMidway(file, fresh, false));
    // Kept so the test can check later that the start leaves the document exactly as the
    // interrupted save left it.
    const std::string torn = platform::readFile(file).value();
    const platform::FolderItem copy(folder / "予定.txt~");
    // The new contents, whole under a temporary name (hidden).
    std::vector<fs::path> whole;
    // Hidden entries are found by a leading dot; exactly one must exist, and its path has to
    // appear in the dialog's explanation.
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".")) whole.push_back(e.path());
    ASSERT_EQ(whole.size(), 1u);

    const fs::path away = fs::path(home.path()) / "書類（外したディスク）";
    fs::rename(folder, away);
    EXPECT_TRUE(shell::StartUp());
    EXPECT_EQ(prompts.shown.size(), 1u);  // the missing day table only
    fs::rename(away, folder);
    // Cleared so the prompts of the next start are counted from zero.
    prompts.shown.clear();

    const fs::path bin = fs::path(home.path()) / "bin";
    {
        // The fake launcher under bin records the arguments it is run with; the scripted Alternate
        // answer is the one that makes start-up run it.
        testsupport::ScopedLauncher launcher(bin, testsupport::Launcher::Opens);
        prompts.answerDialog(platform::DialogResult::Alternate);
        EXPECT_TRUE(shell::StartUp());
        // Waits for the launched process before the scope ends and the fake launcher goes away.
        testsupport::waitForLaunchers();
    }
    ASSERT_EQ(prompts.shown.size(), 2u);  // the missing day table, then the save
    const ScriptedPrompts::Shown& told = prompts.shown[1];
    EXPECT_EQ(told.kind, ScriptedPrompts::Kind::Dialog);
    EXPECT_EQ(told.text, "「" + file.nativePath() + "」の保存が最後まで終わっていません。");
    EXPECT_EQ(told.explanation,
              "保存の途中でプログラムが終了したため、書類の一部だけが新しい内容になっているおそれがあります。"
              "保存する前の内容は、そのまま「" + copy.nativePath() +
                  "」に残っています。保存していた新しい内容は、すべて「" + whole[0].string() +
                  "」（隠しファイル）に残っています。これらのファイルは、必要がなくなったら削除してください"
                  "（それまでは、起動したときとこの書類を開いたときにお知らせします）。");
    EXPECT_EQ(told.buttons, (std::vector<std::string>{"Finderで表示", "閉じる"}));
    // The launcher got "1" and the document's folder, not the file itself.
    EXPECT_EQ(testsupport::launcherArguments(bin), std::make_pair(std::string("1"), folder.string()));
    EXPECT_EQ(platform::readFile(file).value(), torn);
    EXPECT_EQ(platform::readFile(copy).value(), old);
    EXPECT_EQ(platform::readFile(platform::FolderItem(whole[0])).value(), fresh);
}

TEST_F(StartUpTest, StartPasswordGetsThreeTries) {
    struct Case {
        std::vector<std::string> entries;
        bool given;
    } cases[] = {
        {{"Kagi"}, true},
        {{"x", "kagi"}, true},           // letter case aside, as the notebook application takes it
        {{"x", "Kag", "Kagi"}, true},
        {{"x", "y", "z"}, false},
    };
    for (const auto& c : cases) {
        // Each case installs its own ScriptedPrompts and puts the fixture's back afterwards, so
        // prompts from one case don't carry into the next.
        ScriptedPrompts p;
        platform::setPrompts(&p);
        for (const auto& e : c.entries) p.answerPassword(e);
        // Case by case: an entry equal to "Kagi" with letter case ignored ends the asking with
        // true; after three wrong entries one message box is shown and the call returns false.
        EXPECT_EQ(shell::App().GenPassDlg("Kagi"), c.given);
        size_t passwordPrompts = 0;
        for (const auto& s : p.shown) passwordPrompts += s.kind == ScriptedPrompts::Kind::Password;
        // As many password prompts as scripted entries shows that a right entry stops the asking
        // and that no fourth try is offered.
        EXPECT_EQ(passwordPrompts, c.entries.size());
        EXPECT_EQ(p.messageBoxes().empty(), c.given);
        if (!c.given)
            EXPECT_EQ(p.messageBoxes()[0], "パスワードが正しくないので、終了します。");
        platform::setPrompts(&prompts);
    }
    // The sheets hang on the main window, created early for them but not yet
    // set up because the preferences are not complete.
    EXPECT_EQ(FakeMainWindow::created, 1);
    EXPECT_FALSE(windows[0]->setUp);
}

TEST(SystemVersion, NumbersFromProductVersions) {
    struct {
        const char* text;
        int64_t ver;
    } cases[] = {{"10.14.6", 1014}, {"10.15.7", 1015}, {"10.16", 1016}, {"11.0.1", 1100},
                 {"13.4", 1304},    {"11", 1100},      {"", 0},         {"x.5", 5}};
    // A version becomes major*100+minor: "10.15.7" gives 10*100+15 = 1015 and "11" gives 1100; ""
    // gives 0, and "x.5" gives 5 because the non-numeric major counts as 0.
    for (const auto& c : cases) EXPECT_EQ(Globals::OSVersionFromText(c.text), c.ver) << c.text;
}

TEST(SystemVersion, ReadsAListWhenPresentElseCountsAsModern) {
    testsupport::TempHome home;
    // With no list path set, gGetOSInfo takes the version as 1100 and sets gBigSur.
    unsetenv("QM_SYSTEM_VERSION_PLIST");
    Globals::gGetOSInfo();
    EXPECT_EQ(Globals::gOSVer, 1100);
    EXPECT_TRUE(Globals::gBigSur);

    struct {
        const char* version;
        int64_t ver;
        bool bigSur;
    } cases[] = {{"10.15.7", 1015, false}, {"10.16", 1016, true}};
    for (const auto& c : cases) {
        // Reset before each case so values from the previous gGetOSInfo call don't carry over.
        Globals::Reset();
        platform::FolderItem list = home.home().child("SystemVersion.plist");
        testsupport::writeTestFile(
            list, std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                              "<key>ProductName</key><string>Mac OS X</string>"
                              "<key>ProductVersion</key><string>") +
                      c.version + "</string></dict></plist>");
        // The environment variable points gGetOSInfo at this test list.
        setenv("QM_SYSTEM_VERSION_PLIST", list.nativePath().c_str(), 1);
        Globals::gGetOSInfo();
        EXPECT_EQ(Globals::gOSVer, c.ver);
        EXPECT_EQ(Globals::gBigSur, c.bigSur);
    }
    // A list without a version gives 0 and start-up goes on.
    Globals::Reset();
    testsupport::writeTestFile(home.home().child("empty.plist"), "<plist><dict/></plist>");
    setenv("QM_SYSTEM_VERSION_PLIST", home.home().child("empty.plist").nativePath().c_str(), 1);
    Globals::gGetOSInfo();
    EXPECT_EQ(Globals::gOSVer, 0);
    EXPECT_FALSE(Globals::gBigSur);
    // Unset so later tests get the default reading again.
    unsetenv("QM_SYSTEM_VERSION_PLIST");
}

TEST(GlobalState, StartsEmptyAndResets) {
    Globals::gPref[18] = 1;
    Globals::gPrefS3.resize(6);
    Globals::gDflg[3][7] = 2048;
    // Reset restores table sizes of 101, 51, 31 and 11 entries, one-element lists and cleared
    // flags, whatever was changed before.
    Globals::Reset();
    EXPECT_EQ(Globals::gPref.size(), 101u);
    EXPECT_EQ(Globals::gPrefS.size(), 51u);
    EXPECT_EQ(Globals::gPrefEx.size(), 31u);
    EXPECT_EQ(Globals::gPrefExS.size(), 11u);
    EXPECT_EQ(Globals::gPrefS3, std::vector<std::string>{""});
    EXPECT_EQ(Globals::gTzTime, std::vector<int64_t>{0});
    EXPECT_EQ(Globals::gPref[18], 0);
    EXPECT_EQ(Globals::gDflg[3][7], 0);
    EXPECT_FALSE(Globals::gTagFlg);
    EXPECT_FALSE(Globals::gBigSur);
}

TEST(ReadMe, MissingDocumentSaysFileNotFound) {
    testsupport::TempHome home;
    ScopedScriptedPrompts prompts;
    platform::setBundleContentsOverride(home.path() + "/Contents");
    // With the bundle contents pointed at the temporary home there is no read-me, and the action
    // still returns true after its one message.
    EXPECT_TRUE(shell::App()._HelpReadme_Action());
    EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{"File Not Found."});
    platform::setBundleContentsOverride("");
}
