/*
 * Collects dated texts for the board and puts them on a BoardDB. Each text is interned once, by
 * its bytes, into an id in a pool with an open-addressed hash table. A text led by a valid
 * "HH:MM:SS" line becomes a timed Text that packs the second of the day beside that id. Each day
 * cell keeps its Texts as 32-bit words, a few inline and the rest in blocks taken from chunks, and
 * duplicates are refused per cell. add also streams every kept text into count_ in its board form,
 * and stops once passed() holds. putOn then walks the days in first-use order and shares one
 * styled text among days with the same words.
 */
#include "importer/boarddays.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "boarddoc/boarddb.h"
#include "importer/textreaders.h"

namespace importer {

namespace {

// One cell for each day of the table, 31 columns per month, so some cells are dates that never
// occur.
constexpr size_t kCells = size_t(BoardDay::kRows) * BoardDay::kCols;

// The line ends of the board text as the main window shows it.
constexpr char kEol = '\n';
constexpr char kTab = '\t';

} // namespace

// slots_ must stay a power of two for slotOf's mask. starts_ and lastCell_ begin with one entry,
// so real ids start at 1 and no slot value is ever 0.
BoardDays::BoardDays(std::string lineEnd)
    : lineEnd_(std::move(lineEnd)),
      separator_(lineEnd_ + lineEnd_),
      starts_(1, 0),
      slots_(1024, 0),
      days_(kCells),
      lastCell_(1, kNoCell),
      indexed_(kCells) {}

// Linear probing: returns the slot that holds text or the first empty one. This always ends
// because idOf keeps the table at most half full. The high 32 bits of a slot are a hash tag
// checked before the bytes are compared.
size_t BoardDays::slotOf(std::string_view text, uint64_t h) const {
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = h >> 32 << 32;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (slot == 0 || ((slot >> 32 << 32) == tag && this->text(TextId(slot)) == text)) return i;
    }
}

BoardDays::TextId BoardDays::idOf(std::string_view text) {
    if (text.empty()) return kEmpty;
    const uint64_t h = hashOf(text);
    size_t at = slotOf(text, h);
    if (slots_[at] != 0) return TextId(slots_[at]);
    const auto id = TextId(starts_.size());
    starts_.push_back(pool_.size());
    pool_ += text;
    lastCell_.push_back(kNoCell);
    // Grows before the table passes half full. With 1024 slots, the 513th text gives used_ 512 and
    // 2*513 > 1024, so the table becomes 2048 slots.
    if (2 * (used_ + 1) > slots_.size()) {
        // Twice the slots, every text placed again.
        std::vector<uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        for (const uint64_t slot : old)
            if (slot != 0) {
                const std::string_view t = this->text(TextId(slot));
                slots_[slotOf(t, hashOf(t))] = slot;
            }
        // The old position is stale after rehashing, so the empty slot for the new text is found
        // again.
        at = slotOf(text, h);
    }
    slots_[at] = (h >> 32 << 32) | id;
    ++used_;
    return id;
}

namespace {

// Two digits of a number below 100.
void twoDigits(int64_t n, char* out) {
    out[0] = char('0' + n / 10);
    out[1] = char('0' + n % 10);
}

// The value of two digits, -1 for other characters.
int64_t digitsValue(char a, char b) {
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

} // namespace

std::string TimeLine(int64_t hour, int64_t minute, int64_t second) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)hour, (long long)minute, (long long)second);
    return buf;
}

// The caller's buffer holds the 8 characters with no terminator. Example: 3725 seconds gives
// "01:02:05". Seconds of a day keep hours below 24.
std::string_view BoardDays::timeLine(int64_t second, char (&out)[8]) {
    twoDigits(second / 3600, out);
    out[2] = ':';
    twoDigits(second / 60 % 60, out + 3);
    out[5] = ':';
    twoDigits(second % 60, out + 6);
    return std::string_view(out, sizeof out);
}

BoardDays::Text BoardDays::timedText(int64_t hour, int64_t minute, int64_t second, TextId id) {
    // Only a time of day whose line reads back as that time is kept as
    // one: any other line is part of the text.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return textOf(TimeLine(hour, minute, second) + lineEnd_ + std::string(text(id)));
    // Packs the second of the day beside the id. Example: 10:30:15 is (10*60+30)*60+15 = 37815.
    return kTimed | (Text((hour * 60 + minute) * 60 + second) << kSecondShift) | id;
}

