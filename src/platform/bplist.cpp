#include "platform/bplist.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <unordered_map>

namespace platform {

// ---------------------------------------------------------------------------
// PlistValue

PlistValue PlistValue::boolean(bool value) { return PlistValue(Type::Boolean, value); }

PlistValue PlistValue::integer(std::int64_t value) { return PlistValue(Type::Integer, value); }

PlistValue PlistValue::unsignedInteger(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return PlistValue(Type::Integer, static_cast<std::int64_t>(value));
    return PlistValue(Type::Integer, BigUnsigned{value});
}

PlistValue PlistValue::real(double value) { return PlistValue(Type::Real, value); }

PlistValue PlistValue::date(double secondsSince2001) {
    return PlistValue(Type::Date, DateValue{secondsSince2001});
}

PlistValue PlistValue::data(QByteArray bytes) { return PlistValue(Type::Data, std::move(bytes)); }

PlistValue PlistValue::string(QString text) { return PlistValue(Type::String, std::move(text)); }

PlistValue PlistValue::uid(std::uint64_t value) { return PlistValue(Type::Uid, UidValue{value}); }

PlistValue PlistValue::array(Array items) {
    return PlistValue(Type::Array, std::shared_ptr<const Array>(std::make_shared<Array>(std::move(items))));
}

PlistValue PlistValue::dictionary(Dictionary entries) {
    // Drop earlier duplicates of a key: the last value wins, kept at the
    // position where the key first appeared.
    bool hasDuplicates = false;
    if (entries.size() <= 8) {
        for (size_t i = 0; i < entries.size() && !hasDuplicates; ++i)
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (entries[i].first == entries[j].first) {
                    hasDuplicates = true;
                    break;
                }
    } else {
        QHash<QString, size_t> seen;
        seen.reserve(qsizetype(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            if (seen.contains(entries[i].first)) {
                hasDuplicates = true;
                break;
            }
            seen.insert(entries[i].first, i);
        }
    }
    if (hasDuplicates) {
        Dictionary unique;
        QHash<QString, size_t> position;
        for (auto& entry : entries) {
            auto it = position.find(entry.first);
            if (it != position.end()) {
                unique[*it].second = std::move(entry.second);
            } else {
                position.insert(entry.first, unique.size());
                unique.push_back(std::move(entry));
            }
        }
        entries = std::move(unique);
    }
    return PlistValue(Type::Dictionary,
                      std::shared_ptr<const Dictionary>(std::make_shared<Dictionary>(std::move(entries))));
}

bool PlistValue::toBool() const {
    const bool* b = std::get_if<bool>(&m_storage);
    return b ? *b : false;
}

std::int64_t PlistValue::toInteger() const {
    if (const auto* i = std::get_if<std::int64_t>(&m_storage)) return *i;
    if (const auto* u = std::get_if<BigUnsigned>(&m_storage)) return static_cast<std::int64_t>(u->value);
    return 0;
}

std::uint64_t PlistValue::toUnsigned() const {
    if (const auto* i = std::get_if<std::int64_t>(&m_storage)) return static_cast<std::uint64_t>(*i);
    if (const auto* u = std::get_if<BigUnsigned>(&m_storage)) return u->value;
    return 0;
}

bool PlistValue::isUnsignedBig() const { return std::holds_alternative<BigUnsigned>(m_storage); }

double PlistValue::toReal() const {
    if (const auto* d = std::get_if<double>(&m_storage)) return *d;
    if (const auto* d = std::get_if<DateValue>(&m_storage)) return d->seconds;
    return 0.0;
}

double PlistValue::toDate() const {
    const auto* d = std::get_if<DateValue>(&m_storage);
    return d ? d->seconds : 0.0;
}

std::uint64_t PlistValue::toUid() const {
    const auto* u = std::get_if<UidValue>(&m_storage);
    return u ? u->value : 0;
}

QByteArray PlistValue::toData() const {
    const auto* b = std::get_if<QByteArray>(&m_storage);
    return b ? *b : QByteArray();
}

QString PlistValue::toString() const {
    const auto* s = std::get_if<QString>(&m_storage);
    return s ? *s : QString();
}

const PlistValue::Array& PlistValue::arrayItems() const {
    static const Array empty;
    const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_storage);
    return a && *a ? **a : empty;
}

const PlistValue::Dictionary& PlistValue::dictionaryEntries() const {
    static const Dictionary empty;
    const auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&m_storage);
    return d && *d ? **d : empty;
}

