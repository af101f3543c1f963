// Keyed archives in the layout of Foundation's NSKeyedArchiver, on top of
// the property-list codec.
//
// ArchiveValue is the object graph: the Foundation value classes (NSString,
// NSNumber as integer/real/boolean, NSData, NSDate, NSArray, NSDictionary,
// NSNull), attributed strings (see attributedtext.h) and, for every other
// class, a generic object that keeps its class chain and its keyed fields.
// Values are cheap to copy: containers share their contents and copy them
// only when one of the sharers changes (so no value can contain itself).
//
// Writing follows Apple's archiver: {$version: 100000 (a 4-byte int),
// $objects, $archiver: "NSKeyedArchiver", $top: {root: UID 1}}, $objects[0]
// is "$null", UIDs are handed out in the order objects are first met, an
// object's own entry is filled after its children, class dictionaries
// {$classname, $classes} are shared and appended after the children of the
// first object of their class. Strings, numbers and immutable data are
// written once per distinct value; a container value that appears twice in
// the graph (the same shared contents) is written once.
//
// Reading accepts binary and XML archives, checks every UID and class
// reference, follows shared objects and back-references, and answers
// std::nullopt for a malformed archive, a cycle among the objects being
// decoded, or nesting deeper than kPlistMaxDepth. Archiving and
// unarchiving never throw (running out of memory gives std::nullopt).
#pragma once

#include "platform/bplist.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class AttributedText;

class ArchiveValue {
public:
    enum class Kind {
        Nil,             // no object (UID 0)
        Null,            // NSNull
        Boolean,         // NSNumber made from a BOOL (a plist boolean)
        Integer,         // NSNumber holding an integer
        Real,            // NSNumber holding a double
        String,          // NSString / NSMutableString
        Data,            // NSData / NSMutableData
        Date,            // NSDate, seconds since 2001-01-01T00:00:00Z
        Array,           // NSArray / NSMutableArray
        Dictionary,      // NSDictionary / NSMutableDictionary
        AttributedText,  // NSAttributedString / NSMutableAttributedString
        Object,          // any other class
    };
    struct Field;
    using Items = std::vector<ArchiveValue>;
    using Entries = std::vector<std::pair<ArchiveValue, ArchiveValue>>;
    using Fields = std::vector<Field>;

    ArchiveValue();  // Nil
    ~ArchiveValue();
    ArchiveValue(const ArchiveValue&);
    ArchiveValue(ArchiveValue&&) noexcept;
    ArchiveValue& operator=(const ArchiveValue&);
    ArchiveValue& operator=(ArchiveValue&&) noexcept;

    static ArchiveValue null();
    static ArchiveValue boolean(bool value);
    static ArchiveValue integer(std::int64_t value);
    static ArchiveValue real(double value);
    // mutableClass: archived as an NSMutable* object instead of the bare
    // plist value.
    static ArchiveValue string(QString text, bool mutableClass = false);
    static ArchiveValue fromUtf8(std::string_view text, bool mutableClass = false);
    static ArchiveValue data(QByteArray bytes, bool mutableClass = false);
    static ArchiveValue data(std::string_view bytes, bool mutableClass = false);
    static ArchiveValue date(double secondsSince2001);
    static ArchiveValue array(Items items = {}, bool mutableClass = false);
    static ArchiveValue mutableArray(Items items = {}) { return array(std::move(items), true); }
    // Equal keys: the last value wins, at the position of the first key.
    static ArchiveValue dictionary(Entries entries = {}, bool mutableClass = false);
    static ArchiveValue mutableDictionary(Entries entries = {}) { return dictionary(std::move(entries), true); }
    static ArchiveValue attributedText(const AttributedText& text, bool mutableClass = false);
    // classes: the class chain from className up to "NSObject"; empty means
    // {className, "NSObject"}.
    static ArchiveValue object(QString className, QStringList classes, Fields fields);