// Example with lineEnd "\r\n": "09:00:00\r\nMeeting" becomes the timed Text of 09:00:00 and
// "Meeting". "25:00:00\r\n..." stays one untimed text, just as timedText stores it.
BoardDays::Text BoardDays::textOf(std::string_view text) {
    // The form timedText keeps, read back: equal texts are equal Texts.
    constexpr size_t kLine = 8;
    if (text.size() >= kLine + lineEnd_.size() && text[2] == ':' && text[5] == ':' &&
        text.substr(kLine, lineEnd_.size()) == lineEnd_) {
        const int64_t hour = digitsValue(text[0], text[1]), minute = digitsValue(text[3], text[4]),
                      second = digitsValue(text[6], text[7]);
        if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59)
            return timedText(hour, minute, second, idOf(text.substr(kLine + lineEnd_.size())));
    }
    return idOf(text);
}

// Blocks are never freed or reused, and each new block goes at the tail of the day's chain. Block
// words are left uninitialised, so forEachWord's count bounds every read.
void BoardDays::push(DayList& day, uint32_t word) {
    if (day.size < DayList::kOwnWords) {
        day.own[day.size++] = word;
        return;
    }
    const uint32_t at = (day.size - DayList::kOwnWords) % Block::kWords;
    if (at == 0) {
        if (blocks_ / kBlocksPerChunk == chunks_.size())
            chunks_.push_back(std::make_unique_for_overwrite<Block[]>(kBlocksPerChunk));
        const uint32_t fresh = blocks_++;
        block(fresh).next = kNoBlock;
        if (day.last == kNoBlock) day.first = fresh;
        else block(day.last).next = fresh;
        day.last = fresh;
    }
    block(day.last).words[at] = word;
    ++day.size;
}

template <typename Each>
void BoardDays::forEachWord(const DayList& day, Each each) const {
    uint32_t left = day.size;
    for (uint32_t i = 0; i < DayList::kOwnWords && left > 0; ++i, --left) each(day.own[i]);
    for (uint32_t b = day.first; left > 0; b = block(b).next) {
        const Block& in = block(b);
        for (uint32_t i = 0; i < Block::kWords && left > 0; ++i, --left) each(in.words[i]);
    }
}

void BoardDays::wordsOf(const DayList& day, Words& out) const {
    out.clear();
    forEachWord(day, [&](uint32_t word) { out.push_back(word); });
}

// Returns false when the word only opens a long timed text, whose id comes in the next word. It
// returns true once text holds a whole Text.
bool BoardDays::readWord(uint32_t& pending, uint32_t word, Text& text) {
    auto timedOf = [](uint32_t second, uint32_t id) { return kTimed | (Text(second) << kSecondShift) | id; };
    if (pending != 0) {
        text = timedOf(pending & kSecondMask, word);
        pending = 0;
    } else if ((word & kTimedWord) == 0) {
        text = word;
    } else if ((word & kLongWord) != 0) {
        pending = word;
        return false;
    } else {
        text = timedOf((word >> kShortIdBits) & kSecondMask, word & (kShortIds - 1));
    }
    return true;
}

// Uses one word for an untimed text or a timed text with a short id. Otherwise it writes a header
// word with the second, then the id.
void BoardDays::pushText(DayList& day, Text text) {
    const TextId id = idIn(text);
    const auto second = uint32_t(secondIn(text));
    if (!timed(text)) {
        push(day, id);
    } else if (id < kShortIds) {
        push(day, kTimedWord | (second << kShortIdBits) | id);
    } else {
        push(day, kTimedWord | kLongWord | second);
        push(day, id);
    }
}

template <typename Each>
void BoardDays::forEachText(const DayList& day, Each each) const {
    uint32_t pending = 0;
    Text text = 0;
    forEachWord(day, [&](uint32_t word) {
        if (readWord(pending, word, text)) each(text);
    });
}

template <typename Each>
void BoardDays::forEachText(const Words& words, Each each) {
    uint32_t pending = 0;
    Text text = 0;
    for (const uint32_t word : words)
        if (readWord(pending, word, text)) each(text);
}

// lastCell_ holds the highest cell an id was added to, so a later cell cannot hold it. Short lists
// are scanned. Longer ones are put into seen_ once, and add then keeps that index current.
bool BoardDays::holds(size_t cell, Text text) {
    const TextId id = idIn(text);
    if (lastCell_[id] == kNoCell || cell > lastCell_[id]) return false;
    const DayList& words = days_[cell];
    if (words.size <= kListedOnly) {
        bool found = false;
        forEachText(words, [&](Text earlier) { found |= earlier == text; });
        return found;
    }
    if (!indexed_[cell]) {
        forEachText(words, [&](Text earlier) { seen_.insert(key(cell, earlier)); });
        indexed_[cell] = true;
    }
    return seen_.contains(key(cell, text));
}

