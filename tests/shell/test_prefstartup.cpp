// The preference files in the start-up sequence and at quit.
#include "foundation/abspath.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/windows.h"
#include "support/prefwriter.h"
#include "support/temphome.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

using platform::DialogResult;
using platform::ScopedScriptedPrompts;

namespace {

struct RecordingMainWindow : shell::MainWindowIface {
    QWidget w;
    bool setUp = false;
    bool prefsCompleteAtSetUp = false;
    std::string docFolderAtSetUp;
    int64_t widthAtSetUp = -1;
    RecordingMainWindow() {
        if (shell::App().prefsComplete()) InitApp();
    }
    QWidget* widget() override { return &w; }
    bool pMinimize() const override { return false; }
    void showWindow() override {}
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
        shell::installWindow1Factory([this] {
            windows.push_back(std::make_unique<RecordingMainWindow>());
            return windows.back().get();
        });
        Globals::setAbsPathResolver([](const std::string& data) -> std::string {
            return data.rfind("/", 0) == 0 ? data : std::string();
        });
    }
    void TearDown() override {
        for (auto& w : windows) shell::Window1Destroyed(w.get());
        shell::installWindow1Factory(nullptr);
        Globals::setAbsPathResolver(nullptr);
    }
    platform::FolderItem folder() { return home.notebookPrefFolder(); }

    testsupport::TempHome home;
    ScopedScriptedPrompts prompts;
    std::vector<std::unique_ptr<RecordingMainWindow>> windows;
};

} // namespace

TEST_F(PrefStartUpTest, GoesOnWithTheSecondGenerationAndAsksOverTheMainWindow) {
    const std::string docs = (home.home().path() / "docs").string();
    std::filesystem::create_directories(docs);

    testsupport::PrefFileSpec own = testsupport::PrefExSpec();  // encodings not chosen
    own.ints[23] = 900;
    testsupport::WritePrefFile(folder().child("prefEx3"), own);
    testsupport::PrefFileSpec nb = testsupport::NotebookPrefSpec();
    nb.ints[18] = 0;  // no start-up password
    nb.strings[19] = docs;
    testsupport::WritePrefFile(folder().child("pref2"), nb);
    prompts.answerDialog(DialogResult::Action);
    prompts.answerDialog(DialogResult::Cancel);

    ASSERT_TRUE(shell::StartUp());
    // Only the two sheets (a missing day table may add its own message box).
    std::vector<platform::ScriptedPrompts::Shown> sheets;
    for (const auto& s : prompts.shown)
        if (s.kind == platform::ScriptedPrompts::Kind::Dialog) sheets.push_back(s);
    ASSERT_EQ(sheets.size(), 2u);
    ASSERT_EQ(windows.size(), 1u);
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
    EXPECT_FALSE(shell::App().Event_CancelClose());
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefEx());
    EXPECT_EQ(Globals::gPrefEx[23], 1200);
    EXPECT_EQ(Globals::gPrefEx[26], 1);
    EXPECT_EQ(Globals::gPrefEx[27], 2);
}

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

TEST_F(PrefStartUpTest, MissingFolderQuitsAndNothingIsWritten) {
    EXPECT_FALSE(shell::StartUp());
    EXPECT_EQ(prompts.messageBoxes(),
              std::vector<std::string>{
                  "Rudadoderarezファイルの読み込みに失敗しました。プログラムを終了します。\n設定フォルダが見つかりません：" +
                  home.notebookPrefFolder(false).nativePath()});
    shell::App().Event_CancelClose();
    EXPECT_FALSE(home.notebookPrefFolder(false).exists());
}

TEST_F(PrefStartUpTest, FilesWithoutCodesTakeTheirTypeFromTheTable) {
    // Start-up installs the file-type table as the extension fallback.
    testsupport::WritePrefFile(folder().child("pref"), testsupport::NotebookPrefSpec());
    ASSERT_TRUE(shell::StartUp());
    platform::FolderItem doc = home.home().child("note.qmc");
    testsupport::writeTestFile(doc, "x");
    EXPECT_EQ(doc.macType(), "Crd3");
}
