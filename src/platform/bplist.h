// Property lists: a value type, a binary ("bplist00") reader and writer,
// and an XML reader.
//
// The binary reader checks every offset, count and reference against the
// bounds of its input and returns std::nullopt for anything malformed,
// truncated, cyclic (a container that reaches itself through references),
// nested deeper than kPlistMaxDepth or holding more than kPlistMaxObjects
// objects; running out of memory also gives std::nullopt. No function
// throws. Objects that several containers share are read once and shared,
// so reading is linear in the size of the input. The writer is linear in
// the number of objects: strings, numbers, dates, data and UIDs are
// uniqued by value, arrays and dictionaries by identity, and offsets and
// references use the smallest width that fits.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// Deepest nesting of arrays and dictionaries that the readers accept and
// the writer writes.
inline constexpr int kPlistMaxDepth = 512;
// Most objects a binary plist may hold to be read (a 10,000-page document
// holds well under a million).
inline constexpr std::uint64_t kPlistMaxObjects = std::uint64_t(1) << 22;

class PlistValue {
public:
    enum class Type { Null, Boolean, Integer, Real, Date, Data, String, Uid, Array, Dictionary };
    using Array = std::vector<PlistValue>;
    using Dictionary = std::vector<std::pair<QString, PlistValue>>;

    PlistValue() = default;  // Null
    static PlistValue null() { return {}; }
    static PlistValue boolean(bool value);
    static PlistValue integer(std::int64_t value);
    // Values above INT64_MAX are kept as unsigned (a 16-byte int in binary).
    static PlistValue unsignedInteger(std::uint64_t value);
    static PlistValue real(double value);
    // Seconds since 2001-01-01T00:00:00Z.
    static PlistValue date(double secondsSince2001);
    static PlistValue data(QByteArray bytes);
    static PlistValue string(QString text);
    static PlistValue uid(std::uint64_t value);
    static PlistValue array(Array items);
    // Duplicate keys: the last one wins, at the position of the first.
    static PlistValue dictionary(Dictionary entries);

    Type type() const { return kTypeOfStorage[m_storage.index()]; }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isString() const { return type() == Type::String; }
    bool isUid() const { return type() == Type::Uid; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Scalar accessors answer a neutral value (false, 0, empty) for a value
    // of another type.
    bool toBool() const;
    std::int64_t toInteger() const;        // signed view of an Integer
    std::uint64_t toUnsigned() const;      // unsigned view of an Integer
    bool isUnsignedBig() const;
    double toReal() const;                 // Real or Date
    double toDate() const;
    std::uint64_t toUid() const;
    QByteArray toData() const;
    QString toString() const;

    const Array& arrayItems() const;              // empty unless an Array
    // The items of an Array, moved out when no other value shares them
    // (copied otherwise); the value is left an empty array.
    Array takeArrayItems();
    const Dictionary& dictionaryEntries() const;  // empty unless a Dictionary
    const PlistValue* find(QStringView key) const;  // nullptr when absent

    // Identity of a shared array or dictionary node (nullptr for scalars).
    const void* nodeIdentity() const;

    // Structural equality; dictionaries compare regardless of key order,
    // integers compare by value (signed and unsigned views alike).
    friend bool operator==(const PlistValue& a, const PlistValue& b);
    friend bool operator!=(const PlistValue& a, const PlistValue& b) { return !(a == b); }

private:
    struct BigUnsigned { std::uint64_t value; };
    struct DateValue { double seconds; };
    struct UidValue { std::uint64_t value; };
    using Storage = std::variant<std::monostate, bool, std::int64_t, BigUnsigned, double, DateValue,
                                 QByteArray, QString, UidValue, std::shared_ptr<const Array>,
                                 std::shared_ptr<const Dictionary>>;
    // A value holding exactly the alternative T.
    template <typename T>
    static PlistValue holding(T value) {
        PlistValue v;
        v.m_storage.template emplace<T>(std::move(value));
        return v;
    }

    // The type of each alternative of Storage, in its order: the value
    // keeps no type of its own (a document's lists hold millions of values).
    static constexpr Type kTypeOfStorage[] = {Type::Null,   Type::Boolean, Type::Integer, Type::Integer,
                                              Type::Real,   Type::Date,    Type::Data,    Type::String,
                                              Type::Uid,    Type::Array,   Type::Dictionary};
    static_assert(std::size(kTypeOfStorage) == std::variant_size_v<Storage>);

    Storage m_storage;
};

// Binary ("bplist0?") or XML, decided by the first bytes.
std::optional<PlistValue> readPlist(const QByteArray& bytes);
std::optional<PlistValue> readPlist(std::string_view bytes);
std::optional<PlistValue> readBinaryPlist(std::string_view bytes);
std::optional<PlistValue> readXmlPlist(const QByteArray& bytes);

// A binary property list read one object at a time, for readers that take
// what they need from a large file without building all of it at once.
// Opening checks the header, trailer and offset table as readBinaryPlist
// does; each object is then read (with everything under it) when asked
// for, and read anew each time, except objects that several containers
// share, which are kept once read. Every read is checked as
// readBinaryPlist checks it.
class LazyBinaryPlist {
public:
    // nullptr when bytes hold no well-formed binary plist trailer and table.
    static std::shared_ptr<LazyBinaryPlist> open(QByteArray bytes);
    // The same for the regular file at path (of at most maxBytes), which is
    // kept open and read a window at a time: the plist's objects are read
    // from it as they are asked for, never all of it held at once. A read
    // that fails (the file shrank) makes that object malformed.
    static std::shared_ptr<LazyBinaryPlist> openFile(const QString& path, std::uint64_t maxBytes);
    ~LazyBinaryPlist();

