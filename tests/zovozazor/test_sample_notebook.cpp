// The program's main road on the sample notebook that make-sample-notebook
// writes: start-up on a home folder with only HOME set, every sample
// document selected and shown as text (card and board, both variants, the
// password answered), each text exported and read back.
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include "dataeditor/datafile.h"
#include "dataeditor/datafilereader.h"
#include "dataeditor/datalocations.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/menubar.h"
#include "shell/windows.h"
#include "support/temphome.h"
#include "zovozazor/doclist.h"
#include "zovozazor/window1.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using zovozazor::Window1;

namespace {

struct Expected {
    std::string name;
    std::string text;
    std::string password;
};

const std::vector<Expected>& sampleTexts() {
    static const std::vector<Expected> texts = {
        {samplenotebook::kContainerCard,
         "出来事\t2024\t4\t15\t一時停止なし\t未完了\t毎月\t繰り上げなし\t予告日数2日\t1\t2024.4.1 / 9:0:0\t2024.4.2 / 10:30:0\n"
         "定例会議\n会議は10時から。\n資料を忘れずに。\n\n"
         "メモ\tリマインダに表示する\t2024.4.3 / 8:15:0\t\n買い物リスト\n牛乳\nパン\n\n",
         ""},
        {samplenotebook::kSerialCard,
         "出来事\t2024\t5\t20\t一時停止なし\t完了\t毎週\t繰り上げなし\t予告なし\t2\t2024.5.1 / 9:0:0\t2024.5.2 / 9:30:0\n"
         "週次報告\n進捗をまとめる。\n金曜日までに提出。\n\n"
         "リンク\t/home/user/資料/計画.txt\t2024.5.3 / 12:0:0\t2024.5.3 / 12:0:0\n/home/user/資料\n\n",
         ""},
        {samplenotebook::kPasswordCard,
         "メモ\tリマインダに表示しない\t2024.6.1 / 7:0:0\t2024.6.1 / 7:0:0\n暗証番号\n金庫の番号は 1234\n\n",
         samplenotebook::kPassword},
        {samplenotebook::kContainerBoard,
         "2024\t1\t1\n元日。初詣に行く。\n\n2024\t2\t14\nチョコレートを買う。\n夜は外食。\n\n2023\t12\t31\n大晦日。\n\n", ""},
        {samplenotebook::kSerialBoard, "2024\t3\t3\nひな祭り。\n\n2024\t5\t5\nこどもの日。\n柏餅を食べる。\n\n", ""},
        {samplenotebook::kSubFolderBoard, "2020\t7\t24\n夏休み。\n\n", ""},
    };
    return texts;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleNotebookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program finds everything from HOME alone.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        // Unsetting both XDG variables first means every configuration and data location must come
        // from the temporary home alone.
        const fs::path contents = fs::path(home_.path()) / "App.app" / "Contents";
        fs::create_directories(contents);
        // Resources is a symlink to the build's QM_RESOURCES_DIR, so the fake App.app bundle finds
        // the real resources without copying them.
        fs::create_directory_symlink(fs::path(QM_RESOURCES_DIR),
                                     contents / "Resources");
        platform::setBundleContentsOverride(contents.string());
        // Installing this factory makes the shell build a zovozazor::Window1 whenever it needs its
        // main window.
        shell::installWindow1Factory(&zovozazor::CreateWindow1);
    }
    // The window is deleted while the factory is still installed; then the factory, the menu bar
    // singleton and the bundle override are cleared so the next test starts fresh.
    void TearDown() override {
        if (shell::Window1Exists()) delete shell::Window1()->widget();
        shell::installWindow1Factory(nullptr);
        shell::MenuBar1::Reset();
        platform::setBundleContentsOverride("");
    }

    // Scans column 0 of every row in order and returns the first exact match; returns -1 when no
    // row has the name.
    static int64_t rowNamed(Window1& w, const std::string& name) {
        for (int64_t r = 0; r < w.Listbox1()->ListCount(); ++r)
            if (w.Listbox1()->Cell(r, 0).toStdString() == name) return r;
        return -1;
    }

    // home_ is declared before prompts_, so the temporary home is built first and removed last.
    testsupport::TempHome home_;
    platform::ScopedScriptedPrompts prompts_;
};

} // namespace

