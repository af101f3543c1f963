// Keyed archives as the serialized documents read them: the root through
// CocoaSerialize::LoadBytes (with its decoded-size budget), its first
// elements restored the way the card and board readers restore them, and the
// lower-level unarchiver over every top key. A root that decodes must archive
// and decode again to an equal value, and decode alike when read lazily.
#include "fuzztarget.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cocoaserialize.h"
#include "platform/keyedarchive.h"

using platform::ArchiveValue;

namespace {

// Comparing two graphs walks shared containers once per reference: only
// graphs of a size in proportion to the input are compared.
constexpr std::uint64_t kCompareLimitPerByte = 64;

void restoreElements(const ArchiveValue& root) {
    CocoaSerialize cs;
    const qsizetype n = std::min<qsizetype>(root.count(), 6);
    for (qsizetype i = 0; i < n; ++i) {
        std::string name, password;
        cs.RestoreHeader(root, i, name, password);
        std::vector<int64_t> ints(101, 0);
        cs.RestoreArrayInteger(root, i, ints);
        std::vector<std::string> strings(51);
        cs.RestoreArrayString(root, i, strings);
        static CocoaSerialize::DayCells cells;
        cs.RestoreIndexTable(root, i, cells);
        for (int64_t mode : {0, 1}) {
            std::vector<CocoaSerialize::Record> pages;
            cs.RestoreDictionaryCard(root, i, pages, mode);
            std::vector<CocoaSerialize::Record> items(1);
            cs.RestoreDictionaryBoard(root, i, items, mode);
        }
    }
}

void roundTrip(const ArchiveValue& value, std::size_t inputSize) {
    const std::uint64_t limit = kCompareLimitPerByte * inputSize + 65536;
    if (platform::expandedSize(value, limit) >= limit) return;
    const auto written = platform::archivedData(value);
    if (!written) return;  // deeper than the writer takes
    const auto again = platform::unarchive(*written);
    if (!again || *again != value) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzzing::bytes(data, size);

    const ArchiveValue root = CocoaSerialize::LoadBytes(bytes);
    if (root.kind() == ArchiveValue::Kind::Array) restoreElements(root);

    const auto value = platform::unarchive(bytes);
    if (value) roundTrip(*value, size);

    // Read lazily, an archive that decodes at once decodes alike; one that
    // does not gives elements or Nil.
    const auto lazy = platform::unarchiveLazily(QByteArray(bytes.data(), qsizetype(size)));
    if (value) {
        if (!lazy) std::abort();
        const std::uint64_t limit = kCompareLimitPerByte * size + 65536;
        if (platform::expandedSize(*value, limit) < limit && *lazy != *value) std::abort();
    } else if (lazy && lazy->isLazyArray()) {
        restoreElements(*lazy);
        for (qsizetype k = 0; k < std::min<qsizetype>(lazy->count(), 64); ++k) {
            const ArchiveValue element = lazy->at(k);
            for (qsizetype j = 0; j < std::min<qsizetype>(element.count(), 64); ++j) (void)element.at(j);
        }
    }

    const auto archive = platform::KeyedUnarchiver::open(QByteArray::fromRawData(bytes.data(), qsizetype(size)));
    if (!archive) return 0;
    for (const QString& key : archive->topKeys()) (void)archive->decodeTop(key);
    const std::uint64_t objects = std::min<std::uint64_t>(archive->objectCount(), 64);
    for (std::uint64_t uid = 0; uid < objects; ++uid) {
        (void)archive->classNameAt(uid);
        (void)archive->decodeObject(uid);
    }
    return 0;
}
