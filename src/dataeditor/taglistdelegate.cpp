/*
 * Draws a picture over column 0 of the tag list after the default painting, and keeps each row at
 * least kBtagIconHeight tall. Column 1's marker picks the picture: a text marker draws none, and
 * any other marker becomes a position in the shared list, where a negative position draws none.
 */
#include "dataeditor/taglistdelegate.h"

#include "dataeditor/btagfile.h"

#include <QPainter>

#include <algorithm>

namespace dataeditor {

TagListDelegate::TagListDelegate(const std::vector<QImage>* pictures, QObject* parent)
    : CellDelegate(DataKind::Btag, parent), pictures_(pictures) {}

void TagListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != 0) return;
    const std::string marker = index.siblingAtColumn(1).data().toString().toStdString();
    if (IsBtagTextMarker(marker)) return;
    const int64_t at = BtagPictureIndex(marker, pictures_->size());
    if (at < 0) return;
    // The clip keeps a picture larger than the cell inside it, and save and restore keep that clip
    // off whatever the view paints next.
    painter->save();
    painter->setClipRect(option.rect);
    painter->drawImage(option.rect.topLeft(), (*pictures_)[static_cast<size_t>(at)]);
    painter->restore();
}

QSize TagListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kBtagIconHeight));
    return size;
}

} // namespace dataeditor
