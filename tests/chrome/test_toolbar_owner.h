/*
 * Test scaffolding for the chrome tests: a window that owns a toolbar, and a fixture that sets up
 * a temporary home and bundle. InitToolbar builds the toolbar through chrome::CocoaToolBar, with
 * click and validation handlers bound to this window, and then sets the initial enabled flags.
 * Each recognised click is recorded by sender and by tag in the public vectors. Validation answers
 * from pEnabled, and ToolbarItemEnabled keeps pEnabled and the buttons in step. ChromeTest points
 * the bundle contents override at a temporary copy of the needed pictures for the length of each
 * test.
 */
#pragma once
// A small window that owns a main toolbar the way the main window does: it
// builds the toolbar with its own click and validation handlers, keeps the
// enabled flags by tag, and enables the items' controls itself.
#include "chrome/cocoatoolbar.h"
#include "chrome/toolbar.h"
#include "support/temphome.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace chrometest {

class OwnerWindow : public QMainWindow {
public:
    OwnerWindow() { resize(900, 300); }

    // The index is the tag minus 100, so tag 105 is pEnabled[5]. Every flag starts false, so tags
    // 101 to 108 validate as disabled until ToolbarItemEnabled writes them.
    std::array<bool, 11> pEnabled{};
    std::vector<int> clickedTags;
    std::vector<QObject*> senders;
    int unknownSenders = 0;

    void InitToolbar() {
        chrome::CocoaToolBar(
            this, [this](QObject* sender) { ToolbarItemClicked(sender); },
            [this](chrome::MenuItem* item) { return MenuItemClicked(item); });
        // This runs after the toolbar exists so that ToolbarItemGetButton can find the buttons:
        // open text, open document and copy folder start enabled, and export text starts disabled.
        ToolbarItemEnabled(true, true, false, true);
    }

    void ToolbarItemClicked(QObject* sender) {
        int tag = 0;
        if (auto* control = qobject_cast<chrome::SegmentedControl*>(sender)) {
            // The tag comes from the current selection, so it must be read before segment 0's
            // selection is cleared on the next line.
            tag = control->tagForSegment(control->selectedSegment());
            control->setSelectedForSegment(false, 0);
        } else if (auto* item = qobject_cast<chrome::MenuItem*>(sender)) {
            tag = item->tag();
        } else {
            // Any other sender is only counted, so senders and clickedTags always grow together
            // and stay the same length.
            ++unknownSenders;
            return;
        }
        senders.push_back(sender);
        clickedTags.push_back(tag);
    }

    bool MenuItemClicked(chrome::MenuItem* item) {
        const int tag = item->tag();
        // Tags 101 to 108 answer from the flags; for example, tag 105 right after InitToolbar
        // gives false. Any other tag is always enabled.
        if (tag >= 101 && tag <= 108) return pEnabled[size_t(tag - 100)];
        return true;
    }

    chrome::SegmentedControl* ToolbarItemGetButton(int tag) {
        chrome::NativeToolbar* tb = chrome::toolbarOf(this);
        if (!tb) return nullptr;
        for (chrome::ToolbarItem* item : tb->visibleItems()) {
            auto* control = qobject_cast<chrome::SegmentedControl*>(item->view());
            // A button is matched by the tag of its segment 0, and the first visible match wins.
            // The method returns null when there is no toolbar or no match.
            if (control && control->tagForSegment(0) == tag) return control;
        }
        return nullptr;
    }

    void ToolbarItemEnabled(bool openText, bool openDoc, bool exportText, bool copyFolder) {
        const std::pair<int, bool> flags[] = {{101, openText}, {102, openDoc}, {105, exportText}, {108, copyFolder}};
        for (auto [tag, on] : flags) {
            // The flag is stored even when no button is found, so menu validation still follows
            // the requested state.
            if (chrome::SegmentedControl* c = ToolbarItemGetButton(tag)) c->setEnabledForSegment(on, 0);
            pEnabled[size_t(tag - 100)] = on;
        }
    }

    chrome::NativeToolbar* toolbar() { return chrome::toolbarOf(this); }

    chrome::ToolbarItem* item(const char* identifier) {
        for (chrome::ToolbarItem* it : toolbar()->items())
            if (it->itemIdentifier() == QLatin1String(identifier)) return it;
        return nullptr;
    }
};

// A fresh home (settings go to its XDG_CONFIG_HOME) and a bundle whose
// resources are the project's committed pictures.
class ChromeTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path contents = fs::path(bundle_.path().toStdString()) / "Contents";
        fs::create_directories(contents / "Resources");
        const fs::path source = fs::path(QM_RESOURCES_DIR);
        for (const char* name : {"arrow.up.doc.png", "square.and.arrow.up.png", "arrow.down.doc.png", "folder.png",
                                 "square.and.arrow.down.png", "square.and.arrow.down_.fill.png",
                                 "arrowshape.turn.up.right.png"}) {
            std::error_code ec;
            fs::copy_file(source / name, contents / "Resources" / name, ec);
            // ASSERT_FALSE returns from SetUp on a failed copy, so the override on the last line
            // is then never set.
            ASSERT_FALSE(ec) << name << ": " << ec.message();
        }
        contents_ = contents.string();
        // From here until TearDown, bundle resources resolve to the temporary folder that holds
        // only the pictures copied above.
        platform::setBundleContentsOverride(contents_);
    }
    void TearDown() override { platform::setBundleContentsOverride(""); }

    std::string resourcesFolder() const { return contents_ + "/Resources"; }

    testsupport::TempHome home_;
    QTemporaryDir bundle_;
    std::string contents_;
};

} // namespace chrometest
