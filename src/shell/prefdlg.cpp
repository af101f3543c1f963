/*
 * Builds the single preferences dialog, a one-pane toolbar over two encoding pop-ups with the
 * cancel and save buttons, and runs it for the main window. The dialog lives behind a static
 * pointer: Instance creates it on demand, Close deletes it and the destructor clears the pointer.
 * Either button, and reject, only record pReturn and hide the dialog, which ends exec. RunPrefDlg
 * then copies the pop-up rows into the gPrefEx encoding settings when pReturn is true and disposes
 * of the dialog, so each run starts from a newly built one.
 */
#include "shell/prefdlg.h"

#include "foundation/globals.h"
#include "shell/designfont.h"
#include "shell/pictures.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {

namespace {

// This is a function-local static, so the pointer stays null until the first Instance call.
PrefDlg*& instance() {
    static PrefDlg* d = nullptr;
    return d;
}

template <class W>
W* placed(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(name);
    PlaceControl(w, left, top, width, height);
    return w;
}

QAction* flexibleSpace(QToolBar* bar, const char* name) {
    auto* space = new QWidget(bar);
    // An expanding blank widget; with one on each side, the pane's button sits centred in the
    // toolbar.
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QAction* a = bar->addWidget(space);
    a->setObjectName(name);
    a->setText(QString::fromUtf8("名称未設定"));
    a->setEnabled(true);
    return a;
}

} // namespace

// ---- toolbar ------------------------------------------------------------------

ToolbarPrefDlg::ToolbarPrefDlg(QWidget* parent) : QToolBar(parent) {
    setObjectName("ToolbarPrefDlg1");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    Constructor();
}

void ToolbarPrefDlg::Constructor() {
    ToolItem2 = flexibleSpace(this, "ToolItem2");
    ToolItem1 = addAction(QIcon(advanced()), QString::fromUtf8("一般"));
    ToolItem1->setObjectName("ToolItem1");
    ToolItem1->setCheckable(true);
    ToolItem1->setEnabled(true);
    ToolItem1->setToolTip(QString());
    // The one pane stays pushed when it is clicked again.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    group->addAction(ToolItem1);
    ToolItem3 = flexibleSpace(this, "ToolItem3");
}

// ---- dialog -------------------------------------------------------------------

