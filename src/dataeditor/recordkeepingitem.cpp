#include "dataeditor/recordkeepingitem.h"

#include <algorithm>

namespace dataeditor {

RecordKeepingItem::RecordKeepingItem(const QStringList& cells) : QTreeWidgetItem(cells, kType) {
    setFlags(flags() | Qt::ItemIsEditable);
}

void RecordKeepingItem::keepRecord(int64_t seed, std::string_view record) const {
    size_ = 0;
    if (record.empty() || record.size() > kKeptRecordBytes) return;
    std::copy(record.begin(), record.end(), record_.begin());
    size_ = uint8_t(record.size());
    seed_ = seed;
}

void RecordKeepingItem::setData(int column, int role, const QVariant& value) {
    // Whatever changes, the record made of the row before may no longer be
    // the row's.
    size_ = 0;
    QTreeWidgetItem::setData(column, role, value);
}

QTreeWidgetItem* RecordKeepingItem::clone() const {
    auto* copy = new RecordKeepingItem(QStringList());
    // Every value and flag as this row holds it, no record kept.
    static_cast<QTreeWidgetItem&>(*copy) = *this;
    return copy;
}

} // namespace dataeditor
