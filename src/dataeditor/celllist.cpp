/*
 * Turns typed text into what a cell can hold and moves the edit with Tab. The delegate loads a
 * cell's text first and only then gives the editor a CellTextValidator started from that text, so
 * text read from a file stays as it is. Each validate call rewrites only the span that differs
 * from the editor's previous text. edit records the open cell in editing_, and closeEditor and
 * commitOpenCell rely on it.
 */
#include "dataeditor/celllist.h"

#include <QLineEdit>

namespace dataeditor {

// For held "ab" and input "aXb", the prefix is 1 and the suffix is 1, so only "X" goes through
// HoldableCellText.
QValidator::State CellTextValidator::validate(QString& input, int& pos) const {
    // The changed span: what lies between the text both share at the start
    // and at the end.
    const qsizetype most = std::min(input.size(), held_.size());
    qsizetype prefix = 0;
    while (prefix < most && input[prefix] == held_[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < most - prefix && input[input.size() - 1 - suffix] == held_[held_.size() - 1 - suffix]) ++suffix;
    const QString added = input.mid(prefix, input.size() - prefix - suffix);
    const QString held = HoldableCellText(kind_, added);
    if (held != added) {
        // A cursor after the span shifts by how much the held form's length differs. A cursor
        // inside the span moves to the held length of the part typed before it.
        if (pos >= prefix + added.size()) pos += int(held.size() - added.size());
        else if (pos > prefix) pos = int(prefix + HoldableCellText(kind_, added.left(pos - prefix)).size());
        input = input.left(prefix) + held + input.right(suffix);
    }
    // The next call compares against this accepted text, which is why held_ is mutable in a const
    // method.
    held_ = input;
    return Acceptable;
}

// The editor takes the cell's text as it is, then a validator that judges
// only what comes after it.
void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // Any validator from an earlier call is removed and deleted, so only one validator is left. It
    // starts from the newly loaded text.
    const QValidator* before = line->validator();
    line->setValidator(nullptr);
    delete before;
    QStyledItemDelegate::setEditorData(editor, index);
    line->setValidator(new CellTextValidator(kind_, line->text(), line));
}

bool CellList::cellOpens(const QModelIndex& index) const {
    return index.isValid() && !isColumnHidden(index.column()) && (index.flags() & Qt::ItemIsEditable) &&
           !(closed_ && closed_(index));
}

QModelIndex CellList::rowEnd(const QModelIndex& index, bool forward) const {
    const int columns = columnCount();
    for (int i = 0; i < columns; ++i) {
        const QModelIndex cell = index.siblingAtColumn(forward ? i : columns - 1 - i);
        if (cellOpens(cell)) return cell;
    }
    return {};
}

QModelIndex CellList::neighbourCell(const QModelIndex& index, bool forward) const {
    if (!index.isValid()) return {};
    const int step = forward ? 1 : -1;
    for (int column = index.column() + step; column >= 0 && column < columnCount(); column += step)
        if (const QModelIndex cell = index.siblingAtColumn(column); cellOpens(cell)) return cell;
    // The rows below (above) as the list shows them, answers under an open
    // question included.
    for (QModelIndex row = forward ? indexBelow(index) : indexAbove(index); row.isValid();
         row = forward ? indexBelow(row) : indexAbove(row))
        if (const QModelIndex cell = rowEnd(row, forward); cell.isValid()) return cell;
    // When no row beyond this one has a cell that opens, the edit wraps to this row's own first or
    // last cell.
    return rowEnd(index, forward);
}

bool CellList::commitOpenCell() {
    if (state() != EditingState || !editing_.isValid()) return false;
    QWidget* editor = indexWidget(editing_);
    if (!editor) return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool CellList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // An editable cell that cellOpens refuses (a hidden column, or one closed by the rule) is
    // turned away before the base view can open it.
    if (index.isValid() && (index.flags() & Qt::ItemIsEditable) && !cellOpens(index)) return false;
    const bool opened = QTreeWidget::edit(index, trigger, event);
    if (!opened) return false;
    editing_ = index;
    // textEdited fires only for changes the user makes, not for setText.
    if (auto* line = qobject_cast<QLineEdit*>(indexWidget(index)))
        connect(line, &QLineEdit::textEdited, this, [this] {
            if (typed_) typed_();
        });
    return true;
}

// The delegate has committed the cell before it asks for the next one.
void CellList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    if (!next && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTreeWidget::closeEditor(editor, hint);
        return;
    }
    // The neighbour is found from editing_ before the editor closes. Closing with NoHint stops the
    // base view from moving the edit by itself.
    const QModelIndex target = neighbourCell(editing_, next);
    QTreeWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!target.isValid()) return;
    setCurrentIndex(target);
    // This edit call reaches the override above, which records target in editing_.
    QTreeWidget::edit(target);
}

} // namespace dataeditor
