#pragma once
// The main window's hierarchical, multi-column document list.
//
// Rows are addressed as the list shows them: row 0 is the first row, and
// the children of an expanded row follow it directly, one level deeper. A
// collapsed row has no children: they are dropped when it collapses and
// listed again when it expands.
#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace zovozazor {

class DocList : public QTreeWidget {
    Q_OBJECT
public:
    explicit DocList(QWidget* parent = nullptr);

    // Column widths as parts of the list's width, "30%,25%,25%,20%,0,0":
    // a percentage, or a width in points; 0 hides the column. They follow
    // the list's width.
    void setColumnWidths(const QString& widths);
    QString columnWidths() const { return widthSpec_; }
    // The width a column has now (0 for a hidden one).
    int columnWidthNow(int column) const;

    // The selected row, -1 when none.
    int64_t ListIndex() const;
    // Selects a row (-1 clears the selection).
    void setListIndex(int64_t row);
    int64_t ListCount() const;
    QTreeWidgetItem* rowItem(int64_t row) const;
    int64_t rowOf(const QTreeWidgetItem* item) const;
    // A cell's text ("" outside the list).
    QString Cell(int64_t row, int column) const;

    // Paints behind each cell before the list draws it (the painter's origin
    // is the cell's top-left corner, clipped to the cell); true means it
    // painted everything and the list adds nothing.
    std::function<bool(QPainter& g, int64_t row, int column)> cellBackgroundPaint;

    // A row already in full view is left as it stands: the tree view would
    // repaint it anyway, and it asks for that half a second after every
    // click on a row (its auto-scroll waits out a double click first), so
    // an idle window would redraw itself unchanged.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyColumnWidths();
    void dropChildren(QTreeWidgetItem* item);

    QString widthSpec_;
    std::vector<double> percents_;  // < 0: a width in points, taken as -value
};

} // namespace zovozazor
