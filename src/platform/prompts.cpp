/*
 * Keeps one installed Prompts behind a function-local pointer and falls back to a silent
 * implementation that answers dialogs by their buttons and every other prompt with nothing.
 * ScriptedPrompts records each prompt in shown and pops an answer from the front of its queue only
 * when its type fits the prompt, otherwise giving the silent result. Its save dialog routes the
 * caller's replace question through showDialog, so that question is recorded and takes a queued
 * dialog answer too.
 */
#include "platform/prompts.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

class SilentPrompts : public Prompts {
public:
    DialogResult showDialog(WindowRef, const DialogSpec& spec) override {
        if (spec.cancelButton) return DialogResult::Cancel;
        return spec.actionButton ? DialogResult::Action : DialogResult::None;
    }
    void messageBox(const std::string&) override {}
    std::string askPassword(WindowRef, const std::string&) override { return {}; }
    std::optional<FileChoice> openFile(WindowRef, const FileDialogSpec&) override { return std::nullopt; }
    std::optional<FileChoice> saveFile(WindowRef, const FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> selectFolder(WindowRef, const FileDialogSpec&) override { return std::nullopt; }
};

SilentPrompts& silent() {
    static SilentPrompts s;
    return s;
}

// Returns the pointer itself by reference, so setPrompts and the ScriptedPrompts destructor change
// what prompts() sees.
Prompts*& current() {
    static Prompts* p = nullptr;
    return p;
}

} // namespace

Prompts& prompts() {
    Prompts* p = current();
    return p ? *p : silent();
}

void setPrompts(Prompts* p) { current() = p; }

// Clears the installation only while it is still this object, so a destroyed recorder is never
// handed out and another installed Prompts stays.
ScriptedPrompts::~ScriptedPrompts() {
    if (current() == this) current() = nullptr;
}

void ScriptedPrompts::answerFolder(std::optional<std::string> p) {
    // A folder answer is queued as a file choice with accessory selection 0, so nextFile serves
    // folders and files alike.
    if (p) answers.emplace_back(std::optional<FileChoice>(FileChoice{*p, 0}));
    else answers.emplace_back(std::optional<FileChoice>());
}

DialogResult ScriptedPrompts::showDialog(WindowRef parent, const DialogSpec& spec) {
    Shown s{Kind::Dialog, parent, spec.message, spec.explanation, {}};
    s.cancelIsDefault = spec.cancelIsDefault;
    for (const auto* b : {&spec.alternateButton, &spec.secondAlternateButton, &spec.cancelButton, &spec.actionButton})
        if (*b) s.buttons.push_back(**b);
    shown.push_back(std::move(s));
    // An answer of another type at the front stays queued for a later prompt.
    if (!answers.empty() && std::holds_alternative<DialogResult>(answers.front())) {
        DialogResult r = std::get<DialogResult>(answers.front());
        answers.pop_front();
        return r;
    }
    return silent().showDialog(parent, spec);
}

void ScriptedPrompts::messageBox(const std::string& text) {
    shown.push_back({Kind::MessageBox, nullptr, text, {}, {"OK"}});
}

std::string ScriptedPrompts::askPassword(WindowRef parent, const std::string& prompt) {
    shown.push_back({Kind::Password, parent, prompt, {}, {"OK"}});
    if (!answers.empty() && std::holds_alternative<std::string>(answers.front())) {
        std::string s = std::get<std::string>(answers.front());
        answers.pop_front();
        return s;
    }
    return {};
}

std::optional<FileChoice> ScriptedPrompts::nextFile() {
    if (!answers.empty() && std::holds_alternative<std::optional<FileChoice>>(answers.front())) {
        auto f = std::get<std::optional<FileChoice>>(answers.front());
        answers.pop_front();
        return f;
    }
    return std::nullopt;
}

std::optional<FileChoice> ScriptedPrompts::openFile(WindowRef parent, const FileDialogSpec& spec) {
    shown.push_back({Kind::OpenFile, parent, spec.title, spec.prompt, {}});
    return nextFile();
}

std::optional<FileChoice> ScriptedPrompts::saveFile(WindowRef parent, const FileDialogSpec& spec) {
    shown.push_back({Kind::SaveFile, parent, spec.title, spec.defaultName, {}, spec.newNameOnly});
    for (;;) {
        std::optional<FileChoice> chosen = nextFile();
        if (!chosen || !spec.replaceQuestion) return chosen;
        std::error_code ec;
        const std::filesystem::path path(chosen->path);
        // With an error_code, exists reports false on failure, so a path that cannot be checked is
        // taken without asking.
        if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec)) return chosen;
        const std::optional<DialogSpec> question = spec.replaceQuestion(chosen->path);
        // A null question or an Action answer takes the name; any other answer, including the
        // silent Cancel from an empty queue, loops to the next file answer, and an exhausted queue
        // ends with nullopt.
        if (!question || showDialog(parent, *question) == DialogResult::Action) return chosen;
        // Declined: the dialog is still open; the next file answered is the
        // name chosen next.
    }
}

std::optional<std::string> ScriptedPrompts::selectFolder(WindowRef parent, const FileDialogSpec& spec) {
    shown.push_back({Kind::SelectFolder, parent, spec.title, spec.prompt, {}});
    auto f = nextFile();
    if (!f) return std::nullopt;
    return f->path;
}

std::vector<std::string> ScriptedPrompts::messageBoxes() const {
    std::vector<std::string> out;
    for (const auto& s : shown)
        if (s.kind == Kind::MessageBox) out.push_back(s.text);
    return out;
}

} // namespace platform
