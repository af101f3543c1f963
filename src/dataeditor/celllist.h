#pragma once
// The data editor's lists as the user types into them: what a cell can hold,
// and where Tab takes the edit.
//
// A character the kind's file or its text form cannot hold is turned into a
// space as it enters a cell, so what the cell shows is what a save writes:
// every line end (each text form holds a field on one line; CR LF becomes one
// space), and a TAB where it separates fields (the word list's item from its
// tag, a tag's text from its marker in the tag folder's "btag.txt").
#include "dataeditor/datakind.h"

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QValidator>

namespace dataeditor {

// Whether the kind's cells keep a TAB as typed.
bool CellKeepsTab(DataKind kind);
// The text as a cell of that kind holds it.
QString HoldableCellText(DataKind kind, const QString& text);

// Turns what is typed, pasted or dropped into a cell editor into what the
// cell can hold, the cursor kept where it was among the characters.
class CellTextValidator : public QValidator {
public:
    CellTextValidator(DataKind kind, QObject* parent) : QValidator(parent), kind_(kind) {}
    // Always Acceptable: the input is changed, never refused.
    State validate(QString& input, int& pos) const override;

private:
    DataKind kind_;
};

// Opens the list's cells with an editor that holds to the kind's rule, and
// stores what an editor hands back by the same rule.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(DataKind kind, QObject* parent) : QStyledItemDelegate(parent), kind_(kind) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    DataKind kind_;
};

// A list in which Tab and Shift+Tab keep the edit in its row: Tab commits
// the cell and opens the row's next visible editable column, Shift+Tab the
// one before; with none in that direction the edit ends. (Left alone, the
// view opens the next row's cell, and a new row's text lands in the wrong
// place.) Return commits and Escape cancels, as in any list.
class CellList : public QTreeWidget {
public:
    explicit CellList(QWidget* parent) : QTreeWidget(parent) {}
    // The editable cell of index's row next to it (forward or back) among
    // the visible columns; invalid when there is none.
    QModelIndex neighbourCell(const QModelIndex& index, bool forward) const;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QPersistentModelIndex editing_;
};

} // namespace dataeditor
