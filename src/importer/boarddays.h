#pragma once
// The texts a conversion puts on the days of a new board, gathered before
// the board gets them. A board holds one item a day, so a day that several
// texts reach (two events on one date, two blocks of board text with one
// date) keeps them all in one item: in the order they came, each after the
// one before it and one empty line (the separator given). A text already
// on the day is not added again; an empty text adds nothing.
//
// The board's text as the main window would show it (docshared's ceiling)
// is counted as the texts come, so a conversion whose board would pass the
// ceiling ends at the text that passes it, not after building it all.
//
// Each distinct text is kept once, however many days carry it, and days
// that hold the same texts share one styled text. A text that begins with a
// time line ("09:30:00" and the line end) is kept as its time of day beside
// the text after it: the timed items of a repeating event, a text of their
// own nearly every date, then cost the board no text of their own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QSet>

#include "docshared/documenttext.h"
#include "foundation/attributedstring.h"
#include "importer/runcontrol.h"

class BoardDB;

namespace importer {

// The time line a timed item's text begins with ("09:30:00").
std::string TimeLine(int64_t hour, int64_t minute, int64_t second);

class BoardDays {
public:
    // A distinct text kept as written; kEmpty is the empty text.
    using TextId = uint32_t;
    static constexpr TextId kEmpty = 0;
    // A text as a day holds it: a kept text (its TextId), or a time of day
    // and a kept text, the text that time's line and the line end begin.
    using Text = uint64_t;

    // lineEnd: the board text's line end; two of them stand between two
    // texts of one day.
    explicit BoardDays(std::string lineEnd);

    // The id of text as written, which is kept from now on.
    TextId idOf(std::string_view text);
    // text as a day holds it.
    Text textOf(std::string_view text);
    // The time line of hour, minute and second, the line end and text id, as
    // a day holds them.
    Text timedText(int64_t hour, int64_t minute, int64_t second, TextId id);

    // Adds text to the day (year 1995-2039, month 1-12, day 1-31; other
    // dates add nothing). False once the board's text would pass the
    // ceiling: that text and every later one are left off.
    bool add(int64_t year, int64_t month, int64_t day, Text text);
    bool passed() const { return count_.passed(); }

    // Gives board (new, set up with InitAppBclassEx) one item per day that
    // has a text, in the order the days got their first text, with the
    // empty tag. Polls control before every day: false when the run was
    // stopped (the board then holds the days given so far). Once only.
    bool putOn(BoardDB& board, const RunControl& control);

private:
    // A day's list of texts, in words: a kept text is its TextId; a timed
    // text one word of kTimedWord, its second of the day and a TextId below
    // kShortIds, or else a word of kTimedWord, kLongWord and its second,
    // then its TextId.
    using Words = std::vector<uint32_t>;
    static constexpr uint32_t kTimedWord = 0x80000000u, kLongWord = 0x40000000u;
    static constexpr int kShortIdBits = 13;
    static constexpr uint32_t kShortIds = 1u << kShortIdBits, kSecondMask = (1u << 17) - 1;
    static constexpr Text kTimed = Text(1) << 63;
    static constexpr int kSecondShift = 31;  // a Text's second of the day, above its TextId
    // Kept texts have ids below kTimedWord: a board's texts come from its
    // source, each new one on a day of its own, and 2^31 of them would take
    // a source of tens of gigabytes.
    static constexpr TextId kMostIds = kTimedWord - 1;
    // A day with more words than this finds a text already on it through
    // seen_ rather than by looking through its list.
    static constexpr size_t kListedOnly = 16;
    static constexpr uint32_t kNoCell = UINT32_MAX;

    static TextId idIn(Text text) { return TextId(text & kMostIds); }
    static bool timed(Text text) { return (text & kTimed) != 0; }
    static int64_t secondIn(Text text) { return int64_t((text & ~kTimed) >> kSecondShift); }

