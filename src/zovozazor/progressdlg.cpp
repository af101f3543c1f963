/*
 * Builds the copy's progress sheet and holds it up until the copy ends. ShowWithin clears both
 * flags and shows the sheet without blocking. WaitModal enters the modal loop only if Finish has
 * not already run. Finish sets finished_ before hiding, so the close handler lets later closes
 * through. Any close request that comes before then is refused and recorded in closeAsked_.
 */
#include "zovozazor/progressdlg.h"

#include "shell/designfont.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace zovozazor {

namespace {

constexpr int kMinimumSize = 64;
constexpr int kMaximumSize = 32000;

} // namespace

ProgressDlg::ProgressDlg() : QDialog(nullptr) {
    setObjectName("ProgressDlg");
    setWindowTitle(QString::fromUtf8("フォルダをコピー中"));
    // No close button: nothing but the end of the copy takes the sheet away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumSize(kMinimumSize, kMinimumSize);
    setMaximumSize(kMaximumSize, kMaximumSize);
    resize(kDesignWidth, kDesignHeight);
    shell::UseDesignFont(this, 12);

    // A range of 0 to 0 draws the bar as busy, without a value.
    progressBar1_ = new QProgressBar(this);
    progressBar1_->setObjectName("ProgressBar1");
    progressBar1_->setRange(0, 0);
    progressBar1_->setValue(0);
    progressBar1_->setTextVisible(false);
    progressBar1_->setGeometry(70, 45, 200, 20);

    label1_ = new QLabel(QString::fromUtf8("コピーをしています..."), this);
    label1_->setObjectName("Label1");
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setGeometry(70, 80, 200, std::max(20, label1_->sizeHint().height()));
}

ProgressDlg::~ProgressDlg() = default;

void ProgressDlg::ShowWithin(QWidget* parent) {
    // Reparenting happens only when the parent differs, and it keeps the flags set in the
    // constructor; with no parent the sheet blocks the whole application instead of one window.
    if (parent && parentWidget() != parent) setParent(parent, windowFlags());
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    finished_ = false;
    closeAsked_ = false;
    show();
}

void ProgressDlg::WaitModal() {
    // If Finish came first, the wait returns at once; exec() would otherwise show the hidden sheet
    // again with nothing left to end it.
    if (!finished_) exec();
}

void ProgressDlg::Finish() {
    finished_ = true;
    hide();
}

void ProgressDlg::closeEvent(QCloseEvent* e) {
    if (finished_) {
        QDialog::closeEvent(e);
        return;
    }
    closeAsked_ = true;
    e->ignore();
}

} // namespace zovozazor
