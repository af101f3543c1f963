#pragma once
// The notebook application's data folder (its name in gPrefS slot 13), which
// holds the day table "days2" and the time-zone table.
#include <string>

#include "platform/files.h"

namespace Globals {

// An item of the data folder (the folder itself for an empty name), looked
// for in this order:
//  1. Application Support/"Quilmeret III"/<data folder>: only when the item
//     itself exists there;
//  2. the bundle's Resources/<data folder>: as soon as that folder exists,
//     whether it holds the item or not;
//  3. the path in gPrefS slot 33, untested; a null reference when that text
//     is not an absolute path.
// A data-folder name (or item name) that is empty, "." or "..", or holds a
// "/", is no child: such a place is passed over, never left.
platform::FolderItem gGetDataFolder(const std::string& name);

} // namespace Globals
