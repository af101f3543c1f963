/*
 * Lists the items of a built BoardDB that their day cell still names, so tests can compare them
 * with the placements they expect.
 */
#include "support/boarditems.h"

#include "boarddoc/boarddb.h"
#include "foundation/attributedstring.h"
#include "foundation/dates.h"

namespace testsupport {

std::vector<BoardItemOnDay> ItemsOnDays(const BoardDB& board) {
    using namespace BoardItem;
    std::vector<BoardItemOnDay> out;
    // Item numbers start at 1; the loop stops before pRIcnt.
    for (int64_t i = 1; i < board.pRIcnt; ++i) {
        const BoardDB::Record& r = *board.item(i);
        const BoardItemOnDay item{r.at(riYear).toInt64(), r.at(riMonth).toInt64(), r.at(riDay).toInt64(),
                                  AttributedString::gAttrStringText(r.at(riAttrText).attrText())};
        if (item.year == 0) continue;  // taken off its day
        // An item counts only when the item-index bits of its day's cell equal its own number, so
        // an item replaced on its day by a later one is left out.
        const int64_t named = Globals::gBitR(board.cell(item.year, item.month, item.day), BoardDay::pCflg_ItemIdx,
                                             BoardDay::kItemIdxBits);
        if (named == i) out.push_back(item);
    }
    return out;
}

} // namespace testsupport
