// The converter window's form, its text and change mark, its close question,
// its menu handlers, its Window-menu entry and its toolbar hook.
#include "importer/window2.h"

#include "chrome/cocoatoolbar2.h"
#include "foundation/caution.h"
#include "importer/convertertextarea.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/designfont.h"
#include "shell/menubar.h"
#include "shell/windowmenu.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace importer {

namespace {

constexpr const char* kMsgChanged = "内容が変更されています。書類に変換して保存しますか？";
constexpr const char* kDontSave = "保存しない";
constexpr const char* kCancel = "キャンセル";
constexpr const char* kSave = "保存";
constexpr const char* kMsgUnknownSender = "No Define";
constexpr const char* kRunning = "変換しています…（escで中止）";

// The design's 12-point system font, under the one font rule.
constexpr int kDesignFontPoints = 12;
// The text area overhangs the content by one point left, top and right and
// leaves the bottom 19 points free.
constexpr int kBottomGap = 19;

// A title shows literally next to the change mark.
QString escapedTitle(const std::string& title) {
    return QString::fromStdString(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) +
           QStringLiteral("[*]");
}

// Text as it enters the window: no byte-order mark in front.
QString enteringText(const std::string& text) {
    QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
    return t;
}

// Keeps the text area bound to the content's four edges.
class Content : public QWidget {
public:
    explicit Content(QWidget* parent) : QWidget(parent) {}
    ConverterTextArea* area = nullptr;
    QLabel* line = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        const int areaHeight = std::max(0, height() - kBottomGap + 1);
        if (area) area->setGeometry(-1, -1, width() + 2, areaHeight);
        if (line) line->setGeometry(4, areaHeight, std::max(0, width() - 8), kBottomGap - 1);
    }
};

} // namespace

Window2::Window2() {
    setObjectName("Window2");
    setWindowTitle(escapedTitle(title_));
    setMinimumSize(kMinimumSize, kMinimumSize);
    setMaximumSize(kMaximumSize, kMaximumSize);

    QMenuBar* bar = shell::MenuBar1::Instance().NewMenuBar(this);
    setMenuBar(bar);
    shell::MenuBar1::Instance().AddEnabler(this, [this] { Event_EnableMenuItems(); });

    _CreateControls0();
    AddMenuHandlers();
    Event_Open();
    resize(kDesignWidth, kDesignHeight);
}

Window2::~Window2() = default;

void Window2::_CreateControls0() {
    auto* content = new Content(this);
    content->setObjectName("Content");
    shell::UseDesignFont(content, kDesignFontPoints);
    setCentralWidget(content);

    editField1_ = new ConverterTextArea(content);
    editField1_->setObjectName("EditField1");
    editField1_->setGeometry(-1, -1, 562, 402);
    editField1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editField1_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editField1_->setTabChangesFocus(true);
    editField1_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = editField1_->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    editField1_->setPalette(p);
    content->area = editField1_;
    // The running line sits in the free strip under the text.
    runningLine_ = new QLabel(QString::fromUtf8(kRunning), content);
    runningLine_->setObjectName("RunningLine");
    runningLine_->hide();
    content->line = runningLine_;
    connect(editField1_, &QPlainTextEdit::textChanged, this, [this] { EditField1_TextChange(); });
}

// ---- Text, title, change mark --------------------------------------------------

void Window2::setTitle(const std::string& title) {
    title_ = title;
    setWindowTitle(escapedTitle(title));
}

void Window2::setText(const std::string& text) { editField1_->setAreaText(enteringText(text)); }

// The characters as they stand: the plain-text form would turn no-break
// spaces into spaces.
std::string Window2::text() const { return editField1_->areaText().toStdString(); }

void Window2::wChanged(bool flag) {
    pChanged = flag;
    setWindowModified(flag);
}

void Window2::EditField1_TextChange() {
    ++edits_;
    wChanged(true);
}

void Window2::showRunning(bool on) {
    if (runningLine_->isVisible() == on) return;
    runningLine_->setVisible(on);
    // The text area shows a cursor of its own (the I-beam), over which the
    // window's does not show: it takes the busy one too while the run lasts.
    QWidget* area = editField1_->viewport();
    if (on) {
        areaCursor_ = area->cursor();
        setCursor(Qt::BusyCursor);
        area->setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
        area->setCursor(areaCursor_);
    }
}

void Window2::showWindow() {
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

// ---- Events ------------------------------------------------------------------------

void Window2::Event_Open() { InitToolbar(); }

void Window2::Event_Activate() { shell::App().MenuCheckDoc(pNo + 3); }

void Window2::Event_EnableMenuItems() {
    if (shell::MenuItem* item = shell::FileClose()) item->setEnabled(true);
}

bool Window2::Event_CancelClose() {
    if (askToClose()) return true;
    DisableDocMenu(pNo);
    return false;
}

bool Window2::askToClose() {
    if (!pChanged) return false;
    const int64_t answer = Globals::gCautionDlg(this, 3, kDontSave, kCancel, kSave, kMsgChanged, "");
    if (answer == 1) return true;
    // "保存" closes the window only once the text is safe in a document;
    // otherwise the window stays with its text, as on "キャンセル".
    return answer == 2 && PutBin(text()) != PutBinResult::Written;
}

bool Window2::askBeforeQuit() { return askToClose(); }

void Window2::DisableDocMenu(int64_t n) { shell::HideWinDoc(n); }

void Window2::closeEvent(QCloseEvent* e) {
    // A quit that has had this window's answer closes it without asking again.
    if (shell::QuitAnswered(this)) {
        DisableDocMenu(pNo);
    } else if (Event_CancelClose()) {
        e->ignore();
        return;
    }
    e->accept();  // hidden: the window and its text are kept
}

void Window2::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Event_Activate();
        Event_EnableMenuItems();
    }
    QMainWindow::changeEvent(e);
}

// A window shown again (through its entry) has its entry back.
void Window2::showEvent(QShowEvent* e) {
    shell::ShowWinDoc(pNo);
    QMainWindow::showEvent(e);
}

void Window2::keyPressEvent(QKeyEvent* e) {
    // With no conversion running, Escape leaves nothing behind.
    if (e->key() == Qt::Key_Escape && conversion_) conversion_->stop.cancel();
    QMainWindow::keyPressEvent(e);
}

// ---- Menus and toolbar -----------------------------------------------------------------

void Window2::AddMenuHandlers() {
    shell::MenuBar1& bar = shell::MenuBar1::Instance();
    bar.AddHandler(this, "WinCollapse", [this] { return _WinCollapse_Action(); });
    bar.AddHandler(this, "WinZoom", [this] { return _WinZoom_Action(); });
    bar.AddHandler(this, "FileClose", [this] { return _FileClose_Action(); });
}

bool Window2::_FileClose_Action() {
    close();
    return true;
}

bool Window2::_WinCollapse_Action() {
    showMinimized();
    return true;
}

bool Window2::_WinZoom_Action() {
    if (isMaximized()) showNormal();
    else showMaximized();
    return true;
}

void Window2::InitToolbar() {
    chrome::CocoaToolBar2(this, [this](QObject* sender) { ToolbarItemClicked(sender); });
}

void Window2::ToolbarItemClicked(QObject* sender) {
    auto* control = qobject_cast<chrome::SegmentedControl*>(sender);
    if (!control) {
        platform::prompts().messageBox(kMsgUnknownSender);
        return;
    }
    control->setSelectedForSegment(false, 0);
    PutBin(text());
}

} // namespace importer