const PlistValue* PlistValue::find(QStringView key) const {
    for (const auto& entry : dictionaryEntries())
        if (entry.first == key) return &entry.second;
    return nullptr;
}

const void* PlistValue::nodeIdentity() const {
    if (const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_storage)) return a->get();
    if (const auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&m_storage)) return d->get();
    return nullptr;
}

bool operator==(const PlistValue& a, const PlistValue& b) {
    if (a.m_type != b.m_type) return false;
    switch (a.m_type) {
    case PlistValue::Type::Null:
        return true;
    case PlistValue::Type::Boolean:
        return a.toBool() == b.toBool();
    case PlistValue::Type::Integer:
        return a.isUnsignedBig() == b.isUnsignedBig() && a.toUnsigned() == b.toUnsigned();
    case PlistValue::Type::Real:
    case PlistValue::Type::Date: {
        const double x = a.toReal(), y = b.toReal();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case PlistValue::Type::Data:
        return a.toData() == b.toData();
    case PlistValue::Type::String:
        return a.toString() == b.toString();
    case PlistValue::Type::Uid:
        return a.toUid() == b.toUid();
    case PlistValue::Type::Array: {
        if (a.nodeIdentity() == b.nodeIdentity()) return true;
        const auto& x = a.arrayItems();
        const auto& y = b.arrayItems();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i]) return false;
        return true;
    }
    case PlistValue::Type::Dictionary: {
        if (a.nodeIdentity() == b.nodeIdentity()) return true;
        const auto& x = a.dictionaryEntries();
        const auto& y = b.dictionaryEntries();
        if (x.size() != y.size()) return false;
        for (const auto& entry : x) {
            const PlistValue* other = b.find(entry.first);
            if (!other || *other != entry.second) return false;
        }
        return true;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Binary reader

namespace {

class BinaryReader {
public:
    BinaryReader(const unsigned char* data, std::uint64_t size) : m_p(data), m_size(size) {}

    std::optional<PlistValue> run() {
        if (m_size < 8 + 1 + 32) return std::nullopt;
        if (std::memcmp(m_p, "bplist0", 7) != 0) return std::nullopt;
        const unsigned char* t = m_p + m_size - 32;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_numObjects = be(t + 8, 8);
        const std::uint64_t top = be(t + 16, 8);
        m_tableOffset = be(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8) return std::nullopt;
        if (m_numObjects < 1 || m_numObjects > kPlistMaxObjects || top >= m_numObjects) return std::nullopt;
        if (m_tableOffset < 9 || m_tableOffset > m_size - 32) return std::nullopt;
        // The offset table fills exactly the space between the objects and
        // the trailer.
        const std::uint64_t tableSpace = m_size - 32 - m_tableOffset;
        if (m_numObjects > tableSpace / m_offsetSize || m_numObjects * m_offsetSize != tableSpace)
            return std::nullopt;
        if (m_refSize < 8 && (std::uint64_t(1) << (8 * m_refSize)) <= m_numObjects) return std::nullopt;
        if (m_offsetSize < 8 && (std::uint64_t(1) << (8 * m_offsetSize)) <= m_tableOffset) return std::nullopt;

        m_state.assign(size_t(m_numObjects), 0);
        m_height.assign(size_t(m_numObjects), 0);
        m_cache.assign(size_t(m_numObjects), PlistValue());
        PlistValue root;
        if (!object(top, 0, root)) return std::nullopt;
        return root;
    }

private:
    enum : unsigned char { Unvisited = 0, InProgress = 1, Done = 2 };

    static std::uint64_t be(const unsigned char* p, unsigned width) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i) v = (v << 8) | p[i];
        return v;
    }

    // True when [pos, pos + count) lies inside the object area.
    bool fits(std::uint64_t pos, std::uint64_t count) const {
        return pos <= m_tableOffset && count <= m_tableOffset - pos;
    }

    bool offsetOf(std::uint64_t index, std::uint64_t& offset) const {
        const unsigned char* entry = m_p + m_tableOffset + index * m_offsetSize;
        offset = be(entry, unsigned(m_offsetSize));
        return offset >= 8 && offset < m_tableOffset;
    }

    // Reads the count of a data/string/array/dict marker; pos points just
    // after the marker and moves past an extended count.
    bool count(unsigned nibble, std::uint64_t& pos, std::uint64_t& result) const {
        if (nibble != 0xF) {
            result = nibble;
            return true;
        }
        if (!fits(pos, 1)) return false;
        const unsigned char marker = m_p[pos];
        if ((marker & 0xF0) != 0x10) return false;
        const unsigned n = marker & 0x0F;
        if (n > 3) return false;
        const unsigned width = 1u << n;
        if (!fits(pos + 1, width)) return false;
        result = be(m_p + pos + 1, width);
        if (n == 3 && static_cast<std::int64_t>(result) < 0) return false;
        pos += 1 + width;
        return true;
    }

    bool object(std::uint64_t index, int depth, PlistValue& out) {
        if (index >= m_numObjects) return false;
        const size_t i = size_t(index);
        if (m_state[i] == Done) {
            if (depth + m_height[i] > kPlistMaxDepth) return false;
            out = m_cache[i];
            return true;
        }
        if (m_state[i] == InProgress) return false;  // a container reaching itself
        m_state[i] = InProgress;
        int height = 0;
        if (!parse(index, depth, out, height)) return false;
        m_state[i] = Done;
        m_height[i] = height;
        m_cache[i] = out;
        return true;
    }

    bool parse(std::uint64_t index, int depth, PlistValue& out, int& height) {
        std::uint64_t pos;
        if (!offsetOf(index, pos)) return false;
        const unsigned char marker = m_p[pos];
        const unsigned hi = marker >> 4, lo = marker & 0x0F;
        ++pos;
        switch (hi) {
        case 0x0:
            if (marker == 0x00) out = PlistValue::null();
            else if (marker == 0x08) out = PlistValue::boolean(false);
            else if (marker == 0x09) out = PlistValue::boolean(true);
            else return false;
            return true;
        case 0x1: {
            if (lo > 4) return false;
            const unsigned width = 1u << lo;
            if (!fits(pos, width)) return false;
            if (lo < 3) {
                out = PlistValue::integer(static_cast<std::int64_t>(be(m_p + pos, width)));
            } else if (lo == 3) {
                out = PlistValue::integer(static_cast<std::int64_t>(be(m_p + pos, 8)));
            } else {
                const std::uint64_t high = be(m_p + pos, 8), low = be(m_p + pos + 8, 8);
                if (high == 0) out = PlistValue::unsignedInteger(low);
                else if (high == ~std::uint64_t(0) && (low >> 63))
                    out = PlistValue::integer(static_cast<std::int64_t>(low));
                else return false;  // beyond 64 bits
            }
            return true;
        }
        case 0x2: {
            if (lo == 2) {
                if (!fits(pos, 4)) return false;
                const std::uint32_t bits = std::uint32_t(be(m_p + pos, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                out = PlistValue::real(f);
            } else if (lo == 3) {
                if (!fits(pos, 8)) return false;
                const std::uint64_t bits = be(m_p + pos, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                out = PlistValue::real(d);
            } else {
                return false;
            }
            return true;
        }
        case 0x3: {
            if (lo != 3 || !fits(pos, 8)) return false;
            const std::uint64_t bits = be(m_p + pos, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            out = PlistValue::date(d);
            return true;
        }
        case 0x4:
        case 0x5: {
            std::uint64_t n;
            if (!count(lo, pos, n) || !fits(pos, n)) return false;
            const char* bytes = reinterpret_cast<const char*>(m_p + pos);
            if (hi == 0x4) out = PlistValue::data(QByteArray(bytes, qsizetype(n)));
            else out = PlistValue::string(QString::fromLatin1(bytes, qsizetype(n)));
            return true;
        }
        case 0x6: {
            std::uint64_t n;
            if (!count(lo, pos, n) || n > m_tableOffset / 2 || !fits(pos, n * 2)) return false;
            QString s(qsizetype(n), Qt::Uninitialized);
            char16_t* units = reinterpret_cast<char16_t*>(s.data());
            for (std::uint64_t k = 0; k < n; ++k)
                units[k] = char16_t((m_p[pos + 2 * k] << 8) | m_p[pos + 2 * k + 1]);
            out = PlistValue::string(std::move(s));
            return true;
        }
        case 0x8: {
            const unsigned width = lo + 1;
            if (width > 8 || !fits(pos, width)) return false;
            out = PlistValue::uid(be(m_p + pos, width));
            return true;
        }
        case 0xA:
        case 0xD: {
            if (depth >= kPlistMaxDepth) return false;
            std::uint64_t n;
            if (!count(lo, pos, n)) return false;
            const std::uint64_t refs = hi == 0xD ? 2 : 1;
            if (n > m_tableOffset / (refs * m_refSize) || !fits(pos, n * refs * m_refSize)) return false;
            int childHeight = 0;
            auto child = [&](std::uint64_t k, PlistValue& value) {
                const std::uint64_t ref = be(m_p + pos + k * m_refSize, unsigned(m_refSize));
                if (!object(ref, depth + 1, value)) return false;
                childHeight = std::max(childHeight, m_height[size_t(ref)]);
                return true;
            };
            if (hi == 0xA) {
                PlistValue::Array items(static_cast<size_t>(n));
                for (std::uint64_t k = 0; k < n; ++k)
                    if (!child(k, items[size_t(k)])) return false;
                out = PlistValue::array(std::move(items));
            } else {
                PlistValue::Dictionary entries(static_cast<size_t>(n));
                for (std::uint64_t k = 0; k < n; ++k) {
                    PlistValue key;
                    if (!child(k, key) || !key.isString()) return false;
                    entries[size_t(k)].first = key.toString();
                }
                for (std::uint64_t k = 0; k < n; ++k)
                    if (!child(n + k, entries[size_t(k)].second)) return false;
                out = PlistValue::dictionary(std::move(entries));
            }
            height = childHeight + 1;
            return true;
        }
        default:
            return false;
        }
    }

    const unsigned char* m_p;
    std::uint64_t m_size;
    std::uint64_t m_offsetSize = 0, m_refSize = 0, m_numObjects = 0, m_tableOffset = 0;
    std::vector<unsigned char> m_state;
    std::vector<int> m_height;
    std::vector<PlistValue> m_cache;
};

// ---------------------------------------------------------------------------
// XML reader

constexpr double kUnixToReference = 978307200.0;  // 2001-01-01T00:00:00Z in Unix seconds

bool parseXmlInteger(QStringView text, PlistValue& out) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty()) return false;
    std::uint64_t value = 0;
    for (QChar c : text) {
        int digit;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f') digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F') digit = u - u'A' + 10;
        else return false;
        if (value > (std::numeric_limits<std::uint64_t>::max() - std::uint64_t(digit)) / std::uint64_t(base))
            return false;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
    }
    if (negative) {
        if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1) return false;
        out = PlistValue::integer(static_cast<std::int64_t>(0 - value));
    } else {
        out = PlistValue::unsignedInteger(value);
    }
    return true;
}

bool parseXmlReal(QStringView text, PlistValue& out) {
    const QString t = text.trimmed().toString().toLower();
    if (t == QLatin1String("nan")) {
        out = PlistValue::real(std::numeric_limits<double>::quiet_NaN());
        return true;
    }
    if (t == QLatin1String("inf") || t == QLatin1String("+inf") || t == QLatin1String("infinity") ||
        t == QLatin1String("+infinity")) {
        out = PlistValue::real(std::numeric_limits<double>::infinity());
        return true;
    }
    if (t == QLatin1String("-inf") || t == QLatin1String("-infinity")) {
        out = PlistValue::real(-std::numeric_limits<double>::infinity());
        return true;
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok) return false;
    out = PlistValue::real(d);
    return true;
}

class XmlReader {
public:
    explicit XmlReader(const QByteArray& bytes) : m_xml(bytes) {}

    std::optional<PlistValue> run() {
        if (!m_xml.readNextStartElement()) return std::nullopt;
        PlistValue root;
        if (m_xml.name() == QLatin1String("plist")) {
            if (!m_xml.readNextStartElement()) return std::nullopt;  // empty plist
            if (!value(0, root)) return std::nullopt;
            if (m_xml.readNextStartElement()) return std::nullopt;   // a second value
            if (m_xml.hasError() || !m_xml.isEndElement()) return std::nullopt;
        } else if (!value(0, root)) {
            return std::nullopt;
        }
        // Nothing but whitespace, comments and processing instructions may follow.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement() || m_xml.isCharacters()) {
                if (m_xml.isCharacters() && m_xml.isWhitespace()) continue;
                return std::nullopt;
            }
        }
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return std::nullopt;
        return root;
    }

