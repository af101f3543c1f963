#pragma once
// The two text readers of the converter windows: card text back into the
// pages of a card document and board text back into the items of a board
// document. They need no widget: the hidden hand-over area that carries
// each body to the document is the attributed text HandOverText makes.
//
// The text reaching the readers has its line ends unified to the platform
// line end (Globals::gCR, LF when unset); the readers split at that line
// end, and a last line without a line end is a line too. Every block ends
// with a closing line, the empty line the writers put after each block: a
// block's last line is dropped when it is empty and kept when it holds text
// (a block whose blank line the user left out or deleted). Neither reader
// saves: the caller sets the document's pDoc and saves it.
//
// Card text: a header line (see IsCardHeaderLine) starts a card; the line
// after it is the title, the lines up to the next header line, less the
// closing line, are the body. Lines before the first header line are
// dropped. A link card's lines are its link body, all of them, title line
// included.
//
// Board text: a day line (year 1995-2039, month 1-12, day 1-31 in its first
// three TAB fields, each read as its leading number) starts a day block;
// the lines up to the next day line, less the closing line, are that day's
// item text (the texts of all blocks of one day, joined). Lines before the
// first day line are dropped.
#include <string>
#include <string_view>

#include "importer/runcontrol.h"
#include "platform/attributedtext.h"

class CardDB;
class BoardDB;

namespace importer {

// The platform line end, Globals::gCR (LF while it is unset).
std::string LineEnd();

// The hand-over style: plain text in "System" 12 points, plain, black.
platform::AttributedText HandOverText(const std::string& text);

// True when the line is a card-text header line: its text before the first
// TAB (all of it when it has none) is "出来事", "メモ" or "リンク". Given a
// whole text, this is also the card-text test of the converter window.
bool IsCardHeaderLine(std::string_view line);

// How a reading of card text ended.
enum class CardTextResult {
    Read,          // every page was added
    TooManyPages,  // more header lines than a document holds: no page added
    Stopped,       // the run was stopped: the document should not be saved
};

// Appends the pages of card text to doc (set up with InitAppClassEx), in
// header-line order, unless the text has more header lines than a document
// holds (CardDB::kMaxPages). Polls control before every line.
CardTextResult PutCardText(std::string_view text, CardDB& doc, const RunControl& control = {});

// How a reading of board text ended.
enum class BoardTextResult {
    Read,      // every day was added
    TooLarge,  // the board's text would pass the document-text ceiling
    Stopped,   // the run was stopped
};

// Adds the day blocks of board text to board (set up with InitAppBclassEx),
// one item per day, in the order of the days' first blocks. A later block
// for a day already met adds its text to that day's item after one empty
// line (see BoardDays); an empty block, or one whose text the day holds
// already, adds nothing. Polls control before every line. The board should
// be saved only when the answer is Read.
BoardTextResult PutBoardText(std::string_view text, BoardDB& board, const RunControl& control = {});

} // namespace importer
