// The data editor's window and its open and save commands, driven through
// the toolbar of the real window: the factory copy, the user copy and a
// picked file of the item list and the word list; save, save as and the text
// export; every message on the way; refused files and failed saves.
#include "window6_fixture.h"

#include "platformui/qtprompts.h"
#include "support/killedsave.h"
#include "support/savedialogkeys.h"
#include "support/widgetcheck.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTranslator>

#include <fstream>
#include <functional>

using namespace w6test;
using dataeditor::Window6;

namespace {

// Reads the file's bytes unchanged. A file that does not exist gives an empty string, so a
// "before" read of a name not yet written compares as empty.
std::string readAll(const platform::FolderItem& f) {
    std::ifstream in(f.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of the question shown when the application cannot be found. Several failure cases and
// the question test compare against it.
const char* const kNotInstalled = "Quilmeret IIIがインストールされていないので、処理できません。";

} // namespace

// A fresh window shows page 0. Only the last of the four toolbar states is on, and the item and
// word lists already carry their headers and hidden columns before any file is opened.
TEST_F(Window6Test, TheWindowOpensOnTheEmptyPageWithNothingToSave) {
    Window6& w = open();
    EXPECT_TRUE(shell::App().pWinData);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Title(), "データ編集");
    EXPECT_EQ(w.page(), 0);
    EXPECT_EQ(w.PagePanel1()->count(), 5);
    EXPECT_GE(w.centralWidget()->width(), 600);
    EXPECT_EQ(w.centralWidget()->minimumSize(), QSize(600, 400));
    EXPECT_EQ(shownStates(w), std::vector<bool>({false, false, false, true}));
    EXPECT_FALSE(w.BevelButton3()->isEnabled());
    EXPECT_FALSE(w.BevelButton5()->isEnabled());
    EXPECT_TRUE(w.BevelButton2()->isEnabled());
    EXPECT_EQ(w.Listbox2()->headerItem()->text(0), "項目");
    EXPECT_EQ(w.Listbox4()->headerItem()->text(0), "項目");
    EXPECT_EQ(w.Listbox4()->headerItem()->text(1), "タグ");
    EXPECT_TRUE(w.Listbox1()->isColumnHidden(1));
    EXPECT_TRUE(w.Listbox3()->isColumnHidden(2) && w.Listbox3()->isColumnHidden(3));
    // Choosing "データ編集" again brings the same window.
    EXPECT_EQ(&open(), &w);
}

// Each row tag opens one copy of one kind of list. The case checks the page, the title, the
// current file pFI, the toolbar states and the rows. A successful open shows no dialog or message
// box.
TEST_F(Window6Test, FactoryCopiesUserCopiesAndPickedFilesOpenOnTheirKindsPage) {
    installBoth();
    put(picked("my list.dat"), testsupport::CkidFile({"選んだA"}));
    put(picked("words.old"), testsupport::WordFile({{"古い語", "古いタグ"}}, testsupport::DataFileForm::Old));
    const std::vector<std::string> factoryItems = {"工場A", "工場B"};
    const std::vector<std::string> userItems = {"利用者A", "利用者B", "利用者C"};
    // One row tag and what opening it should leave. Factory copies leave current empty and their
    // first state off, while user and picked copies turn it on.
    struct Case {
        int tag;
        std::string pickedFile;  // answered to the open dialog
        int page;
        std::string title;
        platform::FolderItem current;
        std::vector<bool> states;
        std::function<void(const Window6&)> contents;
    } cases[] = {
        {632, "", 2, "ckid", {}, {false, true, true, true}, [&](const Window6& w) { EXPECT_EQ(items(w), factoryItems); }},
        {637, "", 2, "ckid", userFolder().child("ckid"), {true, true, true, true},
         [&](const Window6& w) { EXPECT_EQ(items(w), userItems); }},
        {612, "my list.dat", 2, "my list", picked("my list.dat"), {true, true, true, true},
         [](const Window6& w) { EXPECT_EQ(items(w), std::vector<std::string>({"選んだA"})); }},
        {674, "", 4, "word", {}, {false, true, true, true},
         [](const Window6& w) { EXPECT_EQ(words(w), Words({{"工場語", "工場タグ"}})); }},
        {639, "", 4, "word", userFolder().child("word"), {true, true, true, true},
         [](const Window6& w) { EXPECT_EQ(words(w), Words({{"語1", "タグ1"}, {"語2", ""}})); }},
        {657, "words.old", 4, "words", picked("words.old"), {true, true, true, true},
         [](const Window6& w) { EXPECT_EQ(words(w), Words({{"古い語", "古いタグ"}})); }},
    };
    // Each case closes the window and opens a new one, so a case never starts from the page or
    // file the previous case left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        closeWindow();
        Window6& w = open();
        // The answer is queued only for rows that ask for a file. The other rows show no open
        // dialog and would leave the answer unused.
        if (!c.pickedFile.empty()) prompts_.answerFile(platform::FileChoice{picked(c.pickedFile).nativePath(), 0});
        chooseRow(w, c.tag);
        EXPECT_EQ(w.page(), c.page);
        EXPECT_EQ(w.Title(), c.title);
        // For a factory copy pFI stays a null FolderItem, while the user and picked copies record
        // the file that was read.
        EXPECT_EQ(w.pFI, c.current);
        EXPECT_EQ(shownStates(w), c.states);
        EXPECT_FALSE(w.pChanged);
        c.contents(w);
        EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
    }
}

