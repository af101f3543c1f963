#pragma once
// Helpers shared by the parts of CardDB.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace carddoc {

// The current local date and time: year, month and day joined by ".", then
// " / ", then hour, minute and second joined by ":", no leading zeros.
std::string NowDateText();


// Whether a file's extension names the serialized card variant ("qmcs",
// letter case aside).
bool IsSerialCardFile(const platform::FolderItem& file);


} // namespace carddoc
