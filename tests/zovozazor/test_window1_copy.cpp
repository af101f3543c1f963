// The main window's document folder copy through its real dialogs: the
// options sheet answered by its own buttons and keys, the destination and
// the end notice by scripted prompts, the copy on the worker. The sample
// notebook's documents folder, with documents known only by their type
// codes added, is copied end to end and then listed from the rewritten
// settings; each failure is told with its step and path; the source never
// changes; the progress sheet stays and a quit waits while the copy runs.
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/menubar.h"
#include "shell/windows.h"
#include "support/temphome.h"
#include "support/treelisting.h"
#include "support/widgetcheck.h"
#include "chrome/cocoatoolbar.h"
#include "chrome/popupcocoa.h"
#include "chrome/toolbar.h"
#include "zovozazor/clouddlg.h"
#include "zovozazor/doclist.h"
#include "zovozazor/progressdlg.h"
#include "zovozazor/window1.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using zovozazor::CloudDlg;
using zovozazor::ProgressDlg;
using zovozazor::Window1;
using Kind = platform::ScriptedPrompts::Kind;

namespace {

constexpr const char* kDone = "コピーが終了しました。";
constexpr const char* kFailed = "コピーできませんでした。";

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void pressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class CopyWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        const fs::path contents = fs::path(home_.path()) / "App.app" / "Contents";
        fs::create_directories(contents);
        fs::create_directory_symlink(fs::path(QM_RESOURCES_DIR), contents / "Resources");
        platform::setBundleContentsOverride(contents.string());
        shell::installWindow1Factory(&zovozazor::CreateWindow1);
        testsupport::clearPendingQuit();

        const samplenotebook::Result sample = samplenotebook::WriteSampleNotebook(home_.path());
        ASSERT_TRUE(sample.ok) << sample.error;
        source = sample.documentsFolder;
        // Documents known only by their type codes, beside the sample's own.
        using testsupport::writeTypedDocument;
        writeTypedDocument(source / "Plan", "Brd3");
        writeTypedDocument(source / "Plan.2024", "Brd3");
        writeTypedDocument(source / "Plan.", "Brd3");
        writeTypedDocument(source / "Memo", "Crd3");
        writeTypedDocument(source / "Diary.old", "Crd3");
        writeTypedDocument(source / "Notes", "TEXT");
        writeTypedDocument(source / "Clash", "Brd3");
        writeTypedDocument(source / "Clash.qmb", "TEXT");
        writeTypedDocument(source / ".隠し" / "Inner", "Brd3");
        writeTypedDocument(source / samplenotebook::kSubFolder / "Locked", "Crd3");
        fs::permissions(source / samplenotebook::kSubFolder / "Locked", fs::perms::owner_read | fs::perms::group_read);
        fs::create_directories(cloud);
        before = testsupport::listTree(source);
        pref2 = home_.notebookPrefFolder().child("pref2").path();
        pref2Before = readAll(pref2);

