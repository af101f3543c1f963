#pragma once
// Folded iCalendar lines (a line end and one space inserted every so many
// bytes) may split a multi-byte UTF-8 character; the file's bytes are then
// invalid UTF-8 at that point and a decoder would turn the pieces into
// replacement characters.
#include <string>
#include <string_view>

namespace TextEnco {

// The bytes with every fold (CR LF, LF or CR, then one space) that stands
// inside a multi-byte UTF-8 sequence taken out, so the character decodes
// whole. Unfolding would remove those bytes anyway; all other bytes stay.
std::string JoinSplitFolds(std::string_view bytes);

} // namespace TextEnco
