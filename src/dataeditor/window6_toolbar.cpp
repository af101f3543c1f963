// The data editor's toolbar: building it, turning its clicks and menu
// choices into commands, validating its menu entries and keeping the enabled
// state of the save, save-as and export items.
#include "dataeditor/window6.h"

#include "dataeditor/toolbarrows.h"

#include "chrome/cocoatoolbar6.h"
#include "chrome/toolbar.h"
#include "platform/prompts.h"

namespace dataeditor {

namespace {

constexpr const char* kMsgUnknownSender = "No Define";

bool isButton(int tag) { return tag >= Window6::kTagSave && tag <= Window6::kTagShowFinder; }

} // namespace

void Window6::InitToolbar() {
    // The toolbar sits outside the content, which keeps its size.
    const int w = content_->width(), h = content_->height();
    chrome::CocoaToolBar6(
        this, [this](QObject* sender) { ToolbarItemClicked(sender); },
        [this](chrome::MenuItem* item) { return MenuItemClicked(item); });
    setContentSize(w, h);
    if (chrome::NativeToolbar* toolbar = chrome::toolbarOf(this)) toolbar->installEventFilter(this);
    ResetToolbarMode();
    ToolbarItemEnabled(false, false, false);
}

int Window6::TemporaryDisplayMode(int modeRead) {
    switch (modeRead) {
    case chrome::kDisplayModeDefault:
    case chrome::kDisplayModeIconAndLabel: return chrome::kDisplayModeIconOnly;
    case chrome::kDisplayModeIconOnly: return chrome::kDisplayModeLabelOnly;
    case chrome::kDisplayModeLabelOnly: return chrome::kDisplayModeIconAndLabel;
    default: return chrome::kDisplayModeDefault;
    }
}

// Passing through another mode makes the toolbar lay its items out anew.
void Window6::ResetToolbarMode() {
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(this);
    if (!toolbar) return;
    const int mode = toolbar->displayMode();
    toolbar->setDisplayMode(TemporaryDisplayMode(mode));
    toolbar->setDisplayMode(mode);
}

void Window6::ToolbarItemClicked(QObject* sender) {
    if (auto* control = qobject_cast<chrome::SegmentedControl*>(sender)) {
        const int tag = control->tagForSegment(control->selectedSegment());
        control->setSelectedForSegment(false, 0);
        if (isButton(tag)) runButton(tag);
        return;
    }
    auto* item = qobject_cast<chrome::MenuItem*>(sender);
    if (!item) {
        platform::prompts().messageBox(kMsgUnknownSender);
        return;
    }
    const int tag = item->tag();
    if (isButton(tag)) {
        runButton(tag);
    } else if (const std::optional<ToolbarRow> row = ToolbarRowOfTag(tag)) {
        if (CloseWin("intermit")) return;
        runRow(tag, *row);
    }
}

void Window6::runButton(int tag) {
    switch (tag) {
    // "保存" without a current file falls back to save-as inside SaveFile.
    case kTagSave: SaveFile("save"); break;
    case kTagSaveAs: SaveFile("saveAs"); break;
    case kTagSaveAsText: SaveFile("text"); break;
    case kTagShowFinder: ShowQuilDataFolder(); break;
    default: break;
    }
}

void Window6::runRow(int tag, const ToolbarRow& row) {
    const std::string kind = KindName(row.kind);
    switch (row.command) {
    case RowCommand::OpenFactoryCopy: OpenStd(kind); break;
    case RowCommand::OpenUserCopy: OpenAsup(kind); break;
    case RowCommand::OpenFile: OpenFileDoc(tag); break;
    case RowCommand::OpenText:
        if (row.kind == DataKind::Btag) {
            OpenFolder2();
        } else {
            pTagno = tag;
            OpenFileText2();
        }
        break;
    }
}

bool Window6::MenuItemClicked(chrome::MenuItem* item) {
    if (!item) return true;
    const int tag = item->tag();
    if (isButton(tag)) return pEnabled[size_t(tag - 600)];
    return true;
}

chrome::SegmentedControl* Window6::ToolbarItemGetButton(int tag) {
    return chrome::visibleControlWithTag(chrome::toolbarOf(this), tag);
}

void Window6::ToolbarItemEnabled(bool save, bool saveAs, bool exportText) {
    const std::pair<int, bool> states[] = {{kTagSave, save}, {kTagSaveAs, saveAs}, {kTagSaveAsText, exportText}};
    for (const auto& [tag, on] : states) {
        if (chrome::SegmentedControl* control = ToolbarItemGetButton(tag)) control->setEnabledForSegment(on, 0);
        pEnabled[size_t(tag - 600)] = on;
    }
    pEnabled[size_t(kTagShowFinder - 600)] = true;
    syncToolbarControls();
    if (chrome::NativeToolbar* toolbar = chrome::toolbarOf(this)) toolbar->validateVisibleItems();
}

// Items the user puts back into the toolbar, or that come out of the
// overflow menu, take the recorded states.
void Window6::syncToolbarControls() {
    chrome::applySegmentStates(chrome::toolbarOf(this), [this](int tag) -> std::optional<bool> {
        if (!isButton(tag)) return std::nullopt;
        return pEnabled[size_t(tag - 600)];
    });
}

} // namespace dataeditor
