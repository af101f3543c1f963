/*
 * Checks with cutTexts that no text in the window is clipped. The check covers each page of the
 * stack in turn, then the tag, wizard, item and word lists filled with rows, including an expanded
 * wizard row.
 */
#include "support/widgetcheck.h"
#include "window6_fixture.h"

#include <QStackedWidget>

namespace w6test {

TEST_F(Window6Test, EveryTextOfEveryPageShowsWhole) {
    dataeditor::Window6& w = open();
    for (int page = 0; page < w.PagePanel1()->count(); ++page) {
        w.PagePanel1()->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_EQ(testsupport::cutTexts(&w), QStringList()) << "page " << page;
    }
}

TEST_F(Window6Test, TheTagAndWizardPagesShowTheirRowsWhole) {
    installBoth();
    put(userFolder().child("btag"), testsupport::BtagFile({{"会議", {}}, {"", testsupport::FramedIcon(0xFF, 0)}}));
    put(userFolder().child("wizd"), testsupport::WizdFile({{"天気は？", {{"晴れ", "傘は不要"}}}}));
    dataeditor::Window6& w = open();
    for (int tag : {636, 638, 637, 639}) {
        chooseRow(w, tag);
        // The wizard row is expanded and selected so its answers are on screen when checked.
        if (tag == 638) {
            w.Listbox3()->topLevelItem(0)->setExpanded(true);
            w.Listbox3()->setCurrentItem(w.Listbox3()->topLevelItem(0));
        }
        QApplication::processEvents();
        EXPECT_EQ(testsupport::cutTexts(&w), QStringList()) << "row " << tag;
    }
}

} // namespace w6test
