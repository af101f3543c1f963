#pragma once
// The About panel: the program's name, version, build kind and the maker's
// lines. App.ShowAboutPanel fills in the texts, shows it application-modal
// and closes it after a click in the panel or its close button.
#include <QDialog>
#include <cstdint>

class QLabel;

namespace shell {

class AboutPanel : public QDialog {
    Q_OBJECT
public:
    // The single panel, created when none exists.
    static AboutPanel* Instance();
    static bool Exists();
    // Closes and disposes of the panel; the next use builds a new one.
    static void Close();

    QLabel* StaticText1() const { return staticText1_; }
    QLabel* StaticText2() const { return staticText2_; }
    QLabel* StaticText3() const { return staticText3_; }
    QLabel* Label1() const { return label1_; }

    // A click anywhere in the panel hides it, which ends its modal showing.
    bool Event_MouseDown(int64_t x, int64_t y);
    void Event_Open() {}

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    AboutPanel();
    ~AboutPanel() override;

    QLabel* staticText1_;
    QLabel* staticText2_;
    QLabel* staticText3_;
    QLabel* label1_;
};

// The maker's lines and the copyright line, as StaticText2 shows them: each
// line followed by a line feed, consecutive lines separated by an empty line.
QString AboutMakerText();

} // namespace shell
