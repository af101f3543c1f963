// A text too long for its record: each writer names the field that holds it,
// and the message built from that wraps inside a real message box.
#include "dataeditor/btagfile.h"
#include "dataeditor/datafile.h"
#include "dataeditor/wizdfile.h"
#include "dataeditor/writeresult.h"

#include "foundation/caution.h"
#include "platformui/qtprompts.h"
#include "shell/filetypes.h"
#include "support/temphome.h"
#include "support/widgetcheck.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using namespace dataeditor;

namespace {

// Checks what is reported when a write is refused because a text is too long for its record. Each
// writer returns RowTooLong with the row and field. TooLongMessage turns that into text quoting at
// most the first 24 characters of the text, plus an ellipsis. WithBreakPoints puts zero-width
// spaces into long runs so that a real message box can wrap the message without cutting it. kLong,
// at 128 characters, is too long for every field tested.
const std::string kLong(128, 'x');
// How a message quotes kLong: its start.
const std::string kLongQuoted = std::string(24, 'x') + "…";

// Strips the zero-width spaces (U+200B) that WithBreakPoints inserts, so messages compare against
// plain expected text.
std::string withoutBreakPoints(const std::string& s) { return QString::fromStdString(s).remove(QChar(0x200B)).toStdString(); }

WizdModel wizard(std::vector<WizdQuestion> items) {
    WizdModel m;
    m.items = std::move(items);
    return m;
}

} // namespace

