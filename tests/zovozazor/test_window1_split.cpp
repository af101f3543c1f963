// The split bar between the document list and the text view: the hit band,
// the drag with its limits, the release, the stored position and its return
// after a restart.
#include "window1_fixture.h"

#include "shell/app.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

using w1test::Window1Test;
using zovozazor::Window1;

namespace {

// The layout of the list and the text view and the split's state.
struct Layout {
    int listHeight, textTop, textHeight;
    int64_t sepY, stored;
};

Layout layoutOf(const Window1& w) {
    return {w.Listbox1()->height(), w.EditField1()->y(), w.EditField1()->height(), w.pSepY,
            Globals::gPrefEx[Globals::gPrefEx_SepLine]};
}

bool operator==(const Layout& a, const Layout& b) {
    return a.listHeight == b.listHeight && a.textTop == b.textTop && a.textHeight == b.textHeight &&
           a.sepY == b.sepY && a.stored == b.stored;
}

std::ostream& operator<<(std::ostream& o, const Layout& l) {
    return o << "{list " << l.listHeight << ", text " << l.textTop << "+" << l.textHeight << ", sepY " << l.sepY
             << ", stored " << l.stored << "}";
}

// The design layout at start-up (content 610 x 466).
const Layout kDesign{127, 156, 291, 151, 0};

void mouse(QWidget* target, QEvent::Type type, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF at(300, y);
    QMouseEvent e(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

} // namespace

TEST_F(Window1Test, TheBandIsTheFiveRowsBelowTheSplitLine) {
    listFolder(root_);
    Window1& w = openShown();
    ASSERT_EQ(w.pSepY, 151);
    for (auto [y, inBand] : std::vector<std::pair<int, bool>>{
             {150, false}, {151, false}, {152, true}, {154, true}, {156, true}, {157, false}, {300, false}}) {
        w.Event_MouseMove(0, y);
        EXPECT_EQ(w.pSepFlg, inBand) << y;
        EXPECT_EQ(w.centralWidget()->cursor().shape(), inBand ? Qt::SplitVCursor : Qt::ArrowCursor) << y;
    }
}

TEST_F(Window1Test, DragsMoveTheSplitByTheWorkedNumbers) {
    listFolder(root_);
    struct Case {
        const char* what;
        int move, press;
        std::vector<int> drags;
        bool outline;          // drawn during the drag
        int64_t dy, ytmp;      // after the press and the drags
        int canvasTop;         // during the drag
        Layout after;          // after the release
    } cases[] = {
        {"drag down", 153, 153, {253}, true, 3, 253, 252, {225, 254, 193, 250, 250}},
        {"release applies the last drag", 153, 153, {200, 300, 253}, true, 3, 253, 252, {225, 254, 193, 250, 250}},
        {"held at 100 from the top", 153, 153, {40}, true, 3, 100, 99, {72, 101, 346, 97, 97}},
        {"held at 100 from the bottom", 152, 152, {460}, true, 4, 366, 366, {339, 368, 79, 364, 364}},
        {"a press outside the band", 300, 300, {253}, false, -144, 0, -100, kDesign},
        {"a click in the band without a drag", 153, 153, {}, false, 3, 0, -100, kDesign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window1& w = openShown();
        ASSERT_EQ(layoutOf(w), kDesign);
        w.Event_MouseMove(0, c.move);
        EXPECT_TRUE(w.Event_MouseDown(0, c.press));
        for (int y : c.drags) w.Event_MouseDrag(0, y);
        EXPECT_EQ(w.pSepDY, c.dy);
        EXPECT_EQ(w.pSepYtmp, c.ytmp);
        EXPECT_EQ(w.pSepFlgM, c.outline);
        EXPECT_EQ(w.Canvas1()->y(), c.canvasTop);
        EXPECT_EQ(layoutOf(w), kDesign);  // nothing but the canvas moves during a drag
        w.Event_MouseUp(0, 420);
        EXPECT_FALSE(w.pSepFlgM);
        EXPECT_EQ(w.Canvas1()->y(), -100);
        EXPECT_EQ(layoutOf(w), c.after);
        EXPECT_EQ(w.Width(), 610);
        EXPECT_EQ(w.Height(), 466);
        closeWindow();
        Globals::gPrefEx[Globals::gPrefEx_SepLine] = 0;
    }
}

TEST_F(Window1Test, AClickAfterADragLeavesTheSplitWhereTheDragPutIt) {
    listFolder(root_);
    Window1& w = openShown();
    w.Event_MouseMove(0, 153);
    w.Event_MouseDown(0, 153);
    w.Event_MouseDrag(0, 253);
    w.Event_MouseUp(0, 253);
    const Layout dragged = layoutOf(w);
    ASSERT_EQ(dragged, (Layout{225, 254, 193, 250, 250}));
    // The band is now 251 to 255; the last drag position is still 253.
    for (int y : {251, 255}) {
        w.Event_MouseMove(0, y);
        ASSERT_TRUE(w.pSepFlg);
        w.Event_MouseDown(0, y);
        w.Event_MouseUp(0, y);
        EXPECT_EQ(layoutOf(w), dragged) << y;
    }
}

TEST_F(Window1Test, SplitHeightsNeverGoBelowZeroAndTheWindowKeepsItsLeastSize) {
    listFolder(root_);
    Window1& w = openShown();
    w.pSepDY = 3;
    w.MoveSepLine(0, 10);  // above the list's top
    EXPECT_EQ(layoutOf(w), (Layout{0, 29, 466 - 29 - 19, 25, 25}));
    w.MoveSepLine(0, 2000);  // below the window
    EXPECT_EQ(w.EditField1()->height(), 0);
    EXPECT_EQ(w.Listbox1()->height(), 2000 - 3 - 25);

    // Resizing moves neither the split nor the stored position.
    w.MoveSepLine(0, 253);
    w.resize(100, 100);
    QApplication::processEvents();
    w.Event_Resized();
    EXPECT_GE(w.Width(), 610);
    EXPECT_GE(w.Height(), 466);
    EXPECT_EQ(w.pSepY, 250);
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_SepLine], 250);
}

TEST_F(Window1Test, TheOutlineIsDrawnOnlyDuringADrag) {
    listFolder(root_);
    Window1& w = openShown();
    auto paint = [&] {
        QImage image(w.Canvas1()->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter g(&image);
        w.Canvas1_Paint(g);
        return image;
    };
    QImage idle = paint();
    EXPECT_EQ(idle.pixelColor(0, 0).alpha(), 0);
    w.pSepFlgM = true;
    QImage dragging = paint();
    const int right = w.Canvas1()->width() - 1, bottom = w.Canvas1()->height() - 1;
    for (QPoint p : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom), QPoint(300, 0)})
        EXPECT_EQ(dragging.pixelColor(p), QColor(150, 150, 150)) << p.x() << "," << p.y();
    EXPECT_EQ(dragging.pixelColor(300, 2).alpha(), 0);  // an outline, not filled
}

