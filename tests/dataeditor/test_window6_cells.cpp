// Typing into the data editor's lists as the user does: Tab keeps the edit
// in its row; text that a file cannot hold is turned into what it can hold
// as it enters a cell; a save never overwrites unasked a file changed on
// disk, and one refused by the folder names the folder.
#include "window6_fixture.h"

#include "support/savedialogkeys.h"
#include "support/widgetcheck.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <functional>
#include <filesystem>

using namespace w6test;
using dataeditor::Window6;

namespace {

std::string readAll(const platform::FolderItem& f) { return platform::readFile(f).value_or("<none>"); }

// The open cell editor of the list, or null.
QLineEdit* openEditor(QTreeWidget* list) {
    for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

QModelIndex cellIndex(QTreeWidget* list, int row, int column) { return list->model()->index(row, column); }

// Double-clicks the cell and answers its editor. (QTest's double-click
// carries no second press: the first press comes as a click of its own.)
QLineEdit* doubleClick(QTreeWidget* list, int row, int column) {
    const QRect cell = list->visualRect(cellIndex(list, row, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    return openEditor(list);
}

// Replaces what the editor holds with text typed key by key (ASCII).
void typeOver(QLineEdit* editor, const char* text) {
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
}

// Return: the list commits the cell once the editor has had the key.
void pressReturn(QLineEdit* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

void paste(QLineEdit* editor, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

class Window6CellsTest : public Window6Test {
protected:
    // A word list of three rows as the user copy, opened.
    Window6& openWords() {
        put(userFolder().child("word"), testsupport::WordFile({{"one", "1"}, {"two", "2"}, {"three", "3"}}));
        Window6& w = open();
        chooseRow(w, 639);
        return w;
    }
};

} // namespace

// Double-click, type, Tab, type, Return: both fields of the same row. Tab
// from the row's last column opens the next row's first; from the last row,
// the row's own first; Shift+Tab mirrors it. The user stays in a cell until
// Return, Escape or a click: Backspace typed after a Tab edits the text and
// deletes no row.
TEST_F(Window6CellsTest, TabKeepsTheUserInACellOfTheRightRow) {
    Window6& w = openWords();
    QTreeWidget* list = w.Listbox4();

    QLineEdit* editor = doubleClick(list, 1, 0);
    ASSERT_NE(editor, nullptr);
    typeOver(editor, "apple");
    QTest::keyClick(editor, Qt::Key_Tab);
    editor = openEditor(list);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(list->currentIndex(), cellIndex(list, 1, 1));
    typeOver(editor, "fruit");
    pressReturn(editor);
    EXPECT_EQ(openEditor(list), nullptr);
    EXPECT_EQ(words(w), Words({{"one", "1"}, {"apple", "fruit"}, {"three", "3"}}));
    EXPECT_TRUE(w.pChanged);

    struct Step {
        int row, column;     // where the edit is
        Qt::Key key;         // Tab or Backtab
        int toRow, toColumn; // where it goes
    } steps[] = {
        {0, 1, Qt::Key_Tab, 1, 0},      // last column: the next row's first
        {2, 1, Qt::Key_Tab, 2, 0},      // last row: its own first
        {1, 0, Qt::Key_Backtab, 0, 1},  // first column: the row above's last
        {0, 0, Qt::Key_Backtab, 0, 1},  // first row: its own last
        {2, 0, Qt::Key_Tab, 2, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.row) + "," + std::to_string(s.column) + " key " + std::to_string(s.key));
        editor = doubleClick(list, s.row, s.column);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, s.key, s.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        editor = openEditor(list);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(list->currentIndex(), cellIndex(list, s.toRow, s.toColumn));
        pressReturn(editor);
    }
    EXPECT_EQ(words(w), Words({{"one", "1"}, {"apple", "fruit"}, {"three", "3"}}));

    // Typed on after a Tab from the last column: the next row's item takes
    // the keys, Backspace among them; no row goes.
    editor = doubleClick(list, 1, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Tab);
    editor = openEditor(list);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < 3; ++i) QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "ee");
    pressReturn(editor);
    EXPECT_EQ(words(w), Words({{"one", "1"}, {"apple", "fruit"}, {"thee", "3"}}));

    // Escape drops what was typed.
    editor = doubleClick(list, 0, 0);
    ASSERT_NE(editor, nullptr);
    typeOver(editor, "gone");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(openEditor(list), nullptr);
    EXPECT_EQ(words(w), Words({{"one", "1"}, {"apple", "fruit"}, {"thee", "3"}}));
}

// A new "+" row: the item, Tab, the tag, Return fill that row's two cells.
// In a list of one visible column (items, tags) Tab opens the next row's
// cell, passing by icon rows, which do not open; each text stays in its
// own row.
TEST_F(Window6CellsTest, TabOnANewRowFillsItsOwnCellsAndOneColumnListsGoDown) {
    Window6& w = openWords();
    w.BevelButton4()->click();
    QTreeWidget* list = w.Listbox4();
    QLineEdit* editor = openEditor(list);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "new");
    QTest::keyClick(editor, Qt::Key_Tab);
    editor = openEditor(list);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "tag");
    pressReturn(editor);
    EXPECT_EQ(words(w), Words({{"one", "1"}, {"two", "2"}, {"three", "3"}, {"new", "tag"}}));

