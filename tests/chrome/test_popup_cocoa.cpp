// The pop-up menu with the native button's bezel style, arrow position and
// text alignment.
#include "chrome/popupcocoa.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

using chrome::PopupCocoa;

namespace {

QVariant i64(qlonglong v) { return QVariant::fromValue<qlonglong>(v); }

} // namespace

TEST(PopupCocoa, OpeningAppliesTheThreeSettingsOnceThenRaisesOpen) {
    struct Case {
        int64_t style, arrow, align;
    } cases[] = {
        {1, 2, 2},    // the defaults
        {12, 2, 2},   // the main window's document-folder pop-up
        {7, 0, 4},    // other values of the enumerations pass through
    };
    for (const Case& c : cases) {
        PopupCocoa popup;
        if (c.style != 1 || c.arrow != 2 || c.align != 2) {
            popup.PopupStyle = c.style;
            popup.ArrowPosition = c.arrow;
            popup.TextAlignment = c.align;
        }
        int opened = 0;
        QObject::connect(&popup, &PopupCocoa::Open, [&] { ++opened; });
        popup.Event_Open();
        EXPECT_EQ(popup.nativeView().bezelStyle(), c.style);
        EXPECT_EQ(popup.nativeView().cell().arrowPosition(), c.arrow);
        EXPECT_EQ(popup.nativeView().alignment(), c.align);
        EXPECT_EQ(opened, 1);

        // Later changes of the properties do not reach the view.
        popup.PopupStyle = 99;
        popup.Event_Open();
        popup.show();
        EXPECT_EQ(popup.nativeView().bezelStyle(), c.style);
        EXPECT_EQ(opened, 1);
    }
}

TEST(PopupCocoa, TheFirstShowingOpensTheControl) {
    QWidget window;
    auto* popup = new PopupCocoa(&window);
    popup->PopupStyle = 12;
    EXPECT_FALSE(popup->isOpened());
    window.show();
    EXPECT_TRUE(popup->isOpened());
    EXPECT_EQ(popup->nativeView().bezelStyle(), 12);
}

TEST(PopupCocoa, KeyPathsReachTheNativeViewAndItsCell) {
    PopupCocoa popup;
    auto& button = popup.nativeView();
    auto& cell = button.cell();
    EXPECT_EQ(button.className(), "NSPopUpButton");
    EXPECT_EQ(cell.className(), "NSPopUpButtonCell");

    // "cell" goes to the button first, the setter to its answer.
    EXPECT_TRUE(PopupCocoa::SetupCocoaPopup(&popup, "cell.arrowPosition", i64(0)));
    EXPECT_EQ(button.receivedMessages(), std::vector<std::string>({"cell"}));
    EXPECT_EQ(cell.receivedMessages(), std::vector<std::string>({"setArrowPosition:"}));
    EXPECT_EQ(cell.arrowPosition(), 0);

    struct Case {
        const char* keyPath;
        QVariant value;
        bool sent;
        const char* selector;  // what the button receives, "" for nothing
    } cases[] = {
        {"bezelStyle", i64(12), true, "setBezelStyle:"},
        {"Alignment", i64(1), true, "setAlignment:"},
        {"setAlignment:", i64(3), true, "setAlignment:"},
        {"SetAlignment:", i64(3), false, ""},           // used as written, and no such selector
        {"alignment", QVariant(true), true, "setAlignment:"},
        {"title", QVariant(QString("年")), true, "setTitle:"},
        {"alignment", QVariant(2.0), false, ""},        // a double is not sent
        {"alignment", QVariant(int(2)), false, ""},     // nor a 32-bit integer
        {"alignment", QVariant(), false, ""},           // nor nothing
        {"arrowPosition", i64(1), false, ""},           // the button itself has no arrow setter
        {"frame.size", i64(1), false, ""},              // first part not answered
        {"bezelStyle.size", i64(1), false, "bezelStyle"},  // an answer that is no object
        {"cell.", i64(1), false, "cell"},
        {"", i64(1), false, ""},
        {".alignment", i64(1), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyPath);
        button.clearReceivedMessages();
        EXPECT_EQ(PopupCocoa::SetupCocoaPopup(&popup, c.keyPath, c.value), c.sent);
        std::vector<std::string> expected;
        if (*c.selector) expected.push_back(c.selector);
        EXPECT_EQ(button.receivedMessages(), expected);
    }
    EXPECT_EQ(button.bezelStyle(), 12);
    EXPECT_EQ(button.alignment(), 1);  // true was sent last as 1
    EXPECT_EQ(button.stringProperty("title"), "年");
    // A string sent to an integer setter is received and changes nothing.
    EXPECT_TRUE(PopupCocoa::SetupCocoaPopup(&popup, "alignment", QVariant(QString("x"))));
    EXPECT_EQ(button.alignment(), 1);
    EXPECT_FALSE(PopupCocoa::SetupCocoaPopup(nullptr, "alignment", i64(1)));
}

TEST(PopupCocoa, PaintingFollowsTheNativeSettings) {
    struct Align {
        int64_t value;
        Qt::Alignment expected;
    } aligns[] = {{0, Qt::AlignLeft}, {1, Qt::AlignRight}, {2, Qt::AlignHCenter}, {3, Qt::AlignLeft}, {4, Qt::AlignLeft}};
    for (const Align& a : aligns) {
        PopupCocoa popup;
        popup.TextAlignment = a.value;
        popup.Event_Open();
        EXPECT_EQ(popup.paintedTextAlignment(), a.expected) << a.value;
    }
    PopupCocoa rtl;
    rtl.TextAlignment = 4;
    rtl.setLayoutDirection(Qt::RightToLeft);
    rtl.Event_Open();
    EXPECT_EQ(rtl.paintedTextAlignment(), Qt::AlignRight);

    auto render = [](int64_t style, int64_t arrow) {
        PopupCocoa popup;
        popup.resize(160, 20);
        popup.PopupStyle = style;
        popup.ArrowPosition = arrow;
        popup.Event_Open();
        return popup.grab().toImage();
    };
    auto inkIn = [](const QImage& img, QRect area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(img.pixel(x, y)) < 128 && qAlpha(img.pixel(x, y)) > 128) ++dark;
        return dark;
    };
    const QRect arrowArea(160 - 16, 3, 12, 14);
    QImage none = render(1, 0), centre = render(1, 1), bottom = render(1, 2);
    EXPECT_EQ(inkIn(none, arrowArea), 0);
    EXPECT_GT(inkIn(centre, arrowArea), 0);
    EXPECT_GT(inkIn(bottom, arrowArea), 0);
    EXPECT_NE(centre, bottom);
    // The rounded push button is filled; the rounded rectangle is an outline.
    EXPECT_NE(render(1, 2), render(12, 2));
}
