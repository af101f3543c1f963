/*
 * Collects the objects of a keyed archive in the NSKeyedArchiver layout and writes them out as a
 * binary property list or as a PlistValue tree. Each archived object is an Entry whose index is
 * its UID, and entry 0 stands for nil. Strings, data and scalars are deduplicated so equal values
 * share one UID. An object owns a run of Field slots that callers fill after creating it. A Value
 * holds no payload itself: its number indexes the shared stores m_texts, m_datas and m_uids, or
 * holds the scalar's bits, and the const output methods only read these stores.
 */
#include "platform/keyedarchivewriter.h"

#include "platform/keyedarchive.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

namespace platform {

namespace {

// Key names of the container fields, resolved to key indices by containerKey().
const QString kObjectsKey = QStringLiteral("NS.objects");
const QString kKeysKey = QStringLiteral("NS.keys");
const QString kClassKey = QStringLiteral("$class");

}  // namespace

KeyedArchiveWriter::KeyedArchiveWriter() {
    // Entry 0 is "$null", the nil reference; it is no value a string
    // written later can share.
    m_texts.push_back(QStringLiteral("$null"));
    // Its Value is a String whose number 0 is the slot just pushed into m_texts.
    Value null;
    null.kind = Value::String;
    m_entries.push_back(Entry{false, null, 0, 0});
}

// Appends an entry and returns its index as its UID, so the first UID handed out after
// construction is 1.
KeyedArchiveWriter::Uid KeyedArchiveWriter::push(const Entry& entry) {
    // References are held in 32 bits.
    if (m_entries.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("keyed archive");
    // The check above keeps every UID below 2^32 - 1, so narrowing a UID to 32 bits in m_uids or
    // in TextBufferIndex items never loses bits.
    m_entries.push_back(entry);
    return m_entries.size() - 1;
}

// Adds a non-object entry with no fields and no uniquing.
KeyedArchiveWriter::Uid KeyedArchiveWriter::addEntry(const Value& value) { return push(Entry{false, value, 0, 0}); }

// Values that share one buffer (one text named by many records) are found
// by the buffer first, without hashing or comparing the whole value again.
// Only buffers that the store keeps alive are known by address: another
// one could be freed and its address reused for other characters.
std::size_t TextBufferIndex::hashOf(const void* address, qsizetype length) {
    // The address is mixed with the length shifted left by 48, then multiplied by a fixed constant
    // and the high bits folded down, so nearby buffers, and one start with different lengths, land
    // on different hashes.
    std::uint64_t h = (std::uint64_t(reinterpret_cast<std::uintptr_t>(address)) ^ std::uint64_t(length) << 48) *
                      0x9E3779B97F4A7C15ull;
    return std::size_t(h ^ (h >> 29));
}

std::uint64_t TextBufferIndex::find(const void* address, qsizetype length) const {
    // Lengths outside 0..2^32-1 answer 0, meaning not found, the same range insert() refuses; such
    // texts are found by value alone.
    if (length < 0 || std::uint64_t(length) > std::numeric_limits<std::uint32_t>::max()) return 0;
    // A hit needs both the same address and the same length, so one start seen with two lengths
    // counts as two texts.
    return m_table.find(hashOf(address, length), [&](const Item& item) {
        return item.address == address && item.length == std::uint32_t(length);
    });
}

void TextBufferIndex::insert(const void* address, qsizetype length, std::uint64_t uid) {
    // Longer buffers than an item holds are only found by their value.
    if (length < 0 || std::uint64_t(length) > std::numeric_limits<std::uint32_t>::max() || uid == 0) return;
    // A buffer already indexed keeps its first UID; later inserts never move it to another entry.
    if (find(address, length) != 0) return;
    // The UID is narrowed to 32 bits, which push() ensures it fits in.
    m_table.insert(hashOf(address, length), Item{address, std::uint32_t(length), std::uint32_t(uid)});
}

namespace {
// Views the copy kept in a writer block with the original's length, without copying again; the
// view is valid only while m_blocks lives.
QString rawText(const void* kept, const QString& text) {
    return QString::fromRawData(static_cast<const QChar*>(kept), text.size());
}
QByteArray rawText(const void* kept, const QByteArray& bytes) {
    return QByteArray::fromRawData(static_cast<const char*>(kept), bytes.size());
}
}  // namespace

// A value that may outlive the writer: while the writer's blocks hold some
// values, values are copied, as they may refer to the blocks.
QString KeyedArchiveWriter::owned(const QString& text) const {
    // With no blocks, every stored text holds its own buffer, so the shared copy suffices; once
    // any block exists, every value is deep-copied, since which stored values are views into
    // blocks is not tracked.
    return m_blocks.list.empty() ? text : QString(text.constData(), text.size());
}
QByteArray KeyedArchiveWriter::owned(const QByteArray& bytes) const {
    return m_blocks.list.empty() ? bytes : QByteArray(bytes.constData(), bytes.size());
}

// Values up to a quarter of a block are copied into the blocks.
const void* KeyedArchiveWriter::keep(const void* bytes, std::size_t size) {
    // Empty values and values over kBlockBytes / 4 are not copied; a null answer makes the caller
    // store the text itself.
    if (size == 0 || size > kBlockBytes / 4) return nullptr;
    // For example a size of 13 bytes takes 16, and 16 takes 16.
    const std::size_t taken = (size + 7) & ~std::size_t(7);  // every copy 8-aligned
    // When the rounded size no longer fits after m_blocks.used, a fresh block is started and the
    // old block's tail stays unused; older blocks stay in the list, as stored views still point
    // into them.
    if (m_blocks.list.empty() || taken > kBlockBytes - m_blocks.used) {
        m_blocks.list.push_back(std::make_shared_for_overwrite<char[]>(kBlockBytes));
        m_blocks.used = 0;
    }
    // The copy starts at the first free byte of the last block, an 8-aligned offset.
    char* at = m_blocks.list.back().get() + m_blocks.used;
    std::memcpy(at, bytes, size);
    m_blocks.used += taken;
    return at;
}

// Returns the UID of a string or data entry, reusing one made earlier for the same buffer or the
// same value; given is set by the rvalue overloads, whose caller hands its text over.
template <typename Text>
KeyedArchiveWriter::Uid KeyedArchiveWriter::uniqueText(const Text& text, TextValueIndex<Text>& byValue,
                                                       std::vector<Text>& store, Value::Kind kind, bool given) {
    // Empty texts never use the address index, neither here nor on insert below, and are found by
    // value alone.
    if (!text.isEmpty())
        if (const Uid known = m_buffers.find(text.constData(), text.size()); known != 0) return known;
    // The hash is computed once and used for both the lookup and the insert below.
    const std::size_t hash = qHash(text);
    // byValue compares against the texts in store, so a string and a data value with the same
    // bytes remain separate entries.
    if (const Uid known = byValue.find(text, hash, store); known != 0) return known;
    Value v;
    v.kind = kind;
    // number is the index the text is about to take in store.
    v.number = store.size();
    // A value that nothing else holds goes with its caller: its buffer is
    // not kept, and so never known by its address.
    const void* kept = given && text.isDetached()
                           ? keep(text.constData(), std::size_t(text.size()) * sizeof(*text.constData()))
                           : nullptr;
    // A kept text is stored as a view into the block, so the caller's buffer can be released;
    // otherwise the store holds a shared copy, which keeps that buffer alive at the address
    // indexed below.
    store.push_back(kept ? rawText(kept, text) : text);
    const Uid uid = addEntry(v);
    // The next equal text from any buffer finds this UID through its hash.
    byValue.insert(hash, store.size() - 1, uid);
    // A kept text's original buffer leaves with the caller, so its address is never indexed.
    if (!text.isEmpty() && !kept) m_buffers.insert(text.constData(), text.size(), uid);
    return uid;
}

// Copying overloads: the store shares the caller's buffer, and that buffer becomes known by its
// address.
KeyedArchiveWriter::Uid KeyedArchiveWriter::string(const QString& text) {
    return uniqueText(text, m_stringUids, m_texts, Value::String);
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::data(const QByteArray& bytes) {
    return uniqueText(bytes, m_dataUids, m_datas, Value::Data);
}

// Moving overloads: when the caller held the only reference, a short text is copied into the
// blocks instead of its buffer being shared.
KeyedArchiveWriter::Uid KeyedArchiveWriter::string(QString&& text) {
    return uniqueText(text, m_stringUids, m_texts, Value::String, true);
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::data(QByteArray&& bytes) {
    return uniqueText(bytes, m_dataUids, m_datas, Value::Data, true);
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::integer(std::int64_t value) {
    // Equal integers share one entry; a new map slot holds 0 until it is given the new entry's
    // UID.
    auto [it, added] = m_ints.try_emplace(value, 0);
    if (added) it->second = addEntry(inlineInteger(value));
    return it->second;
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::real(double value) {
    // Reals are uniqued by bit pattern, not by ==: 0.0 and -0.0 get separate entries, and a NaN is
    // found again although it never compares equal to itself.
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    auto [it, added] = m_reals.try_emplace(bits, 0);
    if (added) it->second = addEntry(inlineReal(value));
    return it->second;
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::boolean(bool value) {
    // UID 0 belongs to $null, so 0 in m_bools means the entry is not made yet.
    Uid& uid = m_bools[value ? 1 : 0];
    if (uid == 0) uid = addEntry(inlineBoolean(value));
    return uid;
}

// Creates an object entry owning fieldCount consecutive slots of m_fields from fieldBegin; the
// slots are filled later by index, below fieldCount, with setField() or setContainerField().
KeyedArchiveWriter::Uid KeyedArchiveWriter::object(std::uint32_t fieldCount) {
    Entry e;
    e.isObject = true;
    e.fieldBegin = std::uint32_t(m_fields.size());
    e.fieldCount = fieldCount;
    // The range is held by index, so later growth of m_fields leaves it valid.
    m_fields.grow(fieldCount);
    return push(e);
}

// Each distinct key name is stored once in m_keys, and every field using it holds its index.
std::uint32_t KeyedArchiveWriter::keyIndex(const QString& key) {
    auto it = m_keyIndex.constFind(key);
    if (it != m_keyIndex.constEnd()) return *it;
    m_keys.push_back(key);
    m_keyIndex.insert(key, std::uint32_t(m_keys.size() - 1));
    return std::uint32_t(m_keys.size() - 1);
}

void KeyedArchiveWriter::setField(Uid object, std::uint32_t index, const QString& key, const Value& value) {
    // The UID must name an object entry and index must be below its fieldCount; setting an index
    // again overwrites its field.
    m_fields[m_entries[size_t(object)].fieldBegin + index] = Field{keyIndex(key), value};
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::classRef(const QStringList& chain) {
    // A lone class name is cached as is and a longer chain as its names joined by newline
    // characters, so a chain of A then B is one key of three characters.
    const QString key = chain.size() == 1 ? chain.front() : chain.join(QLatin1Char('\n'));
    auto it = m_classes.constFind(key);
    if (it != m_classes.constEnd()) return *it;
    // Each distinct chain becomes one class object with two fields, $classname from the chain's
    // first name and $classes listing the whole chain.
    const Uid uid = object(2);
    // The names are written inline into the class object, not as string entries of their own.
    setField(uid, 0, QStringLiteral("$classname"), inlineString(chain.front()));
    setField(uid, 1, QStringLiteral("$classes"), stringList(chain));
    m_classes.insert(key, uid);
    return uid;
}

// The containers' keys are looked up once each, when first set.
std::uint32_t KeyedArchiveWriter::containerKey(ContainerKey which) {
    // kUnknownKey marks a slot not yet resolved; the index found is stored back through the
    // reference.
    std::uint32_t& index = m_containerKeys[which];
    if (index == kUnknownKey) index = keyIndex(which == KeysKey ? kKeysKey : which == ObjectsKey ? kObjectsKey : kClassKey);
    return index;
}

void KeyedArchiveWriter::setContainerField(Uid object, std::uint32_t index, ContainerKey key, const Value& value) {
    m_fields[m_entries[size_t(object)].fieldBegin + index] = Field{containerKey(key), value};
}

// The array must have been created with at least 2 fields: slot 0 takes NS.objects and slot 1 the
// class reference.
void KeyedArchiveWriter::setArrayFields(Uid array, const Value& objects, Uid cls) {
    setContainerField(array, 0, ObjectsKey, objects);
    setContainerField(array, 1, ClassKey, reference(cls));
}

// The dictionary needs at least 3 fields, filled in the order NS.keys, NS.objects, $class.
void KeyedArchiveWriter::setDictionaryFields(Uid dictionary, const Value& keys, const Value& objects, Uid cls) {
    setContainerField(dictionary, 0, KeysKey, keys);
    setContainerField(dictionary, 1, ObjectsKey, objects);
    setContainerField(dictionary, 2, ClassKey, reference(cls));
}

KeyedArchiveWriter::Value KeyedArchiveWriter::reference(Uid uid) {
    Value v;
    v.kind = Value::Reference;
    v.number = uid;
    return v;
}

KeyedArchiveWriter::Value KeyedArchiveWriter::inlineBoolean(bool value) {
    Value v;
    v.kind = Value::Boolean;
    v.number = value ? 1 : 0;
    return v;
}

// The bits are stored unsigned and cast back to int64 on output, so negative values keep their
// value.
KeyedArchiveWriter::Value KeyedArchiveWriter::inlineInteger(std::int64_t value) {
    Value v;
    v.kind = Value::Integer;
    v.number = std::uint64_t(value);
    return v;
}

KeyedArchiveWriter::Value KeyedArchiveWriter::inlineReal(double value) {
    Value v;
    v.kind = Value::Real;
    std::memcpy(&v.number, &value, 8);
    return v;
}

// Appends to m_texts without uniquing and adds no entry: the text lives inside a field, not as an
// object of its own.
KeyedArchiveWriter::Value KeyedArchiveWriter::inlineString(const QString& text) {
    Value v;
    v.kind = Value::String;
    v.number = m_texts.size();
    m_texts.push_back(text);
    return v;
}

KeyedArchiveWriter::Value KeyedArchiveWriter::inlineData(const QByteArray& bytes) {
    Value v;
    v.kind = Value::Data;
    v.number = m_datas.size();
    m_datas.push_back(bytes);
    return v;
}

// Reserves count UID slots at the end of m_uids; number is the first slot, and the items are set
// later with setItem().
KeyedArchiveWriter::Value KeyedArchiveWriter::referenceList(std::size_t count) {
    Value v;
    v.kind = Value::ReferenceList;
    v.number = m_uids.size();
    v.length = std::uint32_t(count);
    m_uids.grow(count);
    return v;
}

// The strings are copied into m_texts back to back from number, one per item.
KeyedArchiveWriter::Value KeyedArchiveWriter::stringList(const QStringList& strings) {
    Value v;
    v.kind = Value::StringList;
    v.number = m_texts.size();
    v.length = std::uint32_t(strings.size());
    for (const QString& s : strings) m_texts.push_back(s);
    return v;
}

// Keys go into m_texts from keys and their UIDs into m_uids from number, so key k pairs with the
// item k given to setItem().
KeyedArchiveWriter::Value KeyedArchiveWriter::referenceDictionary(const std::vector<QString>& keys) {
    Value v = referenceList(keys.size());
    v.kind = Value::ReferenceDictionary;
    v.keys = std::uint32_t(m_texts.size());
    m_texts.insert(m_texts.end(), keys.begin(), keys.end());
    return v;
}

// Serves both reference lists and reference dictionaries, as both keep their UIDs in m_uids from
// list.number; index must be below the value's length.
void KeyedArchiveWriter::setItem(const Value& list, std::size_t index, Uid uid) {
    m_uids[size_t(list.number) + index] = std::uint32_t(uid);
}

// The layout Apple's archiver writes (addKeyedArchive), an object's keys
// before its values. Key strings and UIDs are met again and again: the
// builder's reference for each is kept once it is known, which is what
// the builder's own uniquing would answer.
namespace {
// Ends a build that its poll stopped.
struct BuildStopped : std::exception {};
// Entries built between two polls.
constexpr size_t kEntriesPerPoll = 256;
} // namespace

// What the list will hold, counted from the entries before it is built:
// the containers and their references exactly, the scalars and their
// bytes at most (equal ones become one object).
void KeyedArchiveWriter::reserveBinary(BinaryPlistBuilder& b) const {
    // The archive's top dictionary, its $objects list and its $top.
    std::size_t containers = 3, refs = 8 + m_entries.size() + 2;
    std::size_t scalars = 8 + m_keys.size() + m_entries.size(), bytes = 64;
    // Counts 9 bytes of header and two bytes per QString unit, so a 10-unit key counts 29 bytes.
    auto textBytes = [](const QString& t) { return 9 + 2 * std::size_t(t.size()); };
    auto dataBytes = [](const QByteArray& d) {
        // Data of kSharedDataFrom bytes or more count only the 9 header bytes.
        return 9 + (d.size() < BinaryPlistBuilder::kSharedDataFrom ? std::size_t(d.size()) : 0);
    };
    // UID references, counted to bound how many UID objects the build makes.
    std::size_t references = 0;
    auto count = [&](const Value& v) {
        switch (v.kind) {
        case Value::Reference: ++references; break;
        case Value::Boolean:
        case Value::Integer:
        case Value::Real: ++scalars, bytes += 9; break;
        case Value::String: ++scalars, bytes += textBytes(m_texts[size_t(v.number)]); break;
        case Value::Data: ++scalars, bytes += dataBytes(m_datas[size_t(v.number)]); break;
        // A list adds one container and, per item, one ref and one UID reference.
        case Value::ReferenceList: ++containers, refs += v.length, references += v.length; break;
        case Value::StringList:
            ++containers, refs += v.length, scalars += v.length;
            for (std::uint32_t k = 0; k < v.length; ++k) bytes += textBytes(m_texts[size_t(v.number) + k]);
            break;
        case Value::ReferenceDictionary:
            // A dictionary's refs cover both keys and values, and each key is one more string.
            ++containers, refs += 2 * std::size_t(v.length), scalars += v.length, references += v.length;
            for (std::uint32_t k = 0; k < v.length; ++k) bytes += textBytes(m_texts[v.keys + k]);
            break;
        }
    };
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (!e.isObject) {
            count(e.value);
            continue;
        }
        // Each object becomes a dictionary with one key ref and one value ref per field.
        ++containers;
        refs += 2 * std::size_t(e.fieldCount);
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) count(m_fields[i].value);
    for (const QString& key : m_keys) bytes += textBytes(key);
    // One UID for each entry referred to, of at most 5 bytes.
    const std::size_t uids = std::min(references, m_entries.size() + 1);
    // The min bounds the UIDs by entries plus one whatever the references: 1000 references in a
    // writer of 10 entries reserve 11 UIDs and 55 bytes.
    scalars += uids;
    bytes += 5 * uids;
    // The first argument totals every object the list will hold, containers and scalars.
    b.reserve(containers + scalars, scalars, refs, bytes);
}

BinaryPlistBuilder::Ref KeyedArchiveWriter::buildBinary(BinaryPlistBuilder& b, const std::function<bool()>& stop) const {
    using Ref = BinaryPlistBuilder::Ref;
    // The builder is sized once, from the estimate, before any object is added.
    reserveBinary(b);
    // 0 is the archive's top dictionary, never a key or a UID.
    std::vector<Ref> keyRefs(m_keys.size(), 0);
    // The builder's UID object for each UID; a UID beyond this range is built anew on every use.
    std::vector<Ref> uidRefs(m_entries.size() + 1, 0);
    auto uidRef = [&](std::uint64_t uid) {
        if (uid >= uidRefs.size()) return b.uid(uid);
        Ref& known = uidRefs[size_t(uid)];
        if (known == 0) known = b.uid(uid);
        return known;
    };
    // Turns one Value into builder objects; strings and data are handed to the builder on every
    // use, leaving their uniquing to it.
    auto valueRef = [&](const Value& v) -> Ref {
        switch (v.kind) {
        case Value::Reference: return uidRef(v.number);
        case Value::Boolean: return b.boolean(v.number != 0);
        case Value::Integer: return b.integer(std::int64_t(v.number));
        case Value::Real: {
            double d;
            std::memcpy(&d, &v.number, 8);
            return b.real(d);
        }
        case Value::String: return b.string(m_texts[size_t(v.number)]);
        case Value::Data: return b.data(m_datas[size_t(v.number)]);
        case Value::ReferenceList: {
            const Ref list = b.array(v.length);
            for (std::uint32_t k = 0; k < v.length; ++k) b.setItem(list, k, uidRef(m_uids[size_t(v.number) + k]));
            return list;
        }
        case Value::StringList: {
            const Ref list = b.array(v.length);
            for (std::uint32_t k = 0; k < v.length; ++k) b.setItem(list, k, b.string(m_texts[size_t(v.number) + k]));
            return list;
        }
        case Value::ReferenceDictionary: {
            const Ref dict = b.dictionary(v.length);
            // Keys fill items 0 to length - 1 and their values follow from item length.
            for (std::uint32_t k = 0; k < v.length; ++k) b.setItem(dict, k, b.string(m_texts[v.keys + k]));
            for (std::uint32_t k = 0; k < v.length; ++k)
                b.setItem(dict, v.length + k, uidRef(m_uids[size_t(v.number) + k]));
            return dict;
        }
        }
        return b.null();
    };
    // addKeyedArchive gets the entry count, the root UID and a callback that builds entry i.
    return addKeyedArchive(b, m_entries.size(), m_root, [&](size_t i) {
        // The stop check runs at entries 0, 256, 512 and so on; the throw unwinds out of
        // addKeyedArchive, and writeBinary catches it as a std::exception.
        if (stop && i % kEntriesPerPoll == 0 && stop()) throw BuildStopped();
        const Entry& e = m_entries[i];
        if (!e.isObject) return valueRef(e.value);
        const Ref dict = b.dictionary(e.fieldCount);
        for (std::uint32_t k = 0; k < e.fieldCount; ++k) {
            // Each key string is built once per key index and reused by every object holding that
            // key.
            Ref& key = keyRefs[m_fields[e.fieldBegin + k].key];
            if (key == 0) key = b.string(m_keys[m_fields[e.fieldBegin + k].key]);
            b.setItem(dict, k, key);
        }
        for (std::uint32_t k = 0; k < e.fieldCount; ++k)
            b.setItem(dict, e.fieldCount + k, valueRef(m_fields[e.fieldBegin + k].value));
        return dict;
    });
}

// Builds with no stop poll; any std::exception from building or finishing gives no result.
std::optional<QByteArray> KeyedArchiveWriter::binary() const {
    try {
        BinaryPlistBuilder b;
        return b.finish(buildBinary(b));
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

// Streams the list to sink; answers false when stop asks to end or anything throws, and otherwise
// what finish() answers.
bool KeyedArchiveWriter::writeBinary(const BinaryPlistBuilder::Sink& sink, const std::function<bool()>& stop) const {
    try {
        BinaryPlistBuilder b;
        return b.finish(buildBinary(b, stop), sink);
    } catch (const std::exception&) {  // out of memory, or stopped
        return false;
    }
}

// Mirrors valueRef() in buildBinary() for the tree form; texts go through owned() so the tree
// never holds views into the writer's blocks.
PlistValue KeyedArchiveWriter::plistValue(const Value& v) const {
    switch (v.kind) {
    case Value::Reference: return PlistValue::uid(v.number);
    case Value::Boolean: return PlistValue::boolean(v.number != 0);
    case Value::Integer: return PlistValue::integer(std::int64_t(v.number));
    case Value::Real: {
        double d;
        std::memcpy(&d, &v.number, 8);
        return PlistValue::real(d);
    }
    case Value::String: return PlistValue::string(owned(m_texts[size_t(v.number)]));
    case Value::Data: return PlistValue::data(owned(m_datas[size_t(v.number)]));
    case Value::ReferenceList: {
        PlistValue::Array list;
        for (std::uint32_t k = 0; k < v.length; ++k) list.push_back(PlistValue::uid(m_uids[size_t(v.number) + k]));
        return PlistValue::array(std::move(list));
    }
    case Value::StringList: {
        PlistValue::Array list;
        for (std::uint32_t k = 0; k < v.length; ++k) list.push_back(PlistValue::string(owned(m_texts[size_t(v.number) + k])));
        return PlistValue::array(std::move(list));
    }
    case Value::ReferenceDictionary: {
        PlistValue::Dictionary dict;
        for (std::uint32_t k = 0; k < v.length; ++k)
            dict.emplace_back(owned(m_texts[v.keys + k]), PlistValue::uid(m_uids[size_t(v.number) + k]));
        return PlistValue::dictionary(std::move(dict));
    }
    }
    return {};
}

// Builds the archive as one tree: the entries in UID order form $objects, each object a dictionary
// of its fields in slot order, and $top names m_root as root.
PlistValue KeyedArchiveWriter::plist() const {
    PlistValue::Array objects;
    objects.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (!e.isObject) {
            objects.push_back(plistValue(e.value));
            continue;
        }
        PlistValue::Dictionary fields;
        fields.reserve(e.fieldCount);
        for (std::uint32_t k = 0; k < e.fieldCount; ++k) {
            const Field& f = m_fields[e.fieldBegin + k];
            // Key names are used as they are: m_keys never point into the blocks, so no owned()
            // copy is needed.
            fields.emplace_back(m_keys[f.key], plistValue(f.value));
        }
        objects.push_back(PlistValue::dictionary(std::move(fields)));
    }
    PlistValue::Dictionary top;
    top.emplace_back(QStringLiteral("$version"), PlistValue::integer(100000));
    top.emplace_back(QStringLiteral("$objects"), PlistValue::array(std::move(objects)));
    top.emplace_back(QStringLiteral("$archiver"), PlistValue::string(QStringLiteral("NSKeyedArchiver")));
    top.emplace_back(QStringLiteral("$top"), PlistValue::dictionary({{QStringLiteral("root"), PlistValue::uid(m_root)}}));
    return PlistValue::dictionary(std::move(top));
}

}  // namespace platform
