// The converter window driven from the keyboard: Escape stops only a
// conversion that is running, and a line break typed with Shift+Return is a
// line end for the readers.
#include "support/converterfixture.h"

#include "carddoc/carddb.h"
#include "chrome/cocoatoolbar2.h"
#include "chrome/toolbar.h"
#include "foundation/attributedstring.h"

#include <QTest>

namespace fs = std::filesystem;
using convtest::ConverterTest;
using importer::Window2;

namespace {

constexpr const char* kICalEvent =
    "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240503\r\nSUMMARY:会議\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// The window's one toolbar button, clicked.
void clickConvert(Window2& w) {
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&w);
    ASSERT_TRUE(toolbar && !toolbar->items().isEmpty());
    auto* button = qobject_cast<chrome::SegmentedControl*>(toolbar->items().first()->view());
    ASSERT_NE(button, nullptr);
    button->click();
}

} // namespace

TEST_F(ConverterTest, EscapeWithNothingRunningLeavesTheNextConversionsAlone) {
    home_.notebookPrefFolder(true);  // where the scratch file goes
    Window2& w = open("calendar.ics", kICalEvent);
    w.showWindow();
    w.EditField1()->setFocus();
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));  // "実行" on the stored kind
    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 1;

    // Escape to dismiss nothing, then the toolbar button.
    QTest::keyClick(w.EditField1(), Qt::Key_Escape);
    prompts_.answerSave(target("after.qmbs"));
    clickConvert(w);
    EXPECT_GT(fs::file_size(target("after.qmbs")), 0u);

    // Again, then the close question's "保存" converts as well.
    QTest::keyClick(w.EditField1(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w.EditField1(), "X-NOTE:typed");
    QTest::keyClick(w.EditField1(), Qt::Key_Escape);
    ASSERT_TRUE(w.pChanged);
    prompts_.answerDialog(platform::DialogResult::Action);
    prompts_.answerSave(target("closing.qmbs"));
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_GT(fs::file_size(target("closing.qmbs")), 0u);
    for (const std::string& c : prompts_.cautions())
        EXPECT_NE(c, "イベントが見つからないので、ボードを生成できません。");
    EXPECT_TRUE(prompts_.messageBoxes().empty());
}

TEST_F(ConverterTest, AShiftReturnTypedInTheTextIsALineEnd) {
    Window2& w = open("typed.txt", "メモ\tリマインダに表示しない");
    w.showWindow();
    w.EditField1()->setFocus();
    QTest::keyClick(w.EditField1(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.EditField1(), Qt::Key_Return, Qt::ShiftModifier);
    for (const char* line : {"shopping", "milk", ""}) {
        QTest::keyClicks(w.EditField1(), line);
        QTest::keyClick(w.EditField1(), Qt::Key_Return, Qt::ShiftModifier);
    }
    QTest::keyClicks(w.EditField1(), "eggs");
    QTest::keyClick(w.EditField1(), Qt::Key_Return);  // an ordinary one
    QTest::keyClick(w.EditField1(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.text(), "メモ\tリマインダに表示しない\nshopping\nmilk\n\neggs\n\n");

    prompts_.answerSave(target("typed.qmcs"));
    clickConvert(w);
    CardDB doc;
    doc.pPath = target("typed.qmcs");
    ASSERT_TRUE(doc.CheckPasswd());
    doc.InitAppClass(true, false);
    ASSERT_EQ(doc.PagesToShow(), 1);
    EXPECT_EQ(doc.pPage[0].at(CardPage::pgTitle).toText(), "shopping");
    EXPECT_EQ(AttributedString::gAttrStringText(doc.pPage[0].at(CardPage::pgAttrText).attrText()), "milk\n\neggs");
}
