// The open panel with its text-encoding choice: the accessory menu, the sheet
// with its completion handler (real widgets offscreen, and scripted), and the
// application-modal open dialog.
#include "chrome/accessorymenu.h"
#include "chrome/openpanel.h"
#include "foundation/opendialog.h"
#include "platform/prompts.h"
#include "platformui/qtprompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using chrome::AccessoryPanel;

namespace {

// A quit asked for earlier in this test program (no event loop was running
// to end) leaves every later modal loop ending at once; one pass of the
// application's own loop clears it.
void clearPendingQuit() {
    // The zero-delay exit is queued first and only fires once exec() below is running, so the loop
    // makes one pass and returns instead of waiting forever.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// One call of a panel's handler: the pop-up row position and the chosen path. The defaulted ==
// lets EXPECT_EQ compare whole answers.
struct Answer {
    int64_t position;
    std::string path;
    bool operator==(const Answer&) const = default;
};

// Lets gtest print a failing Answer as "(position, path)", for example "(-1, )" for a cancel.
std::ostream& operator<<(std::ostream& os, const Answer& a) { return os << "(" << a.position << ", " << a.path << ")"; }

class OpenPanelTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder holding a .txt file, an .rtf file and an empty
    // subfolder, the three kinds of item the modes accept or refuse.
    void SetUp() override {
        root = dir.path().toStdString();
        std::ofstream(root + "/memo.txt") << "text";
        std::ofstream(root + "/notes.rtf") << "{\\rtf1}";
        std::filesystem::create_directories(root + "/folder");
    }
    // Uninstalls whatever prompts the test set, so a QtPrompts or scripted object on the test's
    // stack is not left installed after the test ends.
    void TearDown() override { platform::setPrompts(nullptr); }

    // Opens a panel and collects what its handler receives.
    void open(int mode, QWidget* window) {
        // The AccessoryPanel temporary is discarded at once; answers arrive later through the
        // handler, which captures this, so the fixture must outlive every pending panel.
        AccessoryPanel(mode, window, [this](int64_t pos, const std::string& path) {
            answers.push_back({pos, path});
        });
    }
    // Finds the panel by object name among the window's children; the tests rely on it being null
    // once a finished panel has been deleted.
    static QFileDialog* panelOf(QWidget& window) { return window.findChild<QFileDialog*>("AccessoryPanel"); }
    static QComboBox* popupOf(QFileDialog* panel) { return panel->findChild<QComboBox*>("PopUpButton"); }
    // Lets the event loop deliver queued completions.
    // QFileDialog hides accept(); the dialog's public one reaches it.
    static void acceptPanel(QFileDialog* p) { static_cast<QDialog*>(p)->accept(); }
    // The passes are repeated so that events posted while handling earlier ones, such as a
    // completion followed by the panel's deferred delete, are also delivered.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The folder and the files written in SetUp are removed when the fixture is destroyed.
    QTemporaryDir dir;
    std::string root;
    std::vector<Answer> answers;
};

} // namespace

// With base 1 the four encoding rows get tags 1 to 4. With base 0, three rows get tags 0 to 2. An
// empty list gives an empty model. Each model is handed to the caller, who deletes it.
TEST(AccessoryMenu, RowsTaggedFromTheBase) {
    QStandardItemModel* menu = nullptr;
    chrome::AccessoryMenu("AViewMenuIdentifier", chrome::kEncodingRows, 1, menu);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(menu->item(i)->text().toStdString(), chrome::kEncodingRows[size_t(i)]);
        EXPECT_EQ(menu->item(i)->data(chrome::AccessoryMenu::TagRole).toLongLong(), i + 1);
    }
    QStandardItemModel* zeroBased = nullptr;
    chrome::AccessoryMenu("AViewMenuIdentifier", {"a", "b", "c"}, 0, zeroBased);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zeroBased->item(i)->data(chrome::AccessoryMenu::TagRole).toLongLong(), i);
    EXPECT_NE(menu, zeroBased);  // every call makes its own menu
    QStandardItemModel* empty = nullptr;
    chrome::AccessoryMenu("x", {}, 1, empty);
    EXPECT_EQ(empty->rowCount(), 0);
    delete menu;
    delete zeroBased;
    delete empty;
}

