#pragma once
// The folder copy's options sheet: names the folder to be copied, explains
// the copy and offers two options, "書類に拡張子を付加する" and
// "Quilmeret IIの書類フォルダの場所を書き換える" (both ticked in a fresh
// sheet). "実行" (Return) and "キャンセル" (Escape, the close button) set
// pReturn and hide the sheet, which ends its modal showing; the caller reads
// the boxes and then closes it, so every copy starts from a fresh sheet.
//
// Controls keep their design places (left and top, in points of one pixel):
// resizing the sheet moves none of them.
#include "shell/soleinstance.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zovozazor {

class CloudDlg : public QDialog, public shell::SoleInstance<CloudDlg> {
    Q_OBJECT
    friend class shell::SoleInstance<CloudDlg>;

public:
    static constexpr int kDesignWidth = 500;
    static constexpr int kDesignHeight = 320;

    // The single sheet: Instance(), Exists() and Close() of SoleInstance.

    bool pReturn = false;  // true when last hidden by "実行"

    QPushButton* PushButton1() const { return pushButton1_; }
    QPushButton* PushButton2() const { return pushButton2_; }
    QLabel* Label1() const { return label1_; }
    QCheckBox* CheckBox1() const { return checkBox1_; }
    QCheckBox* CheckBox2() const { return checkBox2_; }
    QLabel* Label2() const { return label2_; }

    void PushButton1_Action();
    void PushButton2_Action();

    // Shows the sheet modally over `parent` (application-modal without
    // one) until a button hides it; answers pReturn.
    bool ShowModalWithin(QWidget* parent);

protected:
    void reject() override;

private:
    CloudDlg();
    ~CloudDlg() override;

    QPushButton* pushButton1_;
    QPushButton* pushButton2_;
    QLabel* label1_;
    QCheckBox* checkBox1_;
    QCheckBox* checkBox2_;
    QLabel* label2_;
};

} // namespace zovozazor
