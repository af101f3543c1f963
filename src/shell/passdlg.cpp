/*
 * Shows a masked password field and an OK button as a modal dialog and gives back what was typed.
 * OK reads the field into pText, compares it with pRefText into pReturn and hides the dialog,
 * which ends ShowModal. Close requests are refused while it shows, and the destructor wipes both
 * strings. PassDlgPrompts builds one such dialog for each request and hands the entry out.
 */
#include "shell/passdlg.h"

#include "platform/secret.h"
#include "shell/designfont.h"
#include "shell/passwordprompt.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>


namespace shell {

PassDlg::PassDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("PassDlg");
    setWindowTitle("Quilmere");
    // There is no close-button hint, so the title bar shows only the title; closeEvent below
    // refuses close requests as well.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(240, 120);
    UseDesignFont(this, 12);

    staticText1_ = new QLabel(QString::fromUtf8("パスワードを入力して下さい。\n（３回までトライできます。）"), this);
    staticText1_->setObjectName("StaticText1");
    staticText1_->setAlignment(Qt::AlignCenter);
    staticText1_->setGeometry(30, 10, 180, 33);

    word_ = new QLineEdit(this);
    word_->setObjectName("Word");
    word_->setEchoMode(QLineEdit::Password);
    PlaceControl(word_, 80, 50, 80, 22);

    pushButton1_ = new QPushButton("OK", this);
    pushButton1_->setObjectName("PushButton1");
    // Default button, so Return in the field presses OK.
    pushButton1_->setDefault(true);
    pushButton1_->setAutoDefault(true);
    PlaceControl(pushButton1_, 80, 85, 80, 20);
    connect(pushButton1_, &QPushButton::clicked, this, &PassDlg::PushButton1_Action);

    setTabOrder(word_, pushButton1_);
    word_->setFocus();
}

PassDlg::~PassDlg() {
    // The entry does not outlive the dialog.
    platform::WipeSecret(pText);
    platform::WipeSecret(pRefText);
}

void PassDlg::CheckPword() {
    // The field keeps nothing of the entry once it is read.
    platform::WipeSecret(pText);
    // Any entry from an earlier OK has just been wiped before this one replaces it.
    pText = platform::TakePasswordEntry(word_);
    pReturn = PasswordsMatch(pText, pRefText);
}

void PassDlg::PushButton1_Action() {
    CheckPword();
    hide();
}

void PassDlg::closeEvent(QCloseEvent* e) {
    // While the dialog shows, the close request is ignored; once OK has hidden it, the normal
    // close goes ahead.
    if (isVisible()) e->ignore();
    else QDialog::closeEvent(e);
}

bool PassDlg::ShowModal() {
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // exec's result code is not used; the answer is what CheckPword left in pReturn, which stays
    // false if OK was never pressed.
    exec();
    return pReturn;
}

std::string PassDlgPrompts::askPassword(platform::WindowRef parent, const std::string& prompt) {
    PassDlg d(parent);
    // An empty prompt keeps the constructor's two-line text.
    if (!prompt.empty()) d.StaticText1()->setText(QString::fromStdString(prompt));
    d.ShowModal();
    // Handed over, not copied; what the move leaves behind the dialog wipes.
    return std::move(d.pText);
}

} // namespace shell
