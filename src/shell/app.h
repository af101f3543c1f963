#pragma once
// The application object: the start-up sequence, the application-level menu
// commands and the quit path.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"

class QApplication;
class QObject;

namespace shell {

inline constexpr const char* kPrefFolderName = "Quilmeret初期設定";
inline constexpr const char* kAppVersion = "1.1.0";
inline constexpr const char* kAppLongVersion = "Quilmeret III Vovizided 1.1.0";
inline constexpr const char* kAppName = platform::kProgramName;

// What pointing the notebook's settings at another documents folder came to.
struct PrefQuilRewrite {
    enum class Outcome {
        Written,
        NoFolder,     // no preference folder
        NoFile,       // no settings file of any generation in it
        Unreadable,   // the file the notebook reads cannot be read
        Damaged,      // it ends inside a record
        Unfit,        // the new folder cannot be stored in it (too long, not text of the file)
        WriteFailed,  // it could not be replaced
    };
    Outcome outcome = Outcome::NoFolder;
    // The file the notebook reads; the preference folder for NoFolder and NoFile.
    std::string file;
    int error = 0;  // the system's error number where one stopped it
    bool written() const { return outcome == Outcome::Written; }
};

class Application {
public:
    // Framework events.
    void Event_Open();
    void Event_EnableMenuItems();
    // The quit question, asked before any window closes: writes the
    // program's own settings (CloseApp) and answers true when the quit is
    // called off. Once answered false it answers false without asking again
    // until QuitAbandoned.
    bool Event_CancelClose();
    // A quit that went on past the question stopped after all (a window
    // stayed open): the next quit asks again.
    void QuitAbandoned() { quitSettled_ = false; }

    // Application-level menu commands; each answers true (handled).
    bool _AppleAbout_Action();
    bool _WinExch_Action();
    bool _WinBringAllFront_Action();
    bool _HelpReadme_Action();
    bool _WinData_Action();
    bool _HelpHelp_Action();

    // Writes the program's own settings; when they cannot be written, says
    // so (the file and the cause) and asks whether to quit all the same.
    // True when the quit goes on.
    bool CloseApp();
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
    // False when nothing was written (no preference folder, a value its
    // record cannot hold, a failed write); error, when given, receives the
    // system's error number (0 for a value that does not fit).
    bool SavePrefEx(int* error = nullptr);
    // The question for an own settings file that is damaged, or cannot be
    // read: true to go on with the defaults, false to quit and leave the file
    // as it is.
    bool GoOnWithoutOwnPrefFile(const platform::FolderItem& file, bool damaged);
    // The program's own settings file ("prefEx3" in the preference folder).
    static platform::FolderItem PrefExFile();

    // The notebook application's preference files. A file that is there but
    // cannot be read is told (the loader answers false and start-up ends); a
    // damaged one is told and what it held up to the damage is used.
    bool LoadPrefQuil3();
    bool LoadPrefQuil2();
    bool LoadPrefQuil();
    void OpenPrefAdd();
    // Points the notebook's settings at another documents folder, in the
    // settings file the notebook reads ("pref3", else "pref2", else "pref"):
    // the documents-folder reference (slot 19) and its native path (slot
    // 39), each where the file holds one, become docFolder (a native path of
    // an existing folder); the board document's name (slot 14) becomes what
    // boardName makes of it. Every other byte of the file stays as it was;
    // when anything stops the rewrite the file is untouched.
    PrefQuilRewrite SavePrefQuil2(const std::string& docFolder,
                                  const std::function<std::string(const std::string&)>& boardName);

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
    bool quitSettled_ = false;
    // The user chose to leave a damaged or unreadable own settings file as
    // it is: nothing writes it before the program ends.
    bool keepOwnPrefFile_ = false;
    // The notebook's settings file that start-up reads is there but could not
    // be read (its loader has said so).
    bool notebookPrefUnreadable_ = false;
    bool quitRequested_ = false;
    int exitStatus_ = 0;
};

// Lets a quit that does not come from QuitApplication (the last window
// closed, the session ending) ask the quit question and be called off.
// Answers the object that asks (owned by qapp; deleting it ends the asking).
QObject* InstallQuitQuestion(QApplication& qapp);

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