TEST(AccessoryMenu, AccessoryViewLayout) {
    // Expected geometry: a 330-wide view with the label at 0 and 160 wide, and the pop-up at 160
    // and 160 wide, so the two fill 320 of the 330.
    std::unique_ptr<QWidget> view(AccessoryPanel::MakeAccessoryView(chrome::kEncodingRows));
    EXPECT_EQ(view->width(), 330);
    EXPECT_GE(view->height(), 25);
    auto* label = view->findChild<QLabel*>();
    auto* popup = view->findChild<QComboBox*>("PopUpButton");
    ASSERT_TRUE(label && popup);
    EXPECT_EQ(label->text().toStdString(), "テキストエンコーディング：");
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_EQ(label->geometry().left(), 0);
    EXPECT_EQ(label->geometry().width(), 160);
    EXPECT_EQ(popup->geometry().left(), 160);  // the label ends where the pop-up begins
    EXPECT_EQ(popup->geometry().width(), 160);
    EXPECT_EQ(popup->count(), 4);
    EXPECT_EQ(popup->currentIndex(), 0);
    // Label first, then the pop-up.
    QObjectList kids = view->children();
    EXPECT_EQ(kids.indexOf(label), 0);
    EXPECT_EQ(kids.indexOf(popup), 1);
}

// The handler gets the pop-up's index, not its tag. It is called once, only after the sheet ends,
// and the sheet is deleted afterwards.
TEST_F(OpenPanelTest, SheetReturnsTheChosenRowAndPath) {
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QWidget window;
    window.show();

    open(0, &window);
    QFileDialog* panel = panelOf(window);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(answers.empty());  // nothing before the sheet ends
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    QComboBox* popup = popupOf(panel);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->currentIndex(), 0);
    popup->setCurrentIndex(3);  // "日本語（EUC）", tag 4
    panel->selectFile(QString::fromStdString(root + "/memo.txt"));
    acceptPanel(panel);
    settle();
    ASSERT_EQ(answers.size(), 1u);
    // Row index 3 was chosen, so the position is 3 even though that row's tag is 4.
    EXPECT_EQ(answers[0], (Answer{3, root + "/memo.txt"}));
    EXPECT_EQ(panelOf(window), nullptr);  // the panel is gone

    // OK without touching the pop-up: the first row.
    open(0, &window);
    panelOf(window)->selectFile(QString::fromStdString(root + "/memo.txt"));
    acceptPanel(panelOf(window));
    settle();
    EXPECT_EQ(answers.back(), (Answer{0, root + "/memo.txt"}));

    // Cancel after choosing a row.
    open(0, &window);
    popupOf(panelOf(window))->setCurrentIndex(2);
    panelOf(window)->reject();
    settle();
    // A reject gives (-1, "") whatever row the pop-up showed before.
    EXPECT_EQ(answers.back(), (Answer{-1, ""}));
    EXPECT_EQ(answers.size(), 3u);
}

// fileMode and the accepted type depend on the mode: 0 takes an existing text file, 1 a folder,
// and any other value one file of any type.
TEST_F(OpenPanelTest, ModesDecideWhatCanBeChosen) {
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QWidget window;
    window.show();

    // Mode 0 refuses a file of another type.
    open(0, &window);
    QFileDialog* panel = panelOf(window);
    panel->selectFile(QString::fromStdString(root + "/notes.rtf"));
    // Accepting with the .rtf selected in mode 0 neither closes the panel nor calls the handler;
    // only the reject below produces an answer.
    acceptPanel(panel);
    settle();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(panel->isVisible());
    panel->reject();
    settle();
    EXPECT_EQ(answers.back(), (Answer{-1, ""}));

    // Mode 1 chooses a folder; the accessory view is there too.
    open(1, &window);
    panel = panelOf(window);
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    popupOf(panel)->setCurrentIndex(1);
    panel->selectFile(QString::fromStdString(root + "/folder"));
    acceptPanel(panel);
    settle();
    EXPECT_EQ(answers.back(), (Answer{1, root + "/folder"}));

    // Any other mode: one file of any type.
    open(2, &window);
    panel = panelOf(window);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_NE(popupOf(panel), nullptr);
    panel->selectFile(QString::fromStdString(root + "/notes.rtf"));
    acceptPanel(panel);
    settle();
    EXPECT_EQ(answers.back(), (Answer{0, root + "/notes.rtf"}));
}

// Two sheets are pending on different windows at once. Answers come in the order the sheets
// finish, and each goes only to the handler of its own panel.
TEST_F(OpenPanelTest, TwoPendingSheetsAnswerTheirOwnCallers) {
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QWidget mainWindow, editor;
    mainWindow.show();
    editor.show();
    std::vector<std::string> got;
    AccessoryPanel(0, &mainWindow, [&](int64_t p, const std::string&) { got.push_back("main " + std::to_string(p)); });
    AccessoryPanel(1, &editor, [&](int64_t p, const std::string&) { got.push_back("editor " + std::to_string(p)); });
    panelOf(mainWindow)->reject();
    popupOf(panelOf(editor))->setCurrentIndex(2);
    panelOf(editor)->selectFile(QString::fromStdString(root + "/folder"));
    acceptPanel(panelOf(editor));
    settle();
    EXPECT_EQ(got, (std::vector<std::string>{"main -1", "editor 2"}));
}