    put(userFolder().child("ckid"), testsupport::CkidFile({"A", "B"}));
    put(userFolder().child("btag"),
        testsupport::BtagFile({{"札1", {}}, {"", testsupport::FramedIcon(0xFF0000, 0)}, {"札2", {}}}));
    for (const int tag : {637, 636}) {
        SCOPED_TRACE(tag);
        prompts_.answerDialog(DialogResult::Alternate);  // the edits before: not saved
        chooseRow(w, tag);
        QTreeWidget* flat = tag == 637 ? w.Listbox2() : w.Listbox1();
        const int next = tag == 637 ? 1 : 2;  // the icon row does not open
        editor = doubleClick(flat, 0, 0);
        ASSERT_NE(editor, nullptr);
        typeOver(editor, "first");
        QTest::keyClick(editor, Qt::Key_Tab);
        editor = openEditor(flat);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(flat->currentIndex(), cellIndex(flat, next, 0));
        typeOver(editor, "second");
        pressReturn(editor);
        EXPECT_EQ(flat->topLevelItem(0)->text(0), "first");
        EXPECT_EQ(flat->topLevelItem(next)->text(0), "second");
        if (tag == 636) {
            EXPECT_EQ(flat->topLevelItem(1)->text(0), "");
            EXPECT_EQ(w.btagRows()[1].marker, "0");
            EXPECT_EQ(w.btagRows()[2].marker, "text");
        }
    }
}

// The answer body shown on a question row is never stored, so it never
// opens: a double-click on it opens nothing, and Tab from the question's
// text passes it by to the next row's text (an answer of an open question).
TEST_F(Window6CellsTest, AQuestionRowsBodyCellNeverOpens) {
    put(userFolder().child("wizd"),
        testsupport::WizdFile({{"Q1", {{"c1", "b1"}}}, {"Q2", {{"c2", "b2"}}}}));
    Window6& w = open();
    chooseRow(w, 638);
    QTreeWidget* tree = w.Listbox3();
    EXPECT_EQ(doubleClick(tree, 1, 1), nullptr);
    EXPECT_FALSE(w.pChanged);

    tree->topLevelItem(0)->setExpanded(true);
    const QModelIndex question = tree->model()->index(0, 0);
    const QModelIndex answer = tree->model()->index(0, 0, question);
    QLineEdit* editor = doubleClick(tree, 0, 0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(tree->currentIndex(), answer);
    editor = openEditor(tree);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);  // the answer's body opens
    EXPECT_EQ(tree->currentIndex(), answer.siblingAtColumn(1));
    QTest::keyClick(openEditor(tree), Qt::Key_Tab);  // then the next question's text
    EXPECT_EQ(tree->currentIndex(), tree->model()->index(1, 0));
    QTest::keyClick(openEditor(tree), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tree->currentIndex(), answer.siblingAtColumn(1));
    QTest::keyClick(openEditor(tree), Qt::Key_Escape);
    EXPECT_FALSE(w.pChanged);
}

