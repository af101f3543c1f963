/*
 * Key lookups use find, so an absent key reads as 0 or an empty text and the record is never
 * extended; the serialized-board test defers to the shared serial-file check with the board kind.
 */
#include "boarddoc/boarddbinternal.h"

#include "docshared/passwordcheck.h"

namespace boarddoc {

int64_t NumberKey(const CocoaSerialize::Record& record, int64_t key) {
    auto it = record.find(key);
    return it == record.end() ? 0 : it->second.toInt64();
}

std::string TextKey(const CocoaSerialize::Record& record, int64_t key) {
    auto it = record.find(key);
    return it == record.end() ? std::string() : it->second.toText();
}

bool IsSerialBoardFile(const platform::FolderItem& file) {
    return docshared::IsSerialFile(file, docshared::kBoardKind);
}


} // namespace boarddoc
