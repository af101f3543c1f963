// The About panel: its texts when shown, and how a click or the close button
// ends the command.
#include "shell/aboutpanel.h"
#include "shell/app.h"
#include "support/temphome.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

using shell::AboutPanel;

namespace {

// A quit asked for earlier in this test program (no event loop was running
// to end) leaves every later modal loop ending at once; one pass of the
// application's own loop clears it.
void clearPendingQuit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

struct Seen {
    bool modal = false;
    std::string version, kind, maker, title;
};

// Reads the panel while it is up, then ends it with a click or a close.
Seen showAboutAndEnd(bool byClick) {
    Seen seen;
    QTimer::singleShot(0, [&] {
        AboutPanel* p = qobject_cast<AboutPanel*>(QApplication::activeModalWidget());
        if (!p) return;
        seen.modal = p->windowModality() == Qt::ApplicationModal;
        seen.version = p->StaticText3()->text().toStdString();
        seen.kind = p->Label1()->text().toStdString();
        seen.maker = p->StaticText2()->text().toStdString();
        seen.title = p->StaticText1()->text().toStdString();
        if (byClick) {
            QPointF at(200, 200);
            QMouseEvent press(QEvent::MouseButtonPress, at, p->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(p, &press);
        } else {
            p->close();
        }
    });
    shell::App().ShowAboutPanel();
    return seen;
}

} // namespace

TEST(AboutPanel, DesignTexts) {
    AboutPanel* p = AboutPanel::Instance();
    EXPECT_EQ(AboutPanel::Instance(), p);
    EXPECT_EQ(p->size(), QSize(420, 260));
    EXPECT_EQ(p->StaticText1()->text(), "Quilmeret III Vovizided");
    EXPECT_TRUE(p->StaticText1()->font().italic());
    EXPECT_EQ(p->StaticText1()->font().pixelSize(), 32);  // the design font rule: points of the design as pixels
    EXPECT_EQ(p->StaticText1()->palette().color(QPalette::WindowText), QColor(0x0000FF));
    EXPECT_EQ(p->Label1()->text(), "Cocoa Application");
    EXPECT_EQ(p->StaticText3()->text(), "Ver. 1.0.0");
    AboutPanel::Close();
    EXPECT_FALSE(AboutPanel::Exists());
}

TEST(AboutPanel, ShowsTheVersionAndEndsOnAClickOrClose) {
    clearPendingQuit();
    testsupport::TempHome home;
    for (bool byClick : {true, false, true}) {
        Seen s = showAboutAndEnd(byClick);
        EXPECT_TRUE(s.modal);
        EXPECT_EQ(s.title, "Quilmeret III Vovizided");
        EXPECT_EQ(s.version, "Ver. 1.1.0");
        EXPECT_EQ(s.kind, "Universal Application");
        EXPECT_EQ(s.maker, shell::AboutMakerText().toStdString());
        // Each run builds its own panel and disposes of it.
        EXPECT_FALSE(AboutPanel::Exists());
    }
    // Lines end with a line feed and are separated by an empty line.
    std::string maker = shell::AboutMakerText().toStdString();
    EXPECT_EQ(maker.back(), '\n');
    EXPECT_EQ(maker.find('\r'), std::string::npos);
    EXPECT_NE(maker.find("\n\n"), std::string::npos);
    EXPECT_EQ(maker.find("\n\n\n"), std::string::npos);
}