// With scripted prompts the handler never runs inside the constructor, only when events are
// processed. Queued answers are consumed one per open, in order.
TEST_F(OpenPanelTest, ScriptedPromptsAnswerAfterTheConstructorReturns) {
    platform::ScopedScriptedPrompts prompts;
    QWidget window;
    // FileChoice{path, 2} comes back as Answer{2, path}. The nullopt taken by the second open
    // comes back as (-1, "").
    prompts.answerFile(platform::FileChoice{root + "/memo.txt", 2});
    prompts.answerFile(std::nullopt);
    open(0, &window);
    EXPECT_TRUE(answers.empty());
    settle();
    open(1, &window);
    settle();
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].kind, platform::ScriptedPrompts::Kind::OpenFile);
    EXPECT_EQ(prompts.shown[0].parent, &window);
    EXPECT_EQ(answers, (std::vector<Answer>{{2, root + "/memo.txt"}, {-1, ""}}));

    // Without any prompts installed the panel counts as cancelled.
    platform::setPrompts(nullptr);
    answers.clear();
    open(0, &window);
    settle();
    EXPECT_EQ(answers, (std::vector<Answer>{{-1, ""}}));

    // A window that closes before the answer gets none.
    answers.clear();
    // One answer is queued, but `gone` is destroyed before settle() runs, so the handler is never
    // called and answers stays empty.
    platform::ScopedScriptedPrompts again;
    again.answerFile(platform::FileChoice{root + "/memo.txt", 1});
    {
        QWidget gone;
        open(0, &gone);
    }
    settle();
    EXPECT_TRUE(answers.empty());
}

// gOpenDialogWithAview writes its results through the path and index references. The 7 and "old"
// start values show that they are overwritten.
TEST_F(OpenPanelTest, ModalOpenDialogWithEncodingRows) {
    clearPendingQuit();
    const std::vector<std::string> rows = chrome::kEncodingRows;
    std::string path = "old";
    int64_t index = 7;
    // Nothing installed: the "nothing chosen" pair.
    Globals::setOpenDialogRunner(nullptr);
    Globals::gOpenDialogWithAview(rows, path, index, false);
    EXPECT_EQ(path, "");
    EXPECT_EQ(index, -1);

    chrome::InstallOpenDialogWithAview();
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    struct Step {
        bool folders;
        int row;  // -1: cancel
        std::string item;
    } steps[] = {{false, 2, "/memo.txt"}, {false, -1, "/memo.txt"}, {true, 0, "/folder"}};
    for (const auto& s : steps) {
        bool wasAppModal = false;
        // The timer fires inside the dialog's modal loop, which starts within gOpenDialogWithAview
        // below. It drives the panel it finds as the active modal widget, then accepts or rejects
        // it to end the loop.
        QTimer::singleShot(0, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel) return;
            wasAppModal = panel->windowModality() == Qt::ApplicationModal;
            // For a cancel the pop-up is still moved to row 3, so the expected -1 shows that a
            // chosen row does not survive a reject.
            popupOf(panel)->setCurrentIndex(s.row < 0 ? 3 : s.row);
            panel->selectFile(QString::fromStdString(root + s.item));
            if (s.row < 0) panel->reject();
            else acceptPanel(panel);
        });
        // Runs the modal dialog. The timer's step decides the outcome: row 2 gives (2, memo path),
        // a cancel gives (-1, ""), and folders with row 0 gives (0, folder path).
        Globals::gOpenDialogWithAview(rows, path, index, s.folders);
        EXPECT_TRUE(wasAppModal);
        EXPECT_EQ(index, s.row);
        EXPECT_EQ(path, s.row < 0 ? "" : root + s.item);
    }

    // Scripted: the answer's row and path.
    platform::ScopedScriptedPrompts prompts;
    // A scripted answer needs no timer. Its row 3 and path come back as index 3 and the memo path.
    prompts.answerFile(platform::FileChoice{root + "/memo.txt", 3});
    Globals::gOpenDialogWithAview(rows, path, index, false);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(path, root + "/memo.txt");
    // Uninstalls the runner so later tests start from the "nothing chosen" behaviour.
    Globals::setOpenDialogRunner(nullptr);
}
