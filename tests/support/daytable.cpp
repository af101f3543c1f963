/*
 * Fills cells of the day table by date or by position and serializes them, in row order, as
 * big-endian 32-bit values written to "days2".
 */
#include "support/daytable.h"

#include "platform/binarystream.h"
#include "support/temphome.h"

namespace testsupport {

DayTableBuilder& DayTableBuilder::set(int year, int month, int day, uint32_t value) {
    // Row is year minus 1995, column (month − 1) * 31 + day − 1; 1996-02-03 gives row 1, column
    // 33.
    return setCell(year - 1995, (month - 1) * 31 + day - 1, value);
}

DayTableBuilder& DayTableBuilder::setCell(int row, int col, uint32_t value) {
    // at() throws only when the flat index leaves the table.
    cells_.at(static_cast<size_t>(row) * kCols + col) = value;
    return *this;
}

std::string DayTableBuilder::bytes() const {
    platform::BinaryWriter out(platform::ByteOrder::Big);
    for (uint32_t v : cells_) out.writeUInt32(v);
    return out.take();
}

void DayTableBuilder::write(const platform::FolderItem& folder) const {
    writeTestFile(folder.child("days2"), bytes());
}

} // namespace testsupport
