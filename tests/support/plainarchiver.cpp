/*
 * Turns an ArchiveValue tree into a keyed-archive property list in which every value met gets an
 * $objects entry of its own, and only class descriptions are looked up and reused.
 * PlainArchiver::run takes entry 0 for "$null", encodes the root through encode, and wraps
 * $objects with $version, $archiver and $top. encode chooses by kind: scalars, immutable strings
 * and immutable data become plain entries, while the other kinds reserve a slot, encode their
 * children and then fill the slot through object. The two public functions write the result as a
 * binary property list, and RewriteWithoutUniquing unarchives its input first.
 */
#include "support/plainarchiver.h"

#include "platform/attributedtext.h"

#include <QHash>


namespace testsupport {

namespace {

using platform::ArchiveValue;
using platform::PlistValue;

// The keyed layer: $objects with an entry for every value met.
class PlainArchiver {
public:
    // "$null" has to take index 0 before anything is encoded, because Nil values encode as uid 0.
    // m_objects is handed to the result with std::move, so each archiver serves one run;
    // ArchiveWithoutUniquing makes a fresh one for each call.
    PlistValue run(const ArchiveValue& root) {
        m_objects.push_back(PlistValue::string(QStringLiteral("$null")));
        const std::uint64_t rootUid = encode(root);
        PlistValue::Dictionary top;
        top.emplace_back(QStringLiteral("$version"), PlistValue::integer(100000));
        top.emplace_back(QStringLiteral("$objects"), PlistValue::array(std::move(m_objects)));
        top.emplace_back(QStringLiteral("$archiver"), PlistValue::string(QStringLiteral("NSKeyedArchiver")));
        top.emplace_back(QStringLiteral("$top"),
                         PlistValue::dictionary({{QStringLiteral("root"), PlistValue::uid(rootUid)}}));
        return PlistValue::dictionary(std::move(top));
    }

private:
    // The index of the new entry is its uid: after "$null", the first add returns 1.
    std::uint64_t add(PlistValue v) {
        m_objects.push_back(std::move(v));
        return m_objects.size() - 1;
    }

    // Class descriptions are the one thing shared.
    std::uint64_t classOf(const QStringList& chain) {
        // Joining the chain with newlines gives each distinct chain its own key, so the second
        // object of a chain reuses the first one's description. $classname is chain.front(), so
        // the chain must not be empty.
        const QString key = chain.join(QLatin1Char('\n'));
        if (auto it = m_classes.constFind(key); it != m_classes.constEnd()) return *it;
        PlistValue::Array names;
        for (const QString& name : chain) names.push_back(PlistValue::string(name));
        const std::uint64_t uid = add(PlistValue::dictionary({{QStringLiteral("$classname"), PlistValue::string(chain.front())},
                                                              {QStringLiteral("$classes"), PlistValue::array(std::move(names))}}));
        m_classes.insert(key, uid);
        return uid;
    }

    // An object's entry is taken before its children, filled after them.
    std::uint64_t object(const ArchiveValue& v, PlistValue::Dictionary fields, const std::uint64_t slot) {
        // The class description is looked up only after the children were encoded, so a new one
        // gets an index after theirs; $class is the last key of the entry.
        fields.emplace_back(QStringLiteral("$class"), PlistValue::uid(classOf(v.classes())));
        m_objects[slot] = PlistValue::dictionary(std::move(fields));
        return slot;
    }

    // Items are encoded in order, and each becomes a uid in the array.
    PlistValue uidList(const ArchiveValue::Items& items) {
        PlistValue::Array uids;
        for (const ArchiveValue& item : items) uids.push_back(PlistValue::uid(encode(item)));
        return PlistValue::array(std::move(uids));
    }

    // A data value stays as it is unless it holds an attributed string's
    // archive, which is written anew the same way.
    static QByteArray dataOf(const QByteArray& bytes) {
        // Only bytes starting with "bplist0" are parsed. Data that does not unarchive, or that
        // holds another kind, is kept byte for byte. A nested attributed string is rewritten
        // through a fresh archiver with its own $objects.
        if (!bytes.startsWith("bplist0")) return bytes;
        const std::optional<ArchiveValue> inner = platform::unarchive(bytes);
        if (!inner || inner->kind() != ArchiveValue::Kind::AttributedText) return bytes;
        return ArchiveWithoutUniquing(*inner);
    }

