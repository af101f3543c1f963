#pragma once
// Keyed archives written object by object, for writers that walk data of
// their own: the generic archiver walks an ArchiveValue graph with it, and
// the serialized documents write their records straight into it without
// building a graph first.
//
// Objects are numbered as Apple's archiver numbers them when the caller
// goes depth first: an object's entry is taken when the object is first
// met (object()) and its fields are set once its children have entries; a
// class dictionary is added when its chain is first asked for (classRef());
// bare strings, numbers and data get one entry per distinct value. Each
// entry takes a few words; texts and data are held as the caller's
// implicitly shared values, not copied, except short ones the caller gives
// up (a temporary nothing else holds), which are copied into blocks of the
// writer's own. The archive is written out at the
// end in the binary layout of keyedarchive.h (addKeyedArchive), to memory
// or a piece at a time to a sink, as often as asked.
#include "platform/bplist.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

// The buffer of a text or data: address and length. Copies of a value
// share one (until one of them changes).
using TextBuffer = std::pair<const void*, qsizetype>;
struct TextBufferHash {
    std::size_t operator()(const TextBuffer& b) const {
        return std::hash<const void*>()(b.first) ^ (std::hash<qsizetype>()(b.second) << 1);
    }
};

// An open-addressing table (linear probing, at most half full) of items
// that each carry a uid, 0 marking an empty place; HashOf gives an item's
// hash when the table grows. Found without allocating or dividing.
template <typename Item, typename HashOf>
class ProbeTable {
public:
    // The uid of the first item from hash's place that match accepts, 0
    // when there is none.
    template <typename Match>
    std::uint64_t find(std::size_t hash, Match match) const {
        if (m_items.empty()) return 0;
        const std::size_t mask = m_items.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Item& item = m_items[i];
            if (item.uid == 0) return 0;
            if (match(item)) return item.uid;
        }
    }
    // An item not in the table yet, whose hash is given.
    void insert(std::size_t hash, const Item& item) {
        if (2 * (m_count + 1) > m_items.size()) {
            std::vector<Item> items(m_items.empty() ? 64 : 2 * m_items.size());
            for (const Item& old : m_items)
                if (old.uid != 0) items[slot(items, HashOf()(old))] = old;
            m_items = std::move(items);
        }
        m_items[slot(m_items, hash)] = item;
        ++m_count;
    }

private:
    // The first empty place from the hash's own.
    static std::size_t slot(const std::vector<Item>& items, std::size_t hash) {
        const std::size_t mask = items.size() - 1;
        std::size_t i = hash & mask;
        while (items[i].uid != 0) i = (i + 1) & mask;
        return i;
    }
    std::vector<Item> m_items;
    std::size_t m_count = 0;
};

// The buffers of texts and data (address and length; copies of a value
// share one until one of them changes), each with the uid of its value.
class TextBufferIndex {
public:
    // 0 when the buffer is not known (uid 0 is never a text's).
    std::uint64_t find(const void* address, qsizetype length) const;
    void insert(const void* address, qsizetype length, std::uint64_t uid);

private:
    struct Item {
        const void* address = nullptr;
        std::uint32_t length = 0;
        std::uint32_t uid = 0;  // 0: empty
    };
    static std::size_t hashOf(const void* address, qsizetype length);
    struct ItemHash {
        std::size_t operator()(const Item& item) const { return hashOf(item.address, item.length); }
    };
    ProbeTable<Item, ItemHash> m_table;
};

// The distinct texts or data of a store, each with the uid of its value,
// each value hashed once whether it is found or added.
template <typename Text>
class TextValueIndex {
public:
    // The uid of the stored value equal to text (whose hash is given), 0
    // when there is none (uid 0 is never a value's).
    std::uint64_t find(const Text& text, std::size_t hash, const std::vector<Text>& store) const {
        return m_table.find(hash, [&](const Item& item) { return item.hash == hash && store[item.place] == text; });
    }
    // A value not yet known, at place in the store.
    void insert(std::size_t hash, std::size_t place, std::uint64_t uid) { m_table.insert(hash, Item{hash, place, uid}); }

private:
    struct Item {
        std::size_t hash = 0;
        std::size_t place = 0;
        std::uint64_t uid = 0;  // 0: empty
    };
    struct ItemHash {
        std::size_t operator()(const Item& item) const { return item.hash; }
    };
    ProbeTable<Item, ItemHash> m_table;
};

