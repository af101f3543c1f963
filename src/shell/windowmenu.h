#pragma once
// The Window menu's per-window entries and its check marks. The menu holds
// eight fixed items; from position 8 on stands one WinDoc entry per
// converter window opened since start-up (entry k for window k), hidden when
// its window closes and never removed.
#include "shell/menubar.h"

#include <QString>
#include <cstdint>

namespace shell {

// A converter window's entry; choosing it brings that window to the front
// through the main window.
class WinDoc : public MenuItem {
    Q_OBJECT
public:
    WinDoc();
    bool Event_Action() override;
    bool HasOwnAction() const override { return true; }
};

// Appends an entry titled `title` at the end of the Window menu; its Index
// (answered) is the number of entries that were there before.
int64_t AppendWinDoc(const QString& title);
// Hides entry k (the converter window k closed); it keeps its position.
void HideWinDoc(int64_t k);
// Shows entry k again (its window was shown again).
void ShowWinDoc(int64_t k);

} // namespace shell

namespace Globals {

// Marks a window's Window-menu item as on, with the diamond of a minimised
// window (diamond true) or the ordinary check mark; nothing for no item.
void gSetMenuOnStateImage(shell::MenuItem* item, bool diamond);

} // namespace Globals