        ASSERT_TRUE(shell::StartUp());
        window = static_cast<Window1*>(shell::Window1()->widget());
    }
    void TearDown() override {
        platform::setWriteFailureHook(nullptr);
        platform::setReadFailureHook(nullptr);
        platform::setAttributeWriteFailureHook(nullptr);
        platform::setDiskFullHook(nullptr);
        if (shell::Window1Exists()) delete shell::Window1()->widget();
        shell::ResetApp();
        shell::installWindow1Factory(nullptr);
        shell::MenuBar1::Reset();
        platform::setBundleContentsOverride("");
        testsupport::clearPendingQuit();
    }

    // Runs the copy command; `answer` works on the options sheet while it is
    // up, `during` (when given) runs under the progress sheet.
    void runCopy(const std::function<void(CloudDlg*)>& answer, std::function<void()> during = {}) {
        QTimer::singleShot(0, [&answer, during] {
            auto* d = qobject_cast<CloudDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // The progress sheet's loop is the next to run.
            if (during) QTimer::singleShot(0, during);
            answer(d);
        });
        window->CopyToCloud();
    }
    static void confirm(CloudDlg* d) { d->PushButton2()->click(); }
    void copyTo(const fs::path& destination) {
        prompts_.answerFile(platform::FileChoice{destination.string(), 0});
        runCopy(confirm);
    }

    // The toolbar's copy item, added as the user adds it from the palette,
    // clicked.
    void clickCopyItem() {
        if (!window->ToolbarItemGetButton(Window1::kTagCopyFolder)) {
            chrome::toolbarOf(window)->insertItemWithItemIdentifier(
                chrome::CocoaToolBar::CopyfToolbarItemIdentifier, 0);
            QApplication::processEvents();
        }
        chrome::SegmentedControl* item = window->ToolbarItemGetButton(Window1::kTagCopyFolder);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(item, Qt::LeftButton);
    }
    // The row of the list with the name, or -1.
    int64_t rowNamed(const std::string& name) const {
        for (int64_t r = 0; r < window->Listbox1()->ListCount(); ++r)
            if (window->Listbox1()->Cell(r, Window1::kColName).toStdString() == name) return r;
        return -1;
    }
    // The folder the window lists, as its path line, first row and pop-up
    // show it.
    struct Listed {
        std::string line, firstRow, popup;
        friend bool operator==(const Listed&, const Listed&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Listed& l) {
            return os << l.line << " | " << l.firstRow << " | " << l.popup;
        }
    };
    Listed listed() const {
        return {window->StaticText2()->text().toStdString(),
                window->Listbox1()->Cell(0, Window1::kColPath).toStdString(),
                window->PopupMenu1()->itemText(window->PopupMenu1()->currentIndex()).toStdString()};
    }
    static Listed listing(const fs::path& folder) {
        return {folder.string(), folder.string(), folder.filename().string()};
    }

    // What the prompts showed after the destination dialog.
    std::vector<platform::ScriptedPrompts::Shown> notices() const {
        std::vector<platform::ScriptedPrompts::Shown> out;
        for (const auto& s : prompts_.shown)
            if (s.kind != Kind::SaveFile) out.push_back(s);
        return out;
    }

    testsupport::TempHome home_;
    platform::ScopedScriptedPrompts prompts_;
    fs::path source;
    fs::path cloud = fs::path(home_.path()) / "クラウド";
    fs::path destination = cloud / "書類のコピー";
    testsupport::TreeListing before;
    fs::path pref2;
    std::string pref2Before;
    Window1* window = nullptr;
};

} // namespace

