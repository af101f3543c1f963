#pragma once
// Converter windows opened the way the program opens them: a real main
// window on a fresh home makes them through the installed factory. The
// prompts record each save dialog's settings and can run a step while a
// save dialog is open.
#include "foundation/globals.h"
#include "importer/icaldlg.h"
#include "importer/window2.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/converterwindows.h"
#include "shell/filetypes.h"
#include "shell/menubar.h"
#include "shell/windows.h"
#include "support/temphome.h"
#include "zovozazor/window1.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace convtest {

class RecordingPrompts : public platform::ScopedScriptedPrompts {
public:
    std::vector<platform::FileDialogSpec> saveSpecs;
    // Runs once, inside the next save dialog.
    std::function<void()> duringSave;

    std::optional<platform::FileChoice> saveFile(platform::WindowRef parent,
                                                 const platform::FileDialogSpec& spec) override {
        saveSpecs.push_back(spec);
        if (auto step = std::exchange(duringSave, nullptr)) step();
        return ScriptedPrompts::saveFile(parent, spec);
    }
    // Called as each dialog (caution) comes up, before it is answered.
    std::function<void(const platform::DialogSpec&)> onDialog;
    platform::DialogResult showDialog(platform::WindowRef parent, const platform::DialogSpec& spec) override {
        if (onDialog) onDialog(spec);
        return ScriptedPrompts::showDialog(parent, spec);
    }
    void answerSave(const std::string& path) { answerFile(platform::FileChoice{path, 0}); }
    std::vector<std::string> cautions() const {
        std::vector<std::string> out;
        for (const Shown& s : shown)
            if (s.kind == Kind::Dialog) out.push_back(s.text);
        return out;
    }
};

inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An earlier file at a target, to tell a write from none.
inline void writeOld(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "old";
}

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::_InitFileTypes();
        const std::filesystem::path contents = std::filesystem::path(home_.path()) / "App.app" / "Contents";
        std::filesystem::create_directories(contents);
        std::filesystem::create_directory_symlink(std::filesystem::path(QM_RESOURCES_DIR), contents / "Resources");
        platform::setBundleContentsOverride(contents.string());
        shell::installWindow1Factory(&zovozazor::CreateWindow1);
        shell::installWindow2Factory([] { return new importer::Window2(); });
        Globals::gCR = "\n";
        out_ = std::filesystem::path(home_.path()) / "out";
        std::filesystem::create_directories(out_);
        Globals::gPrefS[Globals::gPrefS_DocFolderPosix] = out_.string();  // the main window lists it
    }
    void TearDown() override {
        platform::setWriteFailureHook(nullptr);
        importer::setICalDlgHook(nullptr);
        shell::DeleteConverterWindows();
        if (shell::Window1Exists()) delete shell::Window1()->widget();
        shell::installWindow1Factory(nullptr);
        shell::installWindow2Factory(nullptr);
        shell::MenuBar1::Reset();
        platform::setBundleContentsOverride("");
    }

    zovozazor::Window1& main() {
        auto* w = static_cast<zovozazor::Window1*>(shell::Window1()->widget());
        w->InitApp();
        return *w;
    }
    // A converter window opened by the main window on name and text.
    importer::Window2& open(const std::string& name, const std::string& text) {
        main().GenEditWin(name, text);
        return *static_cast<importer::Window2*>(shell::ConverterWindows().back());
    }
    static void edit(importer::Window2& w, const std::string& more) {
        w.EditField1()->moveCursor(QTextCursor::End);
        w.EditField1()->insertPlainText(QString::fromStdString(more));
    }
    // Every iCalendar options dialog from now on is answered by act, never
    // shown; pressing() answers with one button.
    static void answerICalDlg(importer::ICalDlgHook act) { importer::setICalDlgHook(std::move(act)); }
    static importer::ICalDlgHook pressing(QPushButton* (importer::iCalDlg::*button)() const) {
        return [button](importer::iCalDlg& d) { (d.*button)()->click(); };
    }
    static shell::MenuItem* entry(int64_t k) { return shell::Win()->Item(int(k) + 8); }
    std::string target(const std::string& name) const { return (out_ / name).string(); }

    testsupport::TempHome home_;
    RecordingPrompts prompts_;
    std::filesystem::path out_;
};

} // namespace convtest