TEST_F(SampleNotebookTest, EveryDocumentShowsAsTextAndExports) {
    const samplenotebook::Result sample = samplenotebook::WriteSampleNotebook(home_.path(), 3);
    ASSERT_TRUE(sample.ok) << sample.error;
    const fs::path documents = fs::path(home_.path()) / "Documents" / "Quilmeret書類";
    EXPECT_EQ(sample.documentsFolder, documents.string());

    ASSERT_TRUE(shell::StartUp());
    EXPECT_TRUE(prompts_.shown.empty());  // preferences, day table: all found
    // Row 2024 - 1995 = 29 of the day table must hold 1 << 11 (2048) in column 0 straight after
    // start-up.
    EXPECT_EQ(Globals::gDflg[2024 - 1995][0], 1 << 11);
    auto* w = static_cast<Window1*>(shell::Window1()->widget());
    ASSERT_TRUE(w->isSetUp());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->StaticText2()->text().toStdString(), documents.string());
    EXPECT_EQ(w->Listbox1()->Cell(0, 0), "Quilmeret書類");
    EXPECT_EQ(rowNamed(*w, samplenotebook::kPlainText), -1);
    EXPECT_EQ(w->Listbox1()->ListCount(), 8);  // the folder, 6 documents, the sub-folder

    const int64_t sub = rowNamed(*w, samplenotebook::kSubFolder);
    ASSERT_GE(sub, 0);
    // The sub-folder's board is not among the eight rows counted above; expanding the sub-folder
    // is what lets the loop find it.
    w->Listbox1()->rowItem(sub)->setExpanded(true);

    const fs::path out = fs::path(home_.path()) / "exported";
    fs::create_directories(out);
    for (const Expected& e : sampleTexts()) {
        SCOPED_TRACE(e.name);
        const int64_t row = rowNamed(*w, e.name);
        // Row 0 is the notebook folder itself, so every document must sit at row 1 or later.
        ASSERT_GT(row, 0);
        // The password is queued before the selection because selecting the row is what raises the
        // prompt.
        if (!e.password.empty()) prompts_.answerPassword(e.password);
        w->Listbox1()->setListIndex(row);
        EXPECT_EQ(w->EditField1()->toPlainText().toStdString(), e.text);
        EXPECT_TRUE(w->pEnabled[5]);

        const fs::path file = out / (e.name + ".txt");
        // The save answer is queued before the command runs, since dispatching FileSaveText asks
        // for the file at once.
        prompts_.answerFile(platform::FileChoice{file.string(), 0});
        EXPECT_TRUE(shell::MenuBar1::Instance().Dispatch("FileSaveText", w));
        // The suggested name is the document's name with ".txt" added, e.g. a card named X is
        // offered as X.txt.
        EXPECT_EQ(prompts_.shown.back().explanation, e.name + ".txt");
        EXPECT_EQ(readAll(file), e.text);
    }
    // The large card of the extra pages.
    w->Listbox1()->setListIndex(rowNamed(*w, samplenotebook::kLargeCard));
    const std::string large = w->EditField1()->toPlainText().toStdString();
    // Calling rfind with start position 0 tests for a prefix: only a match at offset 0 gives 0.
    EXPECT_EQ(large.rfind("出来事\t2024\t1\t1\t一時停止なし\t未完了\t毎月\t繰り上げなし\t予告日数3日\t1\t", 0), 0u);
    EXPECT_NE(large.find("\nページ 3\n"), std::string::npos);

    std::vector<std::string> unexpected;
    // Save dialogs and password prompts are expected here; any other prompt is collected as
    // unexpected.
    for (const auto& s : prompts_.shown)
        if (s.kind != platform::ScriptedPrompts::Kind::SaveFile && s.kind != platform::ScriptedPrompts::Kind::Password)
            unexpected.push_back(s.text);
    // Google Test evaluates the streamed message only on failure, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
}

