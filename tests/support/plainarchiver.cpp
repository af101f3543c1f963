#include "support/plainarchiver.h"

#include "platform/attributedtext.h"

#include <QHash>

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

namespace {

using platform::ArchiveValue;
using platform::PlistValue;

// The keyed layer: $objects with an entry for every value met.
class PlainArchiver {
public:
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
    std::uint64_t add(PlistValue v) {
        m_objects.push_back(std::move(v));
        return m_objects.size() - 1;
    }

    // Class descriptions are the one thing shared.
    std::uint64_t classOf(const QStringList& chain) {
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
        fields.emplace_back(QStringLiteral("$class"), PlistValue::uid(classOf(v.classes())));
        m_objects[slot] = PlistValue::dictionary(std::move(fields));
        return slot;
    }

    PlistValue uidList(const ArchiveValue::Items& items) {
        PlistValue::Array uids;
        for (const ArchiveValue& item : items) uids.push_back(PlistValue::uid(encode(item)));
        return PlistValue::array(std::move(uids));
    }

    // A data value stays as it is unless it holds an attributed string's
    // archive, which is written anew the same way.
    static QByteArray dataOf(const QByteArray& bytes) {
        if (!bytes.startsWith("bplist0")) return bytes;
        const std::optional<ArchiveValue> inner = platform::unarchive(bytes);
        if (!inner || inner->kind() != ArchiveValue::Kind::AttributedText) return bytes;
        return ArchiveWithoutUniquing(*inner);
    }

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
            ArchiveValue::Items keys, values;
            for (const auto& [key, value] : v.entries()) {
                keys.push_back(key);
                values.push_back(value);
            }
            PlistValue keyList = uidList(keys);
            return object(v, {{QStringLiteral("NS.keys"), std::move(keyList)}, {QStringLiteral("NS.objects"), uidList(values)}},
                          slot);
        }
        case K::AttributedText:
            return fieldsObject(platform::attributedTextToArchiveObject(*v.toAttributedText(), v.isMutableClass()));
        case K::Object: return fieldsObject(v);
        }
        return 0;
    }

    PlistValue::Array m_objects;
    QHash<QString, std::uint64_t> m_classes;
};

// The binary layer: every value of the tree an object of its own, numbered
// before its children (the root is object 0).
class PlainBinaryWriter {
public:
    QByteArray write(const PlistValue& root) {
        add(root);
        const unsigned refSize = widthOf(m_objects.size());
        std::uint64_t tableOffset = 8;
        for (const Object& o : m_objects) tableOffset += o.head.size() + o.refs.size() * refSize;
        const unsigned offsetSize = widthOf(tableOffset);

        std::string out = "bplist00";
        std::string offsets;
        for (const Object& o : m_objects) {
            appendBE(offsets, out.size(), offsetSize);
            out += o.head;
            for (std::uint64_t ref : o.refs) appendBE(out, ref, refSize);
        }
        out += offsets;
        out.append(6, '\0');
        out.push_back(char(offsetSize));
        out.push_back(char(refSize));
        appendBE(out, m_objects.size(), 8);
        appendBE(out, 0, 8);
        appendBE(out, tableOffset, 8);
        return QByteArray(out.data(), qsizetype(out.size()));
    }

private:
    struct Object {
        std::string head;  // marker, count, payload
        std::vector<std::uint64_t> refs;
    };

    static unsigned widthOf(std::uint64_t value) {
        return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFull ? 4 : 8;
    }
    static void appendBE(std::string& out, std::uint64_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;) out.push_back(char((value >> (8 * i)) & 0xFF));
    }
    static unsigned char sizeCode(unsigned width) { return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3; }
    static void marker(std::string& out, unsigned char high, std::uint64_t count) {
        if (count < 15) {
            out.push_back(char(high | count));
            return;
        }
        out.push_back(char(high | 0x0F));
        out.push_back(char(0x10 | sizeCode(widthOf(count))));
        appendBE(out, count, widthOf(count));
    }
    static void eightBytes(std::string& out, unsigned char high, double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        out.push_back(char(high));
        appendBE(out, bits, 8);
    }

    std::uint64_t add(const PlistValue& v) {
        const std::uint64_t index = m_objects.size();
        m_objects.emplace_back();
        Object o;
        std::string& h = o.head;
        switch (v.type()) {
        case PlistValue::Type::Null: h.push_back('\x00'); break;
        case PlistValue::Type::Boolean: h.push_back(v.toBool() ? '\x09' : '\x08'); break;
        case PlistValue::Type::Integer:
            if (v.isUnsignedBig()) {
                h.push_back('\x14');
                appendBE(h, 0, 8);
                appendBE(h, v.toUnsigned(), 8);
            } else if (v.toInteger() < 0) {
                h.push_back('\x13');
                appendBE(h, v.toUnsigned(), 8);
            } else {
                const unsigned w = widthOf(v.toUnsigned());
                h.push_back(char(0x10 | sizeCode(w)));
                appendBE(h, v.toUnsigned(), w);
            }
            break;
        case PlistValue::Type::Real: eightBytes(h, 0x23, v.toReal()); break;
        case PlistValue::Type::Date: eightBytes(h, 0x33, v.toDate()); break;
        case PlistValue::Type::Data: {
            const QByteArray bytes = v.toData();
            marker(h, 0x40, std::uint64_t(bytes.size()));
            h.append(bytes.constData(), size_t(bytes.size()));
            break;
        }
        case PlistValue::Type::String: {
            const QString s = v.toString();
            bool ascii = true;
            for (QChar c : s) ascii = ascii && c.unicode() < 0x80;
            marker(h, ascii ? 0x50 : 0x60, std::uint64_t(s.size()));
            for (QChar c : s) {
                if (!ascii) h.push_back(char(c.unicode() >> 8));
                h.push_back(char(c.unicode() & 0xFF));
            }
            break;
        }
        case PlistValue::Type::Uid: {
            const unsigned w = widthOf(v.toUid());
            h.push_back(char(0x80 | (w - 1)));
            appendBE(h, v.toUid(), w);
            break;
        }
        case PlistValue::Type::Array:
            marker(h, 0xA0, v.arrayItems().size());
            for (const PlistValue& item : v.arrayItems()) o.refs.push_back(add(item));
            break;
        case PlistValue::Type::Dictionary:
            marker(h, 0xD0, v.dictionaryEntries().size());
            for (const auto& entry : v.dictionaryEntries()) o.refs.push_back(add(PlistValue::string(entry.first)));
            for (const auto& entry : v.dictionaryEntries()) o.refs.push_back(add(entry.second));
            break;
        }
        m_objects[index] = std::move(o);
        return index;
    }

    std::vector<Object> m_objects;
};

} // namespace

QByteArray ArchiveWithoutUniquing(const platform::ArchiveValue& root) {
    return PlainBinaryWriter().write(PlainArchiver().run(root));
}

std::optional<QByteArray> RewriteWithoutUniquing(const QByteArray& archive) {
    const std::optional<platform::ArchiveValue> root = platform::unarchive(archive);
    if (!root) return std::nullopt;
    return ArchiveWithoutUniquing(*root);
}

} // namespace testsupport
