// The preferences dialog: its design, its toolbar, and how the main window's
// use of it moves the two text-encoding settings.
#include "foundation/globals.h"
#include "platform/files.h"
#include "shell/prefdlg.h"
#include "support/temphome.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using shell::PrefDlg;

namespace {

// A quit asked for earlier in this test program (no event loop was running
// to end) leaves every later modal loop ending at once; one pass of the
// application's own loop clears it.
void clearPendingQuit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Runs the main window's use of the dialog; `act` works on it while it is up.
struct Opened {
    int row1 = -1, row2 = -1;
};
Opened runPrefDlg(std::function<void(PrefDlg*)> act) {
    Opened o;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<PrefDlg*>(QApplication::activeModalWidget());
        if (!d) return;
        o.row1 = d->PopupMenu1()->currentIndex();
        o.row2 = d->PopupMenu2()->currentIndex();
        act(d);
    });
    shell::RunPrefDlg(nullptr);
    return o;
}

void save(PrefDlg* d) { d->PushButton2()->click(); }

} // namespace

TEST(PrefDlg, DesignAndToolbar) {
    testsupport::TempHome home;
    PrefDlg* d = PrefDlg::Instance();
    EXPECT_EQ(PrefDlg::Instance(), d);
    EXPECT_EQ(d->windowTitle().toStdString(), "環境設定一般");
    EXPECT_FALSE(d->pReturn);
    EXPECT_EQ(d->PushButton1()->text().toStdString(), "キャンセル");
    EXPECT_EQ(d->PushButton2()->text().toStdString(), "保存");
    EXPECT_TRUE(d->PushButton2()->isDefault());
    EXPECT_EQ(d->StaticText1()->text().toStdString(), "入力テキストのエンコーディング");
    EXPECT_EQ(d->StaticText2()->text().toStdString(), "出力テキストのエンコーディング");
    EXPECT_TRUE(d->StaticText1()->alignment() & Qt::AlignRight);
    for (QComboBox* p : {d->PopupMenu1(), d->PopupMenu2()}) {
        ASSERT_EQ(p->count(), 2);
        EXPECT_EQ(p->itemText(0), "Shift-JIS");
        EXPECT_EQ(p->itemText(1), "UTF-8");
        EXPECT_EQ(p->currentIndex(), 0);
    }
    EXPECT_EQ(d->Separator1()->geometry(), QRect(0, 150, 420, 4));

    shell::ToolbarPrefDlg* t = d->ToolbarPrefDlg1();
    QList<QAction*> items = t->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], t->ToolItem2);
    EXPECT_EQ(items[1], t->ToolItem1);
    EXPECT_EQ(items[2], t->ToolItem3);
    EXPECT_EQ(t->ToolItem1->text().toStdString(), "一般");
    EXPECT_EQ(t->ToolItem2->text().toStdString(), "名称未設定");
    EXPECT_EQ(t->ToolItem3->text().toStdString(), "名称未設定");
    EXPECT_TRUE(t->ToolItem1->isChecked());
    // Clicking the one pane keeps it pushed.
    t->ToolItem1->trigger();
    EXPECT_TRUE(t->ToolItem1->isChecked());
    PrefDlg::Close();
    EXPECT_FALSE(PrefDlg::Exists());
}

TEST(PrefDlg, SettingsToRowsAndBack) {
    clearPendingQuit();
    testsupport::TempHome home;
    auto& in = Globals::gPrefEx[Globals::gPrefEx_InEnc];
    auto& out = Globals::gPrefEx[Globals::gPrefEx_OutEnc];
    struct {
        int64_t in, out;
        int row1, row2;
    } cases[] = {{1, 1, 1, 1}, {1, 2, 1, 0}, {0, 7, 0, 0}, {2, 0, 0, 0}};
    for (const auto& c : cases) {
        in = c.in;
        out = c.out;
        Opened o = runPrefDlg(save);
        EXPECT_EQ(o.row1, c.row1) << c.in;
        EXPECT_EQ(o.row2, c.row2) << c.out;
        // Saved without a change: the rows shown are written, so a value
        // other than 1 or 2 becomes 2 (Shift-JIS).
        EXPECT_EQ(in, c.row1 == 1 ? 1 : 2);
        EXPECT_EQ(out, c.row2 == 1 ? 1 : 2);
        EXPECT_FALSE(PrefDlg::Exists());
    }

    in = 1;
    out = 1;
    runPrefDlg([](PrefDlg* d) {
        d->PopupMenu1()->setCurrentIndex(0);
        d->PushButton2()->click();
    });
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 1);
}

TEST(PrefDlg, CancelEscapeAndCloseChangeNothing) {
    clearPendingQuit();
    testsupport::TempHome home;
    auto& in = Globals::gPrefEx[Globals::gPrefEx_InEnc];
    auto& out = Globals::gPrefEx[Globals::gPrefEx_OutEnc];
    std::function<void(PrefDlg*)> leave[] = {
        [](PrefDlg* d) { d->PushButton1()->click(); },
        [](PrefDlg* d) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &esc);
        },
        [](PrefDlg* d) { d->close(); },
    };
    for (auto& how : leave) {
        in = 0;
        out = 1;
        bool wasReturnFalse = false;
        // Each showing presents the settings, not the choice abandoned before.
        Opened o = runPrefDlg([&](PrefDlg* d) {
            d->PopupMenu1()->setCurrentIndex(1);
            d->PopupMenu2()->setCurrentIndex(0);
            how(d);
            wasReturnFalse = !d->pReturn && !d->isVisible();
        });
        EXPECT_TRUE(wasReturnFalse);
        EXPECT_EQ(o.row1, 0);
        EXPECT_EQ(o.row2, 1);
        EXPECT_EQ(in, 0);
        EXPECT_EQ(out, 1);
    }
    // Return saves.
    runPrefDlg([](PrefDlg* d) {
        d->PopupMenu2()->setCurrentIndex(0);
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d, &ret);
    });
    EXPECT_EQ(out, 2);
}

TEST(PrefDlg, GeneralPictureFollowsTheSystemVersion) {
    testsupport::TempHome home;
    // Two pictures of different sizes in a bundle of our own.
    std::string contents = home.path() + "/App.app/Contents";
    QDir().mkpath(QString::fromStdString(contents + "/Resources"));
    QImage(20, 20, QImage::Format_ARGB32).save(QString::fromStdString(contents + "/Resources/advanced.png"));
    QImage(28, 28, QImage::Format_ARGB32).save(QString::fromStdString(contents + "/Resources/advanced2L.png"));
    platform::setBundleContentsOverride(contents);
    for (bool bigSur : {false, true}) {
        Globals::gBigSur = bigSur;
        PrefDlg* d = PrefDlg::Instance();
        QAction* general = d->ToolbarPrefDlg1()->ToolItem1;
        EXPECT_TRUE(general->isChecked());
        ASSERT_FALSE(general->icon().availableSizes().isEmpty());
        EXPECT_EQ(general->icon().availableSizes().first(), bigSur ? QSize(28, 28) : QSize(20, 20));
        PrefDlg::Close();
    }
    platform::setBundleContentsOverride("");
}
