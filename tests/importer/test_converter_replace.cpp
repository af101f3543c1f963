// Converting over an existing document: the save dialog's question names
// what the document holds that the converted one will not (its password
// first, then styles, tags, holidays and day flags), "キャンセル" leaves it
// byte for byte, and only "置き換える" replaces it; a new name, or a document
// that holds none of these, gets the dialog's own question as before.
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/converterfixture.h"
#include "support/savedialogkeys.h"
#include "support/widgetcheck.h"

#include "boarddoc/boarddb.h"
#include "chrome/toolbar.h"
#include "docshared/passwordcheck.h"
#include "importer/targetholdings.h"
#include "importer/textreaders.h"
#include "platformui/qtprompts.h"

#include <QTest>
#include <QTranslator>

namespace fs = std::filesystem;
using convtest::ConverterTest;
using importer::Window2;
using Result = Window2::PutBinResult;
using platform::DialogResult;

namespace {

constexpr const char* kCardText = "メモ\tリマインダに表示しない\t2024.6.1 / 7:0:0\t2024.6.1 / 7:0:0\n買い物\n牛乳\n\n";
constexpr const char* kBoardText = "2024\t3\t3\nひな祭り。\n\n";
constexpr const char* kPasswordLine = "この書類にはパスワードがあります。変換した書類にはパスワードがありません。";

std::vector<testsupport::CardTextPage> memo(const platform::AttributedText& body) {
    return {{"メモ\tリマインダに表示しない\t2024.6.1 / 7:0:0\t2024.6.1 / 7:0:0", "予定", body}};
}

platform::AttributedText bold() { return testsupport::SampleStyledBody("会議は", "十時から").toAttributedText(); }

// A board of one item, with a tag and day-cell bits (beyond the item
// number) on its day when given.
bool writeBoard(const platform::FolderItem& file, const platform::AttributedText& body, const std::string& tag,
                uint32_t bits = 0) {
    BoardDB b;
    b.InitAppBclassEx();
    b.AddRDB(2024, 3, 3, body, tag);
    b.pCflg[BoardDay::Row(2024)][BoardDay::Col(3, 3)] |= bits;
    b.pDoc = file;
    return b.SaveBDBclass();
}

constexpr uint32_t kHolidayMark = uint32_t(1) << BoardDay::pCflg_HdayMark;
constexpr uint32_t kHolidayBit = uint32_t(1) << BoardDay::pCflg_Holiday;

} // namespace