private:
    bool text(QString& out) {
        out = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return !m_xml.hasError();
    }

    // The reader stands on the value's start element; on success it stands
    // on the matching end element.
    bool value(int depth, PlistValue& out) {
        const QStringView name = m_xml.name();
        if (name == QLatin1String("dict") || name == QLatin1String("array")) {
            if (depth >= kPlistMaxDepth) return false;
            const bool isDict = name == QLatin1String("dict");
            PlistValue::Array items;
            PlistValue::Dictionary entries;
            while (m_xml.readNextStartElement()) {
                if (isDict) {
                    if (m_xml.name() != QLatin1String("key")) return false;
                    QString key;
                    if (!text(key)) return false;
                    if (!m_xml.readNextStartElement()) return false;  // a key without a value
                    PlistValue v;
                    if (!value(depth + 1, v)) return false;
                    entries.emplace_back(std::move(key), std::move(v));
                } else {
                    PlistValue v;
                    if (!value(depth + 1, v)) return false;
                    items.push_back(std::move(v));
                }
            }
            if (m_xml.hasError()) return false;
            if (isDict) {
                if (entries.size() == 1 && entries[0].first == QLatin1String("CF$UID") &&
                    entries[0].second.isInteger() && !entries[0].second.isUnsignedBig() &&
                    entries[0].second.toInteger() >= 0) {
                    out = PlistValue::uid(entries[0].second.toUnsigned());
                } else {
                    out = PlistValue::dictionary(std::move(entries));
                }
            } else {
                out = PlistValue::array(std::move(items));
            }
            return true;
        }
        QString t;
        if (name == QLatin1String("string")) {
            if (!text(t)) return false;
            out = PlistValue::string(std::move(t));
            return true;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool b = name == QLatin1String("true");
            if (!text(t) || !t.trimmed().isEmpty()) return false;
            out = PlistValue::boolean(b);
            return true;
        }
        if (name == QLatin1String("integer")) return text(t) && parseXmlInteger(t, out);
        if (name == QLatin1String("real")) return text(t) && parseXmlReal(t, out);
        if (name == QLatin1String("date")) {
            if (!text(t)) return false;
            QDateTime when = QDateTime::fromString(t.trimmed(), Qt::ISODate);
            if (!when.isValid()) return false;
            out = PlistValue::date(double(when.toMSecsSinceEpoch()) / 1000.0 - kUnixToReference);
            return true;
        }
        if (name == QLatin1String("data")) {
            if (!text(t)) return false;
            QByteArray compact;
            compact.reserve(t.size());
            for (QChar c : t)
                if (!c.isSpace()) compact.append(char(c.unicode() < 0x80 ? c.unicode() : '!'));
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) return false;
            out = PlistValue::data(std::move(*decoded));
            return true;
        }
        return false;
    }

    QXmlStreamReader m_xml;
};

