// Every dialog of the shell shows its whole texts: with the Japanese font of
// the set-up, each label, button and check box is as large as its text needs.
#include "shell/aboutpanel.h"
#include "shell/app.h"
#include "shell/passdlg.h"
#include "shell/prefdlg.h"
#include "support/temphome.h"
#include "support/widgetcheck.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Shows the window the way it is shown to the user, then lists what is cut.
QStringList cutWhenShown(QWidget* w) {
    w->show();
    QApplication::processEvents();
    QStringList cut = testsupport::cutTexts(w);
    w->hide();
    return cut;
}

} // namespace

TEST(ReadableDialogs, EveryTextOfThePreferencesPasswordAndAboutDialogsIsWhole) {
    ASSERT_TRUE(testsupport::hasJapaneseFont()) << "the set-up installs a Japanese font";
    testsupport::TempHome home;
    testsupport::clearPendingQuit();

    EXPECT_EQ(cutWhenShown(shell::PrefDlg::Instance()), QStringList());
    shell::PrefDlg::Close();

    shell::PassDlg pass;
    EXPECT_EQ(cutWhenShown(&pass), QStringList());

    // The about panel with the texts the command gives it.
    QStringList aboutCut{"not shown"};
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<shell::AboutPanel*>(QApplication::activeModalWidget());
        if (!panel) return;
        aboutCut = testsupport::cutTexts(panel);
        panel->hide();
    });
    shell::App().ShowAboutPanel();
    EXPECT_EQ(aboutCut, QStringList());
}

TEST(ReadableDialogs, TheCheckFindsATextItsGeometryCuts) {
    // The fault the check is for: a 16-pixel text in a label laid out for
    // 12 pixels, and a caption wider than its button.
    QWidget w;
    w.resize(300, 100);
    auto* label = new QLabel(QString::fromUtf8("入力テキストのエンコーディング"), &w);
    label->setObjectName("Label");
    QFont big;
    big.setPixelSize(16);
    label->setFont(big);
    label->setGeometry(10, 10, 190, 20);
    auto* button = new QPushButton(QString::fromUtf8("キャンセルキャンセル"), &w);
    button->setObjectName("Button");
    button->setGeometry(10, 40, 60, 24);
    auto* fits = new QLabel("OK", &w);
    fits->setGeometry(10, 70, 100, 20);
    EXPECT_EQ(cutWhenShown(&w), (QStringList{"Label: 入力テキストのエンコーディング", "Button: キャンセルキャンセル"}));
}
