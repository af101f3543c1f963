// The main window's form, geometry, set-up and window events.
#include "zovozazor/window1.h"

#include "chrome/popupcocoa.h"
#include "foundation/globals.h"
#include "platform/heap.h"
#include "shell/app.h"
#include "shell/converterwindows.h"
#include "shell/designfont.h"
#include "shell/menubar.h"
#include "shell/windowmenu.h"
#include "zovozazor/doclist.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace zovozazor {

namespace {

// A live resize counts as completed once no further resize came for this
// long.
constexpr int kResizeSettleMs = 150;
// The design's 12-point system font (see shell/designfont.h).
constexpr int kDesignFontPoints = 12;
// One width per column, in the order of the six headers set in _CreateControls0; the path and flag
// columns get 0.
constexpr const char* kColumnWidths = "30%,25%,25%,20%,0,0";

const QColor kLabelColour(89, 89, 89);

// A stored size or position as a widget coordinate.
int clampToInt(int64_t v) { return int(std::clamp<int64_t>(v, -Window1::kMaximumSize, Window1::kMaximumSize)); }

void setLabelColour(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kLabelColour);
    label->setPalette(p);
}

} // namespace

Window1::Window1() {
    setObjectName("Window1");
    // Closing destroys the window, and the destructor then reports it to the shell through
    // Window1Destroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::kAppName);

    // The menu bar is the program's one menu model.
    QMenuBar* bar = shell::MenuBar1::Instance().NewMenuBar(this);
    setMenuBar(bar);

    content_ = new QWidget(this);
    content_->setObjectName("Content");
    shell::UseDesignFont(content_, kDesignFontPoints);
    // The design size is the content's floor, and setContentSize clamps to the same bounds.
    content_->setMinimumSize(kDesignWidth, kDesignHeight);
    content_->setMaximumSize(kMaximumSize, kMaximumSize);
    setCentralWidget(content_);
    _CreateControls0();
    // Through eventFilter, the content's mouse and resize events reach the Event_ handlers.
    content_->installEventFilter(this);
    // The split bar's hit test needs moves without a button held.
    content_->setMouseTracking(true);

    // Each resize step of a live resize restarts this timer (eventFilter), so Event_Resized, which
    // stores the size, runs only once resizing has paused for kResizeSettleMs.
    resizeDone_ = new QTimer(this);
    resizeDone_->setSingleShot(true);
    resizeDone_->setInterval(kResizeSettleMs);
    connect(resizeDone_, &QTimer::timeout, this, [this] { Event_Resized(); });

    // When it fires, the free heap is handed back and the largest-shown record restarts from the
    // size last shown.
    giveBack_ = new QTimer(this);
    giveBack_->setSingleShot(true);
    giveBack_->setInterval(kGiveBackAfterMs);
    connect(giveBack_, &QTimer::timeout, this, [this] {
        platform::GiveFreeHeapBack();
        largestShownSinceGiveBack_ = lastShownSize_;
    });

    AddMenuHandlers();
    // Converter windows outlive a closed main window; their entries still
    // reach them from this one.
    pWin2 = shell::ConverterWindows();
    // Sizes the window so that the content, not the frame, has the design size.
    setContentSize(kDesignWidth, kDesignHeight);
    // The Open event (the set-up) is run by the accessor shell::Window1().
}

Window1::~Window1() { shell::Window1Destroyed(this); }