    // This serves inlined fields and the contents of mutable strings and data. Arrays and
    // dictionaries become lists of uids of their encoded elements, and dictionary keys stay plain
    // strings. Other kinds become a uid.
    PlistValue inlineValue(const ArchiveValue& v) {
        using K = ArchiveValue::Kind;
        switch (v.kind()) {
        case K::Boolean: return PlistValue::boolean(v.toBool());
        case K::Integer: return PlistValue::integer(v.toInteger());
        case K::Real: return PlistValue::real(v.toReal());
        case K::String: return PlistValue::string(v.toString());
        case K::Data: return PlistValue::data(dataOf(v.toData()));
        case K::Array: return uidList(v.items());
        case K::Dictionary: {
            PlistValue::Dictionary entries;
            for (const auto& [key, value] : v.entries()) entries.emplace_back(key.toString(), PlistValue::uid(encode(value)));
            return PlistValue::dictionary(std::move(entries));
        }
        default: return PlistValue::uid(encode(v));
        }
    }

    std::uint64_t fieldsObject(const ArchiveValue& v) {
        const std::uint64_t slot = add(PlistValue());
        PlistValue::Dictionary fields;
        for (const ArchiveValue::Field& f : v.fields()) {
            // A key starting with '$' gets a second one, so "$foo" becomes "$$foo" and cannot
            // clash with the $class key that object adds.
            const QString key = f.key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + f.key : f.key;
            fields.emplace_back(key, f.inlined ? inlineValue(f.value) : PlistValue::uid(encode(f.value)));
        }
        return object(v, std::move(fields), slot);
    }

    std::uint64_t encode(const ArchiveValue& v) {
        using K = ArchiveValue::Kind;
        switch (v.kind()) {
        case K::Nil: return 0;
        case K::Boolean:
        case K::Integer:
        case K::Real: return add(inlineValue(v));
        case K::String:
        case K::Data: {
            // Immutable strings and data are plain entries. Mutable ones become objects that hold
            // the value inline under NS.string or NS.data.
            if (!v.isMutableClass()) return add(inlineValue(v));
            const std::uint64_t slot = add(PlistValue());
            const QString key = v.kind() == K::String ? QStringLiteral("NS.string") : QStringLiteral("NS.data");
            return object(v, {{key, inlineValue(v)}}, slot);
        }
        case K::Date: {
            const std::uint64_t slot = add(PlistValue());
            return object(v, {{QStringLiteral("NS.time"), PlistValue::real(v.toDate())}}, slot);
        }
        case K::Null: {
            const std::uint64_t slot = add(PlistValue());
            return object(v, {}, slot);
        }
        case K::Array: {
            const std::uint64_t slot = add(PlistValue());
            return object(v, {{QStringLiteral("NS.objects"), uidList(v.items())}}, slot);
        }
        case K::Dictionary: {
            const std::uint64_t slot = add(PlistValue());
            // Keys and values are split into parallel lists in entry order. Keys are encoded
            // first, so every key's entry comes before every value's.
            ArchiveValue::Items keys, values;
            for (const auto& [key, value] : v.entries()) {
                keys.push_back(key);
                values.push_back(value);
            }
            PlistValue keyList = uidList(keys);
            return object(v, {{QStringLiteral("NS.keys"), std::move(keyList)}, {QStringLiteral("NS.objects"), uidList(values)}},
                          slot);
        }
        // The text is first turned into an object of fields, keeping mutability, and then encoded
        // like any other object.
        case K::AttributedText:
            return fieldsObject(platform::attributedTextToArchiveObject(*v.toAttributedText(), v.isMutableClass()));
        case K::Object: return fieldsObject(v);
        }
        return 0;
    }

    PlistValue::Array m_objects;
    QHash<QString, std::uint64_t> m_classes;
};

} // namespace

QByteArray ArchiveWithoutUniquing(const platform::ArchiveValue& root) {
    // The property list under it writes equal texts, numbers and data once,
    // as Apple's does.
    return *platform::writeBinaryPlist(PlainArchiver().run(root));
}

// Returns std::nullopt when the archive does not unarchive; otherwise the decoded tree is written
// again.
std::optional<QByteArray> RewriteWithoutUniquing(const QByteArray& archive) {
    const std::optional<platform::ArchiveValue> root = platform::unarchive(archive);
    if (!root) return std::nullopt;
    return ArchiveWithoutUniquing(*root);
}

} // namespace testsupport