    Kind kind() const { return m_kind; }
    bool isNil() const { return m_kind == Kind::Nil; }
    bool isNumber() const { return m_kind == Kind::Boolean || m_kind == Kind::Integer || m_kind == Kind::Real; }
    bool isMutableClass() const { return m_mutable; }
    // The class of the value: "NSMutableArray", "NSNull", "NSNumber" for
    // every number, "NSString" or "NSMutableString", ... (the empty text
    // for Nil). Bare strings, numbers and immutable data are archived as
    // plain plist values, not as objects of this class.
    QString className() const;

    // Scalar views. Numbers convert among themselves the way NSNumber does
    // (boolValue, integerValue, intValue, doubleValue); other kinds give 0.
    bool toBool() const;
    std::int64_t toInteger() const;
    std::int32_t toInt32() const;  // intValue: the low 32 bits of an integer
    double toReal() const;
    QString toString() const;      // String only, else empty
    // The same without a copy: its buffer is shared with the values it was
    // read or copied from (QString::isDetached tells whether any other
    // holds it).
    const QString& stringRef() const { return str(); }
    std::string toStdString() const;  // UTF-8 of toString()
    QByteArray toData() const;     // Data only, else empty
    double toDate() const;         // Date only, else 0
    const AttributedText* toAttributedText() const;  // nullptr unless AttributedText

    // Arrays.
    const Items& items() const;                  // empty unless Array
    qsizetype count() const;                     // items of an array, entries of a dictionary
    ArchiveValue at(qsizetype index) const;      // Nil when out of range
    // An array of unarchiveLazily whose elements are still in the archive:
    // at() decodes the element asked for each time (Nil when it cannot be
    // decoded, as an array element is never nil; a dictionary without its
    // entries that cannot be), without keeping it;
    // items() and every change decode them all once.
    bool isLazyArray() const;
    void append(ArchiveValue value);             // no effect unless Array
    // The items, moved out when no other value shares them (copied
    // otherwise); the array is left empty. Empty unless Array.
    Items takeItems();

    // Dictionaries.
    const Entries& entries() const;              // empty unless Dictionary
    ArchiveValue value(const ArchiveValue& key) const;  // Nil when absent
    ArchiveValue value(QStringView key) const;
    void insert(ArchiveValue key, ArchiveValue value);  // setObject:forKey:; no effect unless Dictionary

    // Generic objects (and the class chain of every container).
    QStringList classes() const;
    const Fields& fields() const;                // empty unless Object
    ArchiveValue field(QStringView key) const;   // Nil when absent
    bool hasField(QStringView key) const;

    // The shared contents of a container (nullptr for scalars): equal
    // identities are one object in an archive.
    const void* identity() const;

    // Equality as Foundation's isEqual: numbers by numeric value whatever
    // their kind, strings by UTF-16 units, dictionaries and object fields
    // regardless of order; the mutable/immutable flavour does not count.
    friend bool operator==(const ArchiveValue& a, const ArchiveValue& b);
    friend bool operator!=(const ArchiveValue& a, const ArchiveValue& b) { return !(a == b); }

    struct Node;
    struct LazyItems;

private:
    friend class LazyArchive;
    Node& detach();
    const QString& str() const;
    const QByteArray& bytes() const;
    Node* node() const;

    Kind m_kind = Kind::Nil;
    bool m_mutable = false;
    union {
        std::int64_t i;  // Boolean, Integer
        double d;        // Real, Date
    } m_num{};
    // String: QString; Data: QByteArray; Array, Dictionary, AttributedText,
    // Object: the shared contents.
    std::variant<std::monostate, QString, QByteArray, std::shared_ptr<Node>> m_payload;
};

// One keyed field of a generic object. inlined: stored in the object's own
// dictionary (as encodeInt:/encodeDouble:/encodeBool: and inline
// NS.string/NS.data do) instead of as a UID reference. An inlined array or
// dictionary holds UID references to its elements.
struct ArchiveValue::Field {
    QString key;
    ArchiveValue value;
    bool inlined = false;
};

