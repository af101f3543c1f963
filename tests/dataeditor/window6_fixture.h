#pragma once
// A data editor on a fresh home: scripted prompts, the program's bundle
// pictures, the notebook application looked for in the home's Applications
// folder only, and the window made through the shell's accessor as the
// Window menu makes it.
#include "chrome/cocoatoolbar6.h"
#include "chrome/toolbar.h"
#include "dataeditor/datalocations.h"
#include "dataeditor/window6.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/filetypes.h"
#include "shell/menubar.h"
#include "shell/windows.h"
#include "support/datafilebuilder.h"
#include "support/temphome.h"

#include <QApplication>
#include <QMenu>
#include <QTreeWidget>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace w6test {

using platform::DialogResult;
using Kind = platform::ScriptedPrompts::Kind;
using Words = std::vector<std::pair<std::string, std::string>>;

class Window6Test : public ::testing::Test {
protected:
    void SetUp() override {
        shell::_InitFileTypes();
        const std::filesystem::path contents = std::filesystem::path(home_.path()) / "Program.app" / "Contents";
        std::filesystem::create_directories(contents);
        std::filesystem::create_directory_symlink(std::filesystem::path(QM_RESOURCES_DIR), contents / "Resources");
        platform::setBundleContentsOverride(contents.string());
        applications_ = home_.home().child("Applications");
        dataeditor::SetApplicationFoldersOverride({applications_});
        dataeditor::Window6::setFolderOpener([this](const std::string& path) {
            shownFolders_.push_back(path);
            return true;
        });
        installFactory();
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "Quilmeret Data Folder";
    }
    void TearDown() override {
        closeWindow();
        shell::installWindow6Factory(nullptr);
        shell::MenuBar1::Reset();
        dataeditor::SetApplicationFoldersOverride({});
        dataeditor::Window6::setFolderOpener(nullptr);
        platform::setBundleContentsOverride("");
        platform::setWriteFailureHook(nullptr);
    }
    virtual void installFactory() { shell::installWindow6Factory(&dataeditor::CreateWindow6); }

    // The data editor as the Window menu's "データ編集" opens it.
    dataeditor::Window6& open() {
        shell::App()._WinData_Action();
        QApplication::processEvents();
        return *static_cast<dataeditor::Window6*>(shell::Window6()->widget());
    }
    void closeWindow() {
        if (shell::Window6Exists()) delete static_cast<dataeditor::Window6*>(shell::Window6()->widget());
    }

    // --- Places ------------------------------------------------------------------------
    platform::FolderItem factoryFolder() const {
        return applications_.child("Quilmeret III.app").child("Contents").child("Resources").child("Quilmeret Data");
    }
    platform::FolderItem supportFolder() const {
        return platform::SpecialFolder::ApplicationSupport().child("Quilmeret III");
    }
    platform::FolderItem userFolder() const { return supportFolder().child("Quilmeret Data"); }
    platform::FolderItem picked(const std::string& name) const { return home_.home().child("picked").child(name); }

    static void put(const platform::FolderItem& file, const std::string& bytes) {
        ASSERT_TRUE(testsupport::WriteDataFile(file, bytes)) << file.nativePath();
    }
    // The bytes written as the picked file name, opened in a fresh window
    // through the "開く" row of tag.
    dataeditor::Window6& openPicked(int tag, const std::string& name, const std::string& bytes) {
        put(picked(name), bytes);
        dataeditor::Window6& w = open();
        prompts_.answerFile(platform::FileChoice{picked(name).nativePath(), 0});
        chooseRow(w, tag);
        return w;
    }
    // Factory and user copies of the item list and the word list.
    void installBoth() {
        put(factoryFolder().child("ckid"), testsupport::CkidFile({"工場A", "工場B"}));
        put(factoryFolder().child("word"), testsupport::WordFile({{"工場語", "工場タグ"}}));
        put(userFolder().child("ckid"), testsupport::CkidFile({"利用者A", "利用者B", "利用者C"}));
        put(userFolder().child("word"), testsupport::WordFile({{"語1", "タグ1"}, {"語2", ""}}));
    }

    // --- Toolbar ------------------------------------------------------------------------------
    // Chooses the row of that tag in its pull-down menu (611 to 639) or in its
    // item's menu form (654 to 679), as the user does.
    static void chooseRow(dataeditor::Window6& w, int tag) {
        chrome::NativeToolbar* toolbar = chrome::toolbarOf(&w);
        ASSERT_NE(toolbar, nullptr);
        for (chrome::ToolbarItem* item : toolbar->items()) {
            auto* control = qobject_cast<chrome::SegmentedControl*>(item->view());
            if (!control || !control->showsMenuIndicatorForSegment(0)) continue;
            for (QMenu* menu : {control->menuForSegment(0), item->menuFormRepresentation()->menu()}) {
                toolbar->target()->validateMenu(menu);
                for (QAction* a : menu->actions()) {
                    auto* row = qobject_cast<chrome::MenuItem*>(a);
                    if (row && row->tag() == tag) {
                        ASSERT_TRUE(row->isEnabled());
                        row->trigger();
                        return;
                    }
                }
            }
        }
        FAIL() << "no row " << tag;
    }
    static void click(dataeditor::Window6& w, int tag) {
        chrome::SegmentedControl* control = w.ToolbarItemGetButton(tag);
        ASSERT_NE(control, nullptr) << tag;
        ASSERT_TRUE(control->isEnabledForSegment(0)) << tag;
        control->click();
    }
    // The save, save-as and export items' states as their controls show them.
    static std::vector<bool> shownStates(dataeditor::Window6& w) {
        std::vector<bool> states;
        for (int tag : {602, 603, 604, 605}) states.push_back(w.ToolbarItemGetButton(tag)->isEnabledForSegment(0));
        return states;
    }

    // --- Lists ------------------------------------------------------------------------------
    static std::vector<std::string> items(const dataeditor::Window6& w) { return w.ckidRows(); }
    static Words words(const dataeditor::Window6& w) {
        Words out;
        for (const auto& r : w.wordRows()) out.push_back({r.item, r.tag});
        return out;
    }
    // Types into a cell as the user does after a double-click.
    static void edit(QTreeWidget* list, int row, int column, const std::string& text) {
        list->topLevelItem(row)->setText(column, QString::fromStdString(text));
    }

    // --- What the user was shown ------------------------------------------------------------
    std::vector<std::string> dialogTexts() const {
        std::vector<std::string> out;
        for (const auto& s : prompts_.shown)
            if (s.kind == Kind::Dialog) out.push_back(s.text);
        return out;
    }
    size_t shownCount(Kind kind) const {
        size_t n = 0;
        for (const auto& s : prompts_.shown) n += s.kind == kind;
        return n;
    }

    testsupport::TempHome home_;
    platform::ScopedScriptedPrompts prompts_;
    platform::FolderItem applications_;
    std::vector<std::string> shownFolders_;
};

} // namespace w6test