TEST_F(ConverterTest, ConvertingOverADocumentNamesWhatItHoldsThatTheNewOneWillNot) {
    const struct Case {
        const char* label;
        const char* name;
        std::function<bool(const platform::FolderItem&)> write;  // nothing: a new name
        std::string held;  // the question's lines; "" for none of ours
    } cases[] = {
        {"password card", "secret.qmcs",
         [](const platform::FolderItem& f) { return testsupport::WriteSerialCardDoc(f, memo(bold()), "sample"); },
         std::string(kPasswordLine) + "\n変換した書類には文字の書式もありません。"},
        {"styled card", "styled.qmcs",
         [](const platform::FolderItem& f) { return testsupport::WriteSerialCardDoc(f, memo(bold())); },
         "この書類には文字の書式があります。変換した書類にはありません。"},
        {"plain card", "plain.qmcs",
         [](const platform::FolderItem& f) {
             return testsupport::WriteSerialCardDoc(f, memo(importer::HandOverText("牛乳")));
         },
         ""},
        {"board with a tag", "tagged.qmbs",
         [](const platform::FolderItem& f) { return writeBoard(f, testsupport::PlainBody("ひな祭り。"), "重要"); },
         "この書類にはタグがあります。変換した書類にはありません。"},
        {"board with holiday marks and day flags", "holidays.qmbs",
         [](const platform::FolderItem& f) {
             return writeBoard(f, testsupport::PlainBody("ひな祭り。"), "", kHolidayMark | kHolidayBit);
         },
         "この書類には休日の表と日付フラグがあります。変換した書類にはありません。"},
        {"board holding all of them", "all.qmbs",
         [](const platform::FolderItem& f) { return writeBoard(f, bold(), "重要", kHolidayMark | kHolidayBit); },
         "この書類には文字の書式、タグ、休日の表と日付フラグがあります。変換した書類にはありません。"},
        {"password board", "secret.qmbs",
         [](const platform::FolderItem& f) {
             return testsupport::WriteSerialBoard(f, {{2024, 3, 3, "ひな祭り。"}}, 0, 1, "sample");
         },
         std::string(kPasswordLine) + "\n変換した書類には文字の書式、タグ、休日の表と日付フラグもありません。"},
        {"plain board", "plain.qmbs",
         [](const platform::FolderItem& f) { return testsupport::WriteSerialBoard(f, {{2024, 3, 3, "ひな祭り。"}}); },
         ""},
        {"link to the styled card", "link.qmcs",
         [this](const platform::FolderItem& f) {
             fs::create_symlink(target("linked.qmcs"), f.path());
             return testsupport::WriteSerialCardDoc(platform::FolderItem(target("linked.qmcs")), memo(bold()));
         },
         "この書類には文字の書式があります。変換した書類にはありません。"},
        {"no document", "old.qmcs",
         [](const platform::FolderItem& f) {
             convtest::writeOld(f.nativePath());
             return true;
         },
         ""},
        {"new name", "new.qmcs", nullptr, ""},
    };
    Window2& card = open("予定.txt", kCardText);
    Window2& board = open("ボード.txt", kBoardText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const platform::FolderItem file(target(c.name));
        if (c.write) ASSERT_TRUE(c.write(file));
        const bool isCard = std::string(c.name).ends_with(".qmcs");
        Window2& w = isCard ? card : board;
        const std::string before = c.write ? convtest::readAll(file.path()) : std::string();

        if (!c.held.empty()) {
            // "キャンセル": the dialog stays for another name; none given, nothing is written.
            prompts_.shown.clear();
            prompts_.answerSave(file.nativePath());
            prompts_.answerDialog(DialogResult::Cancel);
            EXPECT_EQ(w.PutBin(w.text()), Result::Cancelled);
            EXPECT_EQ(convtest::readAll(file.path()), before);
            ASSERT_EQ(prompts_.cautions(), std::vector<std::string>{c.held});
            const platform::ScriptedPrompts::Shown& q = prompts_.shown.back();
            EXPECT_EQ(q.explanation, "「" + std::string(c.name) + "」を、変換した書類で置き換えますか？");
            EXPECT_EQ(q.buttons, (std::vector<std::string>{"キャンセル", "置き換える"}));
            EXPECT_TRUE(q.cancelIsDefault);
            EXPECT_EQ(q.parent, &w);
        }
        // "置き換える" (or no question of ours): the converted document.
        prompts_.shown.clear();
        prompts_.answerSave(file.nativePath());
        if (!c.held.empty()) prompts_.answerDialog(DialogResult::Action);
        ASSERT_EQ(w.PutBin(w.text()), Result::Written);
        EXPECT_EQ(prompts_.cautions().size(), c.held.empty() ? 0u : 1u);
        EXPECT_FALSE(docshared::SerialHoldsPassword(file));
        const std::string text =
            isCard ? zovozazor::Window1::GetBin_Card(file) : zovozazor::Window1::GetBin_Board(file);
        EXPECT_EQ(text, isCard ? kCardText : kBoardText);
        EXPECT_TRUE(prompts_.answers.empty());
    }
    // The link stays a link: the card it leads to is the one replaced.
    EXPECT_TRUE(fs::is_symlink(target("link.qmcs")));
    EXPECT_EQ(zovozazor::Window1::GetBin_Card(platform::FolderItem(target("linked.qmcs"))), kCardText);
}