// NSKeyedArchiver archivedDataWithRootObject: as a binary plist.
// std::nullopt only when the graph nests deeper than kPlistMaxDepth.
std::optional<QByteArray> archivedData(const ArchiveValue& root);
// The same archive as a property-list value, before serialisation.
std::optional<PlistValue> archivePlist(const ArchiveValue& root);

// The binary layout of a keyed archive as Apple's archiver writes it: the
// top dictionary's keys, $version, $objects (entry i is what entryRef(i)
// adds to the builder), $archiver and $top {root: UID root}. For writers
// that number the objects themselves; answers the top dictionary, for
// BinaryPlistBuilder::finish.
template <typename EntryRef>
BinaryPlistBuilder::Ref addKeyedArchive(BinaryPlistBuilder& b, std::size_t objectCount, std::uint64_t root,
                                        EntryRef entryRef) {
    using Ref = BinaryPlistBuilder::Ref;
    const Ref top = b.dictionary(4);
    b.setItem(top, 0, b.string(u"$version"));
    b.setItem(top, 1, b.string(u"$objects"));
    b.setItem(top, 2, b.string(u"$archiver"));
    b.setItem(top, 3, b.string(u"$top"));
    b.setItem(top, 4, b.integer(100000));
    const Ref objects = b.array(objectCount);
    b.setItem(top, 5, objects);
    for (std::size_t i = 0; i < objectCount; ++i) b.setItem(objects, i, entryRef(i));
    b.setItem(top, 6, b.string(u"NSKeyedArchiver"));
    const Ref rootDict = b.dictionary(1);
    b.setItem(top, 7, rootDict);
    b.setItem(rootDict, 0, b.string(u"root"));
    b.setItem(rootDict, 1, b.uid(root));
    return top;
}

// The same, written out whole.
template <typename EntryRef>
std::optional<QByteArray> writeKeyedArchive(BinaryPlistBuilder& b, std::size_t objectCount, std::uint64_t root,
                                            EntryRef entryRef) {
    return b.finish(addKeyedArchive(b, objectCount, root, entryRef));
}

// NSKeyedUnarchiver unarchiveObjectWithData: the object under $top "root".
std::optional<ArchiveValue> unarchive(const QByteArray& bytes);
std::optional<ArchiveValue> unarchive(std::string_view bytes);
// The same, the bytes given up (and freed) once their property list is read,
// before the object graph is built from it.
std::optional<ArchiveValue> unarchive(QByteArray&& bytes);

// The same for the archives of large documents: the bytes are kept and
// each object read from them when needed. When the root is an array (of any
// class deriving from NSArray), it and the arrays that are its elements, to
// `levels` levels, come back as lazy arrays (ArchiveValue::isLazyArray), so
// that a reader can take one element at a time and let it go; everything
// else is decoded at once. An element that proves malformed when it is
// read comes back as Nil (never as a failure of the whole archive), and so
// does a nil or dangling element of an array below the root; an element
// that is a dictionary comes back without the entries whose key or value is
// malformed (a dangling or nil reference, a missing class, a reference back
// to the element or to an array holding it). Lazy arrays read from one
// archive share its reader: use them from one thread.
std::optional<ArchiveValue> unarchiveLazily(QByteArray bytes, int levels = 2);
// The same read from the file at path (of at most maxBytes) as the lazy
// arrays need it (see LazyBinaryPlist::openFile), the file kept open while
// any of them is held. Files that are no binary plist are read whole.
std::optional<ArchiveValue> unarchiveFileLazily(const QString& path, std::uint64_t maxBytes, int levels = 2);

