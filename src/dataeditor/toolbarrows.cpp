/*
 * Maps a menu tag to the command and kind of a toolbar pull-down row. Each menu in kMenus spans
 * nine tags from its base: positions 0 to 3 use its above command, position 4 is the separator,
 * and positions 5 to 8 use its below command.
 */
#include "dataeditor/toolbarrows.h"

#include "chrome/cocoatoolbar6.h"

namespace dataeditor {

namespace {

constexpr int64_t kSeparator = 4;
constexpr int64_t kRowsPerMenu = 9;

struct Menu {
    int64_t base;
    RowCommand above, below;  // the separator
};

constexpr Menu kMenus[] = {
    {chrome::CocoaToolBar6::kOpenMenuBase, RowCommand::OpenFile, RowCommand::OpenText},
    {chrome::CocoaToolBar6::kOpenMenuFormBase, RowCommand::OpenFile, RowCommand::OpenText},
    {chrome::CocoaToolBar6::kStdMenuBase, RowCommand::OpenFactoryCopy, RowCommand::OpenUserCopy},
    {chrome::CocoaToolBar6::kStdMenuFormBase, RowCommand::OpenFactoryCopy, RowCommand::OpenUserCopy},
};

} // namespace

std::optional<ToolbarRow> ToolbarRowOfTag(int64_t tag) {
    for (const Menu& m : kMenus) {
        const int64_t position = tag - m.base;
        // Position 6 gives the below command with kAllKinds[1]. Positions 4 and 9 match no row
        // here, so the search goes on to the next menu.
        if (position < 0 || position >= kRowsPerMenu || position == kSeparator) continue;
        const bool above = position < kSeparator;
        return ToolbarRow{above ? m.above : m.below, kAllKinds[above ? position : position - kSeparator - 1]};
    }
    return std::nullopt;
}

} // namespace dataeditor
