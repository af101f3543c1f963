#pragma once
// The folder copy's progress sheet: a busy bar over "コピーをしています...".
// It has no button and the user cannot dismiss it: Escape and close
// requests do nothing until the copy has ended and Finish() lets it go; a
// refused close request is remembered for the end of the copy.
#include "shell/soleinstance.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace zovozazor {

class ProgressDlg : public QDialog, public shell::SoleInstance<ProgressDlg> {
    Q_OBJECT
    friend class shell::SoleInstance<ProgressDlg>;

public:
    static constexpr int kDesignWidth = 340;
    static constexpr int kDesignHeight = 130;

    // The single sheet: Instance(), Exists() and Close() of SoleInstance.

    QProgressBar* ProgressBar1() const { return progressBar1_; }
    QLabel* Label1() const { return label1_; }

    // Shows the sheet window-modally over `parent` without waiting.
    void ShowWithin(QWidget* parent);
    // Waits in the sheet's modal loop until Finish().
    void WaitModal();
    // The copy has ended: the sheet may go, and goes.
    void Finish();
    bool finished() const { return finished_; }
    // Whether something (a quit closing every window) asked the sheet to
    // close before the copy ended.
    bool closeAsked() const { return closeAsked_; }

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;

private:
    ProgressDlg();
    ~ProgressDlg() override;

    QProgressBar* progressBar1_;
    QLabel* label1_;
    bool finished_ = false;
    bool closeAsked_ = false;
};

} // namespace zovozazor
