#pragma once
// Helpers shared by the parts of BoardDB.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/cocoaserialize.h"
#include "platform/files.h"

namespace boarddoc {

// A key of an item record taken as an integer (0 when absent).
int64_t NumberKey(const CocoaSerialize::Record& record, int64_t key);
// A key taken as text ("" when absent).
std::string TextKey(const CocoaSerialize::Record& record, int64_t key);

// Whether a file's extension names the serialized board variant ("qmbs",
// letter case aside).
bool IsSerialBoardFile(const platform::FolderItem& file);


} // namespace boarddoc
