#pragma once
// The application object: the start-up sequence, the application-level menu
// commands and the quit path.
#include <cstdint>
#include <string>

class QApplication;

namespace shell {

inline constexpr const char* kPrefFolderName = "Quilmeret初期設定";
inline constexpr const char* kAppVersion = "1.1.0";
inline constexpr const char* kAppLongVersion = "Quilmeret III Vovizided 1.1.0";
inline constexpr const char* kAppName = "Quilmeret III Vovizided";

class Application {
public:
    // Framework events.
    void Event_Open();
    void Event_EnableMenuItems();
    bool Event_CancelClose();

    // Application-level menu commands; each answers true (handled).
    bool _AppleAbout_Action();
    bool _WinExch_Action();
    bool _WinBringAllFront_Action();
    bool _HelpReadme_Action();
    bool _WinData_Action();
    bool _HelpHelp_Action();

    void CloseApp();
    void ShowAboutPanel();
    // Start-up lock: three attempts; false when the third one failed (the
    // program then quits).
    bool GenPassDlg(const std::string& password);

    // The start-up sequence; false when it asked the program to quit.
    bool InitApp();
    void InitAppVal();

    // The program's own preference file.
    void InitPref();
    bool LoadPrefEx();
    void LoadPrefExTE();
    bool SavePrefEx();

    // The notebook application's preference files.
    bool LoadPrefQuil3();
    bool LoadPrefQuil2();
    bool LoadPrefQuil();
    void OpenPrefAdd();
    // Writes "pref2" from the arrays. False when nothing was written: no
    // preference folder, a documents-folder reference (slot 19) that is set
    // but does not resolve to a folder, a value its record cannot hold, or a
    // failed write; the old file then stays as it was. An empty slot 19 is
    // written as an empty block.
    bool SavePrefQuil2();

    // The day table.
    void OpenDays();

    // Window menu check marks: 0 main window, 1 data editor, k + 3 converter k.
    void MenuCheckDoc(int64_t code);

    bool pWinData = false;

    // Start-up state.
    bool prefsComplete() const { return prefsComplete_; }
    bool quitRequested() const { return quitRequested_; }
    int exitStatus() const { return exitStatus_; }
    // Ends the program with the given status (0 for every quit the program
    // itself requests).
    void Quit(int status = 0);

private:
    // Ends the start-up sequence with a quit through the close sequence;
    // answers false.
    bool QuitAtStartUp();

    bool prefsComplete_ = false;
    bool quitRequested_ = false;
    int exitStatus_ = 0;
};

// The single application object.
Application& App();
// Forgets the application object (tests start each run afresh).
void ResetApp();

// Process start up to the event loop; returns the exit status.
int RunApplication(QApplication& qapp);
// Everything RunApplication does before the event loop: false when the
// start-up sequence asked to quit.
bool StartUp();

} // namespace shell
