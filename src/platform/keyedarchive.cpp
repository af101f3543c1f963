#include "platform/keyedarchive.h"

#include "platform/attributedtext.h"
#include "platform/keyedarchivewriter.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstring>
#include <exception>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace platform {

class LazyArchive;
ArchiveValue decodeLazily(const std::shared_ptr<LazyArchive>& source, std::uint64_t uid, int levels,
                          const std::vector<std::uint64_t>& open);

// The elements of an array decoded when asked for (see unarchiveLazily).
struct ArchiveValue::LazyItems {
    std::shared_ptr<LazyArchive> source;
    std::vector<std::uint64_t> uids;
    int levels = 0;  // how many levels below are lazy too
    // This array and the lazy arrays that hold it, from the root: an element
    // that reaches back to one of them is cyclic.
    std::vector<std::uint64_t> open;
};

struct ArchiveValue::Node {
    // Lazy elements become items on the first call that needs them all.
    std::shared_ptr<const LazyItems> lazy;
    void materialize();

    ArchiveValue::Items items;
    ArchiveValue::Entries entries;
    std::optional<AttributedText> text;
    QString className;
    QStringList classes;
    ArchiveValue::Fields fields;
};

namespace {

const QString kNSObject = QStringLiteral("NSObject");

QStringList defaultChain(ArchiveValue::Kind kind, bool mutableClass) {
    using K = ArchiveValue::Kind;
    switch (kind) {
    case K::Nil:
        return {};
    case K::Null:
        return {QStringLiteral("NSNull"), kNSObject};
    case K::Boolean:
    case K::Integer:
    case K::Real:
        return {QStringLiteral("NSNumber"), QStringLiteral("NSValue"), kNSObject};
    case K::String:
        return mutableClass ? QStringList{QStringLiteral("NSMutableString"), QStringLiteral("NSString"), kNSObject}
                            : QStringList{QStringLiteral("NSString"), kNSObject};
    case K::Data:
        return mutableClass ? QStringList{QStringLiteral("NSMutableData"), QStringLiteral("NSData"), kNSObject}
                            : QStringList{QStringLiteral("NSData"), kNSObject};
    case K::Date:
        return {QStringLiteral("NSDate"), kNSObject};
    case K::Array:
        return mutableClass ? QStringList{QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"), kNSObject}
                            : QStringList{QStringLiteral("NSArray"), kNSObject};
    case K::Dictionary:
        return mutableClass
                   ? QStringList{QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDictionary"), kNSObject}
                   : QStringList{QStringLiteral("NSDictionary"), kNSObject};
    case K::AttributedText:
        return mutableClass ? QStringList{QStringLiteral("NSMutableAttributedString"),
                                          QStringLiteral("NSAttributedString"), kNSObject}
                            : QStringList{QStringLiteral("NSAttributedString"), kNSObject};
    case K::Object:
        return {};
    }
    return {};
}

// Reals and dates: a value that is no number equals another such, so two
// reads of one archive compare equal.
bool doublesEqual(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

bool numbersEqual(const ArchiveValue& a, const ArchiveValue& b) {
    const bool aReal = a.kind() == ArchiveValue::Kind::Real;
    const bool bReal = b.kind() == ArchiveValue::Kind::Real;
    if (!aReal && !bReal) return a.toInteger() == b.toInteger();
    if (aReal && bReal) return doublesEqual(a.toReal(), b.toReal());
    const double d = aReal ? a.toReal() : b.toReal();
    const std::int64_t i = aReal ? b.toInteger() : a.toInteger();
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::trunc(d)) return false;
    return static_cast<std::int64_t>(d) == i;
}

// Keys that compare equal hash alike: numbers by their value as a double
// (so 1, 1.0 and YES meet), strings by their units.
size_t keyHash(const ArchiveValue& key) {
    if (key.isNumber()) return qHash(key.toReal());
    if (key.kind() == ArchiveValue::Kind::String) return qHash(key.toString());
    return size_t(key.kind());
}

// For every entry, the index of the first entry with an equal key. Linear
// apart from sorting, however many keys repeat.
std::vector<size_t> firstEqualKeys(const ArchiveValue::Entries& entries) {
    std::vector<size_t> first(entries.size());
    std::vector<std::pair<size_t, size_t>> hashes;  // (hash, index)
    hashes.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) hashes.emplace_back(keyHash(entries[i].first), i);
    std::sort(hashes.begin(), hashes.end());
    std::vector<size_t> distinct;
    for (size_t i = 0; i < hashes.size();) {
        size_t j = i;
        distinct.clear();
        for (; j < hashes.size() && hashes[j].first == hashes[i].first; ++j) {
            const size_t index = hashes[j].second;
            auto it = std::find_if(distinct.begin(), distinct.end(),
                                   [&](size_t d) { return entries[d].first == entries[index].first; });
            if (it != distinct.end()) {
                first[index] = *it;
            } else {
                first[index] = index;
                distinct.push_back(index);
            }
        }
        i = j;
    }
    return first;
}

}  // namespace

// ---------------------------------------------------------------------------
// ArchiveValue

ArchiveValue::ArchiveValue() = default;
ArchiveValue::~ArchiveValue() = default;
ArchiveValue::ArchiveValue(const ArchiveValue&) = default;
ArchiveValue::ArchiveValue(ArchiveValue&&) noexcept = default;
ArchiveValue& ArchiveValue::operator=(const ArchiveValue&) = default;
ArchiveValue& ArchiveValue::operator=(ArchiveValue&&) noexcept = default;

ArchiveValue ArchiveValue::null() {
    ArchiveValue v;
    v.m_kind = Kind::Null;
    return v;
}

ArchiveValue ArchiveValue::boolean(bool value) {
    ArchiveValue v;
    v.m_kind = Kind::Boolean;
    v.m_num.i = value ? 1 : 0;
    return v;
}

ArchiveValue ArchiveValue::integer(std::int64_t value) {
    ArchiveValue v;
    v.m_kind = Kind::Integer;
    v.m_num.i = value;
    return v;
}

ArchiveValue ArchiveValue::real(double value) {
    ArchiveValue v;
    v.m_kind = Kind::Real;
    v.m_num.d = value;
    return v;
}

ArchiveValue ArchiveValue::string(QString text, bool mutableClass) {
    ArchiveValue v;
    v.m_kind = Kind::String;
    v.m_mutable = mutableClass;
    v.m_payload = std::move(text);
    return v;
}

ArchiveValue ArchiveValue::fromUtf8(std::string_view text, bool mutableClass) {
    return string(QString::fromUtf8(text.data(), qsizetype(text.size())), mutableClass);
}

ArchiveValue ArchiveValue::data(QByteArray bytes, bool mutableClass) {
    ArchiveValue v;
    v.m_kind = Kind::Data;
    v.m_mutable = mutableClass;
    v.m_payload = std::move(bytes);
    return v;
}

ArchiveValue ArchiveValue::data(std::string_view bytes, bool mutableClass) {
    return data(QByteArray(bytes.data(), qsizetype(bytes.size())), mutableClass);
}

ArchiveValue ArchiveValue::date(double secondsSince2001) {
    ArchiveValue v;
    v.m_kind = Kind::Date;
    v.m_num.d = secondsSince2001;
    return v;
}

ArchiveValue ArchiveValue::array(Items items, bool mutableClass) {
    ArchiveValue v;
    v.m_kind = Kind::Array;
    v.m_mutable = mutableClass;
    auto n = std::make_shared<Node>();
    n->items = std::move(items);
    v.m_payload = std::move(n);
    return v;
}

ArchiveValue ArchiveValue::dictionary(Entries entries, bool mutableClass) {
    ArchiveValue v;
    v.m_kind = Kind::Dictionary;
    v.m_mutable = mutableClass;
    auto n = std::make_shared<Node>();
    bool duplicates = false;
    std::vector<size_t> first;
    if (entries.size() <= 16) {
        for (size_t i = 0; i < entries.size() && !duplicates; ++i)
            for (size_t j = i + 1; j < entries.size() && !duplicates; ++j) duplicates = entries[i].first == entries[j].first;
        if (duplicates) first = firstEqualKeys(entries);
    } else {
        first = firstEqualKeys(entries);
        for (size_t i = 0; i < first.size() && !duplicates; ++i) duplicates = first[i] != i;
    }
    if (!duplicates) {
        n->entries = std::move(entries);
    } else {
        // The last value wins, at the position of the first key.
        std::vector<size_t> position(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            if (first[i] == i) {
                position[i] = n->entries.size();
                n->entries.push_back(std::move(entries[i]));
            } else {
                n->entries[position[first[i]]].second = std::move(entries[i].second);
            }
        }
    }
    v.m_payload = std::move(n);
    return v;
}

ArchiveValue ArchiveValue::attributedText(const AttributedText& text, bool mutableClass) {
    ArchiveValue v;
    v.m_kind = Kind::AttributedText;
    v.m_mutable = mutableClass;
    auto n = std::make_shared<Node>();
    n->text = text;
    v.m_payload = std::move(n);
    return v;
}

ArchiveValue ArchiveValue::object(QString className, QStringList classes, Fields fields) {
    ArchiveValue v;
    v.m_kind = Kind::Object;
    auto n = std::make_shared<Node>();
    if (classes.isEmpty()) classes = QStringList{className, kNSObject};
    n->className = std::move(className);
    n->classes = std::move(classes);
    n->fields = std::move(fields);
    v.m_payload = std::move(n);
    return v;
}

QString ArchiveValue::className() const {
    if (m_kind == Kind::Object) return node()->className;
    const QStringList chain = defaultChain(m_kind, m_mutable);
    return chain.isEmpty() ? QString() : chain.front();
}

QStringList ArchiveValue::classes() const {
    if (m_kind == Kind::Object) return node()->classes;
    return defaultChain(m_kind, m_mutable);
}

bool ArchiveValue::toBool() const {
    if (m_kind == Kind::Real) return m_num.d != 0.0;
    if (m_kind == Kind::Boolean || m_kind == Kind::Integer) return m_num.i != 0;
    return false;
}

std::int64_t ArchiveValue::toInteger() const {
    if (m_kind == Kind::Boolean || m_kind == Kind::Integer) return m_num.i;
    if (m_kind == Kind::Real) {
        if (std::isnan(m_num.d)) return 0;
        if (m_num.d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
        if (m_num.d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(m_num.d);
    }
    return 0;
}

std::int32_t ArchiveValue::toInt32() const {
    if (m_kind == Kind::Real) {
        if (std::isnan(m_num.d)) return 0;
        if (m_num.d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
        if (m_num.d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(m_num.d);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(toInteger())));
}

double ArchiveValue::toReal() const {
    if (m_kind == Kind::Real) return m_num.d;
    if (m_kind == Kind::Boolean || m_kind == Kind::Integer) return double(m_num.i);
    return 0.0;
}

QString ArchiveValue::toString() const { return m_kind == Kind::String ? str() : QString(); }

std::string ArchiveValue::toStdString() const { return toString().toStdString(); }

QByteArray ArchiveValue::toData() const { return m_kind == Kind::Data ? bytes() : QByteArray(); }

double ArchiveValue::toDate() const { return m_kind == Kind::Date ? m_num.d : 0.0; }

const AttributedText* ArchiveValue::toAttributedText() const {
    return m_kind == Kind::AttributedText && node()->text ? &*node()->text : nullptr;
}

const ArchiveValue::Items& ArchiveValue::items() const {
    static const Items empty;
    if (m_kind != Kind::Array) return empty;
    if (node()->lazy) node()->materialize();
    return node()->items;
}

qsizetype ArchiveValue::count() const {
    if (m_kind == Kind::Array) return qsizetype(node()->lazy ? node()->lazy->uids.size() : node()->items.size());
    if (m_kind == Kind::Dictionary) return qsizetype(node()->entries.size());
    return 0;
}

bool ArchiveValue::isLazyArray() const { return m_kind == Kind::Array && node()->lazy; }

ArchiveValue ArchiveValue::at(qsizetype index) const {
    if (isLazyArray()) {
        const LazyItems& lazy = *node()->lazy;
        if (index < 0 || size_t(index) >= lazy.uids.size()) return {};
        return decodeLazily(lazy.source, lazy.uids[size_t(index)], lazy.levels, lazy.open);
    }
    const Items& list = items();
    if (index < 0 || size_t(index) >= list.size()) return {};
    return list[size_t(index)];
}

const QString& ArchiveValue::str() const {
    static const QString empty;
    const auto* s = std::get_if<QString>(&m_payload);
    return s ? *s : empty;
}

const QByteArray& ArchiveValue::bytes() const {
    static const QByteArray empty;
    const auto* b = std::get_if<QByteArray>(&m_payload);
    return b ? *b : empty;
}

ArchiveValue::Node* ArchiveValue::node() const {
    const auto* n = std::get_if<std::shared_ptr<Node>>(&m_payload);
    return n ? n->get() : nullptr;
}

ArchiveValue::Node& ArchiveValue::detach() {
    auto* n = std::get_if<std::shared_ptr<Node>>(&m_payload);
    if (!n || !*n) {
        m_payload = std::make_shared<Node>();
        n = std::get_if<std::shared_ptr<Node>>(&m_payload);
    } else {
        if ((*n)->lazy) (*n)->materialize();
        if (n->use_count() > 1) *n = std::make_shared<Node>(**n);
    }
    return **n;
}

void ArchiveValue::append(ArchiveValue value) {
    if (m_kind != Kind::Array) return;
    detach().items.push_back(std::move(value));
}

ArchiveValue::Items ArchiveValue::takeItems() {
    if (m_kind != Kind::Array) return {};
    Items items = std::move(detach().items);
    detach().items.clear();
    return items;
}

const ArchiveValue::Entries& ArchiveValue::entries() const {
    static const Entries empty;
    return m_kind == Kind::Dictionary ? node()->entries : empty;
}

ArchiveValue ArchiveValue::value(const ArchiveValue& key) const {
    for (const auto& entry : entries())
        if (entry.first == key) return entry.second;
    return {};
}

ArchiveValue ArchiveValue::value(QStringView key) const {
    for (const auto& entry : entries())
        if (entry.first.m_kind == Kind::String && entry.first.str() == key) return entry.second;
    return {};
}

void ArchiveValue::insert(ArchiveValue key, ArchiveValue value) {
    if (m_kind != Kind::Dictionary) return;
    Entries& list = detach().entries;
    for (auto& entry : list)
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    list.emplace_back(std::move(key), std::move(value));
}

const ArchiveValue::Fields& ArchiveValue::fields() const {
    static const Fields empty;
    return m_kind == Kind::Object ? node()->fields : empty;
}

ArchiveValue ArchiveValue::field(QStringView key) const {
    for (const auto& f : fields())
        if (f.key == key) return f.value;
    return {};
}

bool ArchiveValue::hasField(QStringView key) const {
    for (const auto& f : fields())
        if (f.key == key) return true;
    return false;
}

const void* ArchiveValue::identity() const { return node(); }

bool operator==(const ArchiveValue& a, const ArchiveValue& b) {
    using K = ArchiveValue::Kind;
    if (a.isNumber() && b.isNumber()) return numbersEqual(a, b);
    if (a.m_kind != b.m_kind) return false;
    if (a.node() && a.node() == b.node()) return true;
    switch (a.m_kind) {
    case K::Nil:
    case K::Null:
        return true;
    case K::Boolean:
    case K::Integer:
    case K::Real:
        return numbersEqual(a, b);
    case K::String:
        return a.str() == b.str();
    case K::Data:
        return a.bytes() == b.bytes();
    case K::Date:
        return doublesEqual(a.m_num.d, b.m_num.d);
    case K::Array:
        return a.items() == b.items();
    case K::Dictionary: {
        const auto& x = a.node()->entries;
        const auto& y = b.node()->entries;
        if (x.size() != y.size()) return false;
        // Keys are unique on both sides: each key of a must find an equal
        // key of b with an equal value. Look them up by hash.
        std::vector<std::pair<size_t, size_t>> hashes;  // (hash, index in y)
        hashes.reserve(y.size());
        for (size_t i = 0; i < y.size(); ++i) hashes.emplace_back(keyHash(y[i].first), i);
        std::sort(hashes.begin(), hashes.end());
        for (const auto& entry : x) {
            const size_t h = keyHash(entry.first);
            auto it = std::lower_bound(hashes.begin(), hashes.end(), std::make_pair(h, size_t(0)));
            bool found = false;
            for (; it != hashes.end() && it->first == h && !found; ++it) {
                const auto& other = y[it->second];
                if (other.first == entry.first) {
                    if (other.second != entry.second) return false;
                    found = true;
                }
            }
            if (!found) return false;
        }
        return true;
    }
    case K::AttributedText:
        return *a.node()->text == *b.node()->text;
    case K::Object: {
        if (a.node()->className != b.node()->className) return false;
        const auto& x = a.node()->fields;
        const auto& y = b.node()->fields;
        if (x.size() != y.size()) return false;
        for (const auto& f : x) {
            auto it = std::find_if(y.begin(), y.end(), [&](const ArchiveValue::Field& g) { return g.key == f.key; });
            if (it == y.end() || it->value != f.value) return false;
        }
        return true;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Archiving

namespace {

const QString kClassKey = QStringLiteral("$class");

// Walks an ArchiveValue graph depth first into a KeyedArchiveWriter, which
// numbers the objects as Apple's archiver does and writes them out.
class Encoder {
public:
    using Uid = KeyedArchiveWriter::Uid;
    using Value = KeyedArchiveWriter::Value;

    bool run(const ArchiveValue& root) {
        Uid uid;
        if (!encode(root, 0, uid)) return false;
        m_out.setRoot(uid);
        return true;
    }
    const KeyedArchiveWriter& archive() const { return m_out; }

private:
    static Value scalarValue(KeyedArchiveWriter& out, const ArchiveValue& a) {
        switch (a.kind()) {
        case ArchiveValue::Kind::Boolean: return KeyedArchiveWriter::inlineBoolean(a.toBool());
        case ArchiveValue::Kind::Integer: return KeyedArchiveWriter::inlineInteger(a.toInteger());
        case ArchiveValue::Kind::Real: return KeyedArchiveWriter::inlineReal(a.toReal());
        case ArchiveValue::Kind::Date: return KeyedArchiveWriter::inlineReal(a.toDate());
        case ArchiveValue::Kind::String: return out.inlineString(a.toString());
        default: return out.inlineData(a.toData());
        }
    }

    Uid builtinClass(const ArchiveValue& v) {
        Uid& known = m_builtinClasses[size_t(v.kind())][v.isMutableClass() ? 1 : 0];
        if (known == 0) known = m_out.classRef(v.classes());
        return known;
    }

    // A list of references: the slots are taken first, the children fill them.
    bool uidList(const ArchiveValue::Items& items, int depth, Value& out) {
        out = m_out.referenceList(items.size());
        for (size_t k = 0; k < items.size(); ++k) {
            Uid child;
            if (!encode(items[k], depth, child)) return false;
            m_out.setItem(out, k, child);
        }
        return true;
    }

    bool inlineValue(const ArchiveValue& v, int depth, Value& out) {
        using K = ArchiveValue::Kind;
        switch (v.kind()) {
        case K::Boolean:
        case K::Integer:
        case K::Real:
        case K::String:
        case K::Data:
            out = scalarValue(m_out, v);
            return true;
        case K::Array:
            if (depth >= kPlistMaxDepth) return false;
            return uidList(v.items(), depth + 1, out);
        case K::Dictionary: {
            if (depth >= kPlistMaxDepth) return false;
            const auto& entries = v.entries();
            std::vector<QString> keys;
            keys.reserve(entries.size());
            for (const auto& entry : entries)
                keys.push_back(entry.first.kind() == K::String ? entry.first.toString()
                                                               : QString::number(entry.first.toInteger()));
            out = m_out.referenceDictionary(keys);
            for (size_t k = 0; k < entries.size(); ++k) {
                Uid uid;
                if (!encode(entries[k].second, depth + 1, uid)) return false;
                m_out.setItem(out, k, uid);
            }
            return true;
        }
        default: {
            // Nil, NSNull, dates, attributed strings and objects cannot stand
            // inline; they are referenced.
            Uid uid;
            if (!encode(v, depth, uid)) return false;
            out = KeyedArchiveWriter::reference(uid);
            return true;
        }
        }
    }

    // An object with one inline value and its class.
    Uid simpleObject(const ArchiveValue& v, const QString& key, const Value& value) {
        const Uid uid = m_out.object(2);
        const Uid cls = builtinClass(v);
        m_out.setField(uid, 0, key, value);
        m_out.setField(uid, 1, kClassKey, KeyedArchiveWriter::reference(cls));
        return uid;
    }

    bool encode(const ArchiveValue& v, int depth, Uid& uid) {
        using K = ArchiveValue::Kind;
        switch (v.kind()) {
        case K::Nil:
            uid = 0;
            return true;
        case K::Boolean:
            uid = m_out.boolean(v.toBool());
            return true;
        case K::Integer:
            uid = m_out.integer(v.toInteger());
            return true;
        case K::Real:
            uid = m_out.real(v.toReal());
            return true;
        case K::String:
            uid = v.isMutableClass() ? simpleObject(v, QStringLiteral("NS.string"), scalarValue(m_out, v))
                                     : m_out.string(v.toString());
            return true;
        case K::Data:
            uid = v.isMutableClass() ? simpleObject(v, QStringLiteral("NS.data"), scalarValue(m_out, v))
                                     : m_out.data(v.toData());
            return true;
        case K::Date:
            uid = simpleObject(v, QStringLiteral("NS.time"), scalarValue(m_out, v));
            return true;
        case K::Null:
            // [NSNull null] is a single object.
            if (m_null == 0) {
                m_null = m_out.object(1);
                m_out.setField(m_null, 0, kClassKey, KeyedArchiveWriter::reference(builtinClass(v)));
            }
            uid = m_null;
            return true;
        case K::Array:
        case K::Dictionary:
        case K::AttributedText:
        case K::Object: {
            auto known = m_nodes.find(v.identity());
            if (known != m_nodes.end()) {
                uid = known->second;
                return true;
            }
            if (depth >= kPlistMaxDepth) return false;
            if (v.kind() == K::Array) {
                uid = m_out.object(2);
                Value list;
                if (!uidList(v.items(), depth + 1, list)) return false;
                m_out.setArrayFields(uid, list, builtinClass(v));
            } else if (v.kind() == K::Dictionary) {
                uid = m_out.object(3);
                const auto& entries = v.entries();
                const Value keys = m_out.referenceList(entries.size());
                const Value values = m_out.referenceList(entries.size());
                for (size_t k = 0; k < entries.size(); ++k) {
                    Uid child;
                    if (!encode(entries[k].first, depth + 1, child)) return false;
                    m_out.setItem(keys, k, child);
                }
                for (size_t k = 0; k < entries.size(); ++k) {
                    Uid child;
                    if (!encode(entries[k].second, depth + 1, child)) return false;
                    m_out.setItem(values, k, child);
                }
                m_out.setDictionaryFields(uid, keys, values, builtinClass(v));
            } else {
                // The object form of an attributed string is made here; it
                // stays alive with the encoder so that the identities of its
                // parts are never reused by later values.
                if (v.kind() == K::AttributedText)
                    m_made.push_back(attributedTextToArchiveObject(*v.toAttributedText(), v.isMutableClass()));
                const ArchiveValue& object = v.kind() == K::AttributedText ? m_made.back() : v;
                const auto& fields = object.fields();
                uid = m_out.object(std::uint32_t(fields.size() + 1));
                for (size_t k = 0; k < fields.size(); ++k) {
                    const auto& f = fields[k];
                    Value value;
                    if (f.inlined) {
                        if (!inlineValue(f.value, depth + 1, value)) return false;
                    } else {
                        Uid child;
                        if (!encode(f.value, depth + 1, child)) return false;
                        value = KeyedArchiveWriter::reference(child);
                    }
                    m_out.setField(uid, std::uint32_t(k), f.key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + f.key : f.key,
                                   value);
                }
                const Uid cls = m_out.classRef(object.classes());
                m_out.setField(uid, std::uint32_t(fields.size()), kClassKey, KeyedArchiveWriter::reference(cls));
            }
            m_nodes.emplace(v.identity(), uid);
            return true;
        }
        }
        return false;
    }

    KeyedArchiveWriter m_out;
    std::unordered_map<const void*, Uid> m_nodes;  // identities of values alive during run()
    std::deque<ArchiveValue> m_made;               // stable addresses while more are added
    Uid m_builtinClasses[12][2] = {};
    Uid m_null = 0;
};

// ---------------------------------------------------------------------------
// Unarchiving

bool chainHas(const QStringList& chain, const char* name) { return chain.contains(QLatin1String(name)); }

// The $objects of an archive as the decoder reads them.
class ObjectTable {
public:
    virtual ~ObjectTable() = default;
    virtual size_t size() const = 0;
    // The entry at i (below size()); nullptr when it cannot be read. Stays
    // valid until release(i).
    virtual const PlistValue* at(size_t i) = 0;
    // Entry i has been decoded (objectDictionary: an object, whose decoded
    // value the decoder keeps for later references).
    virtual void release(size_t i, bool objectDictionary) = 0;
};

// A parsed $objects array. With `owned` (the same array, the table's to
// change), each object dictionary is given up once decoded.
class ArrayTable final : public ObjectTable {
public:
    explicit ArrayTable(const PlistValue::Array& objects, PlistValue::Array* owned = nullptr)
        : m_objects(objects), m_owned(owned) {}
    size_t size() const override { return m_objects.size(); }
    const PlistValue* at(size_t i) override { return &m_objects[i]; }
    void release(size_t i, bool objectDictionary) override {
        // Bare values have no decoded copy to fall back on.
        if (m_owned && objectDictionary) (*m_owned)[i] = PlistValue();
    }

private:
    const PlistValue::Array& m_objects;
    PlistValue::Array* m_owned;
};

// $objects read from a binary plist one entry at a time: an entry is
// parsed when needed and let go once decoded (it can be parsed again).
// A bare value decoded a second time is one that several objects name (a
// key that every record holds, a description that every item of a
// repeating event shares): it stays from then on, so that it is not parsed
// over and over and every later reference holds the same characters
// instead of a copy of its own. One named once (each record's own, as an
// archiver that does not unique its values writes even keys) goes.
class LazyTable final : public ObjectTable {
public:
    LazyTable(std::shared_ptr<LazyBinaryPlist> plist, std::vector<std::uint64_t> refs)
        : m_plist(std::move(plist)), m_refs(std::move(refs)), m_decodedBefore(m_refs.size(), false) {}
    const LazyBinaryPlist& plist() const { return *m_plist; }
    size_t size() const override { return m_refs.size(); }
    const PlistValue* at(size_t i) override {
        if (auto it = m_parsed.find(i); it != m_parsed.end()) return &it->second;
        std::optional<PlistValue> v = m_plist->object(m_refs[i]);
        if (!v) return nullptr;
        return &m_parsed.emplace(i, std::move(*v)).first->second;
    }
    // The decoder never lets class dictionaries go.
    void release(size_t i, bool objectDictionary) override {
        auto it = m_parsed.find(i);
        if (it == m_parsed.end()) return;
        if (!objectDictionary) {
            if (m_decodedBefore[i]) return;
            m_decodedBefore[i] = true;
        }
        m_parsed.erase(it);
    }

private:
    std::shared_ptr<LazyBinaryPlist> m_plist;
    std::vector<std::uint64_t> m_refs;
    std::unordered_map<size_t, PlistValue> m_parsed;
    std::vector<bool> m_decodedBefore;  // bare values, by entry
};

// What the decoders of one archive may still do, one unit per reference
// or element decoded, counted across every decoder that reads from it.
// The bound is fixed (an archive read whole: from the size of its bytes) or
// grows with what a lazily read plist has reached, so that bytes no object
// names lend no work to the objects that are named.
struct DecodeWork {
    std::uint64_t done = 0;
    bool exhausted = false;
    std::uint64_t fixedLimit = std::numeric_limits<std::uint64_t>::max();
    const LazyBinaryPlist* reached = nullptr;

    std::uint64_t limit() const {
        if (!reached) return fixedLimit;
        const std::uint64_t bytes = reached->reachedBytes();
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        return bytes > (most - kLazyWorkAllowance) / kLazyWorkPerByte ? most
                                                                       : kLazyWorkPerByte * bytes + kLazyWorkAllowance;
    }
    bool take(std::uint64_t units = 1) {
        // The bound only grows: it is asked again once the last one known
        // is used up.
        if (!exhausted && units <= known - done) {
            done += units;
            return true;
        }
        known = limit();
        if (exhausted || done > known || units > known - done) {
            exhausted = true;
            return false;
        }
        done += units;
        return true;
    }

private:
    std::uint64_t known = 0;  // the bound last asked, at least done
};

// The work the decoders of an archive of `size` bytes, read whole, may do.
DecodeWork workFor(std::uint64_t size) {
    DecodeWork work;
    if (size <= (work.fixedLimit - kLazyWorkAllowance) / kLazyWorkPerByte)
        work.fixedLimit = kLazyWorkPerByte * size + kLazyWorkAllowance;
    return work;
}

// The work of the decoders of a lazily read plist: bounded by what it has
// reached.
DecodeWork workOfReached(const LazyBinaryPlist& plist) {
    DecodeWork work;
    work.reached = &plist;
    return work;
}

// The objects that several decoders of one archive have met. An object
// decoded a second time is one that several records name (a list that
// every page of a document points to): its value is kept from then on and
// shared by every later reference, so that it is not decoded once per
// record. One named by a single record is decoded once and goes with it.
// An object that failed at some depth fails at that depth or deeper
// without being walked again.
struct SharedObjects {
    enum : std::uint8_t { DecodedOnce = 1, Kept = 2, Failed = 4 };
    explicit SharedObjects(size_t count) : state(count, 0) {}
    std::vector<std::uint8_t> state;  // by entry: what the maps hold for it
    std::unordered_map<size_t, std::pair<ArchiveValue, int>> kept;
    std::unordered_map<size_t, int> failedFrom;
};

class Decoder {
public:
    // Work is proportional to the objects reached, not to the whole table.
    // The table is told of each object once decoded: its decoded value is
    // kept here for any later reference. With `work`, every reference and
    // element decoded takes a unit of it, and decoding fails once it is
    // used up; with `shared`, objects met by earlier decoders of the same
    // archive are taken from there.
    explicit Decoder(ObjectTable& objects, DecodeWork* work = nullptr, SharedObjects* shared = nullptr)
        : m_objects(objects), m_work(work), m_shared(shared) {}

    // height: how deep the decoded value nests (0 for scalars).
    bool decode(std::uint64_t uid, int depth, ArchiveValue& out, int& height) {
        height = 0;
        if (uid == 0) {
            out = ArchiveValue();
            return true;
        }
        if (uid >= m_objects.size() || !charge()) return false;
        const size_t i = size_t(uid);
        // Only object dictionaries are kept here.
        if (auto cached = m_done.find(i); cached != m_done.end()) {
            if (depth + cached->second.second > kPlistMaxDepth) return false;
            out = cached->second.first;
            height = cached->second.second;
            return true;
        }
        if (m_failed.count(i)) return false;
        if (m_shared && (m_shared->state[i] & SharedObjects::Kept)) {
            const auto& kept = m_shared->kept.at(i);
            if (depth + kept.second > kPlistMaxDepth) return false;
            out = kept.first;
            height = kept.second;
            return true;
        }
        if (m_shared && (m_shared->state[i] & SharedObjects::Failed) && depth >= m_shared->failedFrom.at(i))
            return false;
        const PlistValue* entry = m_objects.at(i);
        if (!entry) return failed(i);
        const PlistValue& e = *entry;
        if (!e.isDictionary()) {
            // Bare strings, numbers and data: cheap to rebuild, never cyclic.
            if (e.isArray() || e.isUid() || e.isNull()) return failed(i);
            if (!inlineValue(e, depth, out, height)) return failed(i);
            m_objects.release(i, false);
            return true;
        }
        if (!m_inProgress.insert(i).second) return false;  // a cycle
        const bool decoded = object(e, depth, out, height);
        m_inProgress.erase(i);
        if (!decoded) {
            // A cycle is one in every context, and nesting too deep here is
            // too deep anywhere deeper.
            if (m_shared) {
                auto [f, added] = m_shared->failedFrom.try_emplace(i, depth);
                if (!added) f->second = std::min(f->second, depth);
                m_shared->state[i] |= SharedObjects::Failed;
            }
            return failed(i);
        }
        m_done.emplace(i, std::make_pair(out, height));
        if (m_shared) {
            std::uint8_t& state = m_shared->state[i];
            if (state & SharedObjects::DecodedOnce) {
                m_shared->kept.emplace(i, std::make_pair(out, height));
                state |= SharedObjects::Kept;
            } else {
                state |= SharedObjects::DecodedOnce;
            }
        }
        // Class dictionaries are read again for every object of their class.
        if (!e.find(u"$classname")) m_objects.release(i, true);
        return true;
    }

    // An object that contains the ones about to be decoded, being decoded
    // elsewhere: a reference back to it is a cycle.
    void holdOpen(std::uint64_t uid) { m_inProgress.insert(size_t(uid)); }

    // The object at uid as decode gives it, except that a dictionary keeps
    // the entries that decode and leaves out each one whose key or value is
    // malformed (a dangling or nil reference, a cycle, a missing class).
    // A dictionary whose own entry, class or lists are malformed fails.
    bool decodeEntries(std::uint64_t uid, ArchiveValue& out) {
        int height;
        if (uid == 0 || uid >= m_objects.size() || m_done.count(size_t(uid)) || m_failed.count(size_t(uid)))
            return decode(uid, 0, out, height);
        const size_t i = size_t(uid);
        const PlistValue* entry = m_objects.at(i);
        QStringList chain;
        if (!entry || !entry->isDictionary() || !classOf(m_objects, *entry, chain) ||
            chainHas(chain, "NSAttributedString") || !chainHas(chain, "NSDictionary"))
            return decode(uid, 0, out, height);
        const PlistValue* keys = entry->find(u"NS.keys");
        const PlistValue* values = entry->find(u"NS.objects");
        const size_t count = keys && keys->isArray() ? keys->arrayItems().size() : 0;
        if ((keys && !keys->isArray()) || (values && !values->isArray()) ||
            (values ? values->arrayItems().size() : 0) != count)
            return failed(i);
        if (!m_inProgress.insert(i).second) return false;
        ArchiveValue::Entries entries;
        entries.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            if (!charge()) {
                m_inProgress.erase(i);
                return false;
            }
            const PlistValue& key = keys->arrayItems()[k];
            const PlistValue& value = values->arrayItems()[k];
            ArchiveValue decodedKey, decodedValue;
            int h;
            if (!key.isUid() || key.toUid() == 0 || !value.isUid() || value.toUid() == 0 ||
                !decode(key.toUid(), 1, decodedKey, h) || !decode(value.toUid(), 1, decodedValue, h))
                continue;
            entries.emplace_back(std::move(decodedKey), std::move(decodedValue));
        }
        m_inProgress.erase(i);
        out = ArchiveValue::dictionary(std::move(entries), chainHas(chain, "NSMutableDictionary"));
        m_objects.release(i, true);
        return true;
    }

    static bool classOf(ObjectTable& objects, const PlistValue& entry, QStringList& chain) {
        const PlistValue* ref = entry.find(kClassKey);
        if (!ref || !ref->isUid() || ref->toUid() == 0 || ref->toUid() >= objects.size()) return false;
        const PlistValue* clsEntry = objects.at(size_t(ref->toUid()));
        if (!clsEntry) return false;
        const PlistValue& cls = *clsEntry;
        const PlistValue* name = cls.find(u"$classname");
        if (!name || !name->isString() || name->toString().isEmpty()) return false;
        chain.clear();
        if (const PlistValue* classes = cls.find(u"$classes")) {
            if (!classes->isArray()) return false;
            for (const auto& c : classes->arrayItems()) {
                if (!c.isString()) return false;
                chain.push_back(c.toString());
            }
        } else {
            // $classes is optional: the Foundation classes know their bases.
            static const QHash<QString, QStringList> bases{
                {QStringLiteral("NSMutableArray"), {QStringLiteral("NSArray")}},
                {QStringLiteral("NSMutableDictionary"), {QStringLiteral("NSDictionary")}},
                {QStringLiteral("NSMutableString"), {QStringLiteral("NSString")}},
                {QStringLiteral("NSMutableData"), {QStringLiteral("NSData")}},
                {QStringLiteral("NSMutableAttributedString"), {QStringLiteral("NSAttributedString")}},
                {QStringLiteral("NSTextStorage"),
                 {QStringLiteral("NSMutableAttributedString"), QStringLiteral("NSAttributedString")}},
            };
            chain = bases.value(name->toString());
        }
        if (chain.isEmpty() || chain.front() != name->toString()) chain.prepend(name->toString());
        return true;
    }

    // A plain plist value that stands inline in an object's dictionary. An
    // array or dictionary that the binary plist shares among several places
    // is decoded once: walking it anew at every reference would take time
    // and memory exponential in its nesting (two references per level).
    // nested: v is an element of another inline array or dictionary. Such a
    // container is archived as an NSArray or NSDictionary object, which
    // holds no nil, so it must hold none here either.
    bool inlineValue(const PlistValue& v, int depth, ArchiveValue& out, int& height, bool nested = false) {
        if (!charge()) return false;
        const void* node = v.nodeIdentity();
        if (!node) return inlineUncached(v, depth, out, height, nested);
        auto& cache = m_inline[nested ? 1 : 0];
        if (auto cached = cache.find(node); cached != cache.end()) {
            if (depth + cached->second.height > kPlistMaxDepth) return false;
            out = cached->second.value;
            height = cached->second.height;
            return true;
        }
        if (!inlineUncached(v, depth, out, height, nested)) return false;
        // The entry keeps the node alive: a table that lets entries go and
        // reads them again could otherwise make a new node at its address.
        cache.emplace(node, InlineDone{v, out, height});
        return true;
    }

private:
    bool inlineUncached(const PlistValue& v, int depth, ArchiveValue& out, int& height, bool nested) {
        height = 0;
        switch (v.type()) {
        case PlistValue::Type::Boolean:
            out = ArchiveValue::boolean(v.toBool());
            return true;
        case PlistValue::Type::Integer:
            out = v.isUnsignedBig() ? ArchiveValue::real(double(v.toUnsigned())) : ArchiveValue::integer(v.toInteger());
            return true;
        case PlistValue::Type::Real:
            out = ArchiveValue::real(v.toReal());
            return true;
        case PlistValue::Type::Date:
            out = ArchiveValue::date(v.toDate());
            return true;
        case PlistValue::Type::String:
            out = ArchiveValue::string(v.toString());
            return true;
        case PlistValue::Type::Data:
            out = ArchiveValue::data(v.toData());
            return true;
        case PlistValue::Type::Uid:
            return decode(v.toUid(), depth, out, height);
        case PlistValue::Type::Array: {
            if (depth >= kPlistMaxDepth) return false;
            ArchiveValue::Items items;
            items.reserve(v.arrayItems().size());
            for (const auto& item : v.arrayItems()) {
                ArchiveValue element;
                int h;
                if (!inlineValue(item, depth + 1, element, h, true) || (nested && element.isNil())) return false;
                height = std::max(height, h);
                items.push_back(std::move(element));
            }
            ++height;
            out = ArchiveValue::array(std::move(items));
            return true;
        }
        case PlistValue::Type::Dictionary: {
            if (depth >= kPlistMaxDepth) return false;
            ArchiveValue::Entries entries;
            for (const auto& entry : v.dictionaryEntries()) {
                ArchiveValue element;
                int h;
                if (!inlineValue(entry.second, depth + 1, element, h, true) || (nested && element.isNil()))
                    return false;
                height = std::max(height, h);
                entries.emplace_back(ArchiveValue::string(entry.first), std::move(element));
            }
            ++height;
            out = ArchiveValue::dictionary(std::move(entries));
            return true;
        }
        case PlistValue::Type::Null:
            return false;
        }
        return false;
    }

private:
    // Decodes a list of UIDs (NS.objects, NS.keys); nil elements are malformed.
    bool uidList(const PlistValue* list, int depth, ArchiveValue::Items& out, int& height) {
        if (!list) return true;
        if (!list->isArray()) return false;
        out.reserve(list->arrayItems().size());
        for (const auto& item : list->arrayItems()) {
            if (!item.isUid() || item.toUid() == 0) return false;
            ArchiveValue element;
            int h;
            if (!decode(item.toUid(), depth, element, h)) return false;
            height = std::max(height, h);
            out.push_back(std::move(element));
        }
        return true;
    }

    bool object(const PlistValue& e, int depth, ArchiveValue& out, int& height) {
        QStringList chain;
        if (!classOf(m_objects, e, chain)) return false;
        if (depth >= kPlistMaxDepth) return false;
        const int childDepth = depth + 1;
        int childHeight = 0;

        if (chainHas(chain, "NSAttributedString")) {
            ArchiveValue::Fields fields;
            for (const char* key : {"NSString", "NSAttributes", "NSAttributeInfo"}) {
                const PlistValue* ref = e.find(QString::fromLatin1(key));
                if (!ref) continue;
                ArchiveValue value;
                int h;
                if (!inlineValue(*ref, childDepth, value, h)) return false;
                childHeight = std::max(childHeight, h);
                fields.push_back({QString::fromLatin1(key), std::move(value), !ref->isUid()});
            }
            const auto text = attributedTextFromArchiveObject(ArchiveValue::object(chain.front(), chain, fields));
            if (!text) return false;
            out = ArchiveValue::attributedText(*text, chainHas(chain, "NSMutableAttributedString"));
        } else if (chainHas(chain, "NSDictionary")) {
            ArchiveValue::Items keys, values;
            if (!uidList(e.find(u"NS.keys"), childDepth, keys, childHeight) ||
                !uidList(e.find(u"NS.objects"), childDepth, values, childHeight) || keys.size() != values.size())
                return false;
            ArchiveValue::Entries entries;
            entries.reserve(keys.size());
            for (size_t k = 0; k < keys.size(); ++k) entries.emplace_back(std::move(keys[k]), std::move(values[k]));
            out = ArchiveValue::dictionary(std::move(entries), chainHas(chain, "NSMutableDictionary"));
        } else if (chainHas(chain, "NSArray")) {
            ArchiveValue::Items items;
            if (!uidList(e.find(u"NS.objects"), childDepth, items, childHeight)) return false;
            out = ArchiveValue::array(std::move(items), chainHas(chain, "NSMutableArray"));
        } else if (chainHas(chain, "NSString")) {
            const bool mutableClass = chainHas(chain, "NSMutableString");
            if (const PlistValue* s = e.find(u"NS.string"); s && s->isString())
                out = ArchiveValue::string(s->toString(), mutableClass);
            else if (const PlistValue* b = e.find(u"NS.bytes"); b && b->isData())
                out = ArchiveValue::string(QString::fromUtf8(b->toData()), mutableClass);
            else
                return false;
            return true;
        } else if (chainHas(chain, "NSData")) {
            const PlistValue* d = e.find(u"NS.data");
            if (!d) return false;
            QByteArray bytes;
            if (d->isData()) {
                bytes = d->toData();
            } else if (d->isUid()) {  // one non-Apple writer references a data object
                ArchiveValue referenced;
                int h;
                if (!decode(d->toUid(), childDepth, referenced, h) || referenced.kind() != ArchiveValue::Kind::Data)
                    return false;
                bytes = referenced.toData();
            } else {
                return false;
            }
            out = ArchiveValue::data(bytes, chainHas(chain, "NSMutableData"));
            return true;
        } else if (chainHas(chain, "NSDate")) {
            const PlistValue* t = e.find(u"NS.time");
            if (!t || !(t->isReal() || t->isInteger())) return false;
            out = ArchiveValue::date(t->isReal() ? t->toReal() : double(t->toInteger()));
            return true;
        } else if (chainHas(chain, "NSNull")) {
            out = ArchiveValue::null();
            return true;
        } else {
            ArchiveValue::Fields fields;
            for (const auto& [rawKey, raw] : e.dictionaryEntries()) {
                if (rawKey == kClassKey) continue;
                const QString key = rawKey.startsWith(QLatin1String("$$")) ? rawKey.mid(1) : rawKey;
                ArchiveValue value;
                int h;
                if (!inlineValue(raw, childDepth, value, h)) return false;
                childHeight = std::max(childHeight, h);
                fields.push_back({key, std::move(value), !raw.isUid()});
            }
            out = ArchiveValue::object(chain.front(), chain, std::move(fields));
        }
        height = childHeight + 1;
        return true;
    }

    // An object that did not decode is not decoded again: its next
    // reference fails at once, however many name it.
    bool failed(size_t i) {
        m_failed.insert(i);
        return false;
    }

    bool charge() { return !m_work || m_work->take(); }

    ObjectTable& m_objects;
    DecodeWork* m_work;
    SharedObjects* m_shared;
    std::unordered_set<size_t> m_inProgress;
    std::unordered_set<size_t> m_failed;
    std::unordered_map<size_t, std::pair<ArchiveValue, int>> m_done;
    struct InlineDone {
        PlistValue node;
        ArchiveValue value;
        int height;
    };
    std::unordered_map<const void*, InlineDone> m_inline[2];  // by `nested`
};

}  // namespace

std::optional<PlistValue> archivePlist(const ArchiveValue& root) {
    try {
        Encoder encoder;
        if (!encoder.run(root)) return std::nullopt;
        return encoder.archive().plist();
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

std::optional<QByteArray> archivedData(const ArchiveValue& root) {
    try {
        Encoder encoder;
        if (!encoder.run(root)) return std::nullopt;
        return encoder.archive().binary();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromPlist(const PlistValue& plist, std::uint64_t sourceSize) {
    const PlistValue* archiver = plist.find(u"$archiver");
    const PlistValue* version = plist.find(u"$version");
    const PlistValue* top = plist.find(u"$top");
    const PlistValue* objects = plist.find(u"$objects");
    if (!archiver || !archiver->isString() || archiver->toString() != QLatin1String("NSKeyedArchiver"))
        return std::nullopt;
    if (!version || !version->isInteger() || version->isUnsignedBig() || version->toInteger() != 100000)
        return std::nullopt;
    if (!top || !top->isDictionary() || !objects || !objects->isArray() || objects->arrayItems().empty())
        return std::nullopt;
    KeyedUnarchiver unarchiver;
    unarchiver.m_top = *top;
    unarchiver.m_objects = *objects;
    unarchiver.m_sourceSize = sourceSize;
    return unarchiver;
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::open(const QByteArray& bytes) {
    const auto plist = readPlist(bytes);
    if (!plist) return std::nullopt;
    return fromPlist(*plist, std::uint64_t(bytes.size()));
}

QStringList KeyedUnarchiver::topKeys() const {
    QStringList keys;
    for (const auto& entry : m_top.dictionaryEntries()) keys.push_back(entry.first);
    return keys;
}

std::optional<ArchiveValue> KeyedUnarchiver::decodeReference(const PlistValue* ref, const PlistValue::Array& objects,
                                                             PlistValue::Array* owned, std::uint64_t sourceSize) {
    if (!ref || ref->isArray() || ref->isDictionary() || ref->isNull()) return std::nullopt;
    try {
        ArrayTable table(objects, owned);
        DecodeWork work = workFor(sourceSize);
        Decoder decoder(table, sourceSize != 0 ? &work : nullptr);
        ArchiveValue out;
        int height;
        if (!decoder.inlineValue(*ref, 0, out, height)) return std::nullopt;
        return out;
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

std::optional<ArchiveValue> KeyedUnarchiver::decodeTop(QStringView key) const {
    return decodeReference(m_top.find(key), m_objects.arrayItems(), nullptr, m_sourceSize);
}

bool KeyedUnarchiver::classChain(const PlistValue::Array& objects, const PlistValue& entry, QStringList& chain) {
    ArrayTable table(objects);
    return entry.isDictionary() && Decoder::classOf(table, entry, chain);
}

std::optional<ArchiveValue> KeyedUnarchiver::takeTop(QStringView key) && {
    PlistValue::Array objects = m_objects.takeArrayItems();
    return decodeReference(m_top.find(key), objects, &objects, m_sourceSize);
}

std::uint64_t KeyedUnarchiver::objectCount() const { return m_objects.arrayItems().size(); }

QString KeyedUnarchiver::classNameAt(std::uint64_t uid) const {
    const auto& objects = m_objects.arrayItems();
    if (uid >= objects.size() || !objects[size_t(uid)].isDictionary()) return {};
    QStringList chain;
    if (!classChain(objects, objects[size_t(uid)], chain)) return {};
    return chain.front();
}

std::optional<ArchiveValue> KeyedUnarchiver::decodeObject(std::uint64_t uid) const {
    try {
        ArrayTable table(m_objects.arrayItems());
        DecodeWork work = workFor(m_sourceSize);
        Decoder decoder(table, m_sourceSize != 0 ? &work : nullptr);
        ArchiveValue out;
        int height;
        if (!decoder.decode(uid, 0, out, height)) return std::nullopt;
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

class ExpandedSize {
public:
    // distinct: a container met again counts nothing the second time.
    ExpandedSize(std::uint64_t limit, bool distinct) : m_limit(limit), m_distinct(distinct) {}

    std::uint64_t of(const ArchiveValue& v) {
        const void* id = v.identity();
        if (id) {
            if (auto known = m_known.find(id); known != m_known.end()) return m_distinct ? 0 : known->second;
        }
        std::uint64_t size = kExpandedValueCost;
        switch (v.kind()) {
        case ArchiveValue::Kind::String: size = add(size, textBytes(v.toString(), 2)); break;
        case ArchiveValue::Kind::Data: size = add(size, textBytes(v.toData(), 1)); break;
        case ArchiveValue::Kind::Array:
            for (const ArchiveValue& item : v.items()) size = add(size, of(item));
            break;
        case ArchiveValue::Kind::Dictionary:
            for (const auto& [key, value] : v.entries()) size = add(size, add(of(key), of(value)));
            break;
        case ArchiveValue::Kind::Object:
            for (const ArchiveValue::Field& f : v.fields()) size = add(size, add(2 * std::uint64_t(f.key.size()), of(f.value)));
            break;
        case ArchiveValue::Kind::AttributedText:
            if (const AttributedText* t = v.toAttributedText())
                size = add(size, 2 * std::uint64_t(t->length()) + kExpandedValueCost * t->runs().size());
            break;
        default: break;
        }
        if (id) m_known.emplace(id, size);
        return size;
    }

private:
    std::uint64_t add(std::uint64_t a, std::uint64_t b) const { return a >= m_limit || b >= m_limit - a ? m_limit : a + b; }

    // The bytes of a text or data the first time its buffer is met; 0 for
    // every other value sharing it (the value holds it once).
    template <typename Text>
    std::uint64_t textBytes(const Text& text, std::uint64_t unitSize) {
        if (text.isEmpty() || !m_texts.insert(TextBuffer{text.constData(), text.size()}).second) return 0;
        return unitSize * std::uint64_t(text.size());
    }

    std::uint64_t m_limit;
    bool m_distinct;
    std::unordered_map<const void*, std::uint64_t> m_known;
    std::unordered_set<TextBuffer, TextBufferHash> m_texts;
};

}  // namespace

std::uint64_t expandedSize(const ArchiveValue& value, std::uint64_t limit) { return ExpandedSize(limit, false).of(value); }

std::uint64_t distinctSize(const ArchiveValue& value, std::uint64_t limit) { return ExpandedSize(limit, true).of(value); }

std::optional<ArchiveValue> unarchive(const QByteArray& bytes) {
    const auto unarchiver = KeyedUnarchiver::open(bytes);
    if (!unarchiver) return std::nullopt;
    return unarchiver->decodeTop(u"root");
}

std::optional<ArchiveValue> unarchive(std::string_view bytes) {
    const auto plist = readPlist(bytes);
    if (!plist) return std::nullopt;
    const auto unarchiver = KeyedUnarchiver::fromPlist(*plist, bytes.size());
    if (!unarchiver) return std::nullopt;
    return unarchiver->decodeTop(u"root");
}

// The source of lazy arrays: the archive's bytes and the entries parsed so
// far, shared by every lazy array read from it.
//
// Every reference and element decoded counts against one bound for the
// whole archive, kLazyWorkPerByte units per byte of it that the decoders
// have reached (bytes nothing names lend none): records that all
// name one large value or list share it (SharedObjects) instead of
// decoding it again, and an archive that would make its decoders walk more
// than that (records whose lists are one list of the binary plist, a
// record named over and over) is refused as one too large to read.
class LazyArchive {
public:
    LazyArchive(std::shared_ptr<LazyBinaryPlist> plist, std::vector<std::uint64_t> refs)
        : m_table(std::move(plist), std::move(refs)), m_work(workOfReached(m_table.plist())), m_shared(m_table.size()) {}

    static LazyDecodingWork workOf(const ArchiveValue& value) {
        if (!value.isLazyArray()) return {};
        const LazyArchive& source = *value.node()->lazy->source;
        return {source.m_work.done, source.m_work.exhausted, source.m_table.plist().reachedBytes()};
    }

    // The value at uid, an element of the lazy arrays `open` (none for the
    // root): a lazy array when levels > 0 and it is a well-formed array
    // object, else decoded in full, a dictionary without the entries that
    // cannot be decoded (Decoder::decodeEntries); Nil when it cannot be
    // decoded or is one of `open`.
    static ArchiveValue decode(const std::shared_ptr<LazyArchive>& self, std::uint64_t uid, int levels,
                               const std::vector<std::uint64_t>& open) {
        try {
            if (self->m_work.exhausted || std::find(open.begin(), open.end(), uid) != open.end()) return {};
            if (levels > 0)
                if (auto lazy = self->lazyArray(self, uid, levels, open)) return std::move(*lazy);
            if (self->m_work.exhausted) return {};
            Decoder decoder(self->m_table, &self->m_work, &self->m_shared);
            for (std::uint64_t holder : open) decoder.holdOpen(holder);
            ArchiveValue out;
            if (!decoder.decodeEntries(uid, out)) return {};
            return out;
        } catch (const std::exception&) {  // out of memory
            return {};
        }
    }

    // A scalar standing inline for the root.
    std::optional<ArchiveValue> decodeInline(const PlistValue& value) {
        Decoder decoder(m_table, &m_work, &m_shared);
        ArchiveValue out;
        int height;
        if (!decoder.inlineValue(value, 0, out, height)) return std::nullopt;
        return out;
    }

private:
    std::optional<ArchiveValue> lazyArray(const std::shared_ptr<LazyArchive>& self, std::uint64_t uid, int levels,
                                          const std::vector<std::uint64_t>& open) {
        if (uid == 0 || uid >= m_table.size()) return std::nullopt;
        const PlistValue* e = m_table.at(size_t(uid));
        QStringList chain;
        // An array as Decoder::object tells the classes apart: attributed
        // texts and dictionaries first.
        if (!e || !e->isDictionary() || !Decoder::classOf(m_table, *e, chain) || !chainHas(chain, "NSArray") ||
            chainHas(chain, "NSAttributedString") || chainHas(chain, "NSDictionary"))
            return std::nullopt;
        const PlistValue* list = e->find(u"NS.objects");
        auto lazy = std::make_shared<ArchiveValue::LazyItems>();
        if (list) {
            if (!list->isArray() || !m_work.take(list->arrayItems().size() + 1)) return std::nullopt;
            lazy->uids.reserve(list->arrayItems().size());
            for (const auto& item : list->arrayItems()) {
                if (!item.isUid()) return std::nullopt;
                // Nil elements and dangling references: the full decoder
                // refuses them, and so does the root; an array it holds
                // keeps them as elements that read as Nil.
                if (open.empty() && (item.toUid() == 0 || item.toUid() >= m_table.size())) return std::nullopt;
                lazy->uids.push_back(item.toUid());
            }
        }
        lazy->source = self;
        lazy->levels = levels - 1;
        lazy->open = open;
        lazy->open.push_back(uid);
        m_table.release(size_t(uid), true);
        ArchiveValue v;
        v.m_kind = ArchiveValue::Kind::Array;
        v.m_mutable = chainHas(chain, "NSMutableArray");
        auto node = std::make_shared<ArchiveValue::Node>();
        node->lazy = std::move(lazy);
        v.m_payload = std::move(node);
        return v;
    }

    LazyTable m_table;
    DecodeWork m_work;
    SharedObjects m_shared;
};

LazyDecodingWork lazyDecodingWork(const ArchiveValue& lazyArray) { return LazyArchive::workOf(lazyArray); }

ArchiveValue decodeLazily(const std::shared_ptr<LazyArchive>& source, std::uint64_t uid, int levels,
                          const std::vector<std::uint64_t>& open) {
    return LazyArchive::decode(source, uid, levels, open);
}

void ArchiveValue::Node::materialize() {
    std::shared_ptr<const LazyItems> pending = std::move(lazy);
    lazy.reset();
    items.clear();
    items.reserve(pending->uids.size());
    for (std::uint64_t uid : pending->uids) items.push_back(decodeLazily(pending->source, uid, pending->levels, pending->open));
}

namespace {

std::optional<ArchiveValue> lazyRoot(std::shared_ptr<LazyBinaryPlist> plist, int levels) {
    try {
        if (!plist) return std::nullopt;
        // The top dictionary, without its $objects.
        const auto top = plist->container(plist->top());
        if (!top || !top->dictionary) return std::nullopt;
        const size_t n = top->refs.size() / 2;
        PlistValue::Dictionary entries;
        std::optional<std::vector<std::uint64_t>> objects;
        for (size_t k = 0; k < n; ++k) {
            const auto key = plist->object(top->refs[k]);
            if (!key || !key->isString()) return std::nullopt;
            if (key->toString() == QLatin1String("$objects")) {
                const auto list = plist->container(top->refs[n + k]);
                if (!list || list->dictionary) return std::nullopt;
                objects = list->refs;
                entries.emplace_back(key->toString(), PlistValue::array({PlistValue()}));
                continue;
            }
            auto value = plist->object(top->refs[n + k]);
            if (!value) return std::nullopt;
            entries.emplace_back(key->toString(), std::move(*value));
        }
        // The checks of an archive's top keys, on the top without its objects.
        const PlistValue topDict = PlistValue::dictionary(std::move(entries));
        if (!objects || objects->empty() || !KeyedUnarchiver::fromPlist(topDict)) return std::nullopt;
        const PlistValue* root = topDict.find(u"$top")->find(u"root");
        if (!root || root->isArray() || root->isDictionary() || root->isNull()) return std::nullopt;
        auto source = std::make_shared<LazyArchive>(std::move(plist), std::move(*objects));
        if (!root->isUid()) return source->decodeInline(*root);
        if (root->toUid() == 0) return ArchiveValue();
        ArchiveValue out = LazyArchive::decode(source, root->toUid(), levels, {});
        if (out.isNil()) return std::nullopt;
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<ArchiveValue> unarchiveLazily(QByteArray bytes, int levels) {
    if (bytes.size() < 7 || std::memcmp(bytes.constData(), "bplist0", 7) != 0)
        return unarchive(std::move(bytes));  // XML: read as a whole
    return lazyRoot(LazyBinaryPlist::open(std::move(bytes)), levels);
}

std::optional<ArchiveValue> unarchiveFileLazily(const QString& path, std::uint64_t maxBytes, int levels) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || std::uint64_t(file.size()) > maxBytes) return std::nullopt;
    if (file.peek(7) != QByteArrayLiteral("bplist0")) {
        // XML: read as a whole.
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError || std::uint64_t(bytes.size()) > maxBytes) return std::nullopt;
        return unarchive(std::move(bytes));
    }
    file.close();
    return lazyRoot(LazyBinaryPlist::openFile(path, maxBytes), levels);
}

std::optional<ArchiveValue> unarchive(QByteArray&& bytes) {
    std::optional<PlistValue> plist = readPlist(std::string_view(bytes.constData(), size_t(bytes.size())));
    const auto size = std::uint64_t(bytes.size());
    // The property list holds copies of what it read: the bytes can go.
    QByteArray().swap(bytes);
    if (!plist) return std::nullopt;
    auto unarchiver = KeyedUnarchiver::fromPlist(*plist, size);
    plist.reset();
    if (!unarchiver) return std::nullopt;
    return std::move(*unarchiver).takeTop(u"root");
}

}  // namespace platform