// Declined, the question leaves the dialog open: the next name chosen is the
// one written, and the document asked about stays as it was.
TEST_F(ConverterTest, AfterCancellingTheQuestionAnotherNameIsWrittenAndTheDocumentKept) {
    const platform::FolderItem secret(target("secret.qmcs"));
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(secret, memo(bold()), "sample"));
    const std::string before = convtest::readAll(secret.path());
    Window2& w = open("予定.txt", kCardText);
    prompts_.answerSave(secret.nativePath());
    prompts_.answerDialog(DialogResult::Cancel);
    prompts_.answerSave(target("other.qmcs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Written);
    EXPECT_EQ(convtest::readAll(secret.path()), before);
    EXPECT_EQ(zovozazor::Window1::GetBin_Card(platform::FolderItem(target("other.qmcs"))), kCardText);
    EXPECT_EQ(prompts_.saveSpecs.size(), 1u);  // one dialog throughout
}

// The password of a document that is replaced is never asked for: the
// question comes from its header, whatever the user knows.
TEST_F(ConverterTest, TheQuestionAsksForNoPassword) {
    const platform::FolderItem secret(target("secret.qmcs"));
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(secret, memo(bold()), "sample"));
    const std::optional<importer::TargetHoldings> held = importer::WhatTargetHolds(secret, true);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->password);
    EXPECT_FALSE(held->looked);
    for (const auto& shown : prompts_.shown) EXPECT_NE(shown.kind, platform::ScriptedPrompts::Kind::Password);
    EXPECT_TRUE(prompts_.shown.empty());
    // A card of the board's extension, or a board of the card's, is no
    // document of the kind written.
    EXPECT_FALSE(importer::WhatTargetHolds(secret, false));
}

// The real save dialog, driven from the keyboard: the name of a document
// with a password typed, Return; the question that comes in place of the
// dialog's own is ours, Return answers "キャンセル" and the dialog stays;
// "置き換える" replaces the document with no second question.
TEST_F(ConverterTest, TheRealSaveDialogAsksOnceAndReturnKeepsTheDocument) {
    using testsupport::Replace;
    testsupport::clearPendingQuit();
    const fs::path conv = fs::path(home_.path()) / "Conv Test";  // where the dialog starts
    fs::create_directories(conv);
    const platform::FolderItem secret((conv / "秘密のメモ.qmcs").string());
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(secret, memo(bold()), "sample"));
    const std::string before = convtest::readAll(secret.path());
    Window2& w = open("秘密のメモ.txt", kCardText);
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QTranslator* japanese = platform::InstallQtJapanese(qApp);
    auto* button = qobject_cast<chrome::SegmentedControl*>(chrome::toolbarOf(&w)->items().first()->view());
    ASSERT_NE(button, nullptr);
    for (const Replace answer : {Replace::Return, Replace::Named}) {
        SCOPED_TRACE(answer == Replace::Return ? "Return" : "置き換える");
        ASSERT_TRUE(testsupport::showActive(&w));
        testsupport::SaveDialogKeys keys;
        keys.press = "置き換える";
        testsupport::typeIntoNextSaveDialog("秘密のメモ", answer, keys);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(keys.dialogShown);
        EXPECT_EQ(keys.questions, 1);
        EXPECT_EQ(keys.question.toStdString(), std::string(kPasswordLine) + "\n変換した書類には文字の書式もありません。");
        EXPECT_EQ(keys.explanation.toStdString(), "「秘密のメモ.qmcs」を、変換した書類で置き換えますか？");
        EXPECT_TRUE(keys.linesWhole);  // no sentence broken between two characters
        QStringList buttons = keys.buttons;  // in the platform's order
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"キャンセル", "置き換える"}));
        if (answer == Replace::Return) {
            EXPECT_EQ(keys.answer, "キャンセル");
            EXPECT_EQ(convtest::readAll(secret.path()), before);
        } else {
            EXPECT_NE(convtest::readAll(secret.path()), before);
            EXPECT_FALSE(docshared::SerialHoldsPassword(secret));
        }
    }
    platform::setPrompts(&prompts_);
    delete japanese;
    EXPECT_TRUE(prompts_.shown.empty());
}
