#pragma once
// Paints the tag list's column 0: an icon row gets its picture at the cell's
// top-left corner, unscaled, under the cell's text. The row's marker (column
// 1) names the picture; a marker that is no position of a picture draws none.
// Its text cells hold what the tag folder's lines can hold (CellDelegate).
#include "dataeditor/celllist.h"

#include <QImage>

#include <vector>

namespace dataeditor {

class TagListDelegate : public CellDelegate {
public:
    // pictures outlives the delegate (the window's icon list).
    TagListDelegate(const std::vector<QImage>* pictures, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Rows are at least an icon high, so that no icon spills into the next.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const std::vector<QImage>* pictures_;
};

} // namespace dataeditor
