/*
 * Builds the iCalendar options dialog, loads its controls from the iCalendar preference entries
 * and writes them back. The constructor places each control at its design position, and made()
 * shifts the positions of a group box's children into the box's own coordinates. LoadOptions fills
 * the controls and then sets their enabled states itself, because the click handlers react only to
 * the user's clicks. The result of the dialog is carried in pRet, and the hook gives tests one
 * program-wide function that stands in for the modal show.
 */
#include "importer/icaldlg.h"

#include "foundation/caution.h"
#include "foundation/globals.h"
#include "shell/designfont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace importer {

namespace {

// Point size handed to shell::UseDesignFont for the whole dialog.
constexpr int kDesignFontPoints = 12;
constexpr const char* kMsgSure = "本当に保存しますか？";
constexpr const char* kSave = "保存";

// A function-local static, made on first use, so setting and reading the hook share one object.
ICalDlgHook& hook() {
    static ICalDlgHook h;
    return h;
}

// Positions in the design are window coordinates, also inside a group box;
// Qt places a child in its parent's coordinates.
template <class W>
W* made(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(name);
    const QWidget* parent = w->parentWidget();
    // For a child of a group box, the box's own position is taken off the design position.
    // Example: RadioButton1 at 38,45 inside GroupBox1 at 20,20 lands at 18,25 in the box. A group
    // box must therefore be placed before its children.
    const QPoint origin = qobject_cast<const QGroupBox*>(parent) ? parent->pos() : QPoint();
    shell::PlaceControl(w, left - origin.x(), top - origin.y(), width, height);
    return w;
}

// A reference into Globals::gPrefEx, so assigning to it writes the preference in place; the index
// is not checked.
int64_t& entry(int index) { return Globals::gPrefEx[index]; }

} // namespace

void setICalDlgHook(ICalDlgHook h) { hook() = std::move(h); }
const ICalDlgHook& iCalDlgHook() { return hook(); }

iCalDlg::iCalDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("iCalDlg");
    setWindowTitle(QString::fromUtf8("ics変換オプション"));
    // Only a title and a close button; the customize hint drops the other buttons of the frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // Resizable as designed; the controls keep their places.
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(kDesignWidth, kDesignHeight);
    shell::UseDesignFont(this, kDesignFontPoints);
    _CreateControls0();
}