TEST_F(SampleNotebookTest, AClosedMainWindowComesBackSetUpWithTheStoredGeometry) {
    ASSERT_TRUE(samplenotebook::WriteSampleNotebook(home_.path()).ok);
    ASSERT_TRUE(shell::StartUp());
    auto* w = static_cast<Window1*>(shell::Window1()->widget());
    w->setWidth(720);
    w->setHeight(540);
    // Processing events lets the new size take effect before Event_Resized runs.
    QApplication::processEvents();
    w->Event_Resized();
    delete w;
    EXPECT_FALSE(shell::Window1Exists());

    // _WinExch_Action must rebuild the main window after the old widget was deleted.
    EXPECT_TRUE(shell::App()._WinExch_Action());
    ASSERT_TRUE(shell::Window1Exists());
    auto* again = static_cast<Window1*>(shell::Window1()->widget());
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(again->isSetUp());
    // 720 is the width set before the old window was deleted.
    EXPECT_EQ(again->Width(), 720);
    EXPECT_GT(again->Listbox1()->ListCount(), 1);

    // The program's own preferences keep the size at quit.
    shell::App().Event_CancelClose();
    // Resetting the globals before LoadPrefEx means the 720 checked below can only have been read
    // back from the saved preferences.
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefEx());
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_WinWidth], 720);
}

TEST(SampleNotebookTool, LargeCardOfManyPagesAndUsableFolders) {
    testsupport::TempHome home;
    const fs::path file = fs::path(home.path()) / "large.qmcs";
    ASSERT_TRUE(samplenotebook::WriteLargeCard(file.string(), 25));
    EXPECT_GT(fs::file_size(file), 0u);

    // A home path the settings cannot hold is refused with a reason.
    const std::string deep = home.path() + "/" + std::string(150, 'x');
    const samplenotebook::Result r = samplenotebook::WriteSampleNotebook(deep);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("too long"), std::string::npos);
    // An empty home path is refused as well.
    EXPECT_FALSE(samplenotebook::WriteSampleNotebook("").ok);
}

TEST(SampleNotebookTool, TheDataFilesOfTheApplicationAndTheInstalledCopyLoad) {
    using namespace dataeditor;
    testsupport::TempHome home;
    ASSERT_TRUE(samplenotebook::WriteSampleNotebook(home.path()).ok);

    const platform::FolderItem app = FindNotebookApplication();
    ASSERT_EQ(app, platform::SpecialFolder::Applications().child("Quilmeret III.app"));
    // Each place pairs a way to locate a data file with what its copy must hold.
    struct Place {
        const char* what;
        std::function<Located(DataKind)> locate;
        size_t extra;     // rows the installed copy adds
        DataForm oldish;  // the form of the item list and the wizard
    } places[] = {
        {"application", [&](DataKind k) { return FactoryCopy(app, k); }, 0, DataForm::Current},
        {"installed", [](DataKind k) { return UserCopy(k); }, 1, DataForm::Old},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        std::vector<std::string> items;
        ASSERT_EQ(LoadCkid(p.locate(DataKind::Ckid).file, items), LoadStatus::Loaded);
        // The installed copy holds p.extra (1) more items than the application's, and the words
        // check below differs by the same count.
        ASSERT_EQ(items.size(), 8 + p.extra);
        EXPECT_EQ(items.front(), "会議");
        std::vector<WordRow> words;
        ASSERT_EQ(LoadWord(p.locate(DataKind::Word).file, words), LoadStatus::Loaded);
        ASSERT_EQ(words.size(), 6 + p.extra);
        EXPECT_EQ(words.front(), (WordRow{"会議室A", "場所"}));

        for (DataKind kind : {DataKind::Btag, DataKind::Wizd}) {
            const Located l = p.locate(kind);
            ASSERT_TRUE(l.found()) << KindName(kind);
            std::optional<DataFileReader> in = DataFileReader::open(l.file, kind);
            ASSERT_TRUE(in && in->readHeader()) << KindName(kind);
            // Only the wizard file's form differs between the two places; the Btag file is Current
            // in both.
            EXPECT_EQ(in->form(), kind == DataKind::Wizd ? p.oldish : DataForm::Current);
        }
        // The Ckid file is read as raw bytes and dereferenced directly, so its header form can be
        // checked against p.oldish.
        DataFileReader ckid(*platform::readFile(p.locate(DataKind::Ckid).file), DataKind::Ckid);
        ASSERT_TRUE(ckid.readHeader());
        EXPECT_EQ(ckid.form(), p.oldish);
    }
}