TEST_F(CopyWindowTest, TheDocumentFolderIsCopiedThroughTheDialogsAndTheNotebookThenListsTheCopy) {
    bool boxesTicked = false;
    std::string named;
    prompts_.answerFile(platform::FileChoice{destination.string(), 0});
    runCopy([&](CloudDlg* d) {
        boxesTicked = d->CheckBox1()->isChecked() && d->CheckBox2()->isChecked();
        named = d->Label1()->text().toStdString();
        confirm(d);
    });
    EXPECT_TRUE(boxesTicked);
    EXPECT_EQ(named, "Quilmeret書類");
    EXPECT_TRUE(window->pFlg1 && window->pFlg2);
    EXPECT_EQ(window->pFI.nativePath(), source.string());
    EXPECT_FALSE(window->copying());
    EXPECT_FALSE(ProgressDlg::Exists());
    EXPECT_FALSE(CloudDlg::Exists());

    // The destination dialog suggested the folder's name; the notice names
    // the one document whose name with the extension was taken.
    ASSERT_EQ(prompts_.shown.size(), 2u);
    EXPECT_EQ(prompts_.shown[0].kind, Kind::SaveFile);
    EXPECT_EQ(prompts_.shown[0].explanation, "Quilmeret書類");
    EXPECT_TRUE(prompts_.shown[0].newNameOnly);  // the copy never replaces
    EXPECT_NE(prompts_.shown[0].parent, nullptr);  // over the progress sheet
    EXPECT_NE(prompts_.shown[0].parent, window);
    EXPECT_EQ(prompts_.shown[1].text, kDone);
    EXPECT_EQ(prompts_.shown[1].explanation,
              "次の書類は、拡張子を付けた名前が既にあるため、名前を変えていません：\nClash");
    EXPECT_EQ(prompts_.shown[1].parent, window);

    // Every entry with its bytes, type codes and times; extensions where
    // the type asks and the name has none (hidden folders are not walked).
    const std::string sub = samplenotebook::kSubFolder;
    const std::map<std::string, std::string> renames = {
        {"Plan", "Plan.qmb"},         {"Plan.2024", "Plan.2024.qmb"},       {"Plan.", "Plan..qmb"},
        {"Memo", "Memo.qmc"},         {sub + "/Locked", sub + "/Locked.qmc"},
    };
    testsupport::TreeListing expected;
    for (const auto& [place, what] : before) {
        auto it = renames.find(place);
        expected[it == renames.end() ? place : it->second] = what;
    }
    EXPECT_EQ(testsupport::listTree(destination), expected);
    EXPECT_EQ(testsupport::listTree(source), before);
    EXPECT_EQ(fs::directory_iterator(cloud)->path(), destination);  // no staging folder left

    // The notebook's settings point at the copy: started afresh, the
    // program lists the copy and shows its documents.
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], destination.string());
    EXPECT_NE(readAll(pref2), pref2Before);
    delete window;
    shell::MenuBar1::Reset();
    shell::ResetApp();
    Globals::Reset();
    ASSERT_TRUE(shell::StartUp());
    auto* again = static_cast<Window1*>(shell::Window1()->widget());
    EXPECT_EQ(again->StaticText2()->text().toStdString(), destination.string());
    int64_t row = -1;
    for (int64_t r = 0; r < again->Listbox1()->ListCount(); ++r)
        if (again->Listbox1()->Cell(r, 0).toStdString() == samplenotebook::kContainerBoard) row = r;
    ASSERT_GT(row, 0);
    again->Listbox1()->setListIndex(row);
    EXPECT_EQ(again->EditField1()->toPlainText().toStdString().rfind("2024\t1\t1\n元日。", 0), 0u);
}

