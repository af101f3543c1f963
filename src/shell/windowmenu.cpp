#include "shell/windowmenu.h"

#include "shell/app.h"
#include "shell/windows.h"

namespace shell {

namespace {
constexpr int kFixedItems = 8;
} // namespace

WinDoc::WinDoc() : MenuItem("WinDoc", QString()) {}

bool WinDoc::Event_Action() {
    MainWindowIface* w = Window1();
    return w ? w->WinDocSelected(Index) : false;
}

int64_t AppendWinDoc(const QString& title) {
    MenuItem* win = Win();
    if (!win) return -1;
    auto entry = std::make_unique<WinDoc>();
    entry->setText(title);
    entry->setName("WinDoc");
    entry->Index = win->Count() - kFixedItems;
    int64_t index = entry->Index;
    win->Append(std::move(entry));
    return index;
}

namespace {
void setWinDocVisible(int64_t k, bool visible) {
    MenuItem* win = Win();
    if (!win || k < 0 || k > win->Count() - kFixedItems - 1) return;
    win->Item(int(k) + kFixedItems)->setVisible(visible);
}
} // namespace

void HideWinDoc(int64_t k) { setWinDocVisible(k, false); }
void ShowWinDoc(int64_t k) { setWinDocVisible(k, true); }

// Window codes: 0 the main window, 1 the data editor, k + 3 converter window
// k (entry at position k + 8). A minimised window's item keeps its diamond.
// The windows are only looked at when they exist: this never brings a main
// window or a data editor into being.
void Application::MenuCheckDoc(int64_t n) {
    MenuItem* win = Win();
    MenuItem* exch = WinExch();
    MenuItem* data = WinData();
    if (!win) return;

    bool mainMinimized = Window1Exists() && Window1()->pMinimize();
    if (!mainMinimized && exch) exch->setChecked(false);

    bool dataMinimized = pWinData && Window6Exists() && Window6()->pMinimize();
    if (!dataMinimized && data) data->setChecked(false);

    for (int i = kFixedItems; i < win->Count(); ++i) win->Item(i)->setChecked(false);

    if (n == 0) {
        if (!mainMinimized && exch) exch->setChecked(true);
    } else if (n == 1) {
        if (pWinData && !dataMinimized && data) data->setChecked(true);
    } else if (n >= 3) {
        if (n + 5 < win->Count()) {
            MenuItem* entry = win->Item(int(n + 5));
            if (entry->Visible()) entry->setChecked(true);
        }
    }
}

} // namespace shell

namespace Globals {

void gSetMenuOnStateImage(shell::MenuItem* item, bool diamond) {
    if (!item) return;
    item->setDiamondOnState(diamond);
    item->setChecked(true);
}

} // namespace Globals
