#pragma once
// The options dialog of an iCalendar conversion, "ics変換オプション": the
// kind of document to make, how far repeats are expanded on a board, and
// three options for event times. It shows and stores the five iCalendar
// entries of Globals::gPrefEx (9 kind, 6 years, 3 time in body, 4 local
// time, 5 daylight saving); IcsOptions::FromPrefs and BoardKindFromPrefs
// read them back.
//
// One dialog serves one call of Window2::GenICalDlg and is gone when the
// call returns.
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace importer {

class iCalDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 380;
    static constexpr int kDesignHeight = 260;
    static constexpr int kYearRows = 24;  // "1年" … "24年"

    explicit iCalDlg(QWidget* parent = nullptr);

    // True after "実行", false after "キャンセル" (and when made).
    bool pRet = false;

    QPushButton* PushButton1() const { return pushButton1_; }
    QPushButton* PushButton2() const { return pushButton2_; }
    QGroupBox* GroupBox1() const { return groupBox1_; }
    QRadioButton* RadioButton1() const { return radioButton1_; }
    QRadioButton* RadioButton2() const { return radioButton2_; }
    QGroupBox* GroupBox2() const { return groupBox2_; }
    QRadioButton* RadioButton3() const { return radioButton3_; }
    QRadioButton* RadioButton4() const { return radioButton4_; }
    QRadioButton* RadioButton5() const { return radioButton5_; }
    QComboBox* PopupMenu1() const { return popupMenu1_; }
    QCheckBox* CheckBox1() const { return checkBox1_; }
    QCheckBox* CheckBox2() const { return checkBox2_; }
    QCheckBox* CheckBox3() const { return checkBox3_; }
    QPushButton* PushButton3() const { return pushButton3_; }

    // The controls from the five stored entries, each control's enabled
    // state as the enabling rules leave it for those values. A years entry
    // below 0 shows as "全ての年" (the reader treats it so), one above 25
    // as "今年＋" "24年".
    void LoadOptions();
    // The five entries from the controls, all of them whatever is enabled.
    void StoreOptions() const;

    // --- Action handlers (clicks; each looks at its own control) ---------
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();
    void RadioButton1_Action();
    void RadioButton2_Action();
    void RadioButton3_Action();
    void RadioButton4_Action();
    void RadioButton5_Action();
    void CheckBox1_Action();
    void CheckBox2_Action();

protected:
    // Escape and the window's close button leave as "キャンセル" does.
    void reject() override;

private:
    void _CreateControls0();
    void setYearsEnabled(bool on);

    QPushButton* pushButton1_;
    QPushButton* pushButton2_;
    QGroupBox* groupBox1_;
    QRadioButton* radioButton1_;
    QRadioButton* radioButton2_;
    QGroupBox* groupBox2_;
    QRadioButton* radioButton3_;
    QRadioButton* radioButton4_;
    QRadioButton* radioButton5_;
    QComboBox* popupMenu1_;
    QCheckBox* checkBox1_;
    QCheckBox* checkBox2_;
    QCheckBox* checkBox3_;
    QPushButton* pushButton3_;
};

// Tests answer the dialog without showing it: while a hook is set,
// Window2::GenICalDlg hands the loaded dialog to it in place of the modal
// show (the hook sets controls and presses buttons) and goes on as after
// the show. nullptr restores the modal show.
using ICalDlgHook = std::function<void(iCalDlg&)>;
void setICalDlgHook(ICalDlgHook hook);
const ICalDlgHook& iCalDlgHook();

} // namespace importer