// ---------------------------------------------------------------------------
// Binary writer

unsigned widthFor(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFFull) return 4;
    return 8;
}

// Smallest of 1, 2, 4, 8 whose range holds every value below `limit` and
// `limit` itself (what the reader demands of the trailer).
unsigned sizeFor(std::uint64_t limit) { return widthFor(limit); }

class BinaryWriter {
public:
    std::optional<QByteArray> run(const PlistValue& root) {
        std::uint64_t top;
        if (!flatten(root, 0, top)) return std::nullopt;
        const std::uint64_t numObjects = m_objects.size();
        m_refSize = sizeFor(numObjects);

        m_out.reserve(qsizetype(64 + numObjects * 8));
        m_out.append("bplist00", 8);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(m_objects.size());
        for (const Entry& e : m_objects) {
            offsets.push_back(std::uint64_t(m_out.size()));
            write(e);
        }
        const std::uint64_t tableOffset = std::uint64_t(m_out.size());
        const unsigned offsetSize = sizeFor(tableOffset);
        for (std::uint64_t off : offsets) appendBE(off, offsetSize);
        char trailer[32] = {};
        trailer[6] = char(offsetSize);
        trailer[7] = char(m_refSize);
        m_out.append(trailer, 8);
        appendBE(numObjects, 8);
        appendBE(top, 8);
        appendBE(tableOffset, 8);
        return m_out;
    }

private:
    struct Entry {
        const PlistValue* value = nullptr;  // nullptr: a dictionary key
        const QString* key = nullptr;
        size_t refBegin = 0;
        size_t refCount = 0;
    };

