#pragma once
// Helpers shared by the parts of CardDB.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace carddoc {

// The current local date and time: year, month and day joined by ".", then
// " / ", then hour, minute and second joined by ":", no leading zeros.
std::string NowDateText();

// The styled-text byte string (card form) with the line ends inside each
// run's text unified to LF (CR LF and lone CR); the numeric fields and the
// font names are left alone. `changed` tells whether anything changed.
std::string UnifyRunLineEnds(std::string_view styleData, bool& changed);

// Whether a file's extension names the serialized card variant ("qmcs",
// letter case aside).
bool IsSerialCardFile(const platform::FolderItem& file);

// Whether the start-up password is switched on (the user typed it at
// start-up) and equals `password`.
bool MatchesStartupPassword(const std::string& password);

} // namespace carddoc
