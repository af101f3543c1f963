#pragma once
// What the readers of the serialized variant of card and board documents
// answer, and what they ask of the root to tell a document stored without
// pages or items from one whose pages or items do not read.
#include <cstdint>
#include <vector>

#include "foundation/cocoaserialize.h"

namespace docshared {

inline constexpr int64_t kSerialRead = 0;
// Empty, cut short, damaged, or no keyed archive of an array (a text file).
inline constexpr int64_t kSerialNoArchive = 1;
// An archive, but not in this kind's layout: an unknown version, or pages or
// items that do not read there (the other kind under this extension).
inline constexpr int64_t kSerialOtherLayout = 2;
// Pages or items whose texts would pass the document-text ceiling
// (docshared/documenttext.h): too large to show, left unread.
inline constexpr int64_t kSerialTooLarge = 3;

// How many records (pages or items) element `index` of the root stores;
// -1 when there is no such element or it is no array.
int64_t StoredRecordCount(const platform::ArchiveValue& root, int64_t index);

// Whether any of records[first..] holds an entry: stored records that are
// no dictionaries (another element in the place of the pages or items)
// restore as empty ones, and a document never stores an empty page or item.
bool HoldsAnyRecord(const std::vector<CocoaSerialize::Record>& records, size_t first = 0);

} // namespace docshared
