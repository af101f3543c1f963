// The preference files in the start-up sequence and at quit.
#include "foundation/abspath.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/prefrecords.h"
#include "shell/windows.h"
#include "support/prefwriter.h"
#include "support/temphome.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using platform::DialogResult;
using platform::ScopedScriptedPrompts;

namespace {

struct RecordingMainWindow : shell::MainWindowIface {
    QWidget w;
    bool setUp = false;
    bool prefsCompleteAtSetUp = false;
    std::string docFolderAtSetUp;
    int64_t widthAtSetUp = -1;
    // Set-up runs here only when preferences are already complete; otherwise the window stays
    // unset, and the first test expects InitApp to be called later, once every preference file has
    // been read.
    RecordingMainWindow() {
        if (shell::App().prefsComplete()) InitApp();
    }
    QWidget* widget() override { return &w; }
    bool pMinimize() const override { return false; }
    void showWindow() override {}
    // Takes a snapshot at the moment of set-up, so a test can prove set-up saw the final
    // preference values rather than those present when the window was made.
    void InitApp() override {
        setUp = true;
        prefsCompleteAtSetUp = shell::App().prefsComplete();
        docFolderAtSetUp = Globals::gPrefS[Globals::gPrefS_DocFolderPosix];
        widthAtSetUp = Globals::gPrefEx[Globals::gPrefEx_WinWidth];
    }
    bool isSetUp() const override { return setUp; }
};

class PrefStartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture owns each window the factory makes; the raw pointer handed back stays valid
        // as the vector grows, because each unique_ptr keeps its object at a fixed heap address.
        shell::installWindow1Factory([this] {
            windows.push_back(std::make_unique<RecordingMainWindow>());
            return windows.back().get();
        });
        // Resolves only data that starts with "/" (rfind at position 0 is a prefix test): "/a/b"
        // comes back as is, and "docs" gives the empty string.
        Globals::setAbsPathResolver([](const std::string& data) -> std::string {
            return data.rfind("/", 0) == 0 ? data : std::string();
        });
    }
    void TearDown() override {
        // Each window is reported destroyed before the factory and resolver are cleared, so
        // nothing from one test reaches the next.
        for (auto& w : windows) shell::Window1Destroyed(w.get());
        shell::installWindow1Factory(nullptr);
        Globals::setAbsPathResolver(nullptr);
    }
    platform::FolderItem folder() { return home.notebookPrefFolder(); }

    // Members are destroyed in reverse order, so the windows and scripted prompts go before the
    // temporary home they may refer to.
    testsupport::TempHome home;
    ScopedScriptedPrompts prompts;
    std::vector<std::unique_ptr<RecordingMainWindow>> windows;
};

} // namespace

