#pragma once
// The main window.
#include "shell/windows.h"

#include <QMainWindow>

namespace zovozazor {

class Window1 : public QMainWindow, public shell::MainWindowIface {
    Q_OBJECT
public:
    Window1();
    ~Window1() override;

    QWidget* widget() override { return this; }
    bool pMinimize() const override { return pMinimize_; }
    void showWindow() override;
    void InitApp() override;
    bool isSetUp() const override { return pOpenFlg; }

    void Event_Minimize();
    void Event_Restore();
    void Event_Activate();

    bool pOpenFlg = false;

protected:
    void changeEvent(QEvent* e) override;

private:
    bool pMinimize_ = false;
};

// The factory main.cpp installs for the shell's Window1 accessor.
shell::MainWindowIface* CreateWindow1();

} // namespace zovozazor