    std::uint64_t add(const PlistValue* value, const QString* key) {
        m_objects.push_back(Entry{value, key, 0, 0});
        return m_objects.size() - 1;
    }

    std::uint64_t stringIndex(const QString& s, const PlistValue* value) {
        auto it = m_strings.constFind(s);
        if (it != m_strings.constEnd()) return *it;
        const std::uint64_t index = add(value, value ? nullptr : &s);
        m_strings.insert(s, index);
        return index;
    }

    template <typename Map, typename Key>
    std::uint64_t unique(Map& map, const Key& key, const PlistValue& v) {
        auto it = map.find(key);
        if (it != map.end()) return it->second;
        const std::uint64_t index = add(&v, nullptr);
        map.emplace(key, index);
        return index;
    }

    bool flatten(const PlistValue& v, int depth, std::uint64_t& index) {
        switch (v.type()) {
        case PlistValue::Type::Null:
            if (m_null == kNone) m_null = add(&v, nullptr);
            index = m_null;
            return true;
        case PlistValue::Type::Boolean: {
            std::uint64_t& slot = v.toBool() ? m_true : m_false;
            if (slot == kNone) slot = add(&v, nullptr);
            index = slot;
            return true;
        }
        case PlistValue::Type::Integer:
            index = v.isUnsignedBig() ? unique(m_bigs, v.toUnsigned(), v) : unique(m_ints, v.toInteger(), v);
            return true;
        case PlistValue::Type::Real: {
            std::uint64_t bits;
            const double d = v.toReal();
            std::memcpy(&bits, &d, 8);
            index = unique(m_reals, bits, v);
            return true;
        }
        case PlistValue::Type::Date: {
            std::uint64_t bits;
            const double d = v.toDate();
            std::memcpy(&bits, &d, 8);
            index = unique(m_dates, bits, v);
            return true;
        }
        case PlistValue::Type::Uid: {
            // Keyed archives hold as many UIDs as objects: index them directly.
            const std::uint64_t u = v.toUid();
            if (u >= kDirectUids) {
                index = unique(m_uids, u, v);
                return true;
            }
            if (u >= m_uidIndex.size()) m_uidIndex.resize(std::max<size_t>(size_t(u) + 1, 2 * m_uidIndex.size()), kNone);
            if (m_uidIndex[size_t(u)] == kNone) m_uidIndex[size_t(u)] = add(&v, nullptr);
            index = m_uidIndex[size_t(u)];
            return true;
        }
        case PlistValue::Type::String: {
            // The QString lives in v's storage; keep a reference to v.
            const QString s = v.toString();
            auto it = m_strings.constFind(s);
            if (it != m_strings.constEnd()) {
                index = *it;
            } else {
                index = add(&v, nullptr);
                m_strings.insert(s, index);
            }
            return true;
        }
        case PlistValue::Type::Data: {
            const QByteArray b = v.toData();
            auto it = m_datas.constFind(b);
            if (it != m_datas.constEnd()) {
                index = *it;
            } else {
                index = add(&v, nullptr);
                m_datas.insert(b, index);
            }
            return true;
        }
        case PlistValue::Type::Array:
        case PlistValue::Type::Dictionary: {
            auto known = m_containers.find(v.nodeIdentity());
            if (known != m_containers.end()) {
                index = known->second;
                return true;
            }
            if (depth >= kPlistMaxDepth) return false;
            index = add(&v, nullptr);
            const bool isArray = v.isArray();
            const size_t n = isArray ? v.arrayItems().size() : v.dictionaryEntries().size();
            const size_t refCount = isArray ? n : 2 * n;
            // Every element may be a new object: make room once, not per object.
            if (m_objects.capacity() < m_objects.size() + n)
                m_objects.reserve(std::max(2 * m_objects.capacity(), m_objects.size() + n));
            if (m_refs.capacity() < m_refs.size() + refCount)
                m_refs.reserve(std::max(2 * m_refs.capacity(), m_refs.size() + refCount));
            const size_t refBegin = m_refs.size();
            m_refs.resize(refBegin + refCount);
            m_objects[size_t(index)].refBegin = refBegin;
            m_objects[size_t(index)].refCount = refCount;
            if (isArray) {
                const auto& items = v.arrayItems();
                for (size_t k = 0; k < n; ++k) {
                    std::uint64_t child;
                    if (!flatten(items[k], depth + 1, child)) return false;
                    m_refs[refBegin + k] = child;
                }
            } else {
                const auto& entries = v.dictionaryEntries();
                for (size_t k = 0; k < n; ++k) m_refs[refBegin + k] = stringIndex(entries[k].first, nullptr);
                for (size_t k = 0; k < n; ++k) {
                    std::uint64_t child;
                    if (!flatten(entries[k].second, depth + 1, child)) return false;
                    m_refs[refBegin + n + k] = child;
                }
            }
            m_containers.emplace(v.nodeIdentity(), index);
            return true;
        }
        }
        return false;
    }