void Window1::_CreateControls0() {
    listbox1_ = new DocList(content_);
    listbox1_->setObjectName("Listbox1");
    listbox1_->setColumnCount(6);
    listbox1_->setHeaderLabels({"　ファイル名", "　作成日", "　修正日", "サイズ　", "パス", "フラグ"});
    listbox1_->setGeometry(0, kListTop, 611, 127);
    // The list asks the window for each cell's background, passing the row and column through.
    listbox1_->cellBackgroundPaint = [this](QPainter& g, int64_t row, int column) {
        return Listbox1_CellBackgroundPaint(g, row, column);
    };
    connect(listbox1_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) { Listbox1_ExpandRow(row); });
    connect(listbox1_, &QTreeWidget::itemSelectionChanged, this, [this] { Listbox1_Change(); });
    connect(listbox1_, &QTreeWidget::itemDoubleClicked, this, [this] { Listbox1_DoubleClick(); });

    editField1_ = new QPlainTextEdit(content_);
    editField1_->setObjectName("EditField1");
    editField1_->setGeometry(0, 156, 611, 291);
    editField1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editField1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on instead of typing a tab; with the order set at the end of this
    // method, focus goes from the list to the text view to the popup.
    editField1_->setTabChangesFocus(true);
    QPalette p = editField1_->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    editField1_->setPalette(p);
    // A triple click selects a line (viewLineClicked).
    editField1_->viewport()->installEventFilter(this);

    canvas1_ = new QWidget(content_);
    canvas1_->setObjectName("Canvas1");
    // The 6-point strip between the list (ending near 151) and the text view (from 156) draws the
    // split bar; InitVal parks it out of the way through SetSeparatorOut.
    canvas1_->setGeometry(0, 151, 611, 6);
    canvas1_->setFocusPolicy(Qt::NoFocus);
    canvas1_->setAttribute(Qt::WA_TranslucentBackground);
    // Only an outline: the pointer events stay the content's.
    canvas1_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its painting goes through eventFilter to Canvas1_Paint.
    canvas1_->installEventFilter(this);

    // The folder copy's worker.
    thread1_ = new _wrapper_Thread1(this);

    staticText1_ = new QLabel(QStringLiteral("フォルダの場所："), content_);
    staticText1_->setObjectName("StaticText1");
    staticText1_->setGeometry(180, 2, 100, 20);
    staticText1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    staticText1_->setAutoFillBackground(true);
    setLabelColour(staticText1_);

    staticText2_ = new QLabel(QStringLiteral("Untitled"), content_);
    staticText2_->setObjectName("StaticText2");
    staticText2_->setGeometry(280, 2, 330, 20);
    staticText2_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    staticText2_->setAutoFillBackground(true);
    setLabelColour(staticText2_);

    popupMenu1_ = new chrome::PopupCocoa(content_);
    popupMenu1_->setObjectName("PopupMenu1");
    popupMenu1_->setGeometry(10, 2, 160, 20);
    popupMenu1_->PopupStyle = 12;
    popupMenu1_->ArrowPosition = 2;
    popupMenu1_->TextAlignment = 2;
    // Qt emits this for changes made from code as well as the user's, so PopupMenu1_Change runs
    // for both.
    connect(popupMenu1_, &QComboBox::currentIndexChanged, this, [this] { PopupMenu1_Change(); });

    setTabOrder(listbox1_, editField1_);
    setTabOrder(editField1_, popupMenu1_);
}

// Looked up by name in the shared menu bar on each call, not kept.
shell::MenuItem* Window1::FileSaveText() const { return shell::MenuBar1::Instance().Child("FileSaveText"); }
shell::MenuItem* Window1::WinExch() const { return shell::WinExch(); }
shell::MenuItem* Window1::Win() const { return shell::Win(); }

// ---- Geometry -----------------------------------------------------------------

int Window1::Width() const { return content_->width(); }
// Width and Height are the content's: the menu bar and toolbar rows lie outside them.
int Window1::Height() const { return content_->height(); }

void Window1::setContentSize(int width, int height) {
    // Requests outside the design size and kMaximumSize are clamped; for example, a width of 100
    // becomes kDesignWidth.
    width = std::clamp(width, kDesignWidth, kMaximumSize);
    height = std::clamp(height, kDesignHeight, kMaximumSize);
    // A hidden window gets no resize events: lay the window out now so the
    // content's size is current before and after.
    auto settle = [this] {
        if (QLayout* l = layout()) {
            l->invalidate();
            l->activate();
        }
    };
    settle();
    // The window changes by the content's shortfall: a 700-wide window holding 611 of content,
    // asked for 800, becomes 700 + 800 - 611 = 889 wide.
    resize(this->width() + width - content_->width(), this->height() + height - content_->height());
    settle();
}

