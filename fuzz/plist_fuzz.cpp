// Property lists, binary or XML: whatever parses must write back and parse
// to the same value; a binary one read one object at a time must read alike.
#include "fuzztarget.h"

#include <cstdlib>

#include "platform/bplist.h"

namespace {

// Comparing two values walks a shared container once per reference, so a
// binary plist of a few objects can stand for a tree of 2^40 nodes: only
// values whose tree is in proportion to the input are compared. Answers
// false once budget nodes have been counted.
bool treeWithin(const platform::PlistValue& value, std::uint64_t& budget) {
    if (budget == 0) return false;
    --budget;
    for (const auto& item : value.arrayItems())
        if (!treeWithin(item, budget)) return false;
    for (const auto& entry : value.dictionaryEntries())
        if (!treeWithin(entry.second, budget)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzzing::bytes(data, size);
    const auto value = platform::readPlist(bytes);
    // Read one object at a time, a binary plist gives the same top object
    // (or refuses it alike).
    if (bytes.substr(0, 7) == "bplist0") {
        const auto lazy = platform::LazyBinaryPlist::open(QByteArray(bytes.data(), qsizetype(size)));
        const auto top = lazy ? lazy->object(lazy->top()) : std::nullopt;
        if (top.has_value() != value.has_value()) std::abort();
        if (lazy) (void)lazy->container(lazy->top());
        std::uint64_t budget = 64 * std::uint64_t(size) + 4096;
        if (top && treeWithin(*value, budget) && *top != *value) std::abort();
    }
    if (!value) return 0;
    const auto written = platform::writeBinaryPlist(*value);
    if (!written) return 0;  // deeper than the writer takes
    const auto again = platform::readPlist(*written);
    if (!again) std::abort();
    std::uint64_t budget = 64 * std::uint64_t(size) + 4096;
    if (treeWithin(*value, budget) && *again != *value) std::abort();
    return 0;
}