    void appendBE(std::uint64_t value, unsigned width) {
        char buf[8];
        for (unsigned i = 0; i < width; ++i) buf[i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
        m_out.append(buf, width);
    }

    void appendInt(std::uint64_t value) {
        const unsigned w = widthFor(value);
        m_out.append(char(0x10 | (w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : 3)));
        appendBE(value, w);
    }

    void appendMarker(unsigned char high, std::uint64_t count) {
        if (count < 15) {
            m_out.append(char(high | count));
        } else {
            m_out.append(char(high | 0x0F));
            appendInt(count);
        }
    }

    void appendDouble(unsigned char marker, double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        m_out.append(char(marker));
        appendBE(bits, 8);
    }

    void writeString(const QString& s) {
        bool ascii = true;
        for (QChar c : s)
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            appendMarker(0x50, std::uint64_t(s.size()));
            const qsizetype start = m_out.size();
            m_out.resize(start + s.size());
            char* p = m_out.data() + start;
            for (QChar c : s) *p++ = char(c.unicode());
        } else {
            appendMarker(0x60, std::uint64_t(s.size()));
            const qsizetype start = m_out.size();
            m_out.resize(start + 2 * s.size());
            char* p = m_out.data() + start;
            for (QChar c : s) {
                *p++ = char(c.unicode() >> 8);
                *p++ = char(c.unicode() & 0xFF);
            }
        }
    }

