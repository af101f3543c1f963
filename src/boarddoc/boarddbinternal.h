#pragma once
// Helpers shared by the parts of BoardDB.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/cocoaserialize.h"
#include "platform/files.h"
#include "platform/prompts.h"

namespace boarddoc {

// A key of an item record taken as an integer (0 when absent).
int64_t NumberKey(const CocoaSerialize::Record& record, int64_t key);
// A key taken as text ("" when absent).
std::string TextKey(const CocoaSerialize::Record& record, int64_t key);

// Whether a file's extension names the serialized board variant ("qmbs",
// letter case aside).
bool IsSerialBoardFile(const platform::FolderItem& file);

// Whether the start-up password is switched on (the user typed it at
// start-up) and equals `password` exactly.
bool MatchesStartupPassword(const std::string& password);

// The main window, parent of the password refusal; none when the program
// has no main window (tests).
platform::WindowRef MainWindow();

// The styled-text byte string with the line ends inside each run's text
// unified to LF (CR LF and lone CR). The flags, size, colour and font name
// of a run are left alone, whatever bytes they hold; a record cut short at
// the end is kept as it is. `changed` tells whether anything changed.
std::string UnifyRunLineEnds(std::string_view styleData, bool& changed);

} // namespace boarddoc
