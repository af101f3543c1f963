/*
 * Builds the folder copy's options sheet in code. Each control is made, given its design rectangle
 * through placed() and kept in a member that the accessors hand out. The two buttons only record
 * the answer in pReturn and hide the sheet, and reject() sends Escape and the close button down
 * the cancel path. ShowModalWithin() attaches the sheet to the caller's window, runs exec() until
 * one of those paths hides it, and returns what was recorded.
 */
#include "zovozazor/clouddlg.h"

#include "shell/designfont.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace zovozazor {

namespace {

constexpr int kMinimumSize = 64;
constexpr int kMaximumSize = 32000;

constexpr const char* kExplanation =
    "フォルダをコピーします。\n"
    "\n"
    "引き続き表示されるダイアログで、コピー先フォルダを指定して下さい。\n"
    "元フォルダは削除されません。\n"
    "\n"
    "コピー先フォルダがオンライン・ストレージ・サービス（クラウド）\n"
    "の場合は、書類が開けなくなる場合があります。\n"
    "この問題は、拡張子を追加することで回避できます。";

// A control at its design place; never lower than its text needs.
template <class W>
W* placed(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(name);
    // Only the height is raised: a control designed 20 high whose sizeHint asks for 24 gets 24,
    // while its left, top and width stay as designed.
    w->setGeometry(left, top, width, std::max(height, w->sizeHint().height()));
    return w;
}

} // namespace

CloudDlg::CloudDlg() : QDialog(nullptr) {
    setObjectName("CloudDlg");
    setWindowTitle(QString::fromUtf8("フォルダのコピー"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    // The sheet may shrink to 64 square or grow to 32000. No layout is set, so the controls keep
    // their places at any size.
    setMinimumSize(kMinimumSize, kMinimumSize);
    setMaximumSize(kMaximumSize, kMaximumSize);
    resize(kDesignWidth, kDesignHeight);
    shell::UseDesignFont(this, 12);

    pushButton1_ = placed(new QPushButton(QString::fromUtf8("キャンセル"), this), "PushButton1", 296, 280, 92, 20);
    pushButton2_ = placed(new QPushButton(QString::fromUtf8("実行"), this), "PushButton2", 400, 280, 80, 20);
    pushButton2_->setDefault(true);
    // With auto-default off, focusing the cancel button does not take Return away from 実行.
    pushButton1_->setAutoDefault(false);

    label1_ = new QLabel(this);
    QFont bold = shell::DesignFont(14);
    bold.setBold(true);
    // The font is set before placed() so that the height check measures the bold font. The label
    // starts with no text.
    label1_->setFont(bold);
    label1_->setAlignment(Qt::AlignCenter);
    placed(label1_, "Label1", 20, 40, 460, 20);

    checkBox1_ = placed(new QCheckBox(QString::fromUtf8("書類に拡張子を付加する"), this), "CheckBox1", 40, 220, 340, 20);
    checkBox2_ = placed(new QCheckBox(QString::fromUtf8("Quilmeret IIの書類フォルダの場所を書き換える"), this),
                        "CheckBox2", 40, 250, 340, 20);
    checkBox1_->setChecked(true);
    checkBox2_->setChecked(true);

    label2_ = new QLabel(QString::fromUtf8(kExplanation), this);
    label2_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    placed(label2_, "Label2", 20, 60, 460, 152);

    setTabOrder(pushButton1_, pushButton2_);
    setTabOrder(pushButton2_, checkBox1_);
    setTabOrder(checkBox1_, checkBox2_);

    connect(pushButton1_, &QPushButton::clicked, this, &CloudDlg::PushButton1_Action);
    connect(pushButton2_, &QPushButton::clicked, this, &CloudDlg::PushButton2_Action);
}

CloudDlg::~CloudDlg() = default;

void CloudDlg::PushButton1_Action() {
    pReturn = false;
    hide();
}

void CloudDlg::PushButton2_Action() {
    pReturn = true;
    hide();
}

// Escape and the close button leave the sheet as "キャンセル" does.
void CloudDlg::reject() { PushButton1_Action(); }

bool CloudDlg::ShowModalWithin(QWidget* parent) {
    // Still a window of its own, kept with (and disposed of with) the parent.
    if (parent && parentWidget() != parent) setParent(parent, windowFlags());
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    exec();
    return pReturn;
}

} // namespace zovozazor