// Each kind is edited in its user copy, then saved, saved as and exported. A new window must then
// show the edit both in the user copy and in the saved-as copy.
TEST_F(Window6Test, EditsSurviveSaveSaveAsAndExportAndComeBackOnReopening) {
    installBoth();
    // The picked folder must exist before save as and the export can create their files in it.
    std::filesystem::create_directories(home_.home().child("picked").path());
    struct Case {
        const char* kind;
        int openUser, openPicked;
        std::function<void(Window6&)> editIt;
        std::function<void(const Window6&)> expectEdited;
        // One line per row. The word list puts a tab between word and tag, so the word case
        // expects "語2\t新タグ".
        std::string text;  // the export
    } cases[] = {
        {"ckid", 637, 612, [](Window6& w) { edit(w.Listbox2(), 1, 0, "直したB"); },
         [](const Window6& w) { EXPECT_EQ(items(w), std::vector<std::string>({"利用者A", "直したB", "利用者C"})); },
         "利用者A\n直したB\n利用者C\n"},
        {"word", 639, 614, [](Window6& w) { edit(w.Listbox4(), 1, 1, "新タグ"); },
         [](const Window6& w) { EXPECT_EQ(words(w), Words({{"語1", "タグ1"}, {"語2", "新タグ"}})); },
         "語1\tタグ1\n語2\t新タグ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const platform::FolderItem user = userFolder().child(c.kind);
        Window6& w = open();
        chooseRow(w, c.openUser);
        c.editIt(w);
        // An edit sets pChanged and the window's modified mark, and turns the first toolbar state
        // on.
        EXPECT_TRUE(w.pChanged);
        EXPECT_TRUE(w.isWindowModified());
        EXPECT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));

        // 602 is save. It writes back to the user copy and clears both marks, so the first state
        // goes off again.
        click(w, 602);
        EXPECT_FALSE(w.pChanged);
        EXPECT_FALSE(w.isWindowModified());
        EXPECT_EQ(shownStates(w), std::vector<bool>({false, true, true, true}));

        // Save as: offered in the user data folder under the title; the
        // current file and the title stay.
        const platform::FolderItem copy = picked(std::string(c.kind) + " copy");
        // The save dialog is answered with a path in the picked folder. The prompt recorded the
        // kind's name as the suggested file name.
        prompts_.answerFile(platform::FileChoice{copy.nativePath(), 0});
        click(w, 603);
        EXPECT_EQ(prompts_.shown.back().kind, Kind::SaveFile);
        EXPECT_EQ(prompts_.shown.back().explanation, c.kind);  // the suggested name
        // Save as writes the copy but leaves pFI and the title on the user file. The copy carries
        // the mac type "pref".
        EXPECT_EQ(w.pFI, user);
        EXPECT_EQ(w.Title(), c.kind);
        EXPECT_EQ(copy.macType(), "pref");

        const platform::FolderItem text = picked(std::string(c.kind) + ".txt");
        prompts_.answerFile(platform::FileChoice{text.nativePath(), 0});
        // 604 writes the text export. pChanged stays false because the save above already cleared
        // it.
        click(w, 604);
        EXPECT_EQ(readAll(text), c.text);
        EXPECT_FALSE(w.pChanged);

        // Reopen the user copy and the saved-as copy in a fresh window.
        closeWindow();
        // Both the user copy and the saved-as copy are read back in a fresh window. The picked row
        // opens the copy and takes its file name as the title.
        Window6& again = open();
        chooseRow(again, c.openUser);
        c.expectEdited(again);
        prompts_.answerFile(platform::FileChoice{copy.nativePath(), 0});
        chooseRow(again, c.openPicked);
        c.expectEdited(again);
        EXPECT_EQ(again.Title(), std::string(c.kind) + " copy");
        closeWindow();
    }
    EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
}

