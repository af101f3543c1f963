#pragma once
// The password prompt: one entry field (masked), two lines of text and an
// OK button, no cancel. The caller sets the expected text, shows the dialog
// and reads whether the entry matched; entries are compared as
// PasswordsMatch compares them and are never logged or shown. OK empties
// the field; the dialog overwrites the entry and the expected text it
// holds when it goes.
#include "platformui/qtprompts.h"

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

class PassDlg : public QDialog {
    Q_OBJECT
public:
    // With a parent the dialog is a sheet (window-modal) over it, else it is
    // application-modal.
    explicit PassDlg(QWidget* parent = nullptr);
    ~PassDlg() override;

    std::string pRefText;   // the expected password
    std::string pText;      // the entry, stored when OK is pressed
    bool pReturn = false;   // whether the entry equalled pRefText

    QLineEdit* Word() const { return word_; }
    QLabel* StaticText1() const { return staticText1_; }
    QPushButton* PushButton1() const { return pushButton1_; }

    void Word_LostFocus() {}
    void Word_GotFocus() {}
    void PushButton1_Action();
    void CheckPword();

    // Shows the dialog modally until OK hides it; answers pReturn.
    bool ShowModal();

protected:
    // There is no cancel: Escape and the window's close request do nothing.
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;

private:
    QLineEdit* word_;
    QLabel* staticText1_;
    QPushButton* pushButton1_;
};

// The program's prompts: the Qt dialogs, with the password prompt shown as
// a PassDlg.
class PassDlgPrompts : public platform::QtPrompts {
public:
    std::string askPassword(platform::WindowRef parent, const std::string& prompt) override;
};

} // namespace shell
