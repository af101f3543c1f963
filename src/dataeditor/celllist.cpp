#include "dataeditor/celllist.h"

#include <QLineEdit>

namespace dataeditor {

bool CellKeepsTab(DataKind kind) { return kind == DataKind::Ckid || kind == DataKind::Wizd; }

QString HoldableCellText(DataKind kind, const QString& text) {
    const bool keepTab = CellKeepsTab(kind);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // CR LF: one space, at the LF
        const bool refused = c == u'\r' || c == u'\n' || (c == u'\t' && !keepTab);
        out += refused ? QChar(u' ') : c;
    }
    return out;
}

QValidator::State CellTextValidator::validate(QString& input, int& pos) const {
    const QString held = HoldableCellText(kind_, input);
    if (held != input) {
        pos = int(HoldableCellText(kind_, input.left(pos)).size());
        input = held;
    }
    return Acceptable;
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setValidator(new CellTextValidator(kind_, line));
    return editor;
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, HoldableCellText(kind_, line->text()), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QModelIndex CellList::neighbourCell(const QModelIndex& index, bool forward) const {
    if (!index.isValid()) return {};
    const int step = forward ? 1 : -1;
    for (int column = index.column() + step; column >= 0 && column < columnCount(); column += step) {
        const QModelIndex cell = index.siblingAtColumn(column);
        if (!isColumnHidden(column) && (cell.flags() & Qt::ItemIsEditable)) return cell;
    }
    return {};
}

bool CellList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTreeWidget::edit(index, trigger, event);
    if (opened) editing_ = index;
    return opened;
}

// The delegate has committed the cell before it asks for the next one.
void CellList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    if (!next && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTreeWidget::closeEditor(editor, hint);
        return;
    }
    const QModelIndex target = neighbourCell(editing_, next);
    QTreeWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!target.isValid()) return;
    setCurrentIndex(target);
    QTreeWidget::edit(target);
}

} // namespace dataeditor
