#pragma once
// A list row that keeps the record a writer made of its cells (or the one
// its cells were read from) until one of its values changes, so that a save
// of many rows writes the unchanged ones as they were instead of making
// each record again.
#include <QTreeWidgetItem>

#include <array>
#include <cstdint>
#include <string_view>

namespace dataeditor {

class RecordKeepingItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    // Records longer than this are not kept.
    static constexpr size_t kKeptRecordBytes = 120;

    // An editable row of the given cells.
    explicit RecordKeepingItem(const QStringList& cells);

    // The record kept, made with the key of seed; empty when none is kept
    // for that key.
    std::string_view keptRecord(int64_t seed) const {
        return size_ != 0 && seed_ == seed ? std::string_view(record_.data(), size_) : std::string_view();
    }
    // Keeps record, made of the row's cells as they are now with the key of
    // seed (an empty one keeps none).
    void keepRecord(int64_t seed, std::string_view record) const;

    // Every change of a value passes here, also the view's own edits: a
    // kept record goes.
    void setData(int column, int role, const QVariant& value) override;
    QTreeWidgetItem* clone() const override;

    // The row as such a row, else nothing.
    static const RecordKeepingItem* of(const QTreeWidgetItem* item) {
        return item && item->type() == kType ? static_cast<const RecordKeepingItem*>(item) : nullptr;
    }

private:
    // Held in the row itself: a save reads the rows in order, and a record
    // beside its row is read where the row is.
    mutable std::array<char, kKeptRecordBytes> record_;
    mutable uint8_t size_ = 0;
    mutable int64_t seed_ = 0;
};

} // namespace dataeditor
