// The data editor's form, window events, changed mark and close question.
#include "dataeditor/window6.h"

#include "dataeditor/celllist.h"
#include "dataeditor/taglistdelegate.h"

#include "foundation/caution.h"
#include "foundation/globals.h"
#include "shell/app.h"
#include "shell/designfont.h"
#include "shell/menubar.h"
#include "shell/windowmenu.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>

namespace dataeditor {

namespace {

// The design's 12-point system font, under the one font rule.
constexpr int kDesignFontPoints = 12;
// The page panel reaches 2 points past the left, top and right edges; the
// lists 1 point past the panel's, leaving a strip for the add buttons.
constexpr int kPanelOverhang = 2;
constexpr int kListOverhang = 1;
constexpr int kButtonTop = 380;
constexpr int kButtonHeight = 18;

const char* const kCloseQuestion = "内容が変更されています。保存しますか？";
const char* const kIntermitQuestion = "内容が変更されています。書類を開く前に保存しますか？";
const char* const kIntermitExplanation = "書類のオープンを中止したい場合はキャンセルボタンを押して下さい。";

struct Bevel {
    int page;
    const char* caption;
    int left, width;
    bool enabled;
};
// "+Q" and "+A" wait for a selected row of the wizard tree.
constexpr Bevel kBevels[] = {
    {1, "+", 10, 18, true}, {2, "+", 10, 18, true}, {3, "+Q", 10, 24, false}, {4, "+", 10, 18, true},
    {3, "+A", 35, 24, false},
};

} // namespace

Window6::Window6() {
    setObjectName("Window6");
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle("データ編集");
    setWindowFlags((windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowFullscreenButtonHint);

    setMenuBar(shell::MenuBar1::Instance().NewMenuBar(this));
    shell::MenuBar1::Instance().AddEnabler(this, [this] { Event_EnableMenuItems(); });

    content_ = new QWidget(this);
    content_->setObjectName("Content");
    shell::UseDesignFont(content_, kDesignFontPoints);
    content_->setMinimumSize(kDesignWidth, kDesignHeight);
    content_->setMaximumSize(kMaximumSize, kMaximumSize);
    setCentralWidget(content_);
    _CreateControls0();
    content_->installEventFilter(this);

    AddMenuHandlers();
    setContentSize(kDesignWidth, kDesignHeight);
}

Window6::~Window6() { shell::Window6Destroyed(this); }

void Window6::_CreateControls0() {
    pagePanel1_ = new QStackedWidget(content_);
    pagePanel1_->setObjectName("PagePanel1");
    for (int p = 0; p <= 4; ++p) pagePanel1_->addWidget(new QWidget(pagePanel1_));
    pagePanel1_->setCurrentIndex(kPageEmpty);

    listbox_[0] = makeList(1, {QStringLiteral("項目"), QString()});
    listbox_[1] = makeList(2, {QStringLiteral("項目")});
    listbox_[2] = makeList(3, {QStringLiteral("設問または答えの選択肢文"), QStringLiteral("答えの本文"), QString(), QString()});
    listbox_[3] = makeList(4, {QStringLiteral("項目"), QStringLiteral("タグ")});
    Listbox3()->setRootIsDecorated(true);
    // A question row's answer body is shown, never stored: it does not open.
    static_cast<CellList*>(Listbox3())->setCellClosed(
        [](const QModelIndex& cell) { return cell.column() == 1 && !cell.parent().isValid(); });
    Listbox4()->header()->setSectionsMovable(false);

    for (size_t i = 0; i < std::size(kBevels); ++i) {
        const Bevel& b = kBevels[i];
        auto* button = new QPushButton(QString::fromUtf8(b.caption), pagePanel1_->widget(b.page));
        button->setObjectName(QStringLiteral("BevelButton%1").arg(i + 1));
        button->setEnabled(b.enabled);
        button->setFixedSize(b.width, kButtonHeight);
        bevel_[i] = button;
        setTabOrder(listbox_[size_t(b.page - 1)], button);
    }
    connect(BevelButton1(), &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(BevelButton2(), &QPushButton::clicked, this, [this] { BevelButton2_Action(); });
    connect(BevelButton3(), &QPushButton::clicked, this, [this] { BevelButton3_Action(); });
    connect(BevelButton4(), &QPushButton::clicked, this, [this] { BevelButton4_Action(); });
    connect(BevelButton5(), &QPushButton::clicked, this, [this] { BevelButton5_Action(); });

    Listbox1()->setItemDelegate(new TagListDelegate(&pPict, Listbox1()));
    connect(Listbox3(), &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) { wizdExpanded(it, true); });
    connect(Listbox3(), &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) { wizdExpanded(it, false); });
    connect(Listbox3(), &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool selected = !Listbox3()->selectedItems().isEmpty();
        BevelButton3()->setEnabled(selected);
        BevelButton5()->setEnabled(selected);
    });
    layoutPages();
}

