/*
 * A tree list whose column widths come from a spec string, refitted to the viewport on every
 * resize. Rows are numbered in tree order by walking every item, so each lookup, count and index
 * costs one pass over the list. Collapsing a row deletes its children. drawRow() lets an optional
 * callback paint behind each visible cell before the tree's own drawing. scrollTo() skips
 * scrolling for a row that is already fully visible.
 */
#include "zovozazor/doclist.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringList>
#include <QTreeWidgetItemIterator>

#include <cmath>

namespace zovozazor {

DocList::DocList(QWidget* parent) : QTreeWidget(parent) {
    // drawRow() derives row numbers by dividing a pixel position by one row height, which holds
    // only with uniform heights and per-pixel scrolling.
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Widths are fitted to the viewport, so no horizontal scrolling is offered. With the last
    // section unstretched, the widths stay exactly as computed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(false);
    setSortingEnabled(false);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(true);
    setFrameShape(QFrame::StyledPanel);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    // Collapsing a row forgets its children; expanding it lists them anew.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { dropChildren(item); });
}

void DocList::dropChildren(QTreeWidgetItem* item) {
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    // takeChildren() hands ownership back, so the items must be deleted here.
    qDeleteAll(children);
}

void DocList::setColumnWidths(const QString& widths) {
    widthSpec_ = widths;
    percents_.clear();
    for (const QString& part : widths.split(',')) {
        QString p = part.trimmed();
        if (p.endsWith('%')) {
            p.chop(1);
            percents_.push_back(std::max(0.0, p.toDouble()));
        } else {
            percents_.push_back(-std::max(0.0, p.toDouble()));
        }
    }
    applyColumnWidths();
}

void DocList::applyColumnWidths() {
    const int available = viewport()->width();
    for (int c = 0; c < columnCount(); ++c) {
        if (size_t(c) >= percents_.size()) break;
        const double v = percents_[size_t(c)];
        // With a 400-pixel viewport, 30 gives floor(120.0) = 120 and -120 gives 120. -0 compares
        // as >= 0 and gives 0, so that column is hidden.
        const int w = v >= 0 ? int(std::floor(available * v / 100.0)) : int(-v);
        if (w <= 0) {
            setColumnHidden(c, true);
        } else {
            setColumnHidden(c, false);
            setColumnWidth(c, w);
        }
    }
}

int DocList::columnWidthNow(int column) const { return isColumnHidden(column) ? 0 : columnWidth(column); }

void DocList::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    // Percentages follow the new width. An empty spec leaves any widths set by hand alone.
    if (!percents_.empty()) applyColumnWidths();
}

int64_t DocList::ListIndex() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : rowOf(selected.first());
}

void DocList::setListIndex(int64_t row) {
    QTreeWidgetItem* item = row >= 0 ? rowItem(row) : nullptr;
    if (!item) {
        clearSelection();
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
}

int64_t DocList::ListCount() const {
    int64_t n = 0;
    for (QTreeWidgetItemIterator it(const_cast<DocList*>(this)); *it; ++it) ++n;
    return n;
}

QTreeWidgetItem* DocList::rowItem(int64_t row) const {
    if (row < 0) return nullptr;
    int64_t n = 0;
    for (QTreeWidgetItemIterator it(const_cast<DocList*>(this)); *it; ++it, ++n)
        if (n == row) return *it;
    return nullptr;
}

int64_t DocList::rowOf(const QTreeWidgetItem* item) const {
    if (!item) return -1;
    int64_t n = 0;
    for (QTreeWidgetItemIterator it(const_cast<DocList*>(this)); *it; ++it, ++n)
        if (*it == item) return n;
    return -1;
}

QString DocList::Cell(int64_t row, int column) const {
    const QTreeWidgetItem* item = rowItem(row);
    return item ? item->text(column) : QString();
}

void DocList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (hint == EnsureVisible && index.isValid() && viewport()->rect().contains(visualRect(index))) return;
    QTreeWidget::scrollTo(index, hint);
}

void DocList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    if (cellBackgroundPaint) {
        // Rows share one height, so the row number follows from the position.
        const int height = std::max(1, rowHeight(index));
        // With the view scrolled 200 pixels and the row drawn at top 40, a height of 20 gives row
        // (40 + 200) / 20 = 12.
        const int64_t row = (visualRect(index).top() + verticalOffset()) / height;
        bool painted = false;
        for (int c = 0; c < columnCount(); ++c) {
            if (isColumnHidden(c) || columnWidth(c) <= 0) continue;
            const QRect cell(header()->sectionViewportPosition(c), option.rect.top(), columnWidth(c), option.rect.height());
            painter->save();
            painter->setClipRect(cell);
            painter->translate(cell.topLeft());
            // The callback comes first in the ||, so every visible column is painted even after
            // one of them has returned true.
            painted = cellBackgroundPaint(*painter, row, c) || painted;
            painter->restore();
        }
        // Dropping the selected state keeps the default selection highlight from covering what the
        // callback painted.
        if (painted) opt.state &= ~QStyle::State_Selected;
    }
    QTreeWidget::drawRow(painter, opt, index);
}

} // namespace zovozazor