// A text typed into a cell without Return is an edit at once, and every
// command that closes the window, quits or replaces its contents commits it
// first: the question comes, its "保存" writes the typed text, and
// "キャンセル" keeps it in its cell.
TEST_F(Window6CellsTest, TextTypedWithoutReturnIsNeverLostByClosingQuittingOrOpening) {
    const platform::FolderItem file = userFolder().child("ckid");
    const auto ctrl = [](Qt::Key key) {
        return [key](Window6&, QLineEdit* editor) { QTest::keyClick(editor, key, Qt::ControlModifier); };
    };
    const struct {
        const char* name;
        std::function<void(Window6&, QLineEdit*)> command;
        bool closes;  // else it opens another file: the word list, or nothing (the text panel)
    } commands[] = {
        {"Ctrl+W", ctrl(Qt::Key_W), true},
        {"the close box", [](Window6& w, QLineEdit*) { w.close(); }, true},
        {"Ctrl+Q", ctrl(Qt::Key_Q), true},
        {"標準を開く, another file", [](Window6& w, QLineEdit*) { chooseRow(w, 639); }, false},
        {"開く, a text form", [](Window6& w, QLineEdit*) { chooseRow(w, 617); }, false},
    };
    put(userFolder().child("word"), testsupport::WordFile({{"語", "タグ"}}));
    for (const auto& c : commands) {
        for (const DialogResult answer : {DialogResult::Action, DialogResult::Cancel}) {
            SCOPED_TRACE(std::string(c.name) + (answer == DialogResult::Action ? " 保存" : " キャンセル"));
            shell::ResetApp();
            put(file, testsupport::CkidFile({"A", "B"}));
            Window6& w = open();
            chooseRow(w, 637);
            ASSERT_TRUE(testsupport::showActive(&w));
            QLineEdit* editor = doubleClick(w.Listbox2(), 1, 0);
            ASSERT_NE(editor, nullptr);
            typeOver(editor, "typed");
            EXPECT_TRUE(w.pChanged);
            EXPECT_TRUE(w.isWindowModified());
            prompts_.shown.clear();
            prompts_.answerDialog(answer);
            c.command(w, editor);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

            EXPECT_EQ(dialogTexts().size(), 1u);
            EXPECT_TRUE(prompts_.answers.empty());
            std::vector<std::string> rows;
            ASSERT_EQ(dataeditor::LoadCkid(file, rows), dataeditor::LoadStatus::Loaded);
            if (answer == DialogResult::Action) {
                EXPECT_EQ(rows, (std::vector<std::string>{"A", "typed"}));
                EXPECT_EQ(shell::Window6Exists(), !c.closes);
                if (c.closes) testsupport::clearPendingQuit();
            } else {
                EXPECT_EQ(rows, (std::vector<std::string>{"A", "B"}));
                ASSERT_TRUE(shell::Window6Exists());
                EXPECT_EQ(w.page(), 2);
                EXPECT_EQ(items(w), (std::vector<std::string>{"A", "typed"}));
                EXPECT_EQ(openEditor(w.Listbox2()), nullptr);
                EXPECT_TRUE(w.pChanged);
            }
            if (shell::Window6Exists()) {
                w.pChanged = false;
                closeWindow();
            }
        }
    }
    shell::ResetApp();

    // "別名で保存" and "テキストに書き出し" write the typed text too.
    std::filesystem::create_directories(picked("x").parent().path());
    for (const int button : {Window6::kTagSaveAs, Window6::kTagSaveAsText}) {
        SCOPED_TRACE(button);
        put(file, testsupport::CkidFile({"A", "B"}));
        Window6& w = open();
        chooseRow(w, 637);
        QLineEdit* editor = doubleClick(w.Listbox2(), 0, 0);
        ASSERT_NE(editor, nullptr);
        typeOver(editor, "typed");
        const platform::FolderItem target = picked(button == Window6::kTagSaveAs ? "saved" : "saved.txt");
        prompts_.answerFile(platform::FileChoice{target.nativePath(), 0});
        click(w, button);
        if (button == Window6::kTagSaveAs) {
            std::vector<std::string> rows;
            ASSERT_EQ(dataeditor::LoadCkid(target, rows), dataeditor::LoadStatus::Loaded);
            EXPECT_EQ(rows, (std::vector<std::string>{"typed", "B"}));
        } else {
            EXPECT_EQ(readAll(target), "typed\nB\n");
        }
        w.pChanged = false;
        closeWindow();
    }
}