// Save as and the text export through the real save dialog, a name typed
// into its name field and Return: a data file and the board tags' folder keep
// the name as typed, the text gets ".txt", and an earlier file of the name is
// replaced only after "はい"; "いいえ" writes nothing (and keeps unsaved edits
// marked).
TEST_F(Window6Test, SaveAsAndExportFromTheKeyboardAskBeforeReplacing) {
    using testsupport::Replace;
    testsupport::clearPendingQuit();
    installBoth();
    const platform::FolderItem user = userFolder().child("ckid");
    // The user copy's bytes are kept to prove that answering "いいえ" leaves the file untouched.
    const std::string userBytes = readAll(user);
    const platform::FolderItem memo = home_.home().child("memo.txt");  // the export starts at home
    put(memo, "old");
    Window6& w = open();
    chooseRow(w, 637);  // the user copy of the item list
    edit(w.Listbox2(), 0, 0, "変更");
    // Real Qt dialogs replace the scripted prompts, with the Japanese translator installed so the
    // replace question reads as expected. Both are undone at the end of the test.
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QTranslator* japanese = platform::InstallQtJapanese(qApp);
    // The cases run in order on one window. The "ckid 2" save as clears pChanged, so the later
    // export rows expect false whatever their answer.
    const struct {
        int button;  // 603 save as, 604 export as text
        const char* typed;
        Replace replace;
        platform::FolderItem file;
        bool written;
        bool changedAfter;
    } cases[] = {
        {603, "ckid", Replace::No, user, false, true},
        {603, "ckid 2", Replace::NotAsked, userFolder().child("ckid 2"), true, false},
        {604, "memo", Replace::No, memo, false, false},
        {604, "memo", Replace::Yes, memo, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.typed);
        ASSERT_TRUE(testsupport::showActive(&w));
        // A name that does not exist yet reads as empty. "written" therefore means the file now
        // exists with other bytes.
        const std::string before = readAll(c.file);
        testsupport::SaveDialogKeys keys;
        // Arms the typing of the name, Return, and the answer to any replace question for the next
        // save dialog. It records what it saw in keys.
        testsupport::typeIntoNextSaveDialog(c.typed, c.replace, keys);
        QTest::mouseClick(w.ToolbarItemGetButton(c.button), Qt::LeftButton);
        ASSERT_TRUE(keys.dialogShown);
        EXPECT_TRUE(keys.nameFieldHadFocus);
        // The replace question appears only when the typed name already exists. For "ckid 2" it
        // stays empty.
        EXPECT_EQ(keys.question.toStdString(),
                  c.replace == Replace::NotAsked ? "" : c.file.name() + " は既に存在します。\n置き換えますか?");
        EXPECT_EQ(c.file.exists() && readAll(c.file) != before, c.written);
        EXPECT_EQ(w.pChanged, c.changedAfter);
    }
    // The refused save as left the user copy as it was. Only the "はい" export wrote memo.txt, with
    // the edited first row.
    EXPECT_EQ(readAll(user), userBytes);
    EXPECT_EQ(readAll(memo), "変更\n利用者B\n利用者C\n");
    // The export adds ".txt" to the typed "memo" and never writes a file named plain "memo".
    EXPECT_FALSE(home_.home().child("memo").exists());

    // The board tags go out as a folder: the name typed is the folder's.
    put(userFolder().child("btag"), testsupport::BtagFile({{"タグ", {}}}));
    chooseRow(w, 636);
    ASSERT_TRUE(testsupport::showActive(&w));
    testsupport::SaveDialogKeys keys;
    testsupport::typeIntoNextSaveDialog("tags", Replace::NotAsked, keys);
    QTest::mouseClick(w.ToolbarItemGetButton(604), Qt::LeftButton);
    EXPECT_TRUE(keys.nameFieldHadFocus);
    EXPECT_EQ(keys.question, "");
    // The typed "tags" names a folder in the home folder. The folder holds btag.txt with each tag
    // and "text" separated by a tab.
    EXPECT_EQ(readAll(home_.home().child("tags").child("btag.txt")), "タグ\ttext\n");

    platform::setPrompts(&prompts_);
    delete japanese;
    // Every question went through the real dialogs, so the scripted prompts recorded none.
    EXPECT_TRUE(prompts_.shown.empty());
}