TEST_F(CopyWindowTest, EachFailureIsToldWithItsStepAndPathAndNothingOfTheSourceChanges) {
    const auto inCloud = [this](const fs::path& p) { return p.string().rfind(cloud.string(), 0) == 0; };
    const fs::path inside = source / samplenotebook::kSubFolder / "copy";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        fs::path asked;
        std::string explanationStart;  // the step and the path
        bool partialCopyTold;
    } cases[] = {
        // Told by the folder the user chose, never by the staging folder.
        {"the destination cannot be written", [&] { platform::setWriteFailureHook(inCloud); }, destination,
         "ファイルをコピーできませんでした：\n" + destination.string() + "\n（ディスクの読み書きでエラーが起きました）",
         false},
        {"a document cannot be read",
         [&] {
             platform::setReadFailureHook(
                 [](const fs::path& p) { return p.filename() == samplenotebook::kContainerCard; });
         },
         destination,
         "ファイルをコピーできませんでした：\n" + (source / samplenotebook::kContainerCard).string() +
             "\n（ディスクの読み書きでエラーが起きました）",
         true},
        {"the destination's name is taken", [&] { fs::create_directories(destination); }, destination,
         "コピー先と同じ名前の項目が既にあります：\n" + destination.string(), false},
        {"the destination lies inside the source", [] {}, inside,
         "コピー元のフォルダの中にはコピーできません：\n" + inside.string(), false},
        {"the destination is the source", [] {}, source, "コピー元のフォルダの中にはコピーできません：\n" + source.string(),
         false},
        // Told by the file cut off in the partial copy, which is no longer there.
        {"the disk fills up",
         [&] {
             std::ofstream(source / "大量のカード.qmcs", std::ios::binary) << std::string(102'400 * 2, 'k');
             before = testsupport::listTree(source);
             platform::setDiskFullHook([](const fs::path& p) { return p.filename() == "大量のカード.qmcs"; });
         },
         destination, "ファイルをコピーできませんでした：\n" + (cloud / "QuilII").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(cloud);
        fs::create_directories(cloud);
        prompts_.shown.clear();
        c.arrange();
        copyTo(c.asked);
        platform::setWriteFailureHook(nullptr);
        platform::setReadFailureHook(nullptr);
        platform::setDiskFullHook(nullptr);

        const auto told = notices();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, kFailed);
        EXPECT_EQ(told[0].explanation.rfind(c.explanationStart, 0), 0u) << told[0].explanation;
        EXPECT_EQ(told[0].explanation.find("途中までのコピーは次のフォルダに残してあります：") != std::string::npos,
                  c.partialCopyTold)
            << told[0].explanation;
        // The staging folder is named only where the partial copy stays in
        // it, and holds whole files only, as the notice says.
        EXPECT_EQ(told[0].explanation.find("QuilII") != std::string::npos, c.partialCopyTold) << told[0].explanation;
        EXPECT_EQ(told[0].explanation.find("このフォルダには、コピーし終えたファイルだけが入っています。") !=
                      std::string::npos,
                  c.partialCopyTold)
            << told[0].explanation;
        // Documents copied before the failure already carry their extensions.
        for (const auto& left : fs::directory_iterator(cloud))
            for (const auto& e : fs::recursive_directory_iterator(left.path()))
                if (e.is_regular_file() && !e.is_symlink()) {
                    fs::path original = source / e.path().lexically_relative(left.path());
                    if (!fs::exists(original)) original.replace_extension();
                    EXPECT_EQ(readAll(e.path()), readAll(original)) << e.path();
                }
        EXPECT_EQ(testsupport::listTree(source), before);
        EXPECT_FALSE(fs::exists(inside));
        EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], source.string());
        EXPECT_EQ(readAll(pref2), pref2Before);
    }
}

TEST_F(CopyWindowTest, ACopyOntoADiskWithoutAttributesGoesOnAndTheNoticeNamesWhatItCannotTell) {
    // The cloud folder's file system keeps no extended attributes.
    platform::setAttributeWriteFailureHook(
        [this](const fs::path& p) { return p.string().rfind(cloud.string(), 0) == 0; });
    const std::string typesLost = "コピー先には書類の種類を保存できないため、次の書類はQuilmeret IIで開けない場合があります：";
    const std::string sub = samplenotebook::kSubFolder;
    const struct {
        const char* what;
        bool untickExtensions;
        std::string explanation;
    } cases[] = {
        {"extensions not added", true,
         typesLost + "\n.隠し/Inner\nClash\nDiary.old\nMemo\nPlan\nPlan.\nPlan.2024\n" + sub + "/Locked"},
        // Documents with their extension lose nothing; the notice names the
        // ones the walk left without it.
        {"extensions added", false,
         "次の書類は、拡張子を付けた名前が既にあるため、名前を変えていません：\nClash\n\n" + typesLost +
             "\n.隠し/Inner\nClash\nDiary.old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(cloud);
        fs::create_directories(cloud);
        prompts_.shown.clear();
        prompts_.answerFile(platform::FileChoice{destination.string(), 0});
        runCopy([&](CloudDlg* d) {
            if (c.untickExtensions) d->CheckBox1()->click();
            d->CheckBox2()->click();  // the settings keep naming the source
            confirm(d);
        });
        const auto told = notices();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, kDone);
        EXPECT_EQ(told[0].explanation, c.explanation);
        EXPECT_EQ(testsupport::listTree(destination, false).size(), before.size());
        EXPECT_TRUE(fs::exists(destination / (c.untickExtensions ? "Plan" : "Plan.qmb")));
        EXPECT_EQ(testsupport::listTree(source), before);
    }
}

