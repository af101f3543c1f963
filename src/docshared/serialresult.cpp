#include "docshared/serialresult.h"

#include <cstddef>

namespace docshared {

int64_t StoredRecordCount(const platform::ArchiveValue& root, int64_t index) {
    using Kind = platform::ArchiveValue::Kind;
    if (root.kind() != Kind::Array || index < 0 || index >= root.count()) return -1;
    // An element of a lazily read root: only its list of records is read.
    const platform::ArchiveValue element = root.at(static_cast<qsizetype>(index));
    return element.kind() == Kind::Array ? element.count() : -1;
}

bool HoldsAnyRecord(const std::vector<CocoaSerialize::Record>& records, size_t first) {
    for (size_t i = first; i < records.size(); ++i)
        if (!records[i].empty()) return true;
    return false;
}

} // namespace docshared