void Window1::setWidth(int width) { setContentSize(width, Height()); }
void Window1::setHeight(int height) { setContentSize(Width(), height); }

// geometry() is the client area below the title bar, so Top and setTop work with the client top,
// not the frame's.
int Window1::Top() const { return geometry().y(); }

void Window1::setTop(int top) {
    // The frame is moved by the title bar's height: with a 28-point title bar, setTop(58) puts the
    // frame at 30.
    const int frameTop = geometry().y() - frameGeometry().y();
    move(frameGeometry().x(), top - frameTop);
}

void Window1::layoutWidths() {
    const int w = Width();
    // The list and the text view are one point wider than the content.
    listbox1_->resize(w + 1, listbox1_->height());
    editField1_->resize(w + 1, editField1_->height());
    // The path label takes whatever remains to the right of its x, never a negative width: at 611
    // wide with x 280 it gets 331.
    staticText2_->resize(std::max(0, w - staticText2_->x()), staticText2_->height());
}

// ---- Set-up ---------------------------------------------------------------------

void Window1::Event_Open() { InitApp(); }

void Window1::InitApp() {
    // A second Open does nothing. pOpenFlg also decides whether Event_Resized stores the size, so
    // it is set only after the set-up's own resizes.
    if (pOpenFlg) return;
    // InitVal comes first because it sets pSepY and parks the separator, which InitWinInfo may
    // then move.
    InitVal();
    GetDocFolder();
    InitWinInfo();
    InitToolbar();
    pOpenFlg = true;
    // Size changes of the set-up itself are not the user's.
    resizeDone_->stop();
}

void Window1::InitVal() {
    listbox1_->headerItem()->setTextAlignment(kColSize, Qt::AlignRight | Qt::AlignVCenter);
    listbox1_->setColumnWidths(kColumnWidths);
    staticText2_->setText(QString());
    editField1_->setReadOnly(true);
    // pSepY is the list's last pixel row: a list at kListTop and 127 high gives kListTop + 126.
    pSepY = listbox1_->y() + listbox1_->height() - 1;
    SetSeparatorOut();
}

void Window1::SetSeparatorOut() { canvas1_->move(canvas1_->x(), kCanvasParkedTop); }

void Window1::InitWinInfo() {
    if (Globals::gBigSur && Top() < 53) setTop(58);
    const int64_t storedWidth = Globals::gPrefEx[Globals::gPrefEx_WinWidth];
    const int64_t storedHeight = Globals::gPrefEx[Globals::gPrefEx_WinHeight];
    // A stored size of 0 or less means none was stored. Other values are bounded into int range
    // here, then into the design limits by setContentSize.
    if (storedWidth > 0) setWidth(clampToInt(storedWidth));
    if (storedHeight > 0) setHeight(clampToInt(storedHeight));
    // The screen fit runs after the stored size is applied, so it may shorten a stored height that
    // would run past the screen.
    InitWinGeo();

    const int64_t sepLine = Globals::gPrefEx[Globals::gPrefEx_SepLine];
    if (sepLine > 0) {
        // The stored split line is an absolute y; placeSplit takes it relative to the list's top,
        // so 300 with the list at 25 gives 275.
        placeSplit(clampToInt(sepLine) - listbox1_->y());
        pSepY = listbox1_->y() + listbox1_->height() - 1;
        keepSplitInReach();
    }
}

