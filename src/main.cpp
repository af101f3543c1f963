// The program: the Qt application, the real dialogs, the window accessors,
// then the application's start-up and event loop.
#include "platformui/qtprompts.h"
#include "shell/app.h"
#include "shell/windows.h"
#include "zovozazor/window1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(shell::kAppName);
    QApplication::setApplicationVersion(shell::kAppVersion);

    platform::QtPrompts prompts;
    platform::setPrompts(&prompts);

    shell::installWindow1Factory(&zovozazor::CreateWindow1);

    int status = shell::RunApplication(qapp);
    platform::setPrompts(nullptr);
    return status;
}
