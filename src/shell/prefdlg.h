#pragma once
// The preferences dialog: the input and output text encodings (Shift-JIS or
// UTF-8) under a toolbar with its one pane, "一般". The dialog only offers
// the choice and reports how it was left (pReturn); RunPrefDlg fills it from
// the settings and writes the rows back after "保存".
#include <QDialog>
#include <QToolBar>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace shell {

class ToolbarPrefDlg : public QToolBar {
    Q_OBJECT
public:
    explicit ToolbarPrefDlg(QWidget* parent = nullptr);

    // In the order they are added: a flexible space, "一般", a flexible space.
    QAction* ToolItem2 = nullptr;
    QAction* ToolItem1 = nullptr;
    QAction* ToolItem3 = nullptr;

private:
    void Constructor();
};

class PrefDlg : public QDialog {
    Q_OBJECT
public:
    // The single dialog, created when none exists.
    static PrefDlg* Instance();
    static bool Exists();
    // Closes and disposes of the dialog; the next opening starts afresh.
    static void Close();

    bool pReturn = false;  // true when left with "保存"

    QPushButton* PushButton1() const { return pushButton1_; }
    QPushButton* PushButton2() const { return pushButton2_; }
    QLabel* StaticText1() const { return staticText1_; }
    QLabel* StaticText2() const { return staticText2_; }
    QComboBox* PopupMenu1() const { return popupMenu1_; }
    QComboBox* PopupMenu2() const { return popupMenu2_; }
    ToolbarPrefDlg* ToolbarPrefDlg1() const { return toolbar_; }
    QFrame* Separator1() const { return separator1_; }

    void PushButton1_Action();
    void PushButton2_Action();
    void ToolbarPrefDlg1_Open(ToolbarPrefDlg* t);

protected:
    // Escape and the close button leave the dialog as "キャンセル" does.
    void reject() override;

private:
    PrefDlg();
    ~PrefDlg() override;

    QPushButton* pushButton1_;
    QPushButton* pushButton2_;
    QLabel* staticText1_;
    QLabel* staticText2_;
    QComboBox* popupMenu1_;
    QComboBox* popupMenu2_;
    ToolbarPrefDlg* toolbar_;
    QFrame* separator1_;
};

// The main window's use of the dialog: rows from gPrefEx_InEnc and
// gPrefEx_OutEnc (1 UTF-8 -> row 1, 2 Shift-JIS -> row 0, other values leave
// row 0), a modal run over `parent`, the rows written back (row 1 -> 1,
// row 0 -> 2) when it was left with "保存", and the dialog closed.
void RunPrefDlg(QWidget* parent);

} // namespace shell