TEST_F(CopyWindowTest, ARefusedRewriteIsToldAndLeavesTheSettingsOnTheSource) {
    const platform::FolderItem prefs = home_.notebookPrefFolder();
    const std::string kept =
        "Quilmeret IIの書類フォルダの場所は書き換えていません。Quilmeret IIは元のフォルダを使い続けます。\n";
    const struct {
        const char* what;
        std::string pref3;  // beside "pref2" when not empty
        bool diskRefuses;
        std::string told;
    } cases[] = {
        {"the disk refuses pref2", "", true,
         kept + "設定ファイルを書き換えられませんでした：\n" + pref2.string() + "\n（ディスクの読み書きでエラーが起きました）"},
        {"a damaged pref3 beside pref2", pref2Before.substr(0, 50), false,
         kept + "設定ファイルが壊れています：\n" + prefs.child("pref3").nativePath()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts_.shown.clear();
        if (!c.pref3.empty()) testsupport::writeTestFile(prefs.child("pref3"), c.pref3);
        if (c.diskRefuses) platform::setWriteFailureHook([this](const fs::path& p) { return p == pref2; });
        const fs::path to = cloud / ("copy " + std::to_string(++n));
        copyTo(to);
        platform::setWriteFailureHook(nullptr);
        const auto told = notices();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, kDone);
        const std::string& e = told[0].explanation;
        ASSERT_GE(e.size(), c.told.size()) << e;
        EXPECT_EQ(e.substr(e.size() - c.told.size()), c.told);
        EXPECT_TRUE(fs::is_directory(to));
        EXPECT_EQ(readAll(pref2), pref2Before);
        if (!c.pref3.empty()) EXPECT_EQ(platform::readFile(prefs.child("pref3")), c.pref3);
        // The settings in memory name what the notebook reads: the next copy
        // copies the source again.
        EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], source.string());
    }
    prompts_.answerFile(platform::FileChoice{(cloud / "again").string(), 0});
    runCopy(confirm);
    EXPECT_EQ(window->pFI.nativePath(), source.string());
}