// Each case takes away part of the installation and opens one row. The case expects exactly the
// listed dialogs, every queued answer used, and the window still on its empty page.
TEST_F(Window6Test, EveryLookupFailureShowsItsMessageAndOpensNothing) {
    const platform::FolderItem bareFolder = home_.home().child("not an app");
    std::filesystem::create_directories(bareFolder.path());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int tag;
        std::function<void(platform::ScriptedPrompts&)> answer;
        std::vector<std::string> dialogs;
    } cases[] = {
        {"bundle missing, cancelled", [] {}, 632, [](auto& p) { p.answerDialog(DialogResult::Cancel); },
         {kNotInstalled}},
        {"bundle missing, picked folder is none", [] {}, 634,
         [&](auto& p) {
             // "開く" is chosen, then a folder that is not the application, so the word file cannot
             // be found there either and a second message follows.
             p.answerDialog(DialogResult::Action);
             p.answerFolder(bareFolder.nativePath());
         },
         {kNotInstalled, "wordファイルを取得できませんでした。"}},
        {"bundle missing, picking cancelled", [] {}, 634,
         [](auto& p) {
             p.answerDialog(DialogResult::Action);
             p.answerFolder(std::nullopt);
         },
         {kNotInstalled}},
        {"factory file missing", [&] { put(factoryFolder().child("ckid"), testsupport::CkidFile({"a"})); }, 634,
         [](auto&) {}, {"wordファイルを取得できませんでした。"}},
        {"support folder missing", [] {}, 639, [](auto&) {}, {"Quilmeret IIIフォルダを取得できませんでした。"}},
        {"user data folder missing", [&] { std::filesystem::create_directories(supportFolder().path()); }, 637,
         [](auto&) {}, {"ckidQuilmeret Dataフォルダを取得できませんでした。"}},
        {"user file missing", [&] { put(userFolder().child("word"), testsupport::WordFile({})); }, 637,
         [](auto&) {}, {"ckidファイルを取得できませんでした。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the applications and support folders makes each case start with nothing
        // installed. arrange then restores only what the case needs.
        std::filesystem::remove_all(applications_.path());
        std::filesystem::remove_all(supportFolder().path());
        c.arrange();
        Window6& w = open();
        // Cleared after open so only the dialogs of the chosen row are compared.
        prompts_.shown.clear();
        c.answer(prompts_);
        chooseRow(w, c.tag);
        EXPECT_EQ(dialogTexts(), c.dialogs);
        // Every queued answer was taken, so each case asked exactly the questions it was scripted
        // for.
        EXPECT_TRUE(prompts_.answers.empty());
        EXPECT_EQ(w.page(), 0);
        EXPECT_EQ(w.Title(), "データ編集");
        EXPECT_EQ(shownStates(w), std::vector<bool>({false, false, false, true}));
        closeWindow();
    }
}

// After "開く", the ckid found under Contents/Resources/Quilmeret Data of the picked bundle opens as
// a factory copy. pFI stays null and the title is the kind's name.
TEST_F(Window6Test, TheNotInstalledQuestionOffersToPickTheApplicationAnywhere) {
    const platform::FolderItem elsewhere = home_.home().child("Elsewhere").child("Quilmeret III.app");
    put(elsewhere.child("Contents").child("Resources").child("Quilmeret Data").child("ckid"),
        testsupport::CkidFile({"どこかの項目"}));
    Window6& w = open();
    prompts_.answerDialog(DialogResult::Action);
    prompts_.answerFolder(elsewhere.nativePath());
    chooseRow(w, 632);
    ASSERT_FALSE(prompts_.shown.empty());
    const auto& question = prompts_.shown.front();
    EXPECT_EQ(question.text, kNotInstalled);
    EXPECT_EQ(question.explanation,
              "アプリケーションフォルダ以外にインストールしている場合は「開く」ボタンを押して選択して下さい。");
    EXPECT_EQ(question.buttons, std::vector<std::string>({"キャンセル", "開く"}));
    EXPECT_EQ(items(w), std::vector<std::string>({"どこかの項目"}));
    EXPECT_EQ(w.Title(), "ckid");
    EXPECT_TRUE(w.pFI.isNull());
}

// Each case opens a file of the wrong kind while the user item list is shown. The refusal message
// appears, and the page, title, current file, rows and toolbar states stay as they were.
TEST_F(Window6Test, ARefusedFileChangesNothingSoSaveNeverWritesOneKindIntoAnother) {
    installBoth();
    put(picked("a word list"), testsupport::WordFile({{"語", "タグ"}}));
    put(picked("an item list"), testsupport::CkidFile({"項目"}));
    // The factory btag holds item-list contents, so row 631 is refused without a file dialog.
    put(factoryFolder().child("btag"), testsupport::CkidFile({"項目"}));
    const platform::FolderItem user = userFolder().child("ckid");
    const std::string userBytes = readAll(user);
    struct Case {
        int tag;
        std::string pickedFile;
        std::string message;
    } cases[] = {
        {612, "a word list", "指定されたファイルが正しくありません。ckidファイルを指定し直して下さい。"},
        {657, "an item list", "指定されたファイルが正しくありません。wordファイルを指定し直して下さい。"},
        {631, "", "指定されたファイルが正しくありません。btagファイルを指定し直して下さい。"},
        {613, "an item list", "指定されたファイルが正しくありません。wizdファイルを指定し直して下さい。"},
    };
    Window6& w = open();
    chooseRow(w, 637);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        prompts_.shown.clear();
        if (!c.pickedFile.empty()) prompts_.answerFile(platform::FileChoice{picked(c.pickedFile).nativePath(), 0});
        chooseRow(w, c.tag);
        EXPECT_EQ(prompts_.messageBoxes(), std::vector<std::string>({c.message}));
        EXPECT_EQ(w.page(), 2);
        EXPECT_EQ(w.Title(), "ckid");
        EXPECT_EQ(w.pFI, user);
        EXPECT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));
        EXPECT_EQ(items(w), std::vector<std::string>({"利用者A", "利用者B", "利用者C"}));
        // A refused word file adds nothing to the word list either.
        EXPECT_EQ(w.Listbox4()->topLevelItemCount(), 0);
    }
    // "save" still writes the item list into the item-list file.
    click(w, 602);
    EXPECT_EQ(readAll(user), userBytes);
}

