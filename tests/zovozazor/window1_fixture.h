#pragma once
// A main window on a fresh home: scripted prompts, the program's bundle
// pictures, the window made through the shell's accessor (as the program
// makes it) and set up from the preferences the test put in place.
#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/filetypes.h"
#include "shell/menubar.h"
#include "shell/windows.h"
#include "support/temphome.h"
#include "zovozazor/doclist.h"
#include "zovozazor/window1.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace w1test {

// A main window that records what it would hand to converter windows.
class RecordingWindow1 : public zovozazor::Window1 {
public:
    struct Opened {
        std::string name, text;
    };
    std::vector<Opened> opened;
    void GenEditWin(const std::string& name, const std::string& text) override { opened.push_back({name, text}); }
};

inline void writeFile(const std::filesystem::path& p, const std::string& data) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Window1Test : public ::testing::Test {
protected:
    void SetUp() override {
        shell::_InitFileTypes();
        // The bundle's resources are the project's pictures.
        const std::filesystem::path contents = std::filesystem::path(home_.path()) / "App.app" / "Contents";
        std::filesystem::create_directories(contents);
        std::filesystem::create_directory_symlink(
            std::filesystem::path(QM_RESOURCES_DIR), contents / "Resources");
        platform::setBundleContentsOverride(contents.string());
        shell::installWindow1Factory([] { return new RecordingWindow1(); });
        root_ = std::filesystem::path(home_.path()) / "docs";
        std::filesystem::create_directories(root_);
        Globals::gOSVer = 1100;
        Globals::gBigSur = true;
        Globals::gPrefEx[Globals::gPrefEx_InEnc] = 1;
        Globals::gPrefEx[Globals::gPrefEx_OutEnc] = 1;
    }
    void TearDown() override {
        closeWindow();
        shell::installWindow1Factory(nullptr);
        shell::MenuBar1::Reset();
        platform::setBundleContentsOverride("");
        platform::setWriteFailureHook(nullptr);
        platform::setReadErrorHook(nullptr);
    }

    // The window, set up now (the preferences are complete in the test).
    RecordingWindow1& open() {
        auto* w = static_cast<RecordingWindow1*>(shell::Window1());
        w->InitApp();
        return *w;
    }
    RecordingWindow1& openShown() {
        RecordingWindow1& w = open();
        w.show();
        QApplication::processEvents();
        return w;
    }
    void closeWindow() {
        if (shell::Window1Exists()) delete static_cast<zovozazor::Window1*>(shell::Window1()->widget());
    }

    // Lists `folder` as the notebook's documents folder.
    void listFolder(const std::filesystem::path& folder) {
        Globals::gPrefS[Globals::gPrefS_DocFolderPosix] = folder.string();
    }

    // Column texts of every row, top to bottom.
    static std::vector<std::vector<std::string>> rows(const zovozazor::Window1& w) {
        std::vector<std::vector<std::string>> out;
        zovozazor::DocList* list = w.Listbox1();
        for (int64_t r = 0; r < list->ListCount(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < 6; ++c) cells.push_back(list->Cell(r, c).toStdString());
            out.push_back(cells);
        }
        return out;
    }
    static int64_t rowNamed(const zovozazor::Window1& w, const std::string& name) {
        zovozazor::DocList* list = w.Listbox1();
        for (int64_t r = 0; r < list->ListCount(); ++r)
            if (list->Cell(r, 0).toStdString() == name) return r;
        return -1;
    }
    static std::string shownText(const zovozazor::Window1& w) { return w.EditField1()->toPlainText().toStdString(); }

    testsupport::TempHome home_;
    platform::ScopedScriptedPrompts prompts_;
    std::filesystem::path root_;
};

} // namespace w1test