QTreeWidget* Window6::makeList(int page, const QStringList& headings) {
    auto* list = new CellList(pagePanel1_->widget(page));
    list->setItemDelegate(new CellDelegate(kAllKinds[page - 1], list));
    list->setObjectName(QStringLiteral("Listbox%1").arg(page));
    list->setColumnCount(int(headings.size()));
    list->setHeaderLabels(headings);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A double-click opens the cell under the pointer; the tag list's icon
    // rows are not editable, so they open nothing.
    list->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Rows are reordered by dragging inside the list; the window makes every
    // move itself (see eventFilter). A header click never sorts: the order
    // is the order the files store.
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDropIndicatorShown(true);
    list->setSortingEnabled(false);
    list->header()->setSortIndicatorShown(false);
    // The user drags the dividers between the columns; the last visible
    // column takes the rest of the width.
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->header()->setStretchLastSection(true);
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // What is typed counts as an edit before the cell is committed.
    list->setTypedHandler([this] {
        if (!pChanged) wChanged(true);
    });
    connect(list, &QTreeWidget::itemChanged, this, [this, page](QTreeWidgetItem* item, int column) {
        if (filling_) return;
        if (page == 3) wizdCellChanged(item, column);
        wChanged(true);
    });
    return list;
}

// ---- Geometry --------------------------------------------------------------------

void Window6::setContentSize(int width, int height) {
    width = std::clamp(width, kDesignWidth, kMaximumSize);
    height = std::clamp(height, kDesignHeight, kMaximumSize);
    if (QLayout* l = layout()) l->activate();
    resize(this->width() + width - content_->width(), this->height() + height - content_->height());
    if (QLayout* l = layout()) l->activate();
}

// The panel and the lists follow the window; the add buttons keep to its
// lower-left corner.
void Window6::layoutPages() {
    const int w = content_->width(), h = content_->height();
    pagePanel1_->setGeometry(-kPanelOverhang, -kPanelOverhang, w + 2 * kPanelOverhang, h + kPanelOverhang);
    const int panelW = pagePanel1_->width(), panelH = pagePanel1_->height();
    const int buttonTop = panelH - (kDesignHeight + kPanelOverhang - kButtonTop);
    for (QTreeWidget* list : listbox_)
        list->setGeometry(-kListOverhang, -kListOverhang, panelW - 2 * kListOverhang, buttonTop + 2 * kListOverhang);
    for (size_t i = 0; i < bevel_.size(); ++i) bevel_[i]->move(kBevels[i].left, buttonTop);
}

bool Window6::eventFilter(QObject* watched, QEvent* e) {
    for (QTreeWidget* list : listbox_) {
        if (watched == list && e->type() == QEvent::KeyPress) {
            Listbox_KeyDown(list, static_cast<QKeyEvent*>(e)->key());
        } else if (watched == list->viewport() && e->type() == QEvent::MouseButtonPress) {
            pXX = static_cast<QMouseEvent*>(e)->position().toPoint().x();
        } else if ((watched == list->viewport() || watched == list) && e->type() == QEvent::Drop) {
            // The list moves nothing itself: the drop is taken here and the
            // drag's source is told nothing moved, so it removes no row.
            auto* drop = static_cast<QDropEvent*>(e);
            QPoint at = drop->position().toPoint();
            if (watched == list) at = list->viewport()->mapFrom(list, at);
            int newPos = 0, parent = -1;
            if (dropPlace(list, at, newPos, parent)) DragReorderRows(list, newPos, parent);
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            return true;
        }
    }
    if (watched == content_ && e->type() == QEvent::Resize) layoutPages();
    else if (e->type() == QEvent::LayoutRequest && watched != content_) syncToolbarControls();
    return QMainWindow::eventFilter(watched, e);
}

