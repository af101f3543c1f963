#pragma once
// The items a built board holds on their days, for tests that check what
// a reader placed.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class BoardDB;

namespace testsupport {

struct BoardItemOnDay {
    int64_t year, month, day;
    std::string text;
    friend bool operator==(const BoardItemOnDay&, const BoardItemOnDay&) = default;
    friend std::ostream& operator<<(std::ostream& os, const BoardItemOnDay& i) {
        return os << "{" << i.year << "-" << i.month << "-" << i.day << " | " << i.text << "}";
    }
};

// The items that their day still names, in item-number order.
std::vector<BoardItemOnDay> ItemsOnDays(const BoardDB& board);

} // namespace testsupport