void iCalDlg::_CreateControls0() {
    auto text = [](const char* s) { return QString::fromUtf8(s); };
    pushButton1_ = made(new QPushButton(text("キャンセル"), this), "PushButton1", 176, 220, 92, 20);
    pushButton2_ = made(new QPushButton(text("実行"), this), "PushButton2", 280, 220, 80, 20);
    // Return presses "実行"; with auto-default off, focusing "キャンセル" does not take over as the
    // default button.
    pushButton2_->setDefault(true);
    pushButton1_->setAutoDefault(false);

    groupBox1_ = made(new QGroupBox(text("書類の種別"), this), "GroupBox1", 20, 20, 130, 86);
    radioButton1_ = made(new QRadioButton(text("カード"), groupBox1_), "RadioButton1", 38, 45, 70, 20);
    radioButton2_ = made(new QRadioButton(text("ボード"), groupBox1_), "RadioButton2", 38, 70, 70, 20);
    radioButton1_->setChecked(true);

    groupBox2_ = made(new QGroupBox(text("繰り返しの展開（ボード）"), this), "GroupBox2", 170, 20, 180, 110);
    radioButton3_ = made(new QRadioButton(text("全ての年"), groupBox2_), "RadioButton3", 188, 45, 120, 20);
    radioButton4_ = made(new QRadioButton(text("今年のみ"), groupBox2_), "RadioButton4", 188, 70, 120, 20);
    radioButton5_ = made(new QRadioButton(text("今年＋"), groupBox2_), "RadioButton5", 188, 95, 60, 20);
    radioButton3_->setChecked(true);
    popupMenu1_ = new QComboBox(groupBox2_);
    // Row r stands for r + 1 years, so row 0 is "1年" and the last row is "24年".
    for (int r = 0; r < kYearRows; ++r) popupMenu1_->addItem(QString::number(r + 1) + text("年"));
    popupMenu1_->setCurrentIndex(0);
    made(popupMenu1_, "PopupMenu1", 260, 94, 70, 20);

    checkBox1_ = made(new QCheckBox(text("時刻を本文の１行目に挿入"), this), "CheckBox1", 20, 135, 180, 20);
    checkBox2_ = made(new QCheckBox(text("当地時間に変換する"), this), "CheckBox2", 30, 160, 180, 20);
    checkBox3_ = made(new QCheckBox(text("夏時間を計算に入れる"), this), "CheckBox3", 40, 185, 180, 20);
    pushButton3_ = made(new QPushButton(text("設定を保存"), this), "PushButton3", 20, 220, 92, 20);
    pushButton3_->setAutoDefault(false);

    // Keyboard order: the buttons, then the groups and their contents, the
    // boxes, and the store button last.
    QWidget* order[] = {pushButton1_, pushButton2_, radioButton1_, radioButton2_, radioButton3_, radioButton4_,
                        radioButton5_, popupMenu1_,  checkBox1_,   checkBox2_,   checkBox3_,   pushButton3_};
    // Chains each control to the next one in the array, in that order.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(pushButton1_, &QPushButton::clicked, this, &iCalDlg::PushButton1_Action);
    connect(pushButton2_, &QPushButton::clicked, this, &iCalDlg::PushButton2_Action);
    connect(pushButton3_, &QPushButton::clicked, this, &iCalDlg::PushButton3_Action);
    connect(radioButton1_, &QRadioButton::clicked, this, &iCalDlg::RadioButton1_Action);
    connect(radioButton2_, &QRadioButton::clicked, this, &iCalDlg::RadioButton2_Action);
    connect(radioButton3_, &QRadioButton::clicked, this, &iCalDlg::RadioButton3_Action);
    connect(radioButton4_, &QRadioButton::clicked, this, &iCalDlg::RadioButton4_Action);
    connect(radioButton5_, &QRadioButton::clicked, this, &iCalDlg::RadioButton5_Action);
    // CheckBox3 needs no handler: it enables nothing, and StoreOptions simply reads its state.
    connect(checkBox1_, &QCheckBox::clicked, this, &iCalDlg::CheckBox1_Action);
    connect(checkBox2_, &QCheckBox::clicked, this, &iCalDlg::CheckBox2_Action);
}

void iCalDlg::LoadOptions() {
    (entry(Globals::gPrefEx_IcsKind) != 0 ? radioButton2_ : radioButton1_)->setChecked(true);
    const int64_t years = entry(Globals::gPrefEx_IcsYears);
    // Years 0 or below show as all years, 1 as this year only, and n of 2 or more as "今年＋" at row
    // n − 2, capped at the last row. Example: 5 gives row 3 ("4年"), and 30 gives row 23 ("24年").
    if (years <= 0) radioButton3_->setChecked(true);
    else if (years == 1) radioButton4_->setChecked(true);
    else {
        radioButton5_->setChecked(true);
        popupMenu1_->setCurrentIndex(int(std::min<int64_t>(years - 2, kYearRows - 1)));
    }
    checkBox1_->setChecked(entry(Globals::gPrefEx_IcsTimeInBody) != 0);
    checkBox2_->setChecked(entry(Globals::gPrefEx_IcsLocalTime) != 0);
    checkBox3_->setChecked(entry(Globals::gPrefEx_IcsDst) != 0);

    // The enabled states the same choices made by hand would leave; the
    // values stay as stored.
    setYearsEnabled(radioButton2_->isChecked());
    popupMenu1_->setEnabled(radioButton5_->isChecked());
    checkBox2_->setEnabled(checkBox1_->isChecked());
    checkBox3_->setEnabled(checkBox1_->isChecked() && checkBox2_->isChecked());
}

