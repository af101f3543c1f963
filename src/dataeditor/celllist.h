#pragma once
// The data editor's lists as the user types into them: what a cell can hold,
// where Tab takes the edit, and the open edit committed before the window's
// contents go.
//
// A character the kind's file or its text form cannot hold is turned into a
// space as it is typed, pasted or dropped into a cell (HoldableCellText), so
// what the cell shows is what a save and an export write. What a cell held
// before is left as it is: a text read from a file, opened and committed
// without typing, stays unchanged.
#include "dataeditor/datakind.h"
#include "dataeditor/textforms.h"

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QValidator>

#include <functional>

namespace dataeditor {

// Turns what comes into a cell editor into what the cell can hold: only the
// characters that differ from the text the editor held before (those typed,
// pasted or dropped), the cursor kept where it was among them.
class CellTextValidator : public QValidator {
public:
    CellTextValidator(DataKind kind, const QString& start, QObject* parent)
        : QValidator(parent), kind_(kind), held_(start) {}
    // Always Acceptable: the input is changed, never refused.
    State validate(QString& input, int& pos) const override;

private:
    DataKind kind_;
    mutable QString held_;  // the editor's text as last validated
};

// Opens the list's cells with an editor that holds to the kind's rule.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(DataKind kind, QObject* parent) : QStyledItemDelegate(parent), kind_(kind) {}
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    DataKind kind_;
};

// A list in which Tab and Shift+Tab keep the user in a cell: Tab commits the
// cell and opens the next editable cell of its row, or from the row's last
// one the first editable cell of the next row that has one (from the last
// row, the row's own first); Shift+Tab mirrors it. Only Return, Escape or a
// click end the edit. (Left alone, the view lets the edit end, and the keys
// typed on go to the list, where Backspace deletes rows.)
class CellList : public QTreeWidget {
public:
    explicit CellList(QWidget* parent) : QTreeWidget(parent) {}
    // Cells of an editable row that never open for typing (the wizard's
    // question rows show an answer body they do not store).
    using CellRule = std::function<bool(const QModelIndex&)>;
    void setCellClosed(CellRule closed) { closed_ = std::move(closed); }
    // Called at each change the user types into an open cell.
    void setTypedHandler(std::function<void()> typed) { typed_ = std::move(typed); }
    // Whether the cell opens for typing: an editable row's visible column
    // that the rule does not close.
    bool cellOpens(const QModelIndex& index) const;
    // The cell Tab (forward) or Shift+Tab takes the edit to from index;
    // invalid when no cell of the list opens.
    QModelIndex neighbourCell(const QModelIndex& index, bool forward) const;
    // Commits the open cell editor, if any, and closes it: what was typed
    // reaches the cell. False when no cell was open.
    bool commitOpenCell();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // The first (forward) or last cell of index's row that opens.
    QModelIndex rowEnd(const QModelIndex& index, bool forward) const;

    QPersistentModelIndex editing_;
    CellRule closed_;
    std::function<void()> typed_;
};

} // namespace dataeditor
