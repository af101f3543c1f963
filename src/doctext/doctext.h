#pragma once
// The two plain-text forms of documents that the main window shows, saves
// and hands to the converter windows, and that the converters read back.
//
// Card text: one block per page, in page order, lines ended by LF, header
// fields separated by TAB, nothing quoted or escaped:
//   event  "出来事" year month day paused done repeat carry-over notice
//          event-number created modified / title / body / empty line
//   memo   "メモ" reminder created modified / title / body / empty line
//   link   "リンク" link-path created modified / link body / empty line
// A page of any other kind gives nothing.
//
// Board text: one block per item, in item-number order:
//   year TAB month TAB day / item text / empty line
//
// Both writers walk only the records a document holds (a page count larger
// than the pages present stops at the last page), never fail on a record
// that lacks a key: a card page without its kind is left out and a key it
// lacks gives an empty field, a board item without its date or its text is
// left out whole.
//
// A text that would pass the document-text ceiling (docshared/documenttext.h)
// is not made: the writers stop there and give std::nullopt.
#include <functional>
#include <optional>
#include <string>

class CardDB;
class BoardDB;

namespace doctext {

// The card text of a loaded card document.
std::optional<std::string> CardTextOf(const CardDB& doc);

// The board text of a loaded board document.
std::optional<std::string> BoardTextOf(const BoardDB& doc);

// Whether the text of the document as it would be saved stays within the
// ceiling (counted, not made): a converter refuses to write a document
// whose text could not be shown. `stop` is polled as the text is counted:
// once it answers true the count ends and the answer is false.
bool TextFits(const CardDB& doc, const std::function<bool()>& stop = {});
bool TextFits(const BoardDB& doc, const std::function<bool()>& stop = {});

// A stored year, month or day as the "####" / "##" number patterns write it:
// the whole number nearest to the value, no leading zeros, a minus sign for a
// negative value ("0" for zero).
std::string PatternNumber(double value);

} // namespace doctext