// The decoding work of the archive that a lazy array was read from: one
// unit for every reference and element decoded, an object that several
// records share decoded at most twice and its value shared from then on
// (the same value for every later record). It is bounded by kLazyWorkPerByte
// units per byte of the archive that the decoding has reached
// (LazyBinaryPlist::reachedBytes: the objects read, each once; never the
// bytes that no object read names) plus kLazyWorkAllowance; past that the
// archive is exhausted, and every element of its lazy arrays reads as Nil
// from then on, as for an archive too large to read. Zero and not exhausted
// for any other value.
inline constexpr std::uint64_t kLazyWorkPerByte = 8;
inline constexpr std::uint64_t kLazyWorkAllowance = std::uint64_t(1) << 20;
struct LazyDecodingWork {
    std::uint64_t done = 0;
    bool exhausted = false;
    std::uint64_t reachedBytes = 0;
};
LazyDecodingWork lazyDecodingWork(const ArchiveValue& lazyArray);

// The size of a value as a reader that copies the containers it reads makes
// it: every reference to a shared container counts its whole contents
// again. Texts and data are values whose copies share one buffer: a text
// counts its UTF-16 bytes and data its bytes once per buffer, however many
// values hold it, and every value a fixed kExpandedValueCost on top. A
// decoded archive is never larger than a few times its bytes this way
// unless its containers are shared over and over (one dictionary standing
// for every element of an array), which is how readers that budget their
// input against its size tell such archives apart. The count stops at
// limit and answers limit; the work is one visit per distinct container.
inline constexpr std::uint64_t kExpandedValueCost = 16;
std::uint64_t expandedSize(const ArchiveValue& value, std::uint64_t limit);
// The same with every container counted once, however many values share
// it: what a decoded archive holds, the objects its root reaches. The
// measure readers of archives read whole set their budgets against, so
// that objects no reference reaches lend them nothing.
std::uint64_t distinctSize(const ArchiveValue& value, std::uint64_t limit);

// Lower-level reading: other top keys (nibs use "IB.objectdata"), and
// single objects of an archive whose whole graph need not be decodable.
class KeyedUnarchiver {
public:
    static std::optional<KeyedUnarchiver> open(const QByteArray& bytes);
    // sourceSize: the size of the bytes the plist was read from. Decoding
    // then does at most as much work as a lazily read archive of that size
    // may (a list of the binary plist named by every record is not walked
    // once per record without end); 0 for a plist made in memory.
    static std::optional<KeyedUnarchiver> fromPlist(const PlistValue& plist, std::uint64_t sourceSize = 0);

    QStringList topKeys() const;
    // The object that $top[key] references (Nil for UID 0).
    std::optional<ArchiveValue> decodeTop(QStringView key = u"root") const;
    // The same, giving up each object of $objects once it is decoded, so
    // that the parsed objects shrink as the graph grows. The unarchiver is
    // spent afterwards.
    std::optional<ArchiveValue> takeTop(QStringView key = u"root") &&;
    std::uint64_t objectCount() const;
    // $classname of the object at uid, or the empty text when it is no
    // class-bearing dictionary.
    QString classNameAt(std::uint64_t uid) const;
    std::optional<ArchiveValue> decodeObject(std::uint64_t uid) const;

    // The parsed $objects and $top[key] as they stand (nullptr when absent),
    // for readers that walk objects of a known shape themselves.
    const PlistValue::Array& objects() const { return m_objects.arrayItems(); }
    const PlistValue* topReference(QStringView key = u"root") const { return m_top.find(key); }
    // The class chain of the object entry, as the unarchiver reads it: its
    // $classes, or the known bases of a Foundation class that lists none,
    // led by $classname. False when the entry names no valid class.
    static bool classChain(const PlistValue::Array& objects, const PlistValue& entry, QStringList& chain);

private:
    KeyedUnarchiver() = default;
    // The object that ref names, decoded from objects (given up one by one
    // when owned is the same table).
    static std::optional<ArchiveValue> decodeReference(const PlistValue* ref, const PlistValue::Array& objects,
                                                       PlistValue::Array* owned, std::uint64_t sourceSize);
    PlistValue m_top;
    PlistValue m_objects;
    std::uint64_t m_sourceSize = 0;
};

}  // namespace platform