TEST_F(PrefStartUpTest, GoesOnWithTheSecondGenerationAndAsksOverTheMainWindow) {
    const std::string docs = (home.home().path() / "docs").string();
    std::filesystem::create_directories(docs);

    // The program's own file, whose spec leaves the encodings unchosen; the 900 at index 23 must
    // reach InitApp as the window width.
    testsupport::PrefFileSpec own = testsupport::PrefExSpec();  // encodings not chosen
    own.ints[23] = 900;
    testsupport::WritePrefFile(folder().child("prefEx3"), own);
    testsupport::PrefFileSpec nb = testsupport::NotebookPrefSpec();
    nb.ints[18] = 0;  // no start-up password
    nb.strings[19] = docs;
    testsupport::WritePrefFile(folder().child("pref2"), nb);
    // The answers are taken in order by the two sheets: Action for the first, Cancel for the
    // second.
    prompts.answerDialog(DialogResult::Action);
    prompts.answerDialog(DialogResult::Cancel);

    ASSERT_TRUE(shell::StartUp());
    // Only the two sheets (a missing day table may add its own message box).
    std::vector<platform::ScriptedPrompts::Shown> sheets;
    // Only dialogs count; message boxes shown on the way are left out.
    for (const auto& s : prompts.shown)
        if (s.kind == platform::ScriptedPrompts::Kind::Dialog) sheets.push_back(s);
    ASSERT_EQ(sheets.size(), 2u);
    ASSERT_EQ(windows.size(), 1u);
    // Both questions are parented to the one window that the factory made before the preferences
    // were complete.
    EXPECT_EQ(sheets[0].parent, &windows[0]->w);
    EXPECT_EQ(sheets[1].parent, &windows[0]->w);
    EXPECT_EQ(Globals::gPrefEx[26], 1);
    EXPECT_EQ(Globals::gPrefEx[27], 2);
    EXPECT_EQ(Globals::gPrefS[19], docs);
    // The window made early for the questions was set up only once every
    // preference was complete.
    EXPECT_TRUE(windows[0]->setUp);
    EXPECT_TRUE(windows[0]->prefsCompleteAtSetUp);
    EXPECT_EQ(windows[0]->docFolderAtSetUp, docs);
    EXPECT_EQ(windows[0]->widthAtSetUp, 900);

    // Quit writes the program's own file with the settings of the run.
    Globals::gPrefEx[23] = 1200;
    // Close is not cancelled, and the quit path writes prefEx3; Reset and then LoadPrefEx prove
    // the values come from the file, not from memory left behind.
    EXPECT_FALSE(shell::App().Event_CancelClose());
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefEx());
    EXPECT_EQ(Globals::gPrefEx[23], 1200);
    EXPECT_EQ(Globals::gPrefEx[26], 1);
    EXPECT_EQ(Globals::gPrefEx[27], 2);
}

// Only the program's own file exists, so every notebook generation is missing: start-up fails,
// shows one box naming the folder, exits with status 0 and sets up no window.
TEST_F(PrefStartUpTest, NoNotebookFileOfAnyGenerationEndsTheStartUp) {
    testsupport::WritePrefFile(folder().child("prefEx3"), testsupport::PrefExSpec());
    prompts.answerDialog(DialogResult::Action);
    prompts.answerDialog(DialogResult::Action);
    EXPECT_FALSE(shell::StartUp());
    EXPECT_EQ(prompts.messageBoxes(),
              std::vector<std::string>{"Quilmeret初期設定ファイルの読み込みに失敗しました。プログラムを終了します。\n"
                                       "設定ファイル（pref3、pref2、pref）がありません：" +
                                       folder().nativePath()});
    EXPECT_EQ(shell::App().exitStatus(), 0);
    for (auto& w : windows) EXPECT_FALSE(w->setUp);
}

// Nothing is created in the home, so the folder is missing; quitting afterwards must not create
// it.
TEST_F(PrefStartUpTest, MissingFolderQuitsAndNothingIsWritten) {
    EXPECT_FALSE(shell::StartUp());
    EXPECT_EQ(prompts.messageBoxes(),
              std::vector<std::string>{
                  "Rudadoderarezファイルの読み込みに失敗しました。プログラムを終了します。\n設定フォルダが見つかりません：" +
                  home.notebookPrefFolder(false).nativePath()});
    shell::App().Event_CancelClose();
    EXPECT_FALSE(home.notebookPrefFolder(false).exists());
}

// The document has no type code, so its ".qmc" extension has to be looked up in the table that
// start-up installed.
TEST_F(PrefStartUpTest, FilesWithoutCodesTakeTheirTypeFromTheTable) {
    // Start-up installs the file-type table as the extension fallback.
    testsupport::WritePrefFile(folder().child("pref"), testsupport::NotebookPrefSpec());
    ASSERT_TRUE(shell::StartUp());
    platform::FolderItem doc = home.home().child("note.qmc");
    testsupport::writeTestFile(doc, "x");
    EXPECT_EQ(doc.macType(), "Crd3");
}

