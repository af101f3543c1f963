// Typing into the data editor's lists as the user does: Tab keeps the edit
// in its row; text that a file cannot hold is turned into what it can hold
// as it enters a cell; a save never overwrites unasked a file changed on
// disk, and one refused by the folder names the folder.
#include "window6_fixture.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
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

// Double-click, type, Tab, type, Return: both fields of the same row. Shift+Tab
// goes back; Tab from the last column ends the edit; Escape cancels.
TEST_F(Window6CellsTest, TabMovesTheEditAlongItsOwnRowOnly) {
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

    // Shift+Tab from the tag back to the item of the same row.
    editor = doubleClick(list, 2, 1);
    ASSERT_NE(editor, nullptr);
    typeOver(editor, "T");
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    editor = openEditor(list);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(list->currentIndex(), cellIndex(list, 2, 0));
    typeOver(editor, "tree");
    // Tab from the last column commits and ends the edit; no next row opens.
    QTest::keyClick(editor, Qt::Key_Tab);
    editor = openEditor(list);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(openEditor(list), nullptr);
    EXPECT_EQ(words(w), Words({{"one", "1"}, {"apple", "fruit"}, {"tree", "T"}}));

    // Escape drops what was typed.
    editor = doubleClick(list, 0, 0);
    ASSERT_NE(editor, nullptr);
    typeOver(editor, "gone");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(openEditor(list), nullptr);
    EXPECT_EQ(words(w), Words({{"one", "1"}, {"apple", "fruit"}, {"tree", "T"}}));
}

// A new "+" row: the item, Tab, the tag, Return fill that row's two cells.
// In a list whose other columns are hidden (tags) or that has one (items),
// Tab ends the edit and no other row opens.
TEST_F(Window6CellsTest, TabOnANewRowFillsItsOwnCellsAndSingleColumnListsEndTheEdit) {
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
    put(userFolder().child("btag"), testsupport::BtagFile({{"札1", {}}, {"札2", {}}}));
    for (const int tag : {637, 636}) {
        SCOPED_TRACE(tag);
        prompts_.answerDialog(DialogResult::Alternate);  // the edits before: not saved
        chooseRow(w, tag);
        QTreeWidget* flat = tag == 637 ? w.Listbox2() : w.Listbox1();
        editor = doubleClick(flat, 0, 0);
        ASSERT_NE(editor, nullptr);
        typeOver(editor, "first");
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(openEditor(flat), nullptr);
        EXPECT_EQ(flat->topLevelItem(0)->text(0), "first");
        EXPECT_EQ(flat->topLevelItem(1)->text(0), tag == 637 ? "B" : "札2");
        EXPECT_EQ(flat->topLevelItem(0)->text(1), tag == 637 ? "" : "text");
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

