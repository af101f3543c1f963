// The program: the Qt application, the real dialogs, the window accessors,
// then the application's start-up and event loop.
#include "chrome/openpanel.h"
#include "importer/window2.h"
#include "platform/heap.h"
#include "platformui/qtprompts.h"
#include "dataeditor/window6.h"
#include "shell/app.h"
#include "shell/converterwindows.h"
#include "shell/menubar.h"
#include "shell/passdlg.h"
#include "shell/windows.h"
#include "zovozazor/window1.h"

#include <QApplication>

int main(int argc, char** argv) {
    platform::KeepLargeBlocksInHeap();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(shell::kAppName);
    QApplication::setApplicationVersion(shell::kAppVersion);

    // Qt's own dialogs (file dialogs, message-box buttons) speak the
    // program's language.
    platform::InstallQtJapanese(&qapp);

    shell::PassDlgPrompts prompts;
    platform::setPrompts(&prompts);
    chrome::InstallOpenDialogWithAview();

    shell::installWindow1Factory(&zovozazor::CreateWindow1);
    shell::installWindow2Factory([] { return new importer::Window2(); });
    shell::installWindow6Factory(&dataeditor::CreateWindow6);

    // The menu bar, then the application's menu commands bound by item name.
    shell::MenuBar1::Instance();
    shell::_ApplicationAddMenuHandlers();

    int status = shell::RunApplication(qapp);
    platform::setPrompts(nullptr);
    return status;
}
