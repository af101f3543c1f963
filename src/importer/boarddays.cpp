#include "importer/boarddays.h"

#include <algorithm>
#include <map>

#include "boarddoc/boarddb.h"
#include "importer/textreaders.h"

namespace importer {

namespace {

constexpr size_t kCells = size_t(BoardDay::kRows) * BoardDay::kCols;

// The line ends of the board text as the main window shows it.
constexpr char kEol = '\n';
constexpr char kTab = '\t';

} // namespace

BoardDays::BoardDays(std::string separator)
    : separator_(std::move(separator)), texts_(1), days_(kCells), lastCell_(1, kNoCell), indexed_(kCells) {}

BoardDays::TextId BoardDays::idOf(const std::string& text) {
    if (text.empty()) return kEmpty;
    if (const auto known = ids_.find(text); known != ids_.end()) return known->second;
    const auto id = TextId(texts_.size());
    texts_.push_back(text);
    lastCell_.push_back(kNoCell);
    ids_.emplace(texts_.back(), id);
    return id;
}

bool BoardDays::holds(size_t cell, TextId id) {
    if (lastCell_[id] == kNoCell || cell > lastCell_[id]) return false;
    const std::vector<TextId>& texts = days_[cell];
    if (texts.size() <= kListedOnly) return std::find(texts.begin(), texts.end(), id) != texts.end();
    if (!indexed_[cell]) {
        for (const TextId earlier : texts) seen_.insert(key(cell, earlier));
        indexed_[cell] = true;
    }
    return seen_.contains(key(cell, id));
}

bool BoardDays::add(int64_t year, int64_t month, int64_t day, TextId id) {
    if (passed()) return false;
    if (id == kEmpty || id >= texts_.size() || !BoardDay::InTable(year, month, day)) return true;
    const size_t cell = size_t(BoardDay::Row(year)) * BoardDay::kCols + size_t(BoardDay::Col(month, day));
    if (holds(cell, id)) return true;
    std::vector<TextId>& texts = days_[cell];
    // Counted as the board text writes it: a new day's date line, its text
    // and its blank line; a text joined to a day's earlier ones after the
    // separator.
    const std::string& text = texts_[id];
    if (texts.empty()) count_ << year << kTab << month << kTab << day << kEol << text << kEol << kEol;
    else count_ << separator_ << text;
    if (passed()) return false;
    if (texts.empty()) order_.push_back(uint32_t(cell));
    texts.push_back(id);
    if (indexed_[cell]) seen_.insert(key(cell, id));
    if (lastCell_[id] == kNoCell || cell > lastCell_[id]) lastCell_[id] = uint32_t(cell);
    return true;
}

AttributedString::Handle BoardDays::styled(TextId id) const {
    if (styled_.size() <= id) styled_.resize(size_t(id) + 1);
    if (!styled_[id]) styled_[id] = AttributedString::gAttrStringGetPtr(HandOverText(texts_[id]));
    return styled_[id];
}

bool BoardDays::putOn(BoardDB& board, const RunControl& control) {
    // Days that hold the same texts share one styled text, as the days of
    // one text do: two weekly events on one weekday join alike every week.
    std::map<std::vector<TextId>, AttributedString::Handle> joined;
    for (const uint32_t cell : order_) {
        if (control.stopped()) return false;
        // The day's list goes as its item comes: the two are not held whole at once.
        const std::vector<TextId> texts = std::move(days_[cell]);
        const int64_t year = BoardDay::kFirstYear + cell / BoardDay::kCols;
        const int64_t column = cell % BoardDay::kCols;  // 31 a month
        const int64_t month = column / 31 + 1;
        const int64_t day = column % 31 + 1;
        if (texts.size() == 1) {
            board.AddRDB2(year, month, day, styled(texts.front()), std::string());
            continue;
        }
        AttributedString::Handle& text = joined[texts];
        if (!text) text = AttributedString::gAttrStringGetPtr(HandOverText(join(texts)));
        board.AddRDB2(year, month, day, text, std::string());
    }
    return true;
}

std::string BoardDays::join(const std::vector<TextId>& texts) const {
    size_t size = (texts.size() - 1) * separator_.size();
    for (const TextId id : texts) size += texts_[id].size();
    std::string out;
    out.reserve(size);
    for (const TextId id : texts) {
        if (!out.empty()) out += separator_;
        out += texts_[id];
    }
    return out;
}

} // namespace importer
