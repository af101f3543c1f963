#pragma once
// The rows of the data editor toolbar's two pull-down menus, and of their
// menu forms, by tag: what each row runs, on which kind. In each menu the
// four rows above the separator (position 4) and the four below it follow
// the kinds in page order (btag, ckid, wizd, word).
//
//   open menu   611 to 614 open a chosen data file; 616 to 619 import a text
//               form (for btag a text folder)
//   std menu    631 to 634 open the factory copy; 636 to 639 the user copy
//   menu forms  the same rows from 654 (open) and 671 (std)
#include "dataeditor/datakind.h"

#include <cstdint>
#include <optional>

namespace dataeditor {

enum class RowCommand { OpenFile, OpenText, OpenFactoryCopy, OpenUserCopy };

struct ToolbarRow {
    RowCommand command;
    DataKind kind;
    bool operator==(const ToolbarRow&) const = default;
};

// Nothing for a tag that is no menu row (a button, a separator, anything else).
std::optional<ToolbarRow> ToolbarRowOfTag(int64_t tag);

} // namespace dataeditor
