#include "shell/app.h"

#include "foundation/abspath.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/prefrecords.h"
#include "platformui/desktop.h"
#include "platformui/unfinishedsaves.h"
#include "shell/filetypes.h"
#include "shell/menubar.h"
#include "shell/windows.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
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
constexpr const char* kMsgNoPrefFolder = "設定フォルダが見つかりません：";
constexpr const char* kMsgNoNotebookPrefFile = "設定ファイル（pref3、pref2、pref）がありません：";
constexpr const char* kMsgFileNotFound = "File Not Found.";
constexpr const char* kMsgOwnPrefNotSaved = "設定ファイル「%1」に設定を保存できませんでした。";
constexpr const char* kMsgOwnPrefNotSavedMore = "このまま終了すると、今回変えた設定は失われます。";
constexpr const char* kMsgValueTooLong = "保存できない長さの設定があります";
constexpr const char* kQuitAnyway = "保存せずに終了";
constexpr const char* kStay = "キャンセル";
constexpr const char* kMsgCannotOpen = "を開けませんでした。この書類を開くアプリケーションが見つかりません。";

// The message that the program's own settings were not saved, with the cause.
std::string ownPrefNotSaved(int error) {
    const std::string file = Application::PrefExFile().nativePath();
    return QString::fromUtf8(kMsgOwnPrefNotSaved).arg(QString::fromStdString(file)).toStdString() + "\n" +
           (error != 0 ? platform::failureReason(error) : std::string(kMsgValueTooLong)) + "。";
}

// The window a quit's question shows on: the main window while it is open.
platform::WindowRef questionWindow() {
    if (!Window1Exists()) return nullptr;
    QWidget* w = Window1()->widget();
    return w && w->isVisible() ? w : nullptr;
}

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
        // The user who chose to quit over a damaged file has been told.
        if (!keepOwnPrefFile_)
            platform::prompts().messageBox(std::string(kMsgOwnPrefFailed) + "\n" + kMsgNoPrefFolder +
                                           PrefFolder().nativePath());
        return QuitAtStartUp();
    }
    // A notebook file that is there but cannot be read ends the start-up
    // with its own message: no older generation stands in for it.
    notebookPrefUnreadable_ = false;
    const bool loaded = LoadPrefQuil3() || (!notebookPrefUnreadable_ && LoadPrefQuil2()) ||
                        (!notebookPrefUnreadable_ && LoadPrefQuil());
    if (!loaded) {
        if (!notebookPrefUnreadable_)
            platform::prompts().messageBox(std::string(kMsgNotebookPrefFailed) + "\n" + kMsgNoNotebookPrefFile +
                                           PrefFolder().nativePath());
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
    // Answers given so far (the encoding questions of the own preference
    // file) are kept like at every quit; the start-up ends all the same, so
    // a failed write is only told. A file the user chose to keep, and a
    // preference folder that is not there, are left alone.
    int error = 0;
    if (!keepOwnPrefFile_ && PrefFolder().isFolder() && !SavePrefEx(&error))
        platform::prompts().messageBox(ownPrefNotSaved(error));
    Quit(0);
    return false;
}

void Application::Event_EnableMenuItems() {
    if (MenuItem* about = AppleAbout()) about->setEnabled(true);
}

bool Application::Event_CancelClose() {
    if (quitSettled_) return false;
    quitSettled_ = CloseApp();
    return !quitSettled_;
}

bool Application::CloseApp() {
    // Without the preference folder there is nothing to write to (as at
    // start-up, which cannot go on without it).
    if (keepOwnPrefFile_ || !PrefFolder().isFolder()) return true;
    int error = 0;
    if (SavePrefEx(&error)) return true;
    platform::DialogSpec spec;
    spec.icon = platform::DialogIcon::Caution;
    spec.message = ownPrefNotSaved(error);
    spec.explanation = kMsgOwnPrefNotSavedMore;
    spec.actionButton = kQuitAnyway;
    spec.cancelButton = kStay;
    return platform::prompts().showDialog(questionWindow(), spec) == platform::DialogResult::Action;
}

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
    MainWindowIface* w = Window1();
    if (w) {
        if (!w->isSetUp()) w->InitApp();
        w->showWindow();
    }
    // Saves that a previous run did not finish, over the main window.
    platform::TellUnfinishedSaves(w ? w->widget() : nullptr);
    return true;
}

namespace {
// Asks the quit question for a quit the framework starts; called off, the
// program stays, with the main window shown again where none is left.
class QuitQuestion : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != QCoreApplication::instance() || e->type() != QEvent::Quit) return false;
        if (!App().Event_CancelClose()) return false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) {
                e->ignore();
                return true;
            }
        App()._WinExch_Action();
        e->ignore();
        return true;
    }
};
} // namespace

QObject* InstallQuitQuestion(QApplication& qapp) {
    auto* question = new QuitQuestion(&qapp);
    qapp.installEventFilter(question);
    return question;
}

int RunApplication(QApplication& qapp) {
    // There is no menu bar without windows on this system: closing the last
    // window ends the program through the ordinary quit path.
    qapp.setQuitOnLastWindowClosed(true);
    InstallQuitQuestion(qapp);
    if (!StartUp()) return App().exitStatus();
    return qapp.exec();
}

} // namespace shell