TEST(TooLongText, EachWriterNamesTheFieldThatHoldsIt) {
    shell::_InitFileTypes();
    testsupport::TempHome home;
    const platform::FolderItem f = home.home().child("data");
    const WizdModel answers = wizard({{"Q0", {}}, {"Q1", {{"ok", "ok"}, {"ok", kLong}}}, {"Q2", {{kLong, ""}}}});
    const struct {
        const char* what;
        std::function<WriteResult()> write;
        std::string message;
    } cases[] = {
        {"item list", [&] { return WriteCkid(f, {"a", "", kLong}, "saveAs"); },
         "3行目の項目「" + kLongQuoted + "」が長すぎるため、保存できませんでした。"},
        {"tag list", [&] { return WriteBtag(f, BtagModel{{{"a", "text"}, {kLong, "text"}}, {}, 0}, "saveAs"); },
         "2行目の項目「" + kLongQuoted + "」が長すぎるため、保存できませんでした。"},
        {"word with a long tag", [&] { return WriteWord(f, {{"語", std::string(125, 't')}}, "saveAs"); },
         "1行目の項目「語」とタグ「" + std::string(24, 't') + "…」が長すぎるため、保存できませんでした。"},
        {"word without an item", [&] { return WriteWord(f, {{"a", "b"}, {"", kLong}}, "saveAs"); },
         "2行目のタグ「" + kLongQuoted + "」が長すぎるため、保存できませんでした。"},
        {"word without a tag", [&] { return WriteWord(f, {{kLong, ""}}, "saveAs"); },
         "1行目の項目「" + kLongQuoted + "」が長すぎるため、保存できませんでした。"},
        {"wizard question", [&] { return WriteWizd(f, wizard({{kLong, {{"ok", "ok"}}}}), WizdInitListBox(wizard({{kLong, {}}})), "saveAs"); },
         "1行目の設問「" + kLongQuoted + "」が長すぎるため、保存できませんでした。"},
        {"wizard answer body", [&] { return WriteWizd(f, answers, WizdInitListBox(answers), "saveAs"); },
         "2行目の設問の答え2の本文「" + kLongQuoted + "」が長すぎるため、保存できませんでした。"},
        {"wizard choice text",
         [&] {
             const WizdModel m = wizard({{"Q0", {}}, {"Q1", {{kLong, "ok"}}}});
             return WriteWizd(f, m, WizdInitListBox(m), "saveAs");
         },
         "2行目の設問の答え1の選択肢文「" + kLongQuoted + "」が長すぎるため、保存できませんでした。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A writer stops at the first text that is too long. In the answers model it reports Q1's
        // second answer body, and Q2's long choice is never reached.
        const WriteResult r = c.write();
        ASSERT_EQ(r.status, WriteResult::Status::RowTooLong);
        // Row numbers in the message count from 1, so the item list's third entry, at index 2,
        // shows as row 3.
        EXPECT_EQ(withoutBreakPoints(TooLongMessage(r)), c.message);
        // Every case is refused, and a refused write creates no file.
        EXPECT_FALSE(f.exists());
    }
}

TEST(TooLongText, BreakPointsGoIntoLongRunsOnly) {
    const std::string zw = "\u200B";
    const struct {
        std::string text, shown;
    } cases[] = {
        {"short words stay as they are", "short words stay as they are"},
        {std::string(16, 'a'), std::string(16, 'a')},
        {std::string(17, 'a'), std::string(16, 'a') + zw + "a"},
        {std::string(20, 'a') + " " + std::string(20, 'b'),
         std::string(16, 'a') + zw + "aaaa " + std::string(16, 'b') + zw + "bbbb"},
        // Characters made of several code units are never split.
        {"e\u0301" + std::string(15, 'e') + "e\u0301", "e\u0301" + std::string(15, 'e') + zw + "e\u0301"},
    };
    // A zero-width space follows every 16 characters of a run without spaces. A space restarts the
    // count, and e with a combining accent counts as one character.
    for (const auto& c : cases) EXPECT_EQ(WithBreakPoints(c.text), c.shown) << c.text;
}

TEST(TooLongText, TheMessageWrapsInsideARealMessageBox) {
    testsupport::clearPendingQuit();
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    WriteResult r = WriteResult::tooLong(0, TooLongField::ItemAndTag, std::string(200, 'i'), std::string(200, 't'));
    // Starts non-empty, so the check below fails if no message box was found.
    QStringList cut{"not shown"};
    int width = 0;
    // The timer fires once the modal box is running its own event loop. It reads the box, then
    // presses Return to close it, which lets gCautionDlg1 return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        cut = testsupport::cutTexts(box);
        width = box->width();
        QTest::keyClick(box, Qt::Key_Return);
    });
    Globals::gCautionDlg1(nullptr, TooLongMessage(r), kTooLongExplanation);
    platform::setPrompts(nullptr);
    EXPECT_EQ(cut, QStringList());
    // Even with two 200-character texts, the box fits within the screen's available width.
    EXPECT_LE(width, QApplication::primaryScreen()->availableGeometry().width());
}

// A message quotes at most the start of a text: a row of 100,000 characters
// gives a message of a few lines, not a box taller than the screen.
TEST(TooLongText, AMessageQuotesOnlyTheStartOfAText) {
    std::string row;
    for (int i = 0; i < 100000; ++i) row += "あ";
    std::string start;
    for (int i = 0; i < 24; ++i) start += "あ";
    const struct {
        std::string text, quoted;
    } cases[] = {
        {row, start + "…"},
        {start, start},
        {std::string(25, 'x'), std::string(24, 'x') + "…"},
        // A character made of several code units is never cut.
        {std::string(23, 'e') + "e\u0301" + "tail", std::string(23, 'e') + "e\u0301" + "…"},
    };
    // Exactly 24 characters stay without an ellipsis, and 25 keep 24 plus the ellipsis. 23 e's
    // followed by e with an accent make 24 characters, so the accent is kept whole.
    for (const auto& c : cases) EXPECT_EQ(ElidedStart(c.text), c.quoted);
    // Row 0 in the result shows as row 1 in the message.
    const std::string message = TooLongMessage(WriteResult::tooLong(0, TooLongField::Item, row));
    EXPECT_EQ(withoutBreakPoints(message), "1行目の項目「" + start + "…」が長すぎるため、保存できませんでした。");
}