void iCalDlg::StoreOptions() const {
    // Card stores 0 and board stores 1; on loading, any nonzero value shows as board.
    entry(Globals::gPrefEx_IcsKind) = radioButton1_->isChecked() ? 0 : 1;
    // The inverse of the loading: row + 2 for "今年＋". Example: row 3 stores 5, which loads back as
    // row 3. A stored value above 25 therefore comes back as 25.
    entry(Globals::gPrefEx_IcsYears) = radioButton4_->isChecked()   ? 1
                                       : radioButton5_->isChecked() ? popupMenu1_->currentIndex() + 2
                                                                    : 0;
    entry(Globals::gPrefEx_IcsTimeInBody) = checkBox1_->isChecked() ? 1 : 0;
    entry(Globals::gPrefEx_IcsLocalTime) = checkBox2_->isChecked() ? 1 : 0;
    entry(Globals::gPrefEx_IcsDst) = checkBox3_->isChecked() ? 1 : 0;
}

void iCalDlg::PushButton1_Action() {
    // The outcome is kept in pRet rather than in QDialog's result code.
    pRet = false;
    hide();
}

void iCalDlg::PushButton2_Action() {
    pRet = true;
    hide();
}

// Escape and the close button go through the same path as "キャンセル", leaving pRet false.
void iCalDlg::reject() { PushButton1_Action(); }

void iCalDlg::PushButton3_Action() {
    // The options are written only when the caution dialog answers 2.
    if (Globals::gCautionDlg(this, 2, "", "", kSave, kMsgSure, "") == 2) StoreOptions();
}

void iCalDlg::setYearsEnabled(bool on) {
    // The group box and its three radios are switched together; the pop-up keeps its own flag.
    for (QWidget* w : {static_cast<QWidget*>(groupBox2_), static_cast<QWidget*>(radioButton3_),
                       static_cast<QWidget*>(radioButton4_), static_cast<QWidget*>(radioButton5_)})
        w->setEnabled(on);
}

// A disabled group box disables what it holds; the pop-up's own flag is
// left as the year radios set it.
void iCalDlg::RadioButton1_Action() { setYearsEnabled(!radioButton1_->isChecked()); }
// clicked is emitted only by the radio the user pressed, so each of the two radios applies the
// rule from its own state.
void iCalDlg::RadioButton2_Action() { setYearsEnabled(radioButton2_->isChecked()); }

void iCalDlg::RadioButton3_Action() {
    // Only the pop-up's enabled state changes; its row is kept for a later "今年＋".
    if (radioButton3_->isChecked()) popupMenu1_->setEnabled(false);
}

void iCalDlg::RadioButton4_Action() {
    if (radioButton4_->isChecked()) popupMenu1_->setEnabled(false);
}

void iCalDlg::RadioButton5_Action() {
    if (radioButton5_->isChecked()) popupMenu1_->setEnabled(true);
}

void iCalDlg::CheckBox1_Action() {
    if (checkBox1_->isChecked()) {
        checkBox2_->setEnabled(true);
        return;
    }
    // Unchecking clears and disables both dependent boxes. Checking enables only CheckBox2: since
    // CheckBox2 was cleared, CheckBox3 waits until CheckBox2 is checked again.
    checkBox2_->setChecked(false);
    checkBox2_->setEnabled(false);
    checkBox3_->setChecked(false);
    checkBox3_->setEnabled(false);
}

void iCalDlg::CheckBox2_Action() {
    if (checkBox2_->isChecked()) {
        checkBox3_->setEnabled(true);
        return;
    }
    // The same rule one level down: CheckBox3 is usable only while CheckBox2 is checked.
    checkBox3_->setChecked(false);
    checkBox3_->setEnabled(false);
}

} // namespace importer
