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

} // namespace w6test