// Returns true when a text is skipped: it is empty, has an unknown id, has a date outside the
// table, or is already on that day. Returns false only when passed() holds. The text is counted
// before that check, so the text that crosses the limit is counted but not stored.
bool BoardDays::add(int64_t year, int64_t month, int64_t day, Text text) {
    if (passed()) return false;
    const TextId id = idIn(text);
    if (text == kEmpty || id >= starts_.size() || !BoardDay::InTable(year, month, day)) return true;
    const size_t cell = size_t(BoardDay::Row(year)) * BoardDay::kCols + size_t(BoardDay::Col(month, day));
    if (holds(cell, text)) return true;
    DayList& words = days_[cell];
    const bool first = words.size == 0;
    // Counted as the board text writes it: a new day's date line, its text
    // and its blank line; a text joined to a day's earlier ones after the
    // separator.
    if (first) count_ << year << kTab << month << kTab << day << kEol;
    else count_ << separator_;
    if (timed(text)) {
        char line[8];
        count_ << timeLine(secondIn(text), line) << lineEnd_;
    }
    count_ << this->text(id);
    if (first) count_ << kEol << kEol;
    if (passed()) return false;
    // order_ gets each cell once, on its first text, so putOn follows first-use order.
    if (first) order_.push_back(uint32_t(cell));
    pushText(words, text);
    if (indexed_[cell]) seen_.insert(key(cell, text));
    if (lastCell_[id] == kNoCell || cell > lastCell_[id]) lastCell_[id] = uint32_t(cell);
    return true;
}

void BoardDays::append(Text text, std::string& out) const {
    if (timed(text)) {
        char line[8];
        out.append(timeLine(secondIn(text), line)).append(lineEnd_);
    }
    out.append(this->text(idIn(text)));
}

// Caches one handle per text: by id for untimed texts, by the whole Text for timed ones. Repeated
// texts therefore share a styled text.
AttributedString::Handle BoardDays::styled(Text text) const {
    auto make = [&] {
        std::string whole;
        append(text, whole);
        return AttributedString::gAttrStringGetPtr(HandOverText(whole));
    };
    if (timed(text)) {
        AttributedString::Handle& handle = styledTimed_[text];
        if (!handle) handle = make();
        return handle;
    }
    const TextId id = idIn(text);
    if (styled_.size() <= id) styled_.resize(size_t(id) + 1);
    if (!styled_[id]) styled_[id] = make();
    return styled_[id];
}

// Returns false when control stops; days already handed to the board stay there.
bool BoardDays::putOn(BoardDB& board, const RunControl& control) {
    // Days that hold the same texts share one styled text, as the days of
    // one text do: two weekly events on one weekday join alike every week.
    std::map<Words, AttributedString::Handle> joined;
    Words words;
    for (const uint32_t cell : order_) {
        if (control.stopped()) return false;
        wordsOf(days_[cell], words);
        // Undoes the cell layout. Example: column 40 gives month 40/31+1 = 2 and day 40%31+1 = 10.
        const int64_t year = BoardDay::kFirstYear + cell / BoardDay::kCols;
        const int64_t column = cell % BoardDay::kCols;  // 31 a month
        const int64_t month = column / 31 + 1;
        const int64_t day = column % 31 + 1;
        const uint32_t longTimed = kTimedWord | kLongWord;
        // A day of one text is either one word or a long timed header plus its id, and it uses
        // that text's shared handle.
        if (words.size() == 1 || (words.size() == 2 && (words.front() & longTimed) == longTimed)) {
            forEachText(words, [&](Text text) { board.AddRDB2(year, month, day, styled(text), std::string()); });
            continue;
        }
        // Keyed by the exact word sequence, so only days with the same texts in the same order
        // share a joined handle.
        AttributedString::Handle& text = joined[words];
        if (!text) text = AttributedString::gAttrStringGetPtr(HandOverText(join(words)));
        board.AddRDB2(year, month, day, text, std::string());
    }
    return true;
}

// Called for days of two or more texts. Sizes are summed first, counting each time line as 8
// characters plus lineEnd_, so the result is reserved once.
std::string BoardDays::join(const Words& words) const {
    size_t size = 0, texts = 0;
    forEachText(words, [&](Text t) {
        size += text(idIn(t)).size() + (timed(t) ? 8 + lineEnd_.size() : 0);
        ++texts;
    });
    std::string out;
    out.reserve(size + (texts - 1) * separator_.size());
    forEachText(words, [&](Text t) {
        if (!out.empty()) out += separator_;
        append(t, out);
    });
    return out;
}

} // namespace importer