    void write(const Entry& e) {
        if (!e.value) {
            writeString(*e.key);
            return;
        }
        const PlistValue& v = *e.value;
        switch (v.type()) {
        case PlistValue::Type::Null:
            m_out.append(char(0x00));
            break;
        case PlistValue::Type::Boolean:
            m_out.append(char(v.toBool() ? 0x09 : 0x08));
            break;
        case PlistValue::Type::Integer:
            if (v.isUnsignedBig()) {
                m_out.append(char(0x14));
                appendBE(0, 8);
                appendBE(v.toUnsigned(), 8);
            } else if (v.toInteger() < 0) {
                m_out.append(char(0x13));
                appendBE(v.toUnsigned(), 8);
            } else {
                appendInt(v.toUnsigned());
            }
            break;
        case PlistValue::Type::Real:
            appendDouble(0x23, v.toReal());
            break;
        case PlistValue::Type::Date:
            appendDouble(0x33, v.toDate());
            break;
        case PlistValue::Type::Data: {
            const QByteArray b = v.toData();
            appendMarker(0x40, std::uint64_t(b.size()));
            m_out.append(b);
            break;
        }
        case PlistValue::Type::String:
            writeString(v.toString());
            break;
        case PlistValue::Type::Uid: {
            const std::uint64_t u = v.toUid();
            const unsigned w = widthFor(u);
            m_out.append(char(0x80 | (w - 1)));
            appendBE(u, w);
            break;
        }
        case PlistValue::Type::Array:
        case PlistValue::Type::Dictionary: {
            const std::uint64_t n = v.isArray() ? e.refCount : e.refCount / 2;
            appendMarker(v.isArray() ? 0xA0 : 0xD0, n);
            for (size_t k = 0; k < e.refCount; ++k) appendBE(m_refs[e.refBegin + k], m_refSize);
            break;
        }
        }
    }