TEST_F(Window1Test, ADraggedSplitComesBackAfterARestart) {
    listFolder(root_);
    home_.notebookPrefFolder();
    {
        Window1& w = openShown();
        QWidget* content = w.centralWidget();
        ASSERT_EQ(content->childAt(300, 153), nullptr);  // the gap is the bare content
        mouse(content, QEvent::MouseMove, 153, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(content->cursor().shape(), Qt::SplitVCursor);
        mouse(content, QEvent::MouseButtonPress, 153, Qt::LeftButton, Qt::LeftButton);
        mouse(content, QEvent::MouseMove, 200, Qt::NoButton, Qt::LeftButton);
        mouse(content, QEvent::MouseMove, 253, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(w.Canvas1()->y(), 252);
        mouse(content, QEvent::MouseButtonRelease, 253, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(w.Listbox1()->height(), 225);
        EXPECT_EQ(w.EditField1()->y(), 254);
        // Quitting writes the preferences.
        shell::App().CloseApp();
        closeWindow();
    }
    Globals::gPrefEx[Globals::gPrefEx_SepLine] = 0;
    ASSERT_TRUE(shell::App().LoadPrefEx());
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_SepLine], 250);
    Window1& w = openShown();
    EXPECT_EQ(w.Listbox1()->height(), 225);
    EXPECT_EQ(w.EditField1()->y(), 254);
    EXPECT_EQ(w.EditField1()->height(), w.Height() - 254 - 19);
    EXPECT_EQ(w.pSepY, 249);
}

TEST_F(Window1Test, ASplitSavedInATallWindowLeavesTheTextInSightOnASmallScreen) {
    listFolder(root_);
    // What a 1024 x 1100 window with the list down to 900 left behind.
    Globals::gPrefEx[Globals::gPrefEx_WinWidth] = 1024;
    Globals::gPrefEx[Globals::gPrefEx_WinHeight] = 1100;
    Globals::gPrefEx[Globals::gPrefEx_SepLine] = 900;
    Window1& w = openShown();
    QWidget* content = w.centralWidget();
    // The content fits the screen (ctest runs this on a 1024 x 600 one too)
    // and ends above the stored split.
    EXPECT_EQ(w.Width(), 1024);
    ASSERT_LT(w.Height(), w.screen()->availableGeometry().height());
    ASSERT_LT(w.Height(), 900);

    // The text view shows, and the band lies inside the content.
    const int listBottom = w.Listbox1()->y() + w.Listbox1()->height();
    EXPECT_EQ(listBottom, w.Height() - 100);
    EXPECT_EQ(w.EditField1()->y(), listBottom + 4);
    EXPECT_EQ(w.EditField1()->y() + w.EditField1()->height(), w.Height() - 19);
    EXPECT_GT(w.EditField1()->height(), 0);
    EXPECT_TRUE(w.EditField1()->isVisible());
    EXPECT_EQ(w.pSepY, listBottom - 1);

    // The user takes the band and drags it up.
    const int band = listBottom + 1;
    mouse(content, QEvent::MouseMove, band, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(content->cursor().shape(), Qt::SplitVCursor);
    mouse(content, QEvent::MouseButtonPress, band, Qt::LeftButton, Qt::LeftButton);
    mouse(content, QEvent::MouseMove, 200, Qt::NoButton, Qt::LeftButton);
    mouse(content, QEvent::MouseButtonRelease, 200, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.Listbox1()->y() + w.Listbox1()->height(), 200 - (6 - 3));
    EXPECT_EQ(w.EditField1()->height(), w.Height() - w.EditField1()->y() - 19);
    EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_SepLine], 197);
}