// A list of plain values in blocks of about 64 KB that never move: it grows
// without copying what it holds, and a block can take the place of memory
// let go in pieces (the records of a document being written), where one
// large list could not.
template <typename T>
class ChunkedArray {
public:
    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray& other) { *this = other; }
    ChunkedArray& operator=(const ChunkedArray& other) {
        if (this == &other) return *this;
        m_chunks.clear();
        for (const auto& chunk : other.m_chunks) {
            m_chunks.push_back(std::make_unique<T[]>(kPerChunk));
            std::copy(chunk.get(), chunk.get() + kPerChunk, m_chunks.back().get());
        }
        m_size = other.m_size;
        return *this;
    }
    ChunkedArray(ChunkedArray&&) = default;
    ChunkedArray& operator=(ChunkedArray&&) = default;

    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_chunks[i >> kShift][i & (kPerChunk - 1)]; }
    const T& operator[](std::size_t i) const { return m_chunks[i >> kShift][i & (kPerChunk - 1)]; }
    // n more values, each T{} (values are never removed, so a block's
    // values not yet used are still as it was made).
    void grow(std::size_t n) {
        m_size += n;
        while (m_chunks.size() * kPerChunk < m_size) m_chunks.push_back(std::make_unique<T[]>(kPerChunk));
    }
    void push_back(const T& value) {
        grow(1);
        (*this)[m_size - 1] = value;
    }

private:
    static constexpr std::size_t kPerChunk = std::bit_floor(std::size_t(64 * 1024) / sizeof(T));
    static constexpr int kShift = std::countr_zero(kPerChunk);
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};

class KeyedArchiveWriter {
public:
    using Uid = std::uint64_t;

    // What stands under a key of an object's dictionary: a reference, a
    // scalar written inline (as encodeInt: and NS.string do), or an inline
    // list of references, of strings, or a dictionary of references.
    struct Value {
        enum Kind : std::uint8_t { Reference, Boolean, Integer, Real, String, Data, ReferenceList, StringList, ReferenceDictionary };
        std::uint64_t number = 0;  // Reference: the uid; Boolean, Integer, Real: the bits; String, Data: index
                                   // of the text or data; lists: first uid (or first text for StringList)
        std::uint32_t length = 0;  // lists: number of items
        std::uint32_t keys = 0;    // ReferenceDictionary: first text of its keys
        Kind kind = Reference;
    };

    KeyedArchiveWriter();

    // Bare values: one entry per distinct value.
    Uid string(const QString& text);
    Uid data(const QByteArray& bytes);
    // The same for a value the caller gives up: one that nothing else
    // holds is copied into the writer's own blocks, so that many short
    // values made one after another do not each take a heap block among
    // the caller's memory.
    Uid string(QString&& text);
    Uid data(QByteArray&& bytes);
    Uid integer(std::int64_t value);
    Uid real(double value);
    Uid boolean(bool value);

    // An object's entry, its fields set later.
    Uid object(std::uint32_t fieldCount);
    void setField(Uid object, std::uint32_t index, const QString& key, const Value& value);
    // The class dictionary of a chain ({$classname, $classes}), added the
    // first time the chain is asked for.
    Uid classRef(const QStringList& chain);
    // The fields of an array object (made with object(2)) or a dictionary
    // object (object(3)) in the archiver's order: a dictionary's NS.keys,
    // NS.objects, then $class referring to cls.
    void setArrayFields(Uid array, const Value& objects, Uid cls);
    void setDictionaryFields(Uid dictionary, const Value& keys, const Value& objects, Uid cls);

