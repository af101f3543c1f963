#pragma once
// Every modal interaction with the user goes through one interface: message
// dialogs (sheets over a window, or free-standing), application-modal
// message boxes, the password prompt and the file dialogs. The program
// installs the Qt implementation; tests install ScriptedPrompts.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QWidget;

namespace platform {

using WindowRef = QWidget*;

enum class DialogIcon { Caution, Note, Stop };

// A message dialog with up to four buttons by role; an absent caption
// hides the button.
struct DialogSpec {
    DialogIcon icon = DialogIcon::Caution;
    std::string message;
    std::string explanation;
    std::optional<std::string> actionButton;     // default button (Return)
    std::optional<std::string> cancelButton;     // answers Escape
    std::optional<std::string> alternateButton;  // a third choice
    std::optional<std::string> secondAlternateButton;  // a fourth choice, beside the third
    // Return presses the cancel button instead of the action button: for a
    // question whose action cannot be undone.
    bool cancelIsDefault = false;
};

enum class DialogResult { Alternate = 0, Cancel = 1, Action = 2, None = 3, SecondAlternate = 4 };

struct FileDialogSpec {
    std::string title;
    std::string prompt;                // button caption / message
    std::string startFolder;           // native path; empty = the dialog's own choice
    std::string defaultName;           // save dialogs
    // Save dialogs for something that never replaces: a name already taken
    // is refused in the dialog's own words (the dialog stays open) instead of
    // the question whether to replace it.
    bool newNameOnly = false;
    std::vector<std::string> extensions;  // allowed extensions without dots; empty = any
    // Save dialogs: asked about a name chosen where a file is already there
    // (links followed). A question it gives takes the place of the dialog's
    // own replace question, and only its action button takes the name;
    // any other answer leaves the dialog open for another name (scripted:
    // the next file answer is that name). Nothing given: the dialog's own.
    std::function<std::optional<DialogSpec>(const std::string& path)> replaceQuestion;
    // Optional accessory pop-up (for example a text-encoding choice).
    std::string accessoryTitle;
    std::vector<std::string> accessoryItems;
    int accessorySelection = 0;
};

struct FileChoice {
    std::string path;
    int accessorySelection = 0;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual DialogResult showDialog(WindowRef parent, const DialogSpec& spec) = 0;
    // Application-modal message box with one OK button.
    virtual void messageBox(const std::string& text) = 0;
    // Password entry; the dialog has no cancel, so some text always comes back.
    virtual std::string askPassword(WindowRef parent, const std::string& prompt) = 0;
    virtual std::optional<FileChoice> openFile(WindowRef parent, const FileDialogSpec& spec) = 0;
    virtual std::optional<FileChoice> saveFile(WindowRef parent, const FileDialogSpec& spec) = 0;
    virtual std::optional<std::string> selectFolder(WindowRef parent, const FileDialogSpec& spec) = 0;
};

// The installed prompts. Before anything is installed a silent stand-in
// answers every dialog with its cancel button (or nothing).
Prompts& prompts();
// Installs p (not owned); nullptr restores the silent stand-in.
void setPrompts(Prompts* p);

// Records what was shown and answers from a queue, for tests.
class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Dialog, MessageBox, Password, OpenFile, SaveFile, SelectFolder };
    struct Shown {
        Kind kind;
        WindowRef parent = nullptr;
        std::string text;          // message, message box text or prompt/title
        std::string explanation;
        std::vector<std::string> buttons;  // visible captions: alternate, second alternate, cancel, action
        bool newNameOnly = false;  // save dialogs
        bool cancelIsDefault = false;  // dialogs: Return presses the cancel button
    };
    using Answer = std::variant<DialogResult, std::string, std::optional<FileChoice>>;

    ScriptedPrompts() = default;
    ~ScriptedPrompts() override;

    // Queue answers in the order the prompts will be shown.
    void answerDialog(DialogResult r) { answers.emplace_back(r); }
    void answerPassword(std::string s) { answers.emplace_back(std::move(s)); }
    void answerFile(std::optional<FileChoice> f) { answers.emplace_back(std::move(f)); }
    void answerFolder(std::optional<std::string> p);

    std::vector<Shown> shown;
    std::deque<Answer> answers;

    DialogResult showDialog(WindowRef parent, const DialogSpec& spec) override;
    void messageBox(const std::string& text) override;
    std::string askPassword(WindowRef parent, const std::string& prompt) override;
    std::optional<FileChoice> openFile(WindowRef parent, const FileDialogSpec& spec) override;
    std::optional<FileChoice> saveFile(WindowRef parent, const FileDialogSpec& spec) override;
    std::optional<std::string> selectFolder(WindowRef parent, const FileDialogSpec& spec) override;

    // Texts of every message box shown, in order.
    std::vector<std::string> messageBoxes() const;

private:
    std::optional<FileChoice> nextFile();
};

// Installs a ScriptedPrompts for the lifetime of the object.
class ScopedScriptedPrompts : public ScriptedPrompts {
public:
    ScopedScriptedPrompts() { setPrompts(this); }
    ~ScopedScriptedPrompts() override { setPrompts(nullptr); }
};

} // namespace platform