// Each failure is reported with a title and an explanation. pChanged, the modified mark and the
// toolbar states stay on, and nothing on disk changes. A 127-byte row still saves.
TEST_F(Window6Test, AFailedOrRefusedSaveIsReportedAndKeepsTheEditsMarkedChanged) {
    installBoth();
    put(userFolder().child("btag"), testsupport::BtagFile({{"タグ", {}}}));
    const platform::FolderItem user = userFolder().child("ckid");
    const std::string before = readAll(user);
    const std::string longest(127, 'x');
    // 43 one-byte characters, five kana of 3 UTF-8 bytes each and 70 more make 128 bytes, one over
    // the limit. The message shows the first 24 characters and "…".
    const std::string tooLong = std::string(43, 'x') + "あいうえお" + std::string(70, 'y');
    const platform::FolderItem nowhere = home_.home().child("missing folder");
    const platform::FolderItem inTheWay = picked("in the way");
    put(inTheWay, "a file");
    // Disk makes the write hook fail the write. ReadOnly takes every write permission off the user
    // copy.
    enum Refusal { None, Disk, ReadOnly };
    const char* const kDisk = "ディスクの読み書きでエラーが起きました。";
    struct Case {
        const char* name;
        int openRow;  // 637 the user's item list, 636 the user's tags
        int button;   // 602 save, 603 save as, 604 export
        platform::FolderItem chosen;  // in the save dialog of 603 and 604
        std::string rowText;
        Refusal refusal;
        std::vector<std::string> dialogs;  // as read, without the break points of long texts
        std::string explanation;           // of the last dialog
    } cases[] = {
        {"disk refuses", 637, 602, {}, "短い", Disk, {"「ckid」を保存できませんでした。"}, kDisk},
        {"file read-only for everybody", 637, 602, {}, "短い", ReadOnly, {"「ckid」を保存できませんでした。"},
         "アクセス権がありません。"},
        {"save as into a missing folder", 637, 603, nowhere.child("list"), "短い", None,
         {"「list」を保存できませんでした。"}, "フォルダ「missing folder」が見つかりません。"},
        {"export into a missing folder", 637, 604, nowhere.child("list.txt"), "短い", None,
         {"「list.txt」を保存できませんでした。"}, "フォルダ「missing folder」が見つかりません。"},
        {"export, disk refuses", 637, 604, picked("list.txt"), "短い", Disk, {"「list.txt」を保存できませんでした。"}, kDisk},
        {"tags exported where a file is in the way", 636, 604, inTheWay, "短い", None,
         {"「in the way」を保存できませんでした。"}, "同じ名前の項目が既にあります。"},
        {"row over 127 bytes", 637, 602, {}, tooLong, None,
         {"2行目の項目「" + std::string(24, 'x') + "…」が長すぎるため、保存できませんでした。"}, "1行に書ける長さは127バイトまでです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window6& w = open();
        chooseRow(w, c.openRow);
        if (c.openRow == 636) edit(w.Listbox1(), 0, 0, c.rowText);
        else edit(w.Listbox2(), 1, 0, c.rowText);
        // The hook returns true, a failed write, only in the Disk cases. It is cleared again
        // before the next case.
        platform::setWriteFailureHook([&](const std::filesystem::path&) { return c.refusal == Disk; });
        // The original permissions are kept so the ReadOnly case can restore them after the click.
        const auto perms = std::filesystem::status(user.path()).permissions();
        if (c.refusal == ReadOnly)
            std::filesystem::permissions(user.path(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
        prompts_.shown.clear();
        if (!c.chosen.isNull()) prompts_.answerFile(platform::FileChoice{c.chosen.nativePath(), 0});
        click(w, c.button);
        std::vector<std::string> shown;
        // Zero-width spaces (U+200B) are stripped before comparing, so the expected texts are
        // written as read.
        for (const std::string& text : dialogTexts()) shown.push_back(QString::fromStdString(text).remove(QChar(0x200B)).toStdString());
        EXPECT_EQ(shown, c.dialogs);
        EXPECT_EQ(prompts_.shown.back().explanation, c.explanation);
        // Calling SaveFile directly fails the same way and returns false.
        if (c.button == 602) EXPECT_FALSE(w.SaveFile("save"));  // reported to the caller as well
        platform::setWriteFailureHook(nullptr);
        std::filesystem::permissions(user.path(), perms);
        EXPECT_TRUE(w.pChanged);
        EXPECT_TRUE(w.isWindowModified());
        EXPECT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));
        EXPECT_EQ(readAll(user), before);
        EXPECT_FALSE(nowhere.exists());
        EXPECT_EQ(readAll(inTheWay), "a file");
        // Cleared so that closeWindow is not held up by the unsaved-changes question.
        w.pChanged = false;
        closeWindow();
    }
    // 127 bytes fit.
    Window6& w = open();
    chooseRow(w, 637);
    // Exactly 127 one-byte characters, the longest row allowed. It saves, clears pChanged and
    // reads back whole.
    edit(w.Listbox2(), 1, 0, longest);
    click(w, 602);
    EXPECT_FALSE(w.pChanged);
    closeWindow();
    Window6& again = open();
    chooseRow(again, 637);
    EXPECT_EQ(items(again)[1], longest);
}

// The export shares the list as text; only a save keeps the edits in the
// data file. A row added with "+" and typed, then exported: the window stays
// marked changed and closing it asks.
TEST_F(Window6Test, AnExportIsNoSaveAndClosingAfterItStillAsks) {
    // A row added with the "+" button and typed in the editor goes into the text export. The
    // window stays marked changed, and closing it asks before the row reaches the data file.
    installBoth();
    std::filesystem::create_directories(home_.home().child("picked").path());
    Window6& w = open();
    ASSERT_TRUE(testsupport::showActive(&w));
    chooseRow(w, 637);  // the user copy of the item list
    // BevelButton2 adds a row and opens an editor on it. The only visible line edit in the list's
    // viewport is that editor.
    QTest::mouseClick(w.BevelButton2(), Qt::LeftButton);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : w.Listbox2()->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "new row");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the list takes the typed text once its editor closes
    ASSERT_EQ(items(w), std::vector<std::string>({"利用者A", "利用者B", "利用者C", "new row"}));
    ASSERT_TRUE(w.pChanged);

    const platform::FolderItem text = picked("ckid.txt");
    prompts_.answerFile(platform::FileChoice{text.nativePath(), 0});
    QTest::mouseClick(w.ToolbarItemGetButton(604), Qt::LeftButton);
    EXPECT_EQ(readAll(text), "利用者A\n利用者B\n利用者C\nnew row\n");
    EXPECT_TRUE(w.pChanged);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));

    // "キャンセル" on the close question keeps the window open with its edits.
    prompts_.answerDialog(DialogResult::Cancel);
    w.close();
    EXPECT_EQ(dialogTexts(), std::vector<std::string>{"内容が変更されています。保存しますか？"});
    ASSERT_TRUE(shell::Window6Exists());
    // "保存" puts the row into the data file, and the window closes.
    prompts_.answerDialog(DialogResult::Action);
    w.close();
    // The window's deletion is posted, so pending deletes must run before Window6Exists can report
    // false.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shell::Window6Exists());
    EXPECT_EQ(readAll(userFolder().child("ckid")), testsupport::CkidFile({"利用者A", "利用者B", "利用者C", "new row"}));
}