    static Value reference(Uid uid);
    static Value inlineBoolean(bool value);
    static Value inlineInteger(std::int64_t value);
    static Value inlineReal(double value);
    Value inlineString(const QString& text);
    Value inlineData(const QByteArray& bytes);
    // count references, set one by one with setItem.
    Value referenceList(std::size_t count);
    Value stringList(const QStringList& strings);
    // References under the keys, set with setItem in the keys' order.
    Value referenceDictionary(const std::vector<QString>& keys);
    void setItem(const Value& list, std::size_t index, Uid uid);

    void setRoot(Uid root) { m_root = root; }

    // The binary property list of the archive.
    std::optional<QByteArray> binary() const;
    // The same handed to sink a piece at a time. A write the user may stop
    // polls `stop` as the list is built; once it answers true nothing more
    // is handed over and the answer is false.
    bool writeBinary(const BinaryPlistBuilder::Sink& sink, const std::function<bool()>& stop = {}) const;
    // The archive as a property-list value, before serialisation (it owns
    // its texts and data: it may outlive the writer).
    PlistValue plist() const;

private:
    struct Field {
        std::uint32_t key = 0;  // in m_keys
        Value value;
    };
    struct Entry {
        bool isObject = false;  // a dictionary of fields; else the bare scalar `value`
        Value value;
        std::uint32_t fieldBegin = 0, fieldCount = 0;
    };
    Uid addEntry(const Value& value);
    Uid push(const Entry& entry);
    template <typename Text>
    Uid uniqueText(const Text& text, TextValueIndex<Text>& byValue, std::vector<Text>& store, Value::Kind kind,
                   bool given = false);
    // A copy of bytes in m_blocks (which never move), or nullptr when they
    // are too long to share a block.
    const void* keep(const void* bytes, std::size_t size);
    std::uint32_t keyIndex(const QString& key);
    enum ContainerKey { KeysKey, ObjectsKey, ClassKey };
    std::uint32_t containerKey(ContainerKey which);
    void setContainerField(Uid object, std::uint32_t index, ContainerKey key, const Value& value);
    void reserveBinary(BinaryPlistBuilder& b) const;
    BinaryPlistBuilder::Ref buildBinary(BinaryPlistBuilder& b, const std::function<bool()>& stop = {}) const;
    PlistValue plistValue(const Value& v) const;
    QString owned(const QString& text) const;
    QByteArray owned(const QByteArray& bytes) const;

    // Blocks holding the characters and bytes of values given up by their
    // callers (m_texts and m_datas refer to them without owning them),
    // each of kBlockBytes. A copy of the writer shares those written so far
    // (they never change) and takes a block of its own for its next values.
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    struct Blocks {
        std::vector<std::shared_ptr<char[]>> list;
        std::size_t used = 0;  // of the last block
        Blocks() = default;
        Blocks(const Blocks& other) : list(other.list), used(kBlockBytes) {}
        Blocks& operator=(const Blocks& other) {
            list = other.list;
            used = kBlockBytes;
            return *this;
        }
        Blocks(Blocks&&) = default;
        Blocks& operator=(Blocks&&) = default;
    };
    Blocks m_blocks;
    ChunkedArray<Entry> m_entries;  // $objects
    ChunkedArray<Field> m_fields;   // fields of the object entries
    ChunkedArray<std::uint32_t> m_uids;
    std::vector<QString> m_texts;
    std::vector<QByteArray> m_datas;
    std::vector<QString> m_keys;
    QHash<QString, std::uint32_t> m_keyIndex;
    static constexpr std::uint32_t kUnknownKey = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t m_containerKeys[3] = {kUnknownKey, kUnknownKey, kUnknownKey};  // in m_keys, by ContainerKey
    Uid m_root = 0;

    TextValueIndex<QString> m_stringUids;
    TextValueIndex<QByteArray> m_dataUids;
    // Buffers of the non-empty bare strings and data met so far (kept
    // alive in m_texts and m_datas).
    TextBufferIndex m_buffers;
    QHash<QString, Uid> m_classes;
    std::unordered_map<std::int64_t, Uid> m_ints;
    std::unordered_map<std::uint64_t, Uid> m_reals;
    Uid m_bools[2] = {0, 0};
};

}  // namespace platform