int Window6::page() const { return pagePanel1_->currentIndex(); }

// The placeholder lets the window show its changed mark.
void Window6::setTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title) + QStringLiteral("[*]"));
}

std::string Window6::Title() const {
    QString t = windowTitle();
    if (t.endsWith(QStringLiteral("[*]"))) t.chop(3);
    return t.toStdString();
}

// ---- Window events -------------------------------------------------------------------

void Window6::Event_Open() {
    // Listbox1 "100%,0" and Listbox3 "50%,50%,0,0": the hidden columns only
    // link rows to the data behind them.
    Listbox1()->setColumnHidden(1, true);
    Listbox3()->setColumnHidden(2, true);
    Listbox3()->setColumnHidden(3, true);
    // Two visible halves to begin with.
    for (QTreeWidget* list : {Listbox3(), Listbox4()}) list->header()->resizeSection(0, list->width() / 2);
    InitToolbar();
    BevelButton3()->setEnabled(false);
    BevelButton5()->setEnabled(false);
}

void Window6::Event_Activate() { shell::App().MenuCheckDoc(1); }

bool Window6::Event_CancelClose(bool /*appQuitting*/) { return CloseWin("close"); }

void Window6::Event_Minimize() {
    pMinimize_ = true;
    Globals::gSetMenuOnStateImage(shell::WinData(), true);
}

void Window6::Event_Restore() {
    if (!pMinimize_) return;
    pMinimize_ = false;
    Globals::gSetMenuOnStateImage(shell::WinData(), false);
}

void Window6::Event_EnableMenuItems() {
    if (shell::MenuItem* item = shell::FileClose()) item->setEnabled(true);
}

void Window6::AddMenuHandlers() {
    shell::MenuBar1& bar = shell::MenuBar1::Instance();
    bar.AddHandler(this, "WinZoom", [this] { return _WinZoom_Action(); });
    bar.AddHandler(this, "WinCollapse", [this] { return _WinCollapse_Action(); });
    bar.AddHandler(this, "FileClose", [this] { return _FileClose_Action(); });
}

bool Window6::_WinZoom_Action() {
    if (isMaximized()) showNormal();
    else showMaximized();
    return true;
}

bool Window6::_WinCollapse_Action() {
    showMinimized();
    return true;
}

bool Window6::_FileClose_Action() {
    close();
    return true;
}

void Window6::showWindow() {
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

void Window6::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        if (isMinimized()) Event_Minimize();
        else Event_Restore();
    } else if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Event_Activate();
        Event_EnableMenuItems();
    }
    QMainWindow::changeEvent(e);
}

void Window6::closeEvent(QCloseEvent* e) {
    // A quit that has had this window's answer closes it without asking again.
    if (shell::QuitAnswered(this)) {
        shell::App().pWinData = false;
    } else if (Event_CancelClose(false)) {
        e->ignore();
        return;
    }
    e->accept();
}

// ---- Changed mark and the close question -----------------------------------------------------

void Window6::wChanged(bool flag) {
    pChanged = flag;
    setWindowModified(flag);
    ToolbarItemEnabled(flag && !pFI.isNull(), true, true);
}

bool Window6::CloseWin(const std::string& mode) {
    if (askToSave(mode)) return true;
    if (mode == "close") shell::App().pWinData = false;
    return false;
}

void Window6::commitOpenCell() {
    for (QTreeWidget* list : listbox_) static_cast<CellList*>(list)->commitOpenCell();
}

bool Window6::askToSave(const std::string& mode) {
    // What is typed into an open cell goes with the contents: into the save
    // the question offers, or kept in its cell when the close stops.
    commitOpenCell();
    if (!pChanged) return false;
    const bool closing = mode == "close";
    const std::string message = closing ? kCloseQuestion : kIntermitQuestion;
    const std::string explanation = closing ? std::string() : kIntermitExplanation;
    const int64_t answer = Globals::gCautionDlg(this, 3, "保存しない", "キャンセル", "保存", message, explanation);
    if (answer == 1) return true;
    // A save that did not reach a file keeps the window and its edits: the
    // close, the opening or the quit stops.
    return answer == 2 && !SaveFile(pFI.isNull() ? "saveAs" : "save");
}

shell::ManagedWindow* CreateWindow6() {
    auto* w = new Window6();
    w->Event_Open();
    w->show();
    return w;
}

} // namespace dataeditor