// Falls back to the primary screen before the window has a screen of its own; with no screen at
// all, the empty rect makes both fitting steps return without changing anything.
QRect Window1::availableArea() const {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Places the frame 5 points below the available top and returns the client top and a content
// height that fits, never below minimum. Example: available 25..899, titleBar 28, outside 80,
// height 1000 gives frameTop 30, room 790, top 58 and height min(972, 790) = 790.
Window1::WinFit Window1::FitBelowMenuBar(const QRect& available, int titleBar, int outside, int height,
                                         int minimum) {
    const int frameTop = available.top() + 5;
    const int room = available.bottom() + 1 - frameTop - outside;
    return {frameTop + titleBar, std::max(minimum, std::min(height - titleBar, room))};
}

void Window1::InitWinGeo() {
    const QRect available = availableArea();
    if (available.isEmpty()) return;
    // Both measures are read from the frame as it is now; before the window shows they may be 0,
    // and fitHeightToScreen corrects the height once it shows.
    const int titleBar = geometry().y() - frameGeometry().y();
    const int outside = frameGeometry().height() - Height();
    const WinFit fit = FitBelowMenuBar(available, titleBar, outside, Height(), kDesignHeight);
    setTop(fit.top);
    setHeight(fit.contentHeight);
}

// The toolbar came after the fit and took rows of its own, and the frame is
// known only once the window shows.
void Window1::fitHeightToScreen() {
    const QRect available = availableArea();
    if (available.isEmpty()) return;
    // Measured as the window will show: styled and laid out.
    ensurePolished();
    if (QLayout* l = layout()) l->activate();
    const int outside = frameGeometry().height() - Height();
    // titleBar is 0 here because only the height is corrected; the top that the set-up placed
    // stays.
    const int height = FitBelowMenuBar(available, 0, outside, Height(), kDesignHeight).contentHeight;
    // Set only when different, so an already fitting window gets no resize.
    if (height != Height()) setHeight(height);
}

// ---- Window events ------------------------------------------------------------------

void Window1::Event_Resizing() {
    // During a live resize only the widths and the text view's height follow; the split canvas's
    // width and the stored size wait for Event_Resized.
    layoutWidths();
    // The text view reaches down to kBottomMargin above the content's bottom, and its height is
    // never negative.
    editField1_->resize(editField1_->width(), std::max(0, Height() - editField1_->y() - kBottomMargin));
}

void Window1::Event_Resized() {
    layoutWidths();
    editField1_->resize(editField1_->width(), std::max(0, Height() - editField1_->y() - kBottomMargin));
    canvas1_->resize(editField1_->width(), canvas1_->height());
    if (pOpenFlg) {
        // Stored only after set-up, so the set-up's own sizing is never saved as the user's size.
        Globals::gPrefEx[Globals::gPrefEx_WinWidth] = Width();
        Globals::gPrefEx[Globals::gPrefEx_WinHeight] = Height();
    }
}

// 0 here, while WinDocSelected checks the converter windows at their index plus 3.
void Window1::Event_Activate() { shell::App().MenuCheckDoc(0); }

void Window1::Event_Deactivate() {}

void Window1::Event_Minimize() {
    // changeEvent calls Event_Restore on every state change that leaves the window unminimized,
    // maximising included; this flag makes only the one after a minimise clear the menu's mark.
    pMinimize_ = true;
    Globals::gSetMenuOnStateImage(WinExch(), true);
}

void Window1::Event_Restore() {
    if (!pMinimize_) return;
    pMinimize_ = false;
    Globals::gSetMenuOnStateImage(WinExch(), false);
}

void Window1::showWindow() {
    // A minimised window must be restored first, because show() alone leaves it minimised.
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

bool Window1::WinDocSelected(int64_t index) {
    // The menu check happens even when the index has no live window; an entry that tests false is
    // skipped. The method always returns true.
    shell::App().MenuCheckDoc(index + 3);
    if (index >= 0 && index < int64_t(pWin2.size()) && pWin2[size_t(index)]) {
        QWidget* w = pWin2[size_t(index)];
        w->show();
        w->raise();
        w->activateWindow();
    }
    return true;
}

void Window1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Only the first showing after set-up fits the height; later showings keep the user's size.
    if (!pOpenFlg || fittedOnShow_) return;
    fittedOnShow_ = true;
    fitHeightToScreen();
    keepSplitInReach();
    // The fit is the set-up's, not a size the user chose.
    resizeDone_->stop();
}

void Window1::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        if (isMinimized()) Event_Minimize();
        else Event_Restore();
    } else if (e->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            Event_Activate();
            // The menu items' enabling is refreshed each time the window becomes active.
            Event_EnableMenuItems();
        } else {
            Event_Deactivate();
        }
    }
    QMainWindow::changeEvent(e);
}