TEST_F(CopyWindowTest, TheOptionsSheetAnswersItsKeysAndStartsAfreshEachTime) {
    struct Case {
        const char* what;
        std::function<void(CloudDlg*)> answer;
        bool asksDestination;
    } cases[] = {
        {"Escape cancels", [](CloudDlg* d) { pressKey(d, Qt::Key_Escape); }, false},
        {"キャンセル cancels", [](CloudDlg* d) { d->PushButton1()->click(); }, false},
        {"Return confirms, boxes unticked",
         [](CloudDlg* d) {
             d->CheckBox1()->setChecked(false);
             d->CheckBox2()->setChecked(false);
             d->PushButton2()->setFocus();
             pressKey(d, Qt::Key_Return);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts_.shown.clear();
        bool fresh = false;
        prompts_.answerFile(std::nullopt);  // the destination dialog, when it comes, is cancelled
        runCopy([&](CloudDlg* d) {
            fresh = d->CheckBox1()->isChecked() && d->CheckBox2()->isChecked();
            c.answer(d);
        });
        EXPECT_TRUE(fresh);
        EXPECT_FALSE(CloudDlg::Exists());
        EXPECT_FALSE(ProgressDlg::Exists());
        // A cancelled destination copies nothing and tells nothing.
        ASSERT_EQ(prompts_.shown.size(), c.asksDestination ? 1u : 0u);
        if (c.asksDestination) EXPECT_EQ(prompts_.shown[0].kind, Kind::SaveFile);
        if (!c.asksDestination) prompts_.answers.clear();
        EXPECT_TRUE(fs::is_empty(cloud));
    }
    EXPECT_FALSE(window->pFlg1 || window->pFlg2);
    EXPECT_EQ(readAll(pref2), pref2Before);
}

TEST_F(CopyWindowTest, TheProgressSheetStaysAndAQuitOrACloseWaitsForTheCopyToEnd) {
    const struct {
        const char* what;
        std::function<void(Window1*)> ask;
        bool quits;
    } cases[] = {
        {"a quit", [](Window1*) { shell::QuitApplication(); }, true},
        {"closing the main window", [](Window1* w) { w->close(); }, false},
    };
    // Only the quit path ends the program here, not the last window closed.
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The quit of a case before ended the program: start it again.
        testsupport::clearPendingQuit();
        if (!shell::Window1Exists()) {
            shell::ResetApp();
            ASSERT_TRUE(shell::StartUp());
            window = static_cast<Window1*>(shell::Window1()->widget());
        }
        fs::remove_all(cloud);
        fs::create_directories(cloud);
        prompts_.shown.clear();
        // The worker waits at its first read until the main thread lets it go.
        std::promise<void> go;
        std::shared_future<void> gate = go.get_future().share();
        platform::setReadFailureHook([gate](const fs::path&) {
            gate.wait();
            return false;
        });
        QPointer<Window1> alive(window);
        bool heldOn = false;
        prompts_.answerFile(platform::FileChoice{destination.string(), 0});
        // The settings keep naming the source for the next case.
        const auto keepSettings = [](CloudDlg* d) {
            d->CheckBox2()->setChecked(false);
            confirm(d);
        };
        runCopy(keepSettings, [&] {
            ProgressDlg* p = ProgressDlg::Exists() ? ProgressDlg::Instance() : nullptr;
            if (p) {
                pressKey(p, Qt::Key_Escape);
                c.ask(window);
                QApplication::processEvents();
                heldOn = p->isVisible() && window->isVisible() && window->copying() &&
                         p->ProgressBar1()->maximum() == 0;
            }
            go.set_value();
        });
        platform::setReadFailureHook(nullptr);
        EXPECT_TRUE(heldOn);
        ASSERT_EQ(notices().size(), 1u);
        EXPECT_EQ(notices()[0].text, kDone);
        EXPECT_EQ(testsupport::listTree(destination).size(), before.size());
        EXPECT_EQ(testsupport::listTree(source), before);
        // Once the copy has ended the window goes, and a quit goes on.
        EXPECT_FALSE(shell::App().quitRequested());
        QApplication::processEvents();
        EXPECT_TRUE(!alive || !alive->isVisible());
        EXPECT_EQ(shell::App().quitRequested(), c.quits);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
}

// The toolbar's copy item with no documents folder to copy says why, and
// no options sheet comes.
TEST_F(CopyWindowTest, TheCopyItemSaysWhyWhenTheDocumentsFolderIsUnknownOrGone) {
    const fs::path moved = fs::path(home_.path()) / "moved";
    const fs::path file = fs::path(home_.path()) / "a file";
    std::ofstream(file) << "x";
    const std::string unknown = "Quilmeret IIの設定に、書類フォルダの場所がありません。";
    const struct {
        const char* what;
        std::string setting;
        std::function<void()> arrange;
        std::string explanation;
    } cases[] = {
        {"no place in the settings", "", [] {}, unknown},
        {"a relative place", "Documents/Quilmeret書類", [] {}, unknown},
        {"the folder is gone", source.string(), [&] { fs::rename(source, moved); },
         "コピー元のフォルダが見つかりません：\n" + source.string() + "\n（項目が見つかりません）"},
        {"a file in its place", file.string(), [] {}, "コピー元のフォルダが見つかりません：\n" + file.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts_.shown.clear();
        Globals::gPrefS[Globals::gPrefS_DocFolderPosix] = c.setting;
        c.arrange();
        // The options sheet must not come; should it, it is cancelled.
        bool optionsShown = false;
        QObject guard;
        QTimer::singleShot(0, &guard, [&optionsShown] {
            if (auto* d = qobject_cast<CloudDlg*>(QApplication::activeModalWidget())) {
                optionsShown = true;
                d->PushButton1()->click();
            }
        });
        clickCopyItem();
        EXPECT_FALSE(optionsShown);
        EXPECT_FALSE(CloudDlg::Exists());
        ASSERT_EQ(prompts_.shown.size(), 1u);
        EXPECT_EQ(prompts_.shown[0].kind, Kind::Dialog);
        EXPECT_EQ(prompts_.shown[0].parent, window);
        EXPECT_EQ(prompts_.shown[0].text, kFailed);
        EXPECT_EQ(prompts_.shown[0].explanation, c.explanation);
    }
    fs::rename(moved, source);
    EXPECT_EQ(testsupport::listTree(source), before);
    EXPECT_EQ(readAll(pref2), pref2Before);
}

// Once a copy has pointed the notebook's settings at it, the window lists
// the copy (path line, list, pop-up), so that what it shows is what the
// next copy copies; a copy that leaves the settings alone, or a folder the
// user chose to list, keeps the list where it was.
TEST_F(CopyWindowTest, TheListShowsTheCopyTheNotebookNowUsesUnlessTheUserChoseAFolder) {
    ASSERT_EQ(listed(), listing(source));
    const auto copyWith = [this](const fs::path& to, bool rewrite) {
        prompts_.answerFile(platform::FileChoice{to.string(), 0});
        runCopy([rewrite](CloudDlg* d) {
            if (!rewrite) d->CheckBox2()->click();
            confirm(d);
        });
    };

    // The settings kept: the source stays listed.
    copyWith(cloud / "copy 1", false);
    EXPECT_EQ(listed(), listing(source));

    // A folder of the user's choice stays listed.
    const fs::path chosen = cloud / "copy 1";
    prompts_.answerFolder(chosen.string());
    window->PopupMenu1()->setCurrentIndex(2);  // "フォルダを選択…"
    ASSERT_EQ(listed(), listing(chosen));
    copyWith(cloud / "copy 2", true);
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], (cloud / "copy 2").string());
    EXPECT_EQ(listed(), listing(chosen));

    // The notebook's folder chosen again: the list follows the settings,
    // and after the next copy shows that copy, with its documents.
    prompts_.answerFolder((cloud / "copy 2").string());
    window->PopupMenu1()->setCurrentIndex(2);
    ASSERT_EQ(Globals::gPrefExS[Globals::gPrefExS_DocFolder], "");
    copyWith(cloud / "copy 3", true);
    EXPECT_EQ(window->pFI.nativePath(), (cloud / "copy 2").string());
    EXPECT_EQ(listed(), listing(cloud / "copy 3"));
    EXPECT_GT(rowNamed("Plan.qmb"), 0);
    EXPECT_EQ(rowNamed("Plan"), -1);
    EXPECT_TRUE(window->EditField1()->toPlainText().isEmpty());

    // What the window lists is what the next copy copies.
    copyWith(cloud / "copy 4", false);
    EXPECT_EQ(window->pFI.nativePath(), (cloud / "copy 3").string());
    EXPECT_EQ(testsupport::listTree(source), before);
}

TEST(CopyEndNotice, CommonCausesAreToldInJapaneseOthersInTheSystemsWords) {
    zovozazor::FolderCopy::Result failed;
    failed.step = zovozazor::FolderCopy::Step::Copy;
    failed.failedPath = "/書類/メモ";
    const struct {
        int error;
        std::string told;
    } cases[] = {
        {EACCES, "\n（アクセス権がありません）"},
        {ENOSPC, "\n（ディスクの空き容量が足りません）"},
        {EROFS, "\n（読み出し専用のディスクです）"},
        {EOPNOTSUPP, "\n（この操作はサポートされていません）"},
        {ELOOP, "\n（シンボリックリンクが循環しています）"},
        {EDOM, "\n（" + std::string(std::strerror(EDOM)) + "）"},
        {0, ""},  // the step says it all
    };
    for (const auto& c : cases) {
        failed.error = c.error;
        const auto [message, explanation] = Window1::CopyEndNotice(failed, {});
        EXPECT_EQ(message, kFailed);
        EXPECT_EQ(explanation, "ファイルをコピーできませんでした：\n/書類/メモ" + c.told) << c.error;
    }
}

TEST(CopyEndNotice, APartialCopyIsToldWithWhatItHolds) {
    zovozazor::FolderCopy::Result failed;
    failed.step = zovozazor::FolderCopy::Step::Copy;
    failed.failedPath = "/クラウド/QuilII20240102030405/大量のカード.qmcs";
    failed.error = ENOSPC;
    failed.stagingFolder = "/クラウド/QuilII20240102030405";
    const std::string head = "ファイルをコピーできませんでした：\n/クラウド/QuilII20240102030405/大量のカード.qmcs\n"
                             "（ディスクの空き容量が足りません）\n\n"
                             "途中までのコピーは次のフォルダに残してあります：\n/クラウド/QuilII20240102030405\n";
    EXPECT_EQ(Window1::CopyEndNotice(failed, {}).second,
              head + "このフォルダには、コピーし終えたファイルだけが入っています。");
    // The cut-off file could not be removed: it is named.
    failed.incompleteFile = failed.failedPath;
    EXPECT_EQ(Window1::CopyEndNotice(failed, {}).second,
              head +
                  "このフォルダの次のファイルは、途中までしかコピーされていません（削除できませんでした）：\n"
                  "/クラウド/QuilII20240102030405/大量のカード.qmcs");
}

TEST(CopyDialogs, EveryTextIsWholeAndResizingMovesNothing) {
    ASSERT_TRUE(testsupport::hasJapaneseFont()) << "the set-up installs a Japanese font";
    testsupport::TempHome home;
    testsupport::clearPendingQuit();

    CloudDlg* d = CloudDlg::Instance();
    d->Label1()->setText(QString::fromUtf8("Quilmeret書類"));
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->windowTitle().toStdString(), "フォルダのコピー");
    EXPECT_EQ(testsupport::cutTexts(d), QStringList());
    EXPECT_EQ(d->size(), QSize(500, 320));
    const QRect places[] = {d->PushButton1()->geometry(), d->PushButton2()->geometry(), d->Label1()->geometry(),
                            d->CheckBox1()->geometry(),   d->CheckBox2()->geometry(),   d->Label2()->geometry()};
    d->resize(800, 600);
    QApplication::processEvents();
    const QRect after[] = {d->PushButton1()->geometry(), d->PushButton2()->geometry(), d->Label1()->geometry(),
                           d->CheckBox1()->geometry(),   d->CheckBox2()->geometry(),   d->Label2()->geometry()};
    for (size_t i = 0; i < std::size(places); ++i) EXPECT_EQ(after[i], places[i]) << i;
    EXPECT_EQ(d->PushButton2()->geometry().topLeft(), QPoint(400, 280));
    CloudDlg::Close();

    ProgressDlg* p = ProgressDlg::Instance();
    p->show();
    QApplication::processEvents();
    EXPECT_EQ(p->windowTitle().toStdString(), "フォルダをコピー中");
    EXPECT_EQ(testsupport::cutTexts(p), QStringList());
    EXPECT_EQ(p->Label1()->text().toStdString(), "コピーをしています...");
    EXPECT_EQ(p->ProgressBar1()->minimum(), 0);
    EXPECT_EQ(p->ProgressBar1()->maximum(), 0);
    p->Finish();
    ProgressDlg::Close();
}
