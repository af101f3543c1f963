// The question before changed contents are closed or replaced: every mode,
// changed state, answer and current file, through the real window's close
// and its toolbar's open rows; a "保存" whose save did not reach a file
// keeps the window, opens nothing and stops a quit.
#include "window6_fixture.h"

#include "importer/window2.h"
#include "support/savedialogkeys.h"
#include "support/widgetcheck.h"
#include "zovozazor/window1.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <fstream>
#include <optional>

using namespace w6test;
using dataeditor::Window6;

namespace {

enum class Dialog { None, Answered, Cancelled };

const char* const kCloseQuestion = "内容が変更されています。保存しますか？";
const char* const kIntermitQuestion = "内容が変更されています。書類を開く前に保存しますか？";
const char* const kIntermitExplanation = "書類のオープンを中止したい場合はキャンセルボタンを押して下さい。";

std::string readAll(const platform::FolderItem& f) {
    std::ifstream in(f.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(Window6Test, TheCloseQuestionMatrix) {
    installBoth();
    std::filesystem::create_directories(home_.home().child("picked").path());
    const platform::FolderItem saveAsTarget = picked("saved as");
    const auto S = DialogResult::Action, D = DialogResult::Alternate, C = DialogResult::Cancel;
    struct Case {
        std::string mode;  // "close" or "intermit"
        bool changed;
        bool withFile;     // the user copy (a current file) or the factory copy (none)
        std::optional<DialogResult> answer;
        Dialog saveDialog;
        bool diskRefuses;
        bool goesAhead;
        const char* writtenTo;  // "user", "saveAs" or ""
    } cases[] = {
        // Unchanged contents: no question.
        {"close", false, true, std::nullopt, Dialog::None, false, true, ""},
        {"intermit", false, false, std::nullopt, Dialog::None, false, true, ""},
        // "保存しない" drops the edits, "キャンセル" stops.
        {"close", true, true, D, Dialog::None, false, true, ""},
        {"close", true, false, D, Dialog::None, false, true, ""},
        {"intermit", true, true, D, Dialog::None, false, true, ""},
        {"close", true, true, C, Dialog::None, false, false, ""},
        {"close", true, false, C, Dialog::None, false, false, ""},
        {"intermit", true, true, C, Dialog::None, false, false, ""},
        {"intermit", true, false, C, Dialog::None, false, false, ""},
        // "保存": the current file, else a save dialog.
        {"close", true, true, S, Dialog::None, false, true, "user"},
        {"intermit", true, true, S, Dialog::None, false, true, "user"},
        {"close", true, false, S, Dialog::Answered, false, true, "saveAs"},
        {"intermit", true, false, S, Dialog::Answered, false, true, "saveAs"},
        // A save that reaches no file stops the close or the opening.
        {"close", true, false, S, Dialog::Cancelled, false, false, ""},
        {"intermit", true, false, S, Dialog::Cancelled, false, false, ""},
        {"close", true, true, S, Dialog::None, true, false, ""},
        {"intermit", true, true, S, Dialog::None, true, false, ""},
    };
    const platform::FolderItem user = userFolder().child("ckid");
    const std::string userBytes = readAll(user);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << " " << c.mode);
        std::filesystem::remove(saveAsTarget.path());
        testsupport::WriteDataFile(user, userBytes);

        Window6& w = open();
        chooseRow(w, c.withFile ? 637 : 632);
        if (c.changed) edit(w.Listbox2(), 0, 0, "変更");
        prompts_.shown.clear();
        if (c.answer) prompts_.answerDialog(*c.answer);
        if (c.saveDialog == Dialog::Answered) prompts_.answerFile(platform::FileChoice{saveAsTarget.nativePath(), 0});
        if (c.saveDialog == Dialog::Cancelled) prompts_.answerFile(std::nullopt);
        platform::setWriteFailureHook([&](const std::filesystem::path&) { return c.diskRefuses; });

        if (c.mode == "close") {
            w.close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            chooseRow(w, 639);  // the user copy of the word list
        }
        platform::setWriteFailureHook(nullptr);

        // The question, when there was one.
        ASSERT_EQ(!prompts_.shown.empty() && prompts_.shown[0].kind == Kind::Dialog, c.answer.has_value());
        if (c.answer) {
            const auto& q = prompts_.shown[0];
            EXPECT_EQ(q.text, c.mode == "close" ? kCloseQuestion : kIntermitQuestion);
            EXPECT_EQ(q.explanation, c.mode == "close" ? "" : kIntermitExplanation);
            EXPECT_EQ(q.buttons, std::vector<std::string>({"保存しない", "キャンセル", "保存"}));
        }
        EXPECT_EQ(shownCount(Kind::SaveFile), c.saveDialog == Dialog::None ? 0u : 1u);
        EXPECT_TRUE(prompts_.answers.empty());

        if (c.mode == "close") {
            EXPECT_EQ(shell::Window6Exists(), !c.goesAhead);
            EXPECT_EQ(shell::App().pWinData, !c.goesAhead);
        } else {
            EXPECT_EQ(w.page(), c.goesAhead ? 4 : 2);
            // The file opened replaces the contents: whatever the answer,
            // it is not marked changed, and the next close does not ask.
            if (c.goesAhead) EXPECT_FALSE(w.pChanged);
            if (c.goesAhead) EXPECT_FALSE(w.isWindowModified());
        }
        if (!c.goesAhead && shell::Window6Exists()) EXPECT_EQ(items(w)[0], c.changed ? "変更" : "利用者A");

        const bool userWritten = std::string(c.writtenTo) == "user";
        EXPECT_EQ(readAll(user) != userBytes, userWritten);
        EXPECT_EQ(saveAsTarget.exists(), std::string(c.writtenTo) == "saveAs");
        if (shell::Window6Exists()) {
            // Leave without further questions.
            static_cast<Window6&>(*shell::Window6()->widget()).pChanged = false;
            closeWindow();
        }
    }
}

TEST_F(Window6Test, AQuitStopsWhenTheDataEditorKeepsItsEdits) {
    installBoth();
    struct Case {
        const char* name;
        DialogResult answer;
        bool cancelSaveDialog;
        bool quits;
    } cases[] = {
        {"キャンセル", DialogResult::Cancel, false, false},
        {"保存, save dialog cancelled", DialogResult::Action, true, false},
        {"保存しない", DialogResult::Alternate, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::ResetApp();
        Window6& w = open();
        chooseRow(w, 634);  // the factory copy: no current file
        edit(w.Listbox4(), 0, 1, "変更");
        prompts_.answerDialog(c.answer);
        if (c.cancelSaveDialog) prompts_.answerFile(std::nullopt);
        shell::QuitApplication();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(shell::App().quitRequested(), c.quits);
        EXPECT_EQ(shell::Window6Exists(), !c.quits);
        EXPECT_TRUE(prompts_.answers.empty());
        if (shell::Window6Exists()) {
            EXPECT_TRUE(w.isVisible());
            w.pChanged = false;
            closeWindow();
        }
    }
    shell::ResetApp();
}

// Ctrl+Q with unsaved edits in the data editor and in a converter window
// asks both before any window closes: "キャンセル" to either keeps every
// window open as it was, the main window among them; answered otherwise,
// every window closes without a second question and the program quits.
TEST_F(Window6Test, AQuitAsksEveryWindowBeforeItClosesAny) {
    installBoth();
    Globals::gPrefS[Globals::gPrefS_DocFolderPosix] = home_.path();
    shell::installWindow1Factory(&zovozazor::CreateWindow1);
    shell::installWindow2Factory([] { return new importer::Window2(); });
    const platform::FolderItem user = userFolder().child("ckid");
    const std::string userBytes = readAll(user);
    const auto S = DialogResult::Action, D = DialogResult::Alternate, C = DialogResult::Cancel;
    const char* const kConverterQuestion = "内容が変更されています。書類に変換して保存しますか？";
    struct Case {
        const char* name;
        std::vector<DialogResult> answers;  // the data editor's (in front), then the converter window's
        bool quits;
    } cases[] = {
        {"キャンセル to the first", {C}, false},
        {"キャンセル to the second", {D, C}, false},
        {"保存しない to both", {D, D}, true},
        {"保存, then 保存しない", {S, D}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::ResetApp();
        testsupport::writeTestFile(user, userBytes);
        QPointer<QWidget> main = shell::Window1()->widget();
        shell::Window1()->InitApp();
        main->show();
        Window6& editor = open();
        chooseRow(editor, 637);  // the user copy: "保存" writes it
        edit(editor.Listbox2(), 0, 0, "変更");
        static_cast<zovozazor::Window1*>(main.data())->GenEditWin("a.txt", "メモ\n");
        auto* converter = static_cast<importer::Window2*>(shell::ConverterWindows().back());
        ASSERT_TRUE(testsupport::showActive(converter));
        QTest::keyClicks(converter->EditField1(), "x");
        ASSERT_TRUE(converter->pChanged);

        ASSERT_TRUE(testsupport::showActive(&editor));
        prompts_.shown.clear();
        for (DialogResult a : c.answers) prompts_.answerDialog(a);
        QTest::keyClick(&editor, Qt::Key_Q, Qt::ControlModifier);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        std::vector<std::string> asked = {kCloseQuestion, kConverterQuestion};
        asked.resize(c.answers.size());
        EXPECT_EQ(dialogTexts(), asked);
        ASSERT_GE(prompts_.shown.size(), 1u);
        EXPECT_EQ(prompts_.shown[0].parent, &editor);
        EXPECT_TRUE(prompts_.answers.empty());
        EXPECT_EQ(shell::App().quitRequested(), c.quits);
        EXPECT_EQ(readAll(user) != userBytes, c.answers[0] == S);
        if (c.quits) {
            EXPECT_FALSE(main);
            EXPECT_FALSE(shell::Window6Exists());
            EXPECT_FALSE(converter->isVisible());
            testsupport::clearPendingQuit();
        } else {
            ASSERT_TRUE(main);
            EXPECT_TRUE(main->isVisible());
            ASSERT_TRUE(shell::Window6Exists());
            EXPECT_TRUE(editor.isVisible());
            EXPECT_TRUE(editor.pChanged);
            EXPECT_TRUE(shell::App().pWinData);
            EXPECT_TRUE(converter->isVisible());
            EXPECT_TRUE(converter->pChanged);
            EXPECT_TRUE(shell::Win()->Item(8)->Visible());  // its Window-menu entry
            editor.pChanged = false;
            closeWindow();
            delete main.data();
        }
        shell::DeleteConverterWindows();
        shell::MenuBar1::Reset();
    }
    shell::installWindow1Factory(nullptr);
    shell::installWindow2Factory(nullptr);
    shell::ResetApp();
}

TEST_F(Window6Test, FileCloseZoomAndMinimiseActOnTheDataEditorInFront) {
    installBoth();
    Window6& w = open();
    chooseRow(w, 637);
    edit(w.Listbox2(), 0, 0, "変更");
    shell::MenuBar1& bar = shell::MenuBar1::Instance();
    // "閉じる" goes through the same question as the close button.
    prompts_.answerDialog(DialogResult::Cancel);
    EXPECT_TRUE(bar.Dispatch("FileClose", &w));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(shell::Window6Exists());
    EXPECT_EQ(dialogTexts(), std::vector<std::string>({kCloseQuestion}));
    w.Event_EnableMenuItems();
    EXPECT_TRUE(shell::FileClose()->Enabled());
    // Activation checks "データ編集" in the Window menu.
    shell::WinData()->setChecked(false);
    w.Event_Activate();
    EXPECT_TRUE(shell::WinData()->Checked());

    EXPECT_TRUE(bar.Dispatch("WinZoom", &w));
    EXPECT_TRUE(w.isMaximized());
    EXPECT_TRUE(bar.Dispatch("WinCollapse", &w));
    EXPECT_TRUE(w.pMinimize());
    EXPECT_TRUE(shell::WinData()->diamondOnState());
    w.showNormal();
    EXPECT_FALSE(w.pMinimize());
    EXPECT_FALSE(shell::WinData()->diamondOnState());

    prompts_.answerDialog(DialogResult::Alternate);
    EXPECT_TRUE(bar.Dispatch("FileClose", &w));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shell::Window6Exists());
    EXPECT_FALSE(shell::App().pWinData);
}