// 605 shows the "Quilmeret Data Folder" inside the support folder. While that folder is missing,
// nothing is shown and no prompt appears.
TEST_F(Window6Test, ShowInFinderOpensTheNotebookDataFolderOrSaysNothing) {
    Window6& w = open();
    click(w, 605);
    EXPECT_TRUE(shownFolders_.empty());
    std::filesystem::create_directories(supportFolder().child("Quilmeret Data Folder").path());
    click(w, 605);
    EXPECT_EQ(shownFolders_, std::vector<std::string>({supportFolder().child("Quilmeret Data Folder").nativePath()}));
    EXPECT_TRUE(prompts_.shown.empty());
}

// A save of the user's word list that a crash ended midway, in a folder
// that takes no new file: its old contents went to the program's own folder.
// Opening the list tells which file did not finish and where its old
// contents are; the file opens as it is, and nothing is replaced.
TEST_F(Window6Test, OpeningAFileWhoseSaveDidNotFinishTellsWhereItsOldContentsAre) {
    // 10000 rows, of which 47 (rows 100 to 146) are then removed. The new contents therefore
    // differ from the old.
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 10000; ++i) rows.emplace_back("語" + std::to_string(i), "タグ" + std::to_string(i));
    const platform::FolderItem file = userFolder().child("word");
    put(file, testsupport::WordFile(rows));
    const std::string old = readAll(file);
    rows.erase(rows.begin() + 100, rows.begin() + 147);
    // Leaves the word file as a save cut off partway, with its old contents copied aside.
    ASSERT_TRUE(testsupport::SaveKilledMidway(file, testsupport::WordFile(rows), true));
    const std::string torn = readAll(file);
    ASSERT_TRUE(torn != old);
    // The old contents are expected as "word~" in the program's private copies folder.
    const platform::FolderItem copy = platform::privateCopiesFolder().child("word~");

    Window6& w = open();
    chooseRow(w, 639);
    ASSERT_EQ(dialogTexts(), std::vector<std::string>{"「" + file.nativePath() + "」の保存が最後まで終わっていません。"});
    EXPECT_NE(prompts_.shown.back().explanation.find("「" + copy.nativePath() + "」に残っています。"), std::string::npos);
    // The unfinished file opens as it is. Neither it nor the copy is replaced.
    EXPECT_TRUE(readAll(file) == torn);
    EXPECT_TRUE(readAll(copy) == old);

    // Told again at the next open, for as long as the copy is there.
    closeWindow();
    chooseRow(open(), 639);
    // The second open adds one more message. Once the copy is removed, the third open adds none
    // and the count stays at 2.
    EXPECT_EQ(dialogTexts().size(), 2u);
    std::filesystem::remove(copy.path());
    closeWindow();
    chooseRow(open(), 639);
    EXPECT_EQ(dialogTexts().size(), 2u);
}
