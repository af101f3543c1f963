// The main window's menu commands and its toolbar: the six commands it
// handles, the export command's enabled state, the toolbar with its click
// and menu-validation handlers and the items' enabled states.
#include "zovozazor/window1.h"

#include "chrome/cocoatoolbar.h"
#include "chrome/toolbar.h"
#include "platform/prompts.h"
#include "shell/menubar.h"
#include "shell/prefdlg.h"
#include "zovozazor/doclist.h"

#include <QPlainTextEdit>

namespace zovozazor {

namespace {
constexpr const char* kMsgUnknownSender = "No Define";
} // namespace

void Window1::AddMenuHandlers() {
    shell::MenuBar1& bar = shell::MenuBar1::Instance();
    bar.AddHandler(this, "EditPreferences", [this] { return _EditPreferences_Action(); });
    bar.AddHandler(this, "FileOpenText", [this] { return _FileOpenText_Action(); });
    bar.AddHandler(this, "FileSaveText", [this] { return _FileSaveText_Action(); });
    bar.AddHandler(this, "WinCollapse", [this] { return _WinCollapse_Action(); });
    bar.AddHandler(this, "WinZoom", [this] { return _WinZoom_Action(); });
    bar.AddHandler(this, "FileOpenDoc", [this] { return _FileOpenDoc_Action(); });
    bar.AddEnabler(this, [this] { Event_EnableMenuItems(); });
}

void Window1::Event_EnableMenuItems() {
    shell::MenuItem* item = FileSaveText();
    if (!item) return;
    const int64_t r = listbox1_->ListIndex();
    item->setEnabled(r >= 0 && kindOfRow(r) > 0 && docTextShown_);
}

bool Window1::_EditPreferences_Action() {
    ShowPrefDlg();
    return true;
}

// The preferences dialog over the two text-encoding settings; they reach the
// preference file at quit.
void Window1::ShowPrefDlg() { shell::RunPrefDlg(this); }

bool Window1::_FileOpenText_Action() {
    OpenFileText2();
    return true;
}

bool Window1::_FileSaveText_Action() {
    PutText(ShownText());
    return true;
}

bool Window1::_WinCollapse_Action() {
    showMinimized();
    return true;
}

bool Window1::_WinZoom_Action() {
    showMaximized();
    return true;
}

bool Window1::_FileOpenDoc_Action() {
    OpenFileDoc();
    return true;
}

void Window1::InitToolbar() {
    // The toolbar sits outside the content, which keeps its size.
    const int w = Width(), h = Height();
    chrome::CocoaToolBar(
        this, [this](QObject* sender) { ToolbarItemClicked(sender); },
        [this](chrome::MenuItem* item) { return MenuItemClicked(item); });
    setContentSize(w, h);
    fitHeightToScreen();
    // Items the user adds later take the recorded states.
    if (chrome::NativeToolbar* toolbar = chrome::toolbarOf(this)) toolbar->installEventFilter(this);
    ToolbarItemEnabled(true, true, false, true);
}

void Window1::ToolbarItemClicked(QObject* sender) {
    int64_t tag = 0;
    if (auto* control = qobject_cast<chrome::SegmentedControl*>(sender)) {
        tag = control->tagForSegment(control->selectedSegment());
        control->setSelectedForSegment(false, 0);
    } else if (auto* item = qobject_cast<chrome::MenuItem*>(sender)) {
        tag = item->tag();
    } else {
        platform::prompts().messageBox(kMsgUnknownSender);
        return;
    }
    switch (tag) {
    case kTagOpenText: OpenFileText2(); break;
    case kTagOpenDoc: OpenFileDoc(); break;
    case kTagExport: PutText(ShownText()); break;
    case kTagCopyFolder: CopyToCloud(); break;
    default: break;
    }
}

bool Window1::MenuItemClicked(chrome::MenuItem* item) {
    if (!item) return true;
    const int tag = item->tag();
    if (tag >= 101 && tag <= 108) return pEnabled[size_t(tag - 100)];
    return true;
}

chrome::SegmentedControl* Window1::ToolbarItemGetButton(int64_t tag) {
    return chrome::visibleControlWithTag(chrome::toolbarOf(this), int(tag));
}

void Window1::ToolbarItemEnabled(bool openText, bool openDoc, bool exportText, bool copyFolder) {
    const std::pair<int, bool> states[] = {
        {kTagOpenText, openText}, {kTagOpenDoc, openDoc}, {kTagExport, exportText}, {kTagCopyFolder, copyFolder}};
    for (const auto& [tag, on] : states) {
        if (chrome::SegmentedControl* control = ToolbarItemGetButton(tag)) control->setEnabledForSegment(on, 0);
        pEnabled[size_t(tag - 100)] = on;
    }
    syncToolbarControls();
    if (chrome::NativeToolbar* toolbar = chrome::toolbarOf(this)) toolbar->validateVisibleItems();
}

// The recorded states reach every item's control, also one that is in the
// overflow menu now or that the user adds later.
void Window1::syncToolbarControls() {
    chrome::applySegmentStates(chrome::toolbarOf(this), [this](int tag) -> std::optional<bool> {
        if (tag < 101 || tag > 108) return std::nullopt;
        return pEnabled[size_t(tag - 100)];
    });
}

} // namespace zovozazor
