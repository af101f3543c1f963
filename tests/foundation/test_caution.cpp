#include "foundation/caution.h"
#include "platformui/qtprompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using platform::DialogResult;
using platform::ScopedScriptedPrompts;
using platform::ScriptedPrompts;

namespace {
using Buttons = std::vector<std::string>;
}

TEST(CautionDialog, ButtonsByKindAndResultCodes) {
    QWidget window;
    struct Case {
        int64_t kind;
        std::string s1, s2, s3;
        Buttons shown;  // alternate, cancel, action (visible ones only)
        DialogResult pressed;
        int64_t code;
    } cases[] = {
        {2, "", "以後表示しない", "閉じる", {"キャンセル", "閉じる"}, DialogResult::Cancel, 1},
        {2, "", "以後表示しない", "閉じる", {"キャンセル", "閉じる"}, DialogResult::Action, 2},
        {2, "x", "", "保存", {"キャンセル", "保存"}, DialogResult::Action, 2},
        {3, "保存しない", "キャンセル", "保存", {"保存しない", "キャンセル", "保存"}, DialogResult::Alternate, 0},
        {3, "保存しない", "キャンセル", "保存", {"保存しない", "キャンセル", "保存"}, DialogResult::Cancel, 1},
        {3, "保存しない", "キャンセル", "保存", {"保存しない", "キャンセル", "保存"}, DialogResult::Action, 2},
        {1, "a", "b", "c", {"閉じる"}, DialogResult::Action, 2},
        {7, "a", "b", "c", {"OK"}, DialogResult::Action, 2},
        // A dialog closed by none of its buttons counts as the alternate one.
        {3, "a", "b", "c", {"a", "b", "c"}, DialogResult::None, 0},
    };
    for (const auto& c : cases) {
        ScopedScriptedPrompts p;
        p.answerDialog(c.pressed);
        EXPECT_EQ(Globals::gCautionDlg(&window, c.kind, c.s1, c.s2, c.s3, "msg", "expl"), c.code)
            << "kind " << c.kind;
        ASSERT_EQ(p.shown.size(), 1u);
        EXPECT_EQ(p.shown[0].kind, ScriptedPrompts::Kind::Dialog);
        EXPECT_EQ(p.shown[0].parent, &window);
        EXPECT_EQ(p.shown[0].buttons, c.shown) << "kind " << c.kind;
        EXPECT_EQ(p.shown[0].text, "msg");
        EXPECT_EQ(p.shown[0].explanation, "expl");
    }
}

TEST(CautionDialog, WithoutWindowAndWithEmptyTexts) {
    ScopedScriptedPrompts p;
    p.answerDialog(DialogResult::Cancel);
    EXPECT_EQ(Globals::gCautionDlg(nullptr, 2, "", "", "変更", "", ""), 1);
    Globals::gCautionDlg1(nullptr, "コピーが終了しました。", "");
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[0].parent, nullptr);
    EXPECT_EQ(p.shown[0].text, "");
    EXPECT_EQ(p.shown[1].buttons, Buttons{"閉じる"});
    EXPECT_EQ(p.shown[1].text, "コピーが終了しました。");
    EXPECT_EQ(p.shown[1].explanation, "");
}

namespace {
void pressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Runs `act` on the message dialog once it is shown (retries a bounded
// number of event-loop turns, so a missing dialog cannot hang the test).
void whenDialogShown(std::function<void(QMessageBox*)> act, int tries = 100) {
    QTimer::singleShot(0, [act, tries] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            act(box);
            return;
        }
        if (tries > 0) whenDialogShown(act, tries - 1);
        else ADD_FAILURE() << "no dialog was shown";
    });
}
} // namespace

TEST(CautionDialog, RealDialogKeysAndButtons) {
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QWidget window;
    window.show();

    // Return answers with the action button, Escape with the cancel button.
    whenDialogShown([](QMessageBox* box) { pressKey(box, Qt::Key_Return); });
    EXPECT_EQ(Globals::gCautionDlg(&window, 2, "", "以後表示しない", "閉じる", "m", ""), 2);
    whenDialogShown([](QMessageBox* box) { pressKey(box, Qt::Key_Escape); });
    EXPECT_EQ(Globals::gCautionDlg(&window, 2, "", "以後表示しない", "閉じる", "m", ""), 1);

    // A question whose action cannot be undone: Return presses the cancel
    // button, not the action button.
    platform::DialogSpec overwrite;
    overwrite.message = "m";
    overwrite.alternateButton = "別名で保存";
    overwrite.cancelButton = "キャンセル";
    overwrite.actionButton = "上書き";
    overwrite.cancelIsDefault = true;
    whenDialogShown([](QMessageBox* box) { pressKey(box, Qt::Key_Return); });
    EXPECT_EQ(qt.showDialog(&window, overwrite), DialogResult::Cancel);

    // The third button by its caption.
    whenDialogShown([](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QString::fromUtf8("保存しない")) b->click();
    });
    EXPECT_EQ(Globals::gCautionDlg(nullptr, 3, "保存しない", "キャンセル", "保存", "m", "e"), 0);

    // The single "閉じる" of the telling dialog.
    QStringList captions;
    whenDialogShown([&captions](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons()) captions << b->text();
        pressKey(box, Qt::Key_Return);
    });
    Globals::gCautionDlg1(&window, "m", "");
    EXPECT_EQ(captions, QStringList{QString::fromUtf8("閉じる")});
    platform::setPrompts(nullptr);
}

// A long Japanese line stays on one line in both kinds of real message box
// (Qt's box would break it between two characters past 500 pixels).
TEST(CautionDialog, ALongLineIsShownWhole) {
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    const std::string line = "「/tmp/notebook/Quilmeret Data/word」をファイルマネージャで開けませんでした。";
    const auto whole = [](QMessageBox* box) {
        const QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
        const bool fits = label && label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
        pressKey(box, Qt::Key_Return);
        return fits;
    };
    bool inMessageBox = false, inDialog = false;
    whenDialogShown([&](QMessageBox* box) { inMessageBox = whole(box); });
    qt.messageBox(line);
    whenDialogShown([&](QMessageBox* box) { inDialog = whole(box); });
    Globals::gCautionDlg1(nullptr, line, "");
    EXPECT_TRUE(inMessageBox);
    EXPECT_TRUE(inDialog);
    platform::setPrompts(nullptr);
}
