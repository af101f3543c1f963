#pragma once
// Builds the notebook application's day table "days2" for tests: 45 x 372
// unsigned 32-bit values (years 1995 to 2039, 31 columns a month), big-endian,
// row by row. Cells not set are 0.
#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace testsupport {

class DayTableBuilder {
public:
    static constexpr int kRows = 45, kCols = 372;
    static constexpr size_t kBytes = size_t{kRows} * kCols * 4;  // 66,960

    DayTableBuilder& set(int year, int month, int day, uint32_t value);
    DayTableBuilder& setCell(int row, int col, uint32_t value);
    uint32_t cell(int row, int col) const { return cells_[static_cast<size_t>(row) * kCols + col]; }

    std::string bytes() const;
    // Writes "days2" into folder (created when missing).
    void write(const platform::FolderItem& folder) const;

private:
    std::array<uint32_t, static_cast<size_t>(kRows) * kCols> cells_{};
};

} // namespace testsupport