// A TAB and line ends pasted or committed by an input method turn into
// spaces at once where the kind's file or text form cannot hold them (a TAB
// stays in the item list and the wizard, whose text forms hold it); the save
// writes what the cell shows, and it reads back, also through the tag
// folder.
TEST_F(Window6CellsTest, TextAFileCannotHoldIsShownAsSavedAndReadsBack) {
    put(userFolder().child("btag"), testsupport::BtagFile({{"札", {}}}));
    put(userFolder().child("ckid"), testsupport::CkidFile({"項目"}));
    put(userFolder().child("wizd"), testsupport::WizdFile({{"設問", {{"選択", "本文"}}}}));
    put(userFolder().child("word"), testsupport::WordFile({{"語", "タグ"}}));
    const QString pasted = QStringLiteral("a\tb\r\nc\nd\re");
    const struct {
        int openRow;
        QTreeWidget* (Window6::*list)() const;
        int column;
        QString shown;
        QString committed;  // shown, then "\tf\ng" committed at its end
    } cases[] = {
        {636, &Window6::Listbox1, 0, "a b c d e", "a b c d e f g"},
        {637, &Window6::Listbox2, 0, "a\tb c d e", "a\tb c d e\tf g"},
        {638, &Window6::Listbox3, 0, "a\tb c d e", "a\tb c d e\tf g"},
        {639, &Window6::Listbox4, 0, "a b c d e", "a b c d e f g"},
        {639, &Window6::Listbox4, 1, "a b c d e", "a b c d e f g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.openRow) + " column " + std::to_string(c.column));
        Window6& w = open();
        chooseRow(w, c.openRow);
        QTreeWidget* list = (w.*c.list)();
        QLineEdit* editor = doubleClick(list, 0, c.column);
        ASSERT_NE(editor, nullptr);
        paste(editor, pasted);
        EXPECT_EQ(editor->text(), c.shown);
        pressReturn(editor);
        EXPECT_EQ(list->topLevelItem(0)->text(c.column), c.shown);
        // An input method's commit goes the same way.
        editor = doubleClick(list, 0, c.column);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_End);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\tf\ng"));
        QApplication::sendEvent(editor, &commit);
        const QString shown = c.committed;
        EXPECT_EQ(editor->text(), shown);
        pressReturn(editor);
        click(w, Window6::kTagSave);
        EXPECT_FALSE(w.pChanged);
        closeWindow();

        Window6& again = open();
        chooseRow(again, c.openRow);
        EXPECT_EQ((again.*c.list)()->topLevelItem(0)->text(c.column), shown);
        if (c.openRow == 636) {
            // Out as a tag folder and back: the row is the same text row.
            const platform::FolderItem folder = picked("tags");
            prompts_.answerFile(platform::FileChoice{folder.nativePath(), 0});
            click(again, Window6::kTagSaveAsText);
            again.OpenFolder2Action(0, folder.nativePath());
            ASSERT_EQ(again.btagRows().size(), 1u);
            EXPECT_EQ(again.btagRows()[0].text, shown.toStdString());
            EXPECT_EQ(again.btagRows()[0].marker, "text");
        }
        closeWindow();
    }
}