TEST_F(PrefStartUpTest, ANotebookFileThatCannotBeReadOrIsDamagedIsNamed) {
    testsupport::PrefFileSpec own = testsupport::PrefExSpec();
    // Both encoding entries get a value here, unlike the first test's spec that left them unchosen
    // and led to two questions.
    own.ints[Globals::gPrefEx_InEnc] = own.ints[Globals::gPrefEx_OutEnc] = 1;
    const std::string good = testsupport::BuildPrefFile(testsupport::NotebookPrefSpec());
    const std::string pref3 = folder().child("pref3").nativePath();
    const std::string pref2 = folder().child("pref2").nativePath();
    const struct {
        const char* what;
        std::function<void()> arrange;  // a good "pref2" is there
        bool startsUp;
        std::string told;
    } cases[] = {
        // No older generation stands in for the file the notebook reads.
        {"pref3 the disk cannot read",
         [&] {
             testsupport::writeTestFile(folder().child("pref3"), good);
             // Only reads of the exact pref3 path fail, so the good pref2 beside it stays
             // readable.
             platform::setReadFailureHook([pref3](const std::filesystem::path& p) { return p == pref3; });
         },
         false,
         "Quilmeret初期設定ファイル「" + pref3 +
             "」を読み込めませんでした（ディスクの読み書きでエラーが起きました）。プログラムを終了します。"},
        {"pref3 a folder", [&] { std::filesystem::create_directories(pref3); }, false,
         "Quilmeret初期設定ファイル「" + pref3 + "」を読み込めませんでした（ファイルではなくフォルダです）。プログラムを終了します。"},
        {"pref3 a link to nothing", [&] { std::filesystem::create_symlink(pref3 + ".gone", pref3); }, false,
         "Quilmeret初期設定ファイル「" + pref3 +
             "」を読み込めませんでした（項目が見つかりません）。プログラムを終了します。"},
        {"pref2 cut short", [&] { testsupport::writeTestFile(folder().child("pref2"), good.substr(0, 30)); }, true,
         "Quilmeret初期設定ファイル「" + pref2 + "」は壊れています。読み込めた設定だけを使います。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from an empty folder, reset globals and app state, and a cleared prompt
        // log, so messages and values from an earlier case cannot match.
        std::filesystem::remove_all(folder().path());
        testsupport::WritePrefFile(folder().child("prefEx3"), own);
        testsupport::writeTestFile(folder().child("pref2"), good);
        c.arrange();
        Globals::Reset();
        shell::ResetApp();
        prompts.shown.clear();
        EXPECT_EQ(shell::StartUp(), c.startsUp);
        // The hook is removed before the checks, so the readFile of pref2 below is not made to
        // fail.
        platform::setReadFailureHook(nullptr);
        ASSERT_FALSE(prompts.messageBoxes().empty());
        EXPECT_EQ(prompts.messageBoxes()[0], c.told);
        // A failing start-up stops after its one message.
        if (!c.startsUp) EXPECT_EQ(prompts.messageBoxes().size(), 1u);
        // Start-up never rewrites pref2: it is still the cut 30 bytes in the damaged case and the
        // good file in the others.
        EXPECT_EQ(platform::readFile(folder().child("pref2")).value_or(""),
                  c.startsUp ? good.substr(0, 30) : good);
    }
}

// A settings file far larger than the notebook application or the program
// writes is refused as damaged before anything in it is held, with the
// message of a damaged file: the 32 MiB "pref2" of 16 Mi pairs of empty
// values (each record as the counts claim), and a 16.8 MB one of long
// values. One of exactly the largest size read is read whole.
TEST_F(PrefStartUpTest, ASettingsFileFarLargerThanTheSettingsWrittenIsRefusedAsDamaged) {
    testsupport::PrefFileSpec own = testsupport::PrefExSpec();
    own.ints[Globals::gPrefEx_InEnc] = own.ints[Globals::gPrefEx_OutEnc] = 1;
    testsupport::PrefFileSpec spec = testsupport::NotebookPrefSpec();
    spec.ints[50] = 1234;
    testsupport::PrefFileSpec empties = spec;
    // Each empty value is one zero length byte, so 16 Mi pairs × 2 items × 1 byte fills exactly
    // the 32 MiB of zeros added after the count.
    empties.pairCount = int64_t{16} << 20;
    const std::string emptyPairs = testsupport::BuildPrefFile(empties) + std::string(size_t{32} << 20, '\0');
    // Pairs of 127-byte values, the longest an item holds, whose file has
    // about `bytes` bytes; padded after its last section to exactly that.
    const size_t base = testsupport::BuildPrefFile(spec).size() + 16;  // the pair count's item at most
    const auto pairsIn = [base](size_t bytes) { return (bytes - base) / (2 * 255); };
    const auto longPairs = [&](size_t bytes) {
        testsupport::PrefFileSpec s = spec;
        s.pairs.assign(2 * pairsIn(bytes), std::string(127, 'v'));
        // The count written in the ints is kept equal to the pairs actually written.
        s.ints[Globals::gPref_PrefS3Count] = static_cast<int64_t>(s.pairs.size() / 2);
        std::string data = testsupport::BuildPrefFile(s);
        EXPECT_LE(data.size(), bytes);
        // Zero padding after the last section brings the file to exactly the size under test.
        data.resize(bytes, '\0');
        return data;
    };
    // One file exactly at the limit must be read whole, and the same file one byte longer must be
    // refused.
    const std::string atLimit = longPairs(shell::kSettingsFileMaxBytes);
    const size_t pairsAtLimit = 2 * pairsIn(shell::kSettingsFileMaxBytes);
    const struct {
        const char* what;
        std::string data;
        bool read;
    } cases[] = {
        {"16 Mi pairs of empty values", emptyPairs, false},
        {"16.8 MB of long values", longPairs(16'800'000), false},
        {"the largest read", atLimit, true},
        {"a byte more", atLimit + '\0', false},
    };
    const std::string pref2 = folder().child("pref2").nativePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder().path());
        testsupport::WritePrefFile(folder().child("prefEx3"), own);
        testsupport::writeTestFile(folder().child("pref2"), c.data);
        Globals::Reset();
        shell::ResetApp();
        prompts.shown.clear();
        EXPECT_TRUE(shell::StartUp());
        const std::vector<std::string> told = prompts.messageBoxes();
        const std::string damaged = "Quilmeret初期設定ファイル「" + pref2 + "」は壊れています。読み込めた設定だけを使います。";
        // A refused file shows the damaged-file message exactly once; a file that is read shows
        // none.
        EXPECT_EQ(std::count(told.begin(), told.end(), damaged), c.read ? 0 : 1);
        // When the file is refused nothing in it is used: index 50 keeps 0 and the pairs keep a
        // single element.
        EXPECT_EQ(Globals::gPref[50], c.read ? 1234 : 0);
        EXPECT_EQ(Globals::gPrefS3.size(), c.read ? pairsAtLimit : 1u);
    }

    // The program's own file: the question of a damaged one, and the
    // defaults when the user goes on.
    std::filesystem::remove_all(folder().path());
    testsupport::WritePrefFile(folder().child("pref2"), spec);
    // The program's own file is padded one byte past the limit, while pref2 stays a good file.
    std::string large = testsupport::BuildPrefFile(own);
    large.resize(shell::kSettingsFileMaxBytes + 1, '\0');
    testsupport::writeTestFile(folder().child("prefEx3"), large);
    Globals::Reset();
    shell::ResetApp();
    prompts.shown.clear();
    // Action answers the damaged-file question and lets start-up go on with default settings, as
    // the text creator checked below shows.
    prompts.answerDialog(DialogResult::Action);
    EXPECT_TRUE(shell::StartUp());
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown[0].text, "設定ファイル「" + folder().child("prefEx3").nativePath() + "」は壊れています。");
    EXPECT_EQ(Globals::gPrefExS[Globals::gPrefExS_TextCreator], "ttxt");
}