bool Window1::viewLineClicked(QEvent* e) {
    if (e->type() != QEvent::MouseButtonDblClick && e->type() != QEvent::MouseButtonPress) return false;
    const auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::LeftButton) return false;
    const QPoint at = m->position().toPoint();
    if (e->type() == QEvent::MouseButtonDblClick) {
        // A double click only records its time and place and returns false, so the view still
        // selects the word.
        doubleClicked_.start();
        doubleClickedAt_ = at;
        return false;
    }
    // A press counts as the third click only within the double-click interval and under the drag
    // distance from that double click.
    const bool third = doubleClicked_.isValid() &&
                       doubleClicked_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                       (at - doubleClickedAt_).manhattanLength() < QApplication::startDragDistance();
    // Cleared on every press, so a fourth click starts over rather than selecting again.
    doubleClicked_.invalidate();
    if (!third) return false;
    // The view holds a block of lines to a paragraph (SetText): the line
    // clicked, with the break that ends it, as a paragraph of its own
    // would be selected.
    QTextCursor line = editField1_->cursorForPosition(at);
    const QTextBlock block = line.block();
    const QString text = block.text();
    // (A search back from -1 would start at the end.)
    const qsizetype start =
        line.positionInBlock() == 0 ? 0 : text.lastIndexOf(QChar::LineSeparator, line.positionInBlock() - 1) + 1;
    const qsizetype end = text.indexOf(QChar::LineSeparator, line.positionInBlock());
    const int lastPosition = editField1_->document()->characterCount() - 1;
    line.setPosition(block.position() + int(start));
    // The last line of a block has no separator: the selection runs to the block's end, capped at
    // the document's last position because a block's length counts its closing break.
    line.setPosition(end >= 0 ? block.position() + int(end) + 1
                              : std::min(block.position() + block.length(), lastPosition),
                     QTextCursor::KeepAnchor);
    editField1_->setTextCursor(line);
    // Where the platform has a primary selection, the line goes there as a mouse selection would.
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard->supportsSelection())
        clipboard->setText(line.selection().toPlainText(), QClipboard::Selection);
    // Returning true consumes the press, so the view does not put the cursor back over the new
    // selection.
    return true;
}

bool Window1::eventFilter(QObject* watched, QEvent* e) {
    if (watched == editField1_->viewport() && viewLineClicked(e)) return true;
    if (watched == content_) {
        switch (e->type()) {
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            if (m->buttons() & Qt::LeftButton) Event_MouseDrag(p.x(), p.y());
            else Event_MouseMove(p.x(), p.y());
            // Every move is consumed: with the left button held it goes to Event_MouseDrag,
            // otherwise to the split bar's hover handling in Event_MouseMove.
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) break;
            const QPoint p = m->position().toPoint();
            // A press that Event_MouseDown does not claim goes on to the content as usual.
            if (Event_MouseDown(p.x(), p.y())) return true;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) break;
            const QPoint p = m->position().toPoint();
            Event_MouseUp(p.x(), p.y());
            return true;
        }
        default: break;
        }
    }
    if (watched == canvas1_ && e->type() == QEvent::Paint) {
        QPainter g(canvas1_);
        Canvas1_Paint(g);
        return true;
    }
    // Resizes are not consumed; they still reach the base filter after the handlers run.
    if (watched == content_ && e->type() == QEvent::Resize) {
        Event_Resizing();
        // Only a visible window is resized by the user; the pending resize
        // of its first showing is the set-up's.
        if (isVisible()) resizeDone_->start();
    } else if (e->type() == QEvent::LayoutRequest && watched != content_) {
        // The toolbar laid out anew (another arrangement, new items).
        syncToolbarControls();
    }
    // Everything not consumed above, resizes and layout requests included, goes on to the default
    // handling.
    return QMainWindow::eventFilter(watched, e);
}

// The shell receives the window only through its interface; the window deletes itself when it
// closes.
shell::MainWindowIface* CreateWindow1() { return new Window1(); }

} // namespace zovozazor