// A text read from a file keeps its TAB and line ends until the user types:
// opened and committed with Return it is not changed and the contents stay
// unchanged; only what is typed or pasted is turned into spaces.
TEST_F(Window6CellsTest, ATextOpenedAndCommittedWithoutTypingIsNotChanged) {
    put(userFolder().child("wizd"), testsupport::WizdFile({{"Q", {{"choice", "body one\nbody two"}}}}));
    put(userFolder().child("word"), testsupport::WordFile({{"line\nend", "tag"}}));
    Window6& w = open();
    chooseRow(w, 638);
    QTreeWidget* tree = w.Listbox3();
    tree->topLevelItem(0)->setExpanded(true);
    const QRect body = tree->visualRect(tree->model()->index(0, 1, tree->model()->index(0, 0)));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, body.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, body.center());
    QLineEdit* editor = openEditor(tree);
    ASSERT_NE(editor, nullptr);
    pressReturn(editor);
    EXPECT_FALSE(w.pChanged);
    EXPECT_EQ(w.pItem.items.at(0).answers.at(0).ans, "body one\nbody two");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(1), "body one\nbody two");

    chooseRow(w, 639);
    editor = doubleClick(w.Listbox4(), 0, 0);
    ASSERT_NE(editor, nullptr);
    pressReturn(editor);
    EXPECT_FALSE(w.pChanged);
    EXPECT_EQ(words(w), Words({{"line\nend", "tag"}}));
    // Typed at its end: the text it held stays, what is pasted is cleaned.
    editor = doubleClick(w.Listbox4(), 0, 0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "s");
    QApplication::clipboard()->setText(QStringLiteral("\tx\ny"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    pressReturn(editor);
    EXPECT_TRUE(w.pChanged);
    EXPECT_EQ(words(w), Words({{"line\nends x y", "tag"}}));
}

// The user copy replaced on disk between the load and the save (another
// program wrote a new file and moved it over the old one): "保存" asks
// before anything is written. "キャンセル" writes nothing; "上書き"
// overwrites; after that save the file is the window's again and the next
// save asks nothing. "別名で保存" writes the chosen file only.
TEST_F(Window6CellsTest, AFileChangedOnDiskIsNotOverwrittenUnasked) {
    const platform::FolderItem file = userFolder().child("ckid");
    put(file, testsupport::CkidFile({"A", "B"}));
    Window6& w = open();
    chooseRow(w, 637);
    edit(w.Listbox2(), 0, 0, "edited");

    const platform::FolderItem other = userFolder().child("ckid.new");
    put(other, testsupport::CkidFile({"from elsewhere"}));
    std::filesystem::rename(other.path(), file.path());
    const std::string replaced = readAll(file);

    prompts_.answerDialog(DialogResult::Cancel);
    click(w, Window6::kTagSave);
    ASSERT_EQ(dialogTexts().size(), 1u);
    EXPECT_EQ(dialogTexts()[0], "「ckid」は、開いたあとまたは保存したあとに、ほかのアプリケーションによって変更されています。上書きしますか？");
    EXPECT_EQ(prompts_.shown.back().buttons, (std::vector<std::string>{"別名で保存", "キャンセル", "上書き"}));
    // Return answers "キャンセル": two Returns after the close question
    // never overwrite the other program's file.
    EXPECT_TRUE(prompts_.shown.back().cancelIsDefault);
    EXPECT_EQ(readAll(file), replaced);
    EXPECT_TRUE(w.pChanged);

    // "別名で保存": the chosen file gets the list; the changed file stays.
    std::filesystem::create_directories(picked("copy").parent().path());
    prompts_.answerDialog(DialogResult::Alternate);
    prompts_.answerFile(platform::FileChoice{picked("copy").nativePath(), 0});
    click(w, Window6::kTagSave);
    EXPECT_EQ(readAll(file), replaced);
    std::vector<std::string> rows;
    ASSERT_EQ(dataeditor::LoadCkid(picked("copy"), rows), dataeditor::LoadStatus::Loaded);
    EXPECT_EQ(rows, (std::vector<std::string>{"edited", "B"}));
    EXPECT_EQ(w.pFI, file);

    edit(w.Listbox2(), 1, 0, "again");
    prompts_.answerDialog(DialogResult::Action);
    click(w, Window6::kTagSave);
    EXPECT_EQ(dialogTexts().size(), 3u);
    ASSERT_EQ(dataeditor::LoadCkid(file, rows), dataeditor::LoadStatus::Loaded);
    EXPECT_EQ(rows, (std::vector<std::string>{"edited", "again"}));
    EXPECT_FALSE(w.pChanged);

    // Saved by the window itself: no question.
    edit(w.Listbox2(), 1, 0, "third");
    click(w, Window6::kTagSave);
    EXPECT_EQ(dialogTexts().size(), 3u);
    ASSERT_EQ(dataeditor::LoadCkid(file, rows), dataeditor::LoadStatus::Loaded);
    EXPECT_EQ(rows, (std::vector<std::string>{"edited", "third"}));

    // Rewritten in place with the same length (same file, new time): asked.
    edit(w.Listbox2(), 1, 0, "fourth");
    std::string bytes = readAll(file);
    testsupport::writeTestFile(file, bytes);
    std::filesystem::last_write_time(file.path(), std::filesystem::last_write_time(file.path()) + std::chrono::seconds(5));
    prompts_.answerDialog(DialogResult::Cancel);
    click(w, Window6::kTagSave);
    EXPECT_EQ(dialogTexts().size(), 4u);
    EXPECT_EQ(readAll(file), bytes);
    EXPECT_TRUE(w.pChanged);
}

// A folder that takes no new file refuses a save that would make one
// before anything is written, and the message names the folder, not the
// file; the file there already, which the user may change, is saved.
TEST_F(Window6CellsTest, ASaveRefusedByTheFolderNamesTheFolder) {
    const platform::FolderItem file = userFolder().child("word");
    put(file, testsupport::WordFile({{"語", "タグ"}}));
    Window6& w = open();
    chooseRow(w, 639);
    edit(w.Listbox4(), 0, 1, "新しいタグ");
    const std::string before = readAll(file);
    platform::setNewFileRefusalHook([folder = userFolder().path()](const std::filesystem::path& p) {
        return p == folder ? EACCES : 0;
    });
    prompts_.answerFile(platform::FileChoice{userFolder().child("word2").nativePath(), 0});
    click(w, Window6::kTagSaveAs);
    ASSERT_EQ(dialogTexts(), std::vector<std::string>{"「word2」を保存できませんでした。"});
    EXPECT_EQ(prompts_.shown.back().explanation,
              "フォルダ「Quilmeret Data」に新しいファイルを作成できません（アクセス権がありません）。");
    EXPECT_FALSE(userFolder().child("word2").exists());
    EXPECT_EQ(readAll(file), before);
    EXPECT_TRUE(w.pChanged);

    click(w, Window6::kTagSave);
    platform::setNewFileRefusalHook(nullptr);
    EXPECT_EQ(dialogTexts().size(), 1u);
    EXPECT_NE(readAll(file), before);
    EXPECT_FALSE(w.pChanged);
}


// "別名で保存" onto the open file under another spelling of its path (a
// linked folder) saves the same file: the next "保存" asks nothing.
TEST_F(Window6CellsTest, SavingAsTheOpenFileThroughALinkedFolderIsNoChangeOnDisk) {
    const platform::FolderItem file = userFolder().child("ckid");
    put(file, testsupport::CkidFile({"A", "B"}));
    const platform::FolderItem linked = home_.home().child("linked");
    std::filesystem::create_directory_symlink(userFolder().path(), linked.path());
    Window6& w = open();
    chooseRow(w, 637);
    edit(w.Listbox2(), 0, 0, "first");
    prompts_.answerFile(platform::FileChoice{linked.child("ckid").nativePath(), 0});
    click(w, Window6::kTagSaveAs);
    EXPECT_FALSE(w.pChanged);
    edit(w.Listbox2(), 1, 0, "second");
    click(w, Window6::kTagSave);
    EXPECT_TRUE(dialogTexts().empty());
    EXPECT_FALSE(w.pChanged);
    std::vector<std::string> rows;
    ASSERT_EQ(dataeditor::LoadCkid(file, rows), dataeditor::LoadStatus::Loaded);
    EXPECT_EQ(rows, (std::vector<std::string>{"first", "second"}));
}

// The folder of the current file removed since it was opened: the save
// names the missing folder, writes nothing and keeps the edits.
TEST_F(Window6CellsTest, ASaveWhoseFolderWasRemovedNamesTheFolder) {
    Window6& w = openPicked(614, "words", testsupport::WordFile({{"語", "タグ"}}));
    edit(w.Listbox4(), 0, 1, "新しいタグ");
    const platform::FolderItem folder = picked("words").parent();
    std::filesystem::rename(folder.path(), home_.home().child("moved").path());
    click(w, Window6::kTagSave);
    ASSERT_EQ(dialogTexts(), std::vector<std::string>{"「words」を保存できませんでした。"});
    EXPECT_EQ(prompts_.shown.back().explanation, "フォルダ「picked」が見つかりません。");
    EXPECT_FALSE(folder.exists());
    EXPECT_TRUE(w.pChanged);
}

// What a save writes is the words as the list holds them, whatever the file
// they were read from held: records that come back as they were (so a save
// may take them as read), records that do not (no TAB, a second TAB, a
// leading byte-order mark, bytes that are no UTF-8, an old-form file), and a
// row typed over after a first save.
TEST_F(Window6CellsTest, ASaveWritesTheWordsTheListHoldsWhateverTheFileHeld) {
    using testsupport::DataRecord;
    using namespace std::string_literals;
    const std::string header = testsupport::DataHeader("word", testsupport::DataFileForm::Current);
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"current", header + DataRecord("語1\tタグ1") + DataRecord("no tab") + DataRecord("a\tb\tc") +
                        DataRecord(bom + "item\ttag") + DataRecord("item\t" + bom + "tag") +
                        DataRecord("bad\xE3\x81\ttag") + DataRecord("nul\0in\t\xF0\x9F\x98\x80"s) +
                        DataRecord("\t") + DataRecord(bom + "\t" + bom) + DataRecord("\xEF\xBF\xBD\tok") +
                        DataRecord("語2\tタグ2")},
        {"old form", testsupport::WordFile({{"古い語", "タグ"}, {"二つ目", ""}}, testsupport::DataFileForm::Old)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const platform::FolderItem file = userFolder().child("word");
        put(file, f.bytes);
        Window6& w = open();
        chooseRow(w, 639);
        const Words read = words(w);
        click(w, Window6::kTagSave);
        Words rows = read;
        EXPECT_EQ(readAll(file), testsupport::WordFile(rows));

        QTreeWidget* list = w.Listbox4();
        QLineEdit* editor = doubleClick(list, 0, 1);
        ASSERT_NE(editor, nullptr);
        typeOver(editor, "typed");
        pressReturn(editor);
        ASSERT_EQ(words(w)[0].second, "typed");
        rows[0].second = "typed";
        click(w, Window6::kTagSave);
        EXPECT_EQ(readAll(file), testsupport::WordFile(rows));
        closeWindow();
    }
}