PrefDlg::PrefDlg() : QDialog(nullptr) {
    setObjectName("PrefDlg");
    setWindowTitle(QString::fromUtf8("環境設定一般"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    UseDesignFont(this, 12);

    toolbar_ = new ToolbarPrefDlg(this);
    auto* content = new QWidget(this);
    content->setFixedSize(420, 210);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // SetFixedSize makes the dialog exactly as big as the toolbar stacked on the 420 by 210
    // content.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    lay->addWidget(toolbar_);
    lay->addWidget(content);

    // Row 0 is Shift-JIS and row 1 is UTF-8; rowFromSetting and settingFromRow depend on this
    // order.
    const QStringList rows = {"Shift-JIS", "UTF-8"};
    pushButton1_ = placed(new QPushButton(QString::fromUtf8("キャンセル"), content), "PushButton1", 216, 170, 92, 20);
    pushButton2_ = placed(new QPushButton(QString::fromUtf8("保存"), content), "PushButton2", 320, 170, 80, 20);
    pushButton2_->setDefault(true);
    // Without auto-default the cancel button never takes over Return, which stays with the save
    // button.
    pushButton1_->setAutoDefault(false);
    staticText1_ =
        placed(new QLabel(QString::fromUtf8("入力テキストのエンコーディング"), content), "StaticText1", 30, 40, 190, 20);
    staticText2_ =
        placed(new QLabel(QString::fromUtf8("出力テキストのエンコーディング"), content), "StaticText2", 30, 80, 190, 20);
    staticText1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    staticText2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    popupMenu1_ = new QComboBox(content);
    popupMenu1_->addItems(rows);
    placed(popupMenu1_, "PopupMenu1", 240, 40, 120, 20);
    popupMenu2_ = new QComboBox(content);
    popupMenu2_->addItems(rows);
    placed(popupMenu2_, "PopupMenu2", 240, 80, 120, 20);
    popupMenu1_->setCurrentIndex(0);
    popupMenu2_->setCurrentIndex(0);
    separator1_ = new QFrame(content);
    separator1_->setObjectName("Separator1");
    separator1_->setFrameShape(QFrame::HLine);
    separator1_->setFrameShadow(QFrame::Sunken);
    separator1_->setGeometry(0, 150, 420, 4);

    setTabOrder(pushButton1_, pushButton2_);
    setTabOrder(pushButton2_, popupMenu1_);
    setTabOrder(popupMenu1_, popupMenu2_);

    connect(pushButton1_, &QPushButton::clicked, this, &PrefDlg::PushButton1_Action);
    connect(pushButton2_, &QPushButton::clicked, this, &PrefDlg::PushButton2_Action);
    // Runs last, once the toolbar exists, to mark its pane as the pushed one.
    ToolbarPrefDlg1_Open(toolbar_);
}

PrefDlg::~PrefDlg() {
    // Only the current instance clears the static pointer, so Instance builds a new dialog after
    // Close.
    if (instance() == this) instance() = nullptr;
}

PrefDlg* PrefDlg::Instance() {
    if (!instance()) instance() = new PrefDlg();
    return instance();
}

bool PrefDlg::Exists() { return instance() != nullptr; }

void PrefDlg::Close() { delete instance(); }

void PrefDlg::PushButton1_Action() {
    pReturn = false;
    hide();
}

void PrefDlg::PushButton2_Action() {
    pReturn = true;
    hide();
}

void PrefDlg::reject() { PushButton1_Action(); }

void PrefDlg::ToolbarPrefDlg1_Open(ToolbarPrefDlg* t) {
    // With gBigSur set, the pane shows the advanced2L picture instead of advanced.
    if (Globals::gBigSur) t->ToolItem1->setIcon(QIcon(advanced2L()));
    t->ToolItem1->setChecked(true);
}

// ---- the main window's use ------------------------------------------------------

namespace {

void rowFromSetting(QComboBox* popup, int64_t value) {
    // For example, 1 selects row 1 (UTF-8). Other values change nothing, so a freshly built dialog
    // stays on row 0 (Shift-JIS).
    if (value == 1) popup->setCurrentIndex(1);
    else if (value == 2) popup->setCurrentIndex(0);
}

void settingFromRow(QComboBox* popup, int64_t& value) {
    // An index of -1, meaning no row is selected, leaves the setting as it was.
    if (popup->currentIndex() == 1) value = 1;
    else if (popup->currentIndex() == 0) value = 2;
}

} // namespace

void RunPrefDlg(QWidget* parent) {
    PrefDlg* d = PrefDlg::Instance();
    rowFromSetting(d->PopupMenu1(), Globals::gPrefEx[Globals::gPrefEx_InEnc]);
    rowFromSetting(d->PopupMenu2(), Globals::gPrefEx[Globals::gPrefEx_OutEnc]);
    if (parent) {
        // Centred over the window that asked for it; the dialog stays a
        // top-level window of its own.
        d->adjustSize();
        // adjustSize runs first so that rect has the final size. A parent centred at (500, 400)
        // and a dialog rect centred at (210, 130) put the dialog's corner at (290, 270).
        d->move(parent->geometry().center() - d->rect().center());
    }
    d->setWindowModality(Qt::ApplicationModal);
    d->exec();
    // Exists is tested first, so d is not read if the dialog was disposed of during exec;
    // otherwise the rows are written back only after save.
    if (PrefDlg::Exists() && d->pReturn) {
        settingFromRow(d->PopupMenu1(), Globals::gPrefEx[Globals::gPrefEx_InEnc]);
        settingFromRow(d->PopupMenu2(), Globals::gPrefEx[Globals::gPrefEx_OutEnc]);
    }
    // Deletes the dialog after every run, saved or not.
    PrefDlg::Close();
}

} // namespace shell
