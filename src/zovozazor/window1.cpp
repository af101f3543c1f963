#include "zovozazor/window1.h"

#include "shell/app.h"

#include <QEvent>

namespace zovozazor {

Window1::Window1() {
    setObjectName("Window1");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::kAppName);
    resize(800, 600);
    // The Open event: the set-up runs now when the preferences are complete,
    // else the start-up sequence runs it once they are.
    if (shell::App().prefsComplete()) InitApp();
}

Window1::~Window1() { shell::Window1Destroyed(this); }

void Window1::showWindow() {
    show();
    raise();
    activateWindow();
}

void Window1::InitApp() { pOpenFlg = true; }

void Window1::Event_Minimize() { pMinimize_ = true; }

void Window1::Event_Restore() {
    if (pMinimize_) pMinimize_ = false;
}

void Window1::Event_Activate() { shell::App().MenuCheckDoc(0); }

void Window1::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        if (isMinimized()) Event_Minimize();
        else Event_Restore();
    } else if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Event_Activate();
    }
    QMainWindow::changeEvent(e);
}

shell::MainWindowIface* CreateWindow1() { return new Window1(); }

} // namespace zovozazor