    std::uint64_t top() const;
    std::uint64_t objectCount() const;
    // The object at index in full; std::nullopt when it is malformed.
    std::optional<PlistValue> object(std::uint64_t index);
    // The bytes of the distinct objects read through object() so far (each
    // object's marker, count and payload or references, counted once
    // however often it is read): what the reader has reached of the file,
    // never the bytes that nothing read names.
    std::uint64_t reachedBytes() const;
    // The references of an array, or a dictionary's keys then its values,
    // each below objectCount(); std::nullopt for any other object.
    struct Container {
        bool dictionary = false;
        std::vector<std::uint64_t> refs;
    };
    std::optional<Container> container(std::uint64_t index) const;

private:
    struct Impl;
    explicit LazyBinaryPlist(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The facts a binary plist's trailer gives: the widths of its offsets and
// references, its object count, the top object and where its offset table
// lies.
struct BinaryPlistTrailer {
    std::uint64_t offsetSize = 0, refSize = 0, numObjects = 0, top = 0, tableOffset = 0;
};

// A binary property list looked at where its bytes lie, nothing built or
// kept: for readers that take a few values of a known shape out of many
// small lists (a page's styled-text archive read for its characters alone).
// Opening checks the header, trailer and offset table as readBinaryPlist
// does; every object is then read in place when asked for, each offset,
// count and reference checked against the bytes. An object that cannot be
// read is Kind::Malformed. The bytes must outlive the view.
class BinaryPlistView {
public:
    enum class Kind { Malformed, Other, Integer, Data, Latin1String, Utf16String, Uid, Array, Dictionary };
    struct Object {
        Kind kind = Kind::Malformed;
        // Bytes of data, characters of a string, items of an array, entries
        // of a dictionary.
        std::uint64_t count = 0;
        // Data or string bytes (UTF-16 big-endian for Utf16String, Latin-1
        // for Latin1String), or the references of a container (a
        // dictionary's keys, then its values).
        const unsigned char* payload = nullptr;
        // An integer of up to 8 bytes (as its 64 bits), a UID.
        std::uint64_t value = 0;
    };

    static std::optional<BinaryPlistView> open(std::string_view bytes);

    std::uint64_t top() const { return m_trailer.top; }
    std::uint64_t objectCount() const { return m_trailer.numObjects; }
    Object object(std::uint64_t index) const;
    // The object the k-th reference of a container names (k below the
    // array's count, or twice the dictionary's); nullopt when k is out of
    // range or the reference is no object's.
    std::optional<std::uint64_t> reference(const Object& container, std::uint64_t k) const;
    // Whether the object is a string of exactly these ASCII characters.
    static bool isText(const Object& object, std::string_view ascii);
    // The value of the last entry of a dictionary whose key is the ASCII
    // text (a later duplicate wins, as the readers take it), Malformed when
    // its reference names no object; nullopt when no entry has the key.
    std::optional<Object> find(const Object& dictionary, std::string_view key) const;

private:
    BinaryPlistView(const unsigned char* bytes, BinaryPlistTrailer trailer) : m_bytes(bytes), m_trailer(trailer) {}
    const unsigned char* m_bytes;
    BinaryPlistTrailer m_trailer;
};

// "bplist00" with the root as the first object. std::nullopt only when the
// value nests deeper than kPlistMaxDepth.
std::optional<QByteArray> writeBinaryPlist(const PlistValue& root);

// The binary writer underneath, for writers that produce their objects
// directly. Objects are numbered in the order they are added; strings,
// numbers, dates, data and UIDs are uniqued by value (an equal one gives
// the same reference). A container is added with its size before its
// children, whose references are filled in with setItem: a dictionary of
// n entries has its keys in slots 0..n-1 and its values in n..2n-1.
class BinaryPlistBuilder {
public:
    using Ref = std::uint32_t;
    // Takes the output piece by piece; false stops the writing.
    using Sink = std::function<bool(const char* bytes, std::size_t size)>;

    BinaryPlistBuilder();

    Ref null();
    Ref boolean(bool value);
    Ref integer(std::int64_t value);
    Ref unsignedInteger(std::uint64_t value);
    Ref real(double value);
    Ref date(double secondsSince2001);
    Ref string(QStringView text);
    Ref data(QByteArrayView bytes);
    // Data of at least this many bytes is kept by reference (see below).
    static constexpr qsizetype kSharedDataFrom = 256;
    // The same as data(), the bytes kept by reference (the value is
    // implicitly shared) instead of copied when they are long: a document
    // whose pages hold archives of their texts need not hold them twice.
    Ref data(const QByteArray& bytes);
    Ref uid(std::uint64_t value);
    Ref array(size_t count);
    Ref dictionary(size_t count);
    void setItem(Ref container, size_t slot, Ref item);
    std::size_t objectCount() const { return m_slots.size(); }
    // Room for about this many objects (scalars of them), references of
    // containers and bytes of encoded scalars, taken at once: a writer that
    // knows its sizes spares the builder growing (and copying) its tables.
    void reserve(std::size_t objects, std::size_t scalars, std::size_t refs, std::size_t scalarBytes);
    // Empty again, the room taken so far kept for the next list.
    void clear();

    // The whole file, with `top` as the root object.
    std::optional<QByteArray> finish(Ref top) const;
    // The same handed to sink in pieces, never held whole; false when top
    // is no object or the sink refused a piece.
    bool finish(Ref top, const Sink& sink) const;

private:
    // 16 bytes: a document's list holds hundreds of thousands.
    struct Slot {
        enum Kind : std::uint8_t { Scalar, SharedData, Array, Dictionary };
        Slot(std::uint64_t first, std::uint32_t count, std::uint32_t hashed, Kind kind)
            : startAndKind(first | (std::uint64_t(kind) << kKindShift)), length(count), hash(hashed) {}
        // Scalars: offset of the encoded bytes; shared data: offset of the
        // marker and count; containers: first reference.
        std::uint64_t start() const { return startAndKind & ((std::uint64_t(1) << kKindShift) - 1); }
        Kind kind() const { return Kind(startAndKind >> kKindShift); }

        static constexpr unsigned kKindShift = 62;
        std::uint64_t startAndKind;
        // Scalars: encoded length; shared data: index in m_shared;
        // containers: number of references.
        std::uint32_t length;
        std::uint32_t hash;  // scalars and shared data
    };
    struct Layout;
    template <typename Out>
    void writeAll(Ref top, const Layout& layout, Out& out) const;
    Layout layout() const;
    // The bytes an object takes in the file.
    std::uint64_t encodedSize(const Slot& slot, unsigned refSize) const;

    Ref container(bool isArray, size_t refCount);
    Ref unique(size_t start);
    Ref uniqueData(size_t headerStart, QByteArrayView payload, const QByteArray* shared);
    // Whether a data object's bytes after its marker and count are `payload`.
    bool payloadEquals(const Slot& slot, QByteArrayView payload) const;
    bool isData(const Slot& slot) const;
    Ref insert(const Slot& slot, size_t probe);
    // An 8-byte real under the given marker (real or date).
    Ref double8(unsigned char marker, double value);
    void grow();
    void rehash(std::size_t size);
    void appendBE(std::uint64_t value, unsigned width);
    void appendCount(unsigned char high, std::uint64_t count);

    std::string m_scalars;               // encoded scalar objects, back to back
    std::vector<QByteArray> m_shared;    // bytes of shared data objects
    std::vector<Slot> m_slots;           // one per object, in object order
    std::vector<Ref> m_refs;             // references of the containers
    std::vector<std::uint32_t> m_table;  // open addressing over scalars: object + 1, 0 empty
    std::size_t m_uniqued = 0;
};

}  // namespace platform
