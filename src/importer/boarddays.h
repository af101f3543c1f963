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
// that hold the same texts share one styled text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QSet>

#include "docshared/documenttext.h"
#include "foundation/attributedstring.h"
#include "importer/runcontrol.h"

class BoardDB;

namespace importer {

class BoardDays {
public:
    // A distinct text of the run; kEmpty is the empty text.
    using TextId = uint32_t;
    static constexpr TextId kEmpty = 0;

    // separator: what stands between two texts of one day.
    explicit BoardDays(std::string separator);

    // The id of text, which is kept from now on.
    TextId idOf(const std::string& text);

    // Adds text id to the day (year 1995-2039, month 1-12, day 1-31; other
    // dates add nothing). False once the board's text would pass the
    // ceiling: that text and every later one are left off.
    bool add(int64_t year, int64_t month, int64_t day, TextId id);
    bool passed() const { return count_.passed(); }

    // Gives board (new, set up with InitAppBclassEx) one item per day that
    // has a text, in the order the days got their first text, with the
    // empty tag. Polls control before every day: false when the run was
    // stopped (the board then holds the days given so far). Once only: the
    // days are emptied as they are given.
    bool putOn(BoardDB& board, const RunControl& control);

private:
    // A day with more texts than this finds a text already on it through
    // seen_ rather than by looking through its list.
    static constexpr size_t kListedOnly = 8;
    static constexpr uint32_t kNoCell = UINT32_MAX;

    // Whether the day already holds the text.
    bool holds(size_t cell, TextId id);

    static uint64_t key(size_t cell, TextId id) { return (uint64_t(cell) << 32) | id; }
    AttributedString::Handle styled(TextId id) const;
    // The texts with the separator between them.
    std::string join(const std::vector<TextId>& texts) const;

    std::string_view text(TextId id) const {
        const uint64_t end = id + 1 < starts_.size() ? starts_[id + 1] : pool_.size();
        return std::string_view(pool_).substr(starts_[id], end - starts_[id]);
    }
    std::string separator_;
    std::string pool_;                                     // the distinct texts, one after another
    std::vector<uint64_t> starts_;                         // by id: where its text begins in pool_
    // The ids by their texts, in open addressing (a text costs a slot of 8
    // bytes or two beside its bytes: a run of timed items has a text of its
    // own for nearly every date): each slot the upper half of the text's
    // hash and its id, 0 a free slot.
    std::vector<uint64_t> slots_;
    size_t used_ = 0;
    static uint64_t hashOf(std::string_view s) { return std::hash<std::string_view>{}(s); }
    // The slot that holds text (hash h), or the free slot where it would go.
    size_t slotOf(std::string_view text, uint64_t h) const;
    std::vector<std::vector<TextId>> days_;                // the texts of each day cell, in order
    std::vector<uint32_t> order_;                          // the day cells with a text, first one first
    // The last day cell each text went on: an event's days come in order,
    // so a text that goes on a later day than any before is new there, and
    // only a text that comes again (two events with one text) is looked for.
    std::vector<uint32_t> lastCell_;                       // by id
    // (cell, id) of the days past kListedOnly where a text was looked for;
    // Qt's open hashing is compact.
    QSet<quint64> seen_;
    std::vector<bool> indexed_;                            // by cell: its texts are in seen_
    docshared::DocumentText count_{docshared::DocumentText::Keep::SizeOnly};
    mutable std::vector<AttributedString::Handle> styled_;  // by id, made when first given
};

} // namespace importer