    static constexpr std::uint64_t kNone = ~std::uint64_t(0);
    static constexpr std::uint64_t kDirectUids = std::uint64_t(1) << 24;
    std::vector<std::uint64_t> m_uidIndex;
    std::vector<Entry> m_objects;
    std::vector<std::uint64_t> m_refs;
    QHash<QString, std::uint64_t> m_strings;
    QHash<QByteArray, std::uint64_t> m_datas;
    std::unordered_map<std::int64_t, std::uint64_t> m_ints;
    std::unordered_map<std::uint64_t, std::uint64_t> m_bigs, m_reals, m_dates, m_uids;
    std::unordered_map<const void*, std::uint64_t> m_containers;
    std::uint64_t m_null = kNone, m_true = kNone, m_false = kNone;
    unsigned m_refSize = 1;
    QByteArray m_out;
};

}  // namespace

std::optional<PlistValue> readBinaryPlist(std::string_view bytes) {
    try {
        BinaryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return reader.run();
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

std::optional<PlistValue> readXmlPlist(const QByteArray& bytes) {
    try {
        XmlReader reader(bytes);
        return reader.run();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<PlistValue> readPlist(std::string_view bytes) {
    if (bytes.size() >= 7 && bytes.substr(0, 7) == "bplist0") return readBinaryPlist(bytes);
    return readXmlPlist(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::optional<PlistValue> readPlist(const QByteArray& bytes) {
    return readPlist(std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::optional<QByteArray> writeBinaryPlist(const PlistValue& root) {
    try {
        BinaryWriter writer;
        return writer.run(root);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace platform
