#include "shell/app.h"

#include "foundation/abspath.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platformui/desktop.h"
#include "shell/filetypes.h"
#include "shell/menubar.h"
#include "shell/windows.h"

#include <QApplication>
#include <QDate>
#include <QWidget>

#include <memory>

namespace shell {

namespace {
std::unique_ptr<Application>& instance() {
    static std::unique_ptr<Application> app;
    return app;
}

constexpr const char* kMsgOwnPrefFailed =
    "Rudadoderarezファイルの読み込みに失敗しました。プログラムを終了します。";
constexpr const char* kMsgNotebookPrefFailed =
    "Quilmeret初期設定ファイルの読み込みに失敗しました。プログラムを終了します。";
constexpr const char* kMsgFileNotFound = "File Not Found.";
constexpr const char* kMsgCannotOpen = "を開けませんでした。この書類を開くアプリケーションが見つかりません。";

// A document of the application bundle opened with the desktop's
// application for it; a missing document, or one the desktop cannot open,
// is said in a message box.
void openBundleDocument(const platform::FolderItem& f) {
    if (!f.exists()) {
        platform::prompts().messageBox(kMsgFileNotFound);
        return;
    }
    const std::string path = f.nativePath();
    platform::OpenWithDesktop(path, [path] { platform::prompts().messageBox("「" + path + "」" + kMsgCannotOpen); });
}
} // namespace

Application& App() {
    if (!instance()) instance() = std::make_unique<Application>();
    return *instance();
}

void ResetApp() { instance().reset(); }

void Application::Quit(int status) {
    quitRequested_ = true;
    exitStatus_ = status;
    if (QCoreApplication::instance()) QCoreApplication::exit(status);
}

void Application::Event_Open() { InitApp(); }

void Application::InitAppVal() {
    Globals::gCR = "\n";
    QDate today = QDate::currentDate();
    Globals::gYY = today.year();
    Globals::gMM = today.month();
    Globals::gDD = today.day();
}

bool Application::InitApp() {
    // A helper tool that fails shows its message once in the whole start-up.
    Globals::HelperToolMessageScope toolMessages;
    Globals::gGetOSInfo();
    InitAppVal();

    if (!LoadPrefEx()) {
        platform::prompts().messageBox(kMsgOwnPrefFailed);
        return QuitAtStartUp();
    }
    if (!LoadPrefQuil3() && !LoadPrefQuil2() && !LoadPrefQuil()) {
        platform::prompts().messageBox(kMsgNotebookPrefFailed);
        return QuitAtStartUp();
    }
    OpenPrefAdd();

    // Every preference is in place: a main window that a start-up question
    // brought into being early gets its set-up now.
    prefsComplete_ = true;
    if (Window1Exists() && !Window1()->isSetUp()) Window1()->InitApp();

    OpenDays();

    if (Globals::gPref[Globals::gPref_StartPassFlg] == 1 &&
        !GenPassDlg(Globals::gPrefS[Globals::gPrefS_StartPass]))
        return QuitAtStartUp();
    return true;
}

bool Application::QuitAtStartUp() {
    // No event loop has run yet, so the loop's end will not ask the close
    // question: ask it here, so that answers given so far (the encoding
    // questions of the own preference file) are kept like at every quit.
    Event_CancelClose();
    Quit(0);
    return false;
}

void Application::Event_EnableMenuItems() {
    if (MenuItem* about = AppleAbout()) about->setEnabled(true);
}

bool Application::Event_CancelClose() {
    CloseApp();
    return false;
}

void Application::CloseApp() { SavePrefEx(); }

bool Application::_AppleAbout_Action() {
    ShowAboutPanel();
    return true;
}

bool Application::_WinExch_Action() {
    if (MainWindowIface* w = Window1()) w->showWindow();
    return true;
}

bool Application::_WinBringAllFront_Action() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized()) w->raise();
    return true;
}

bool Application::_HelpReadme_Action() {
    // Contents/Resources/Japanese.lproj of the bundle around the executable.
    openBundleDocument(platform::BundleResources().child("Japanese.lproj").child("お読み下さい.rtf"));
    return true;
}

bool Application::_WinData_Action() {
    pWinData = true;
    if (ManagedWindow* w = Window6()) w->showWindow();
    return true;
}

bool Application::_HelpHelp_Action() {
    openBundleDocument(platform::BundleResources().child("help").child("index.html"));
    return true;
}

bool StartUp() {
    // The file-type table comes before the application object.
    _InitFileTypes();
    Application& app = App();
    app.Event_Open();
    if (app.quitRequested()) return false;
    // The default window: created (and set up) now unless a start-up
    // question already brought it into being.
    if (MainWindowIface* w = Window1()) {
        if (!w->isSetUp()) w->InitApp();
        w->showWindow();
    }
    return true;
}

int RunApplication(QApplication& qapp) {
    // There is no menu bar without windows on this system: closing the last
    // window ends the program through the ordinary quit path.
    qapp.setQuitOnLastWindowClosed(true);
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, [] { App().Event_CancelClose(); });
    if (!StartUp()) return App().exitStatus();
    return qapp.exec();
}

} // namespace shell
