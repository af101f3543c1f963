#pragma once
// Line ends inside the runs of a card's or board's styled-text byte string.
#include <string>
#include <string_view>

namespace docshared {

// The styled-text byte string with the line ends inside each run's text
// unified to LF (CR LF and lone CR). The flags, size, colour and font name
// of a run are left alone, whatever bytes they hold; a record cut short at
// the end is kept as it is. `changed` tells whether anything changed.
std::string UnifyRunLineEnds(std::string_view styleData, bool& changed);

} // namespace docshared
