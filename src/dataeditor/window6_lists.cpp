// The data editor's lists: their rows as the readers fill them and the
// writers take them, and the editing of every page in place: "+" buttons,
// Backspace, rows dropped after a drag, the wizard tree's expansion and cells.
#include "dataeditor/window6.h"

#include "dataeditor/recordkeepingitem.h"
#include "foundation/caution.h"
#include "platform/utf8.h"

#include <QTreeWidget>

#include <algorithm>

namespace dataeditor {

namespace {

QTreeWidgetItem* editableRow(const QStringList& cells) {
    auto* item = new QTreeWidgetItem(cells);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

QTreeWidgetItem* wizdItem(const WizdRow& row) {
    QTreeWidgetItem* item = editableRow({qs(row.text), qs(row.body), qs(row.link), qs(row.mark)});
    // A question shows its expander also before its answers are made.
    if (row.isQuestion()) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

WizdRow wizdRowOfItem(const QTreeWidgetItem* item) {
    return {ss(item->text(0)), ss(item->text(1)), ss(item->text(2)), ss(item->text(3))};
}

QTreeWidgetItem* selectedItem(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace

// ---- Rows of the lists ---------------------------------------------------------------------------

std::vector<std::string> Window6::ckidRows() const {
    std::vector<std::string> rows;
    rows.reserve(size_t(Listbox2()->topLevelItemCount()));
    for (int r = 0; r < Listbox2()->topLevelItemCount(); ++r) rows.push_back(ss(Listbox2()->topLevelItem(r)->text(0)));
    return rows;
}

namespace {
// The two cells of every row of a two-column list, as the row type's fields.
template <typename Row>
std::vector<Row> twoColumnRows(const QTreeWidget* list) {
    std::vector<Row> rows;
    rows.reserve(size_t(list->topLevelItemCount()));
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* it = list->topLevelItem(r);
        rows.push_back({ss(it->text(0)), ss(it->text(1))});
    }
    return rows;
}
} // namespace

std::vector<WordRow> Window6::wordRows() const { return twoColumnRows<WordRow>(Listbox4()); }
std::vector<BtagRow> Window6::btagRows() const { return twoColumnRows<BtagRow>(Listbox1()); }

WizdRows Window6::wizdRows() const {
    WizdRows rows;
    for (int q = 0; q < Listbox3()->topLevelItemCount(); ++q) {
        QTreeWidgetItem* question = Listbox3()->topLevelItem(q);
        rows.push_back(wizdRowOfItem(question));
        for (int a = 0; a < question->childCount(); ++a) rows.push_back(wizdRowOfItem(question->child(a)));
    }
    return rows;
}

namespace {
// Puts the rows into an emptied list in one insertion: the view is told of
// them once, not once a row.
template <typename Rows, typename MakeItem>
void fillList(QTreeWidget* list, const Rows& rows, MakeItem makeItem) {
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const auto& row : rows) items.append(makeItem(row));
    list->addTopLevelItems(items);
}
} // namespace

void Window6::fillCkid(const std::vector<std::string>& rows) {
    filling_ = true;
    fillList(Listbox2(), rows, [](const std::string& text) { return editableRow({qs(text)}); });
    filling_ = false;
}

void Window6::fillWord(const std::vector<WordRow>& rows, const WordRecordsRead* records) {
    filling_ = true;
    size_t i = 0;
    fillList(Listbox4(), rows, [&](const WordRow& row) {
        const QString itemText = qs(row.item), tagText = qs(row.tag);
        auto* item = new RecordKeepingItem({itemText, tagText});
        if (records && platform::ReadsBackAsIs(row.item, itemText) && platform::ReadsBackAsIs(row.tag, tagText))
            item->keepRecord(records->seed, records->record(i));
        ++i;
        return item;
    });
    filling_ = false;
}

// Only text rows open for typing: an icon cannot be changed on this page.
void Window6::fillBtag(const std::vector<BtagRow>& rows) {
    filling_ = true;
    fillList(Listbox1(), rows, [](const BtagRow& row) {
        const QStringList cells = {qs(row.text), qs(row.marker)};
        return IsBtagTextMarker(row.marker) ? editableRow(cells) : new QTreeWidgetItem(cells);
    });
    filling_ = false;
}

void Window6::fillWizd(const WizdRows& rows, int64_t select) {
    filling_ = true;
    Listbox3()->clear();
    // Answers join their question before it enters the tree, and the
    // questions enter it together.
    QList<QTreeWidgetItem*> questions;
    for (const WizdRow& row : rows) {
        QTreeWidgetItem* item = wizdItem(row);
        if (row.isQuestion() || questions.isEmpty()) questions.append(item);
        else questions.last()->addChild(item);
    }
    Listbox3()->addTopLevelItems(questions);
    for (int q = 0; q < Listbox3()->topLevelItemCount(); ++q) {
        QTreeWidgetItem* item = Listbox3()->topLevelItem(q);
        item->setExpanded(item->text(3) == QLatin1String(kWizdExpanded));
    }
    filling_ = false;
    if (QTreeWidgetItem* item = wizdItemAt(select)) Listbox3()->setCurrentItem(item);
}

int64_t Window6::wizdRowOf(const QTreeWidgetItem* item) const {
    int64_t row = 0;
    for (int q = 0; q < Listbox3()->topLevelItemCount(); ++q) {
        QTreeWidgetItem* question = Listbox3()->topLevelItem(q);
        if (question == item) return row;
        ++row;
        for (int a = 0; a < question->childCount(); ++a, ++row)
            if (question->child(a) == item) return row;
    }
    return -1;
}

QTreeWidgetItem* Window6::wizdItemAt(int64_t row) const {
    if (row < 0) return nullptr;
    for (int q = 0; q < Listbox3()->topLevelItemCount(); ++q) {
        QTreeWidgetItem* question = Listbox3()->topLevelItem(q);
        if (row == 0) return question;
        if (row <= question->childCount()) return question->child(int(row - 1));
        row -= question->childCount() + 1;
    }
    return nullptr;
}

// ---- Editing ---------------------------------------------------------------------------------------

// The new row is selected first, so that what is typed lands in it.
void Window6::editCell(QTreeWidget* list, QTreeWidgetItem* item, int column) {
    if (!item) return;
    list->setCurrentItem(item);
    list->scrollToItem(item);
    list->editItem(item, column);
}

namespace {
void appendAndEdit(QTreeWidget* list, QTreeWidgetItem* item) {
    list->addTopLevelItem(item);  // no cell changes: adding alone is no edit
    list->setCurrentItem(item);
    list->scrollToItem(item);
    list->editItem(item, 0);
}
} // namespace

void Window6::BevelButton1_Action() {
    appendAndEdit(Listbox1(), editableRow({QString(), QString::fromLatin1(kBtagTextMarker)}));
}
void Window6::BevelButton2_Action() { appendAndEdit(Listbox2(), editableRow({QString()})); }
void Window6::BevelButton4_Action() { appendAndEdit(Listbox4(), new RecordKeepingItem({QString(), QString()})); }

// "+Q" and "+A": the model's addition at the selected row, then the new
// row selected and open for typing.
void Window6::addWizdRow(int64_t (*add)(WizdModel&, WizdRows&, int64_t)) {
    WizdRows rows = wizdRows();
    const int64_t added = add(pItem, rows, wizdRowOf(selectedItem(Listbox3())));
    if (added < 0) return;
    fillWizd(rows, added);
    editCell(Listbox3(), wizdItemAt(added), 0);
    wChanged(true);
}

void Window6::BevelButton3_Action() { addWizdRow(&WizdAddQuestion); }
void Window6::BevelButton5_Action() { addWizdRow(&WizdAddAnswer); }

// Forward delete and every other key are left to the list. The row that
// comes to the deleted row's place (the row above it at the end) is
// selected, so that "+Q", "+A" and another Backspace act on it.
void Window6::Listbox_KeyDown(QTreeWidget* list, int key) {
    if (key != Qt::Key_Backspace) return;
    QTreeWidgetItem* item = selectedItem(list);
    if (!item) return;
    if (list == Listbox3()) {
        WizdRows rows = wizdRows();
        const int64_t at = wizdRowOf(item);
        if (!WizdDeleteRow(pItem, rows, at)) return;
        fillWizd(rows, std::min(at, int64_t(rows.size()) - 1));
    } else {
        const int at = list->indexOfTopLevelItem(item);
        delete list->takeTopLevelItem(at);
        if (QTreeWidgetItem* next = list->topLevelItem(std::min(at, list->topLevelItemCount() - 1)))
            list->setCurrentItem(next);
    }
    wChanged(true);
}

bool Window6::dropPlace(QTreeWidget* list, const QPoint& pos, int& newPos, int& parent) const {
    QTreeWidgetItem* source = selectedItem(list);
    if (!source) return false;
    QTreeWidgetItem* target = list->itemAt(pos);
    const bool upper = target && pos.y() < list->visualItemRect(target).center().y();
    int insertAt = 0, src = 0;
    parent = -1;
    if (list != Listbox3()) {
        src = list->indexOfTopLevelItem(source);
        insertAt = target ? list->indexOfTopLevelItem(target) + (upper ? 0 : 1) : list->topLevelItemCount();
    } else {
        src = int(wizdRowOf(source));
        const int at = int(wizdRowOf(target));
        if (!target) {
            insertAt = int(wizdRows().size());
        } else if (target->parent()) {  // among the answers of that question
            insertAt = at + (upper ? 0 : 1);
            parent = int(wizdRowOf(target->parent()));
        } else if (upper) {
            insertAt = at;
        } else {
            insertAt = at + 1;
            // Below an open question with answers is its first answer's place.
            if (target->isExpanded() && target->childCount() > 0) parent = at;
        }
    }
    newPos = insertAt > src ? insertAt - 1 : insertAt;
    return true;
}

void Window6::DragReorderRows(QTreeWidget* list, int newPos, int parent) {
    QTreeWidgetItem* source = selectedItem(list);
    if (!source) return;
    if (list != Listbox3()) {
        const int count = list->topLevelItemCount();
        QTreeWidgetItem* item = list->takeTopLevelItem(list->indexOfTopLevelItem(source));
        list->insertTopLevelItem(std::clamp(newPos, 0, count - 1), item);
        list->setCurrentItem(item);
        wChanged(true);
        return;
    }
    WizdRows rows = wizdRows();
    const int64_t src = wizdRowOf(source);
    const WizdRow moved = rows[size_t(src)];
    const WizdMove result = WizdMoveRow(pItem, rows, src, newPos, parent);
    if (result != WizdMove::Moved) {
        const std::string message = WizdMoveMessage(result);
        if (!message.empty()) Globals::gCautionDlg1(this, message, "");
        return;
    }
    // The moved question keeps its number; a moved answer stands at newPos.
    int64_t select = newPos;
    if (moved.isQuestion())
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].isQuestion() && rows[r].link == moved.link) select = int64_t(r);
    fillWizd(rows, select);
    wChanged(true);
}

void Window6::wizdCellChanged(QTreeWidgetItem* item, int column) {
    WizdRows rows = wizdRows();
    WizdStoreCell(pItem, rows, wizdRowOf(item), column, ss(item->text(column)));
}

// The tree's own expander: the answer rows are made from the model on the
// way open and dropped on the way closed; neither is an edit.
void Window6::wizdExpanded(QTreeWidgetItem* item, bool expanded) {
    if (filling_ || item->parent()) return;
    WizdRows rows = wizdRows();
    const int64_t row = wizdRowOf(item);
    filling_ = true;
    const QList<QTreeWidgetItem*> old = item->takeChildren();
    qDeleteAll(old);
    if (expanded) {
        for (int64_t r = row + 1; r < int64_t(rows.size()) && !rows[size_t(r)].isQuestion();) rows.erase(rows.begin() + r);
        WizdExpandRow(pItem, rows, row);
        for (int64_t r = row + 1; r < int64_t(rows.size()) && !rows[size_t(r)].isQuestion(); ++r)
            item->addChild(wizdItem(rows[size_t(r)]));
    } else {
        WizdCollapseRow(rows, row);
    }
    item->setText(3, qs(rows[size_t(row)].mark));
    filling_ = false;
}

} // namespace dataeditor
