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
    : separator_(std::move(separator)),
      starts_(1, 0),
      slots_(1024, 0),
      days_(kCells),
      lastCell_(1, kNoCell),
      indexed_(kCells) {}

size_t BoardDays::slotOf(std::string_view text, uint64_t h) const {
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = h >> 32 << 32;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (slot == 0 || ((slot >> 32 << 32) == tag && this->text(TextId(slot)) == text)) return i;
    }
}

BoardDays::TextId BoardDays::idOf(const std::string& text) {
    if (text.empty()) return kEmpty;
    const uint64_t h = hashOf(text);
    size_t at = slotOf(text, h);
    if (slots_[at] != 0) return TextId(slots_[at]);
    const auto id = TextId(starts_.size());
    starts_.push_back(pool_.size());
    pool_ += text;
    lastCell_.push_back(kNoCell);
    if (2 * (used_ + 1) > slots_.size()) {
        // Twice the slots, every text placed again.
        std::vector<uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        for (const uint64_t slot : old)
            if (slot != 0) {
                const std::string_view t = this->text(TextId(slot));
                slots_[slotOf(t, hashOf(t))] = slot;
            }
        at = slotOf(text, h);
    }
    slots_[at] = (h >> 32 << 32) | id;
    ++used_;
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
    if (id == kEmpty || id >= starts_.size() || !BoardDay::InTable(year, month, day)) return true;
    const size_t cell = size_t(BoardDay::Row(year)) * BoardDay::kCols + size_t(BoardDay::Col(month, day));
    if (holds(cell, id)) return true;
    std::vector<TextId>& texts = days_[cell];
    // Counted as the board text writes it: a new day's date line, its text
    // and its blank line; a text joined to a day's earlier ones after the
    // separator.
    const std::string_view text = this->text(id);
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
    if (!styled_[id]) styled_[id] = AttributedString::gAttrStringGetPtr(HandOverText(std::string(text(id))));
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
    for (const TextId id : texts) size += text(id).size();
    std::string out;
    out.reserve(size);
    for (const TextId id : texts) {
        if (!out.empty()) out += separator_;
        out += text(id);
    }
    return out;
}

} // namespace importer