    // The days' words: a day's first few in its own list, the others in
    // blocks of a store that only grows, a block at a time, never moved
    // (many small lists growing by turns would keep the heap busy moving and
    // freeing them).
    struct Block {
        static constexpr uint32_t kWords = 7;
        uint32_t words[kWords];
        uint32_t next;
    };
    static constexpr uint32_t kNoBlock = UINT32_MAX;
    static constexpr size_t kBlocksPerChunk = 1024;
    struct DayList {
        static constexpr uint32_t kOwnWords = 3;
        uint32_t size = 0;  // in words
        uint32_t own[kOwnWords];
        uint32_t first = kNoBlock, last = kNoBlock;
    };
    Block& block(uint32_t i) { return chunks_[i / kBlocksPerChunk][i % kBlocksPerChunk]; }
    const Block& block(uint32_t i) const { return chunks_[i / kBlocksPerChunk][i % kBlocksPerChunk]; }
    void push(DayList& day, uint32_t word);
    // Calls each(word) for the day's words, in order.
    template <typename Each>
    void forEachWord(const DayList& day, Each each) const;
    // The day's words, in order.
    void wordsOf(const DayList& day, Words& out) const;
    // Calls each(text) for the texts of a day, in order.
    template <typename Each>
    void forEachText(const DayList& day, Each each) const;
    template <typename Each>
    static void forEachText(const Words& words, Each each);
    void pushText(DayList& day, Text text);
    // Reads the next word of a list: true when it ends a text (then in
    // text); pending holds the first word of a text of two.
    static bool readWord(uint32_t& pending, uint32_t word, Text& text);

    // Whether the day already holds the text.
    bool holds(size_t cell, Text text);

    // The day and text as one key: a second of the day takes 17 bits, a
    // day cell 15.
    static uint64_t key(size_t cell, Text text) {
        return timed(text) ? text | (uint64_t(cell) << 48) : (uint64_t(cell) << 32) | text;
    }
    AttributedString::Handle styled(Text text) const;
    // The time line of a second of the day.
    static std::string_view timeLine(int64_t second, char (&out)[8]);
    // The text written out, appended to out.
    void append(Text text, std::string& out) const;
    // The texts with the separator between them.
    std::string join(const Words& words) const;

    std::string_view text(TextId id) const {
        const uint64_t end = id + 1 < starts_.size() ? starts_[id + 1] : pool_.size();
        return std::string_view(pool_).substr(starts_[id], end - starts_[id]);
    }
    std::string lineEnd_;
    std::string separator_;
    std::string pool_;                                     // the distinct texts, one after another
    std::vector<uint64_t> starts_;                         // by id: where its text begins in pool_
    // The ids by their texts, in open addressing (a text costs a slot of 8
    // bytes or two beside its bytes): each slot the upper half of the text's
    // hash and its id, 0 a free slot.
    std::vector<uint64_t> slots_;
    size_t used_ = 0;
    static uint64_t hashOf(std::string_view s) { return std::hash<std::string_view>{}(s); }
    // The slot that holds text (hash h), or the free slot where it would go.
    size_t slotOf(std::string_view text, uint64_t h) const;
    std::vector<DayList> days_;                            // the texts of each day cell, in order
    std::vector<std::unique_ptr<Block[]>> chunks_;
    uint32_t blocks_ = 0;                                  // the blocks taken
    std::vector<uint32_t> order_;                          // the day cells with a text, first one first
    // The last day cell each kept text went on, alone or after a time line:
    // an event's days come in order, so a text that goes on a later day than
    // any before is new there, and only a text that comes again (two events
    // with one text) is looked for.
    std::vector<uint32_t> lastCell_;                       // by id
    // (cell, id) of the days past kListedOnly where a text was looked for;
    // Qt's open hashing is compact.
    QSet<quint64> seen_;
    std::vector<bool> indexed_;                            // by cell: its texts are in seen_
    docshared::DocumentText count_{docshared::DocumentText::Keep::SizeOnly};
    mutable std::vector<AttributedString::Handle> styled_;  // by id, made when first given
    mutable std::unordered_map<Text, AttributedString::Handle> styledTimed_;
};

} // namespace importer
