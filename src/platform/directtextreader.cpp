/*
 * Resolves the root reference to an NSAttributedString object, then reads its string and either
 * one attribute dictionary or an array of them with run info, typing each dictionary entry through
 * attribute() and the per-class readers font, color, paragraphStyle and attachmentPath. Every
 * reader returns nullopt or false at the first field it does not recognise, and the failure
 * propagates up to read(). The reader keeps two caches, both over the one m_objects table it was
 * built with: class chains by class UID in m_classes, and finished attribute dictionaries by UID
 * in m_read. Runs and objects that share a class or a dictionary are therefore examined once per
 * reader.
 */
#include "platform/directtextreader.h"

#include "platform/attributedtextparts.h"
#include "platform/keyedarchive.h"

#include <cmath>
#include <exception>

namespace platform {

using namespace textparts;

namespace {

// Attribute dictionaries hold a handful of keys; more is some other shape.
constexpr size_t kMaxAttributeKeys = 64;

// Exact name match anywhere in the chain, so a subclass matches when its chain lists the base
// name.
bool has(const QStringList& chain, const char* name) { return chain.contains(QLatin1String(name)); }

// In the unarchiver's order of precedence.
DirectTextReader::Category categoryOf(const QStringList& chain) {
    using C = DirectTextReader::Category;
    // The first match in this order wins: a chain of NSMutableString, NSString, NSObject falls
    // through to String, and a chain naming none of these names is a generic Object.
    if (has(chain, "NSAttributedString")) return C::AttributedString;
    if (has(chain, "NSDictionary")) return C::Dictionary;
    if (has(chain, "NSArray")) return C::Array;
    if (has(chain, "NSString")) return C::String;
    if (has(chain, "NSData")) return C::Data;
    if (has(chain, "NSDate")) return C::Date;
    if (has(chain, "NSNull")) return C::Null;
    return C::Object;
}

// A missing field and UID 0 both mean nil; UID 0 is the $null entry, which referenced() also
// refuses to resolve.
bool isNilReference(const PlistValue* ref) { return !ref || (ref->isUid() && ref->toUid() == 0); }

// Integers beyond the signed 64-bit range are excluded because scalarValue turns them into reals,
// so a typed integer field must be the signed kind.
bool isPlainInteger(const PlistValue& v) { return v.isInteger() && !v.isUnsignedBig(); }

// A field of a generic object that the unarchiver reads without following
// a reference (an inline scalar or nil), so ignoring it changes nothing.
bool isIgnorable(const QString& key, const PlistValue& v) {
    // Keys beginning with $ are never ignorable (callers skip $class before asking), so any other
    // archiver key sends the object to the generic path.
    if (key.startsWith(QLatin1Char('$'))) return false;
    switch (v.type()) {
    case PlistValue::Type::Boolean:
    case PlistValue::Type::Integer:
    case PlistValue::Type::Real:
    case PlistValue::Type::Date:
    case PlistValue::Type::Data:
    case PlistValue::Type::String:
        return true;
    // A UID is ignorable only when nil; a real reference would make the unarchiver decode another
    // object.
    case PlistValue::Type::Uid:
        return v.toUid() == 0;
    default:
        return false;
    }
}

// A bare object of $objects as the unarchiver makes it.
std::optional<ArchiveValue> scalarValue(const PlistValue& v) {
    switch (v.type()) {
    case PlistValue::Type::Boolean: return ArchiveValue::boolean(v.toBool());
    case PlistValue::Type::Integer:
        // Unsigned values above the signed range become doubles, e.g. 18446744073709551615 becomes
        // about 1.8447e19.
        return v.isUnsignedBig() ? ArchiveValue::real(double(v.toUnsigned())) : ArchiveValue::integer(v.toInteger());
    case PlistValue::Type::Real: return ArchiveValue::real(v.toReal());
    case PlistValue::Type::Date: return ArchiveValue::date(v.toDate());
    case PlistValue::Type::String: return ArchiveValue::string(v.toString());
    case PlistValue::Type::Data: return ArchiveValue::data(v.toData());
    // UIDs, arrays and dictionaries are not bare scalars, so an attribute holding one is refused.
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<AttributedText> DirectTextReader::read(const PlistValue* rootReference) {
    // Allocation in the Qt and std containers can throw; catching here keeps read from throwing
    // and turns any such failure into nullopt.
    try {
        const PlistValue* root = referenced(rootReference);
        if (!root || !root->isDictionary()) return std::nullopt;
        return attributedString(*root);
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

std::optional<AttributedText> DirectTextReader::attributedString(const PlistValue& entry) {
    const ClassInfo* cls = classOf(entry);
    // Subclasses such as NSMutableAttributedString also pass, since their chains list
    // NSAttributedString.
    if (!cls || cls->category != Category::AttributedString) return std::nullopt;
    const PlistValue* stringRef = entry.find(u"NSString");
    const PlistValue* attributesRef = entry.find(u"NSAttributes");
    const PlistValue* infoRef = entry.find(u"NSAttributeInfo");

    QString string;
    // A nil NSString leaves the string empty; a present one that is not readable in any of
    // text()'s three forms rejects.
    if (!isNilReference(stringRef) && !text(stringRef, string)) return std::nullopt;
    if (string.isEmpty()) {
        // An empty string carrying attributes or run info is refused; without them the result is
        // the empty AttributedText.
        if (!isNilReference(attributesRef) || !isNilReference(infoRef)) return std::nullopt;
        return AttributedText();
    }

    if (isNilReference(infoRef)) {
        // One run under one dictionary (none: no attributes).
        if (isNilReference(attributesRef)) return AttributedText(std::move(string));
        // The single dictionary must be referenced by UID; an inline dictionary value is refused.
        if (!attributesRef->isUid()) return std::nullopt;
        TextAttributes a;
        if (!attributes(attributesRef->toUid(), a)) return std::nullopt;
        return AttributedText(std::move(string), std::move(a));
    }

    QByteArray info;
    // With run info present, NSAttributes must reference an array object; the info itself may be
    // inline, bare data or an NSData object.
    if (!bytes(infoRef, info) || isNilReference(attributesRef) || !attributesRef->isUid()) return std::nullopt;
    const PlistValue* slotList = referenced(attributesRef);
    if (!slotList || !slotList->isDictionary()) return std::nullopt;
    const ClassInfo* slotsClass = classOf(*slotList);
    if (!slotsClass || slotsClass->category != Category::Array) return std::nullopt;
    std::vector<std::uint64_t> slotUids;
    if (!uidList(slotList->find(u"NS.objects"), slotUids)) return std::nullopt;
    // Each slot goes through attributes(), so slots naming the same dictionary share one cached
    // read; how the info bytes assign runs to slots is left to attributedTextOfRuns.
    std::vector<TextAttributes> slotDicts(slotUids.size());
    for (size_t k = 0; k < slotUids.size(); ++k)
        if (!attributes(slotUids[k], slotDicts[k])) return std::nullopt;
    return attributedTextOfRuns(std::move(string), slotDicts, info);
}

const PlistValue* DirectTextReader::referenced(const PlistValue* ref) const {
    // UID 0 and indexes past the table give nullptr, so every resolved pointer lies inside
    // m_objects.
    if (!ref || !ref->isUid() || ref->toUid() == 0 || ref->toUid() >= m_objects.size()) return nullptr;
    return &m_objects[size_t(ref->toUid())];
}

const DirectTextReader::ClassInfo* DirectTextReader::classOf(const PlistValue& entry) {
    const PlistValue* ref = entry.find(u"$class");
    if (!ref || !ref->isUid()) return nullptr;
    const std::uint64_t uid = ref->toUid();
    // Linear search, since a text's archive has few classes.
    for (const ClassInfo& known : m_classes)
        if (known.uid == uid) return &known;
    ClassInfo info;
    info.uid = uid;
    // A chain that cannot be read gives nullptr and is not cached, so the next lookup of that
    // class tries again.
    if (!KeyedUnarchiver::classChain(m_objects, entry, info.chain)) return nullptr;
    info.category = categoryOf(info.chain);
    m_classes.push_back(std::move(info));
    return &m_classes.back();
}

bool DirectTextReader::isObjectOf(const PlistValue& entry, const char* className) {
    if (!entry.isDictionary()) return false;
    const ClassInfo* cls = classOf(entry);
    // The category must be the generic Object, so a class whose chain also names a collection,
    // string or data base is refused even when it lists className.
    return cls && cls->category == Category::Object && has(cls->chain, className);
}

// A string inline, bare in $objects, or as an NSString object.
bool DirectTextReader::text(const PlistValue* ref, QString& out) {
    // ref must be non-null: callers pass either a field already checked as non-nil or the address
    // of a dictionary value.
    if (ref->isString()) {
        out = ref->toString();
        return true;
    }
    const PlistValue* entry = referenced(ref);
    if (!entry) return false;
    if (entry->isString()) {
        out = entry->toString();
        return true;
    }
    if (!entry->isDictionary()) return false;
    const ClassInfo* cls = classOf(*entry);
    if (!cls || cls->category != Category::String) return false;
    // NS.string is preferred; NS.bytes is decoded as UTF-8 only when NS.string is absent or not a
    // string.
    if (const PlistValue* s = entry->find(u"NS.string"); s && s->isString()) {
        out = s->toString();
        return true;
    }
    if (const PlistValue* b = entry->find(u"NS.bytes"); b && b->isData()) {
        out = QString::fromUtf8(b->toData());
        return true;
    }
    return false;
}

// Data inline, bare in $objects, or as an NSData object holding it inline.
bool DirectTextReader::bytes(const PlistValue* ref, QByteArray& out) {
    // Same precondition as text(): ref must be non-null.
    if (ref->isData()) {
        out = ref->toData();
        return true;
    }
    const PlistValue* entry = referenced(ref);
    if (!entry) return false;
    if (entry->isData()) {
        out = entry->toData();
        return true;
    }
    if (!entry->isDictionary()) return false;
    const ClassInfo* cls = classOf(*entry);
    if (!cls || cls->category != Category::Data) return false;
    // Only inline data under NS.data is accepted; a referenced value there fails.
    const PlistValue* d = entry->find(u"NS.data");
    if (!d || !d->isData()) return false;
    out = d->toData();
    return true;
}

// NS.keys / NS.objects: absent is empty; nil elements are malformed.
bool DirectTextReader::uidList(const PlistValue* list, std::vector<std::uint64_t>& out) const {
    out.clear();
    // A missing list reads as empty, e.g. a dictionary with neither NS.keys nor NS.objects has
    // zero attributes.
    if (!list) return true;
    if (!list->isArray()) return false;
    out.reserve(list->arrayItems().size());
    for (const PlistValue& item : list->arrayItems()) {
        // A zero or out-of-range UID rejects the whole list, so callers may index m_objects with
        // every returned UID directly.
        if (!item.isUid() || item.toUid() == 0 || item.toUid() >= m_objects.size()) return false;
        out.push_back(item.toUid());
    }
    return true;
}

// The cache is searched before the bounds test because only UIDs that passed it are ever stored.
bool DirectTextReader::attributes(std::uint64_t uid, TextAttributes& out) {
    // Runs that share a dictionary share what was read of it.
    for (const auto& [known, a] : m_read)
        if (known == uid) {
            out = a;
            return true;
        }
    if (uid == 0 || uid >= m_objects.size()) return false;
    const PlistValue& entry = m_objects[size_t(uid)];
    if (!entry.isDictionary()) return false;
    const ClassInfo* cls = classOf(entry);
    if (!cls || cls->category != Category::Dictionary) return false;
    std::vector<std::uint64_t> keys, values;
    // Counts must match and stay within kMaxAttributeKeys, which bounds the duplicate check below
    // to at most 2016 comparisons (64·63/2).
    if (!uidList(entry.find(u"NS.keys"), keys) || !uidList(entry.find(u"NS.objects"), values) ||
        keys.size() != values.size() || keys.size() > kMaxAttributeKeys)
        return false;
    std::vector<QString> names;
    names.reserve(keys.size());
    for (std::uint64_t k : keys) {
        // Keys must be bare strings in $objects; an NSString object used as a key is refused.
        const PlistValue& key = m_objects[size_t(k)];
        if (!key.isString()) return false;
        names.push_back(key.toString());
        for (size_t j = 0; j + 1 < names.size(); ++j)
            if (names[j] == names.back()) return false;  // the generic path merges duplicates
    }
    // One entry that cannot be typed exactly fails the whole dictionary, and only a complete read
    // is cached.
    TextAttributes a;
    for (size_t k = 0; k < names.size(); ++k)
        if (!attribute(names[k], m_objects[size_t(values[k])], a)) return false;
    m_read.emplace_back(uid, a);
    out = std::move(a);
    return true;
}

// One entry of an attribute dictionary, typed as attributesFrom types it.
// False for any value that would not be typed there (it would be kept as
// archived) unless it is a bare scalar under an untyped key.
bool DirectTextReader::attribute(const QString& key, const PlistValue& value, TextAttributes& out) {
    // value is the object the value UID names, already resolved, so a typed attribute must be an
    // entry of the expected class.
    if (key == kFontKey) {
        out.font = font(value);
        return out.font.has_value();
    }
    if (key == kUnderlineKey) {
        // Only a bare signed integer entry is accepted; an unsigned big value or a number object
        // fails.
        if (!isPlainInteger(value)) return false;
        out.underline = value.toInteger();
        return true;
    }
    if (key == kColorKey) {
        out.color = color(value);
        return out.color.has_value();
    }
    if (key == kParagraphStyleKey) {
        out.paragraphStyle = paragraphStyle(value);
        return out.paragraphStyle.has_value();
    }
    if (key == kLinkKey) {
        // Only a bare string entry is accepted as a link; any object form fails.
        if (!value.isString()) return false;
        out.link = value.toString();
        return true;
    }
    if (key == kAttachmentKey) {
        out.attachmentPath = attachmentPath(value);
        return out.attachmentPath.has_value();
    }
    // Under every other key only a bare scalar is kept, appended to other in dictionary order.
    auto scalar = scalarValue(value);
    if (!scalar) return false;
    out.other.emplace_back(key, std::move(*scalar));
    return true;
}

std::optional<TextFont> DirectTextReader::font(const PlistValue& entry) {
    if (!isObjectOf(entry, "NSFont")) return std::nullopt;
    QString name;
    std::optional<double> size;
    // 16 is kept when NSfFlags is absent or holds a non-integer scalar.
    std::int64_t flags = 16;
    bool named = false;
    for (const auto& [key, v] : entry.dictionaryEntries()) {
        // $class was already checked by isObjectOf.
        if (key == u"$class") continue;
        if (key == u"NSName") {
            if (!text(&v, name)) return std::nullopt;
            named = true;
        } else if (key == u"NSSize") {
            // An integral size such as 12 becomes 12.0; any other type rejects.
            if (v.isReal()) size = v.toReal();
            else if (isPlainInteger(v)) size = double(v.toInteger());
            else return std::nullopt;
        } else if (key == u"NSfFlags") {
            // Only an integer counts; another inline value means the default.
            if (!isIgnorable(key, v)) return std::nullopt;
            if (isPlainInteger(v)) flags = v.toInteger();
        } else if (!isIgnorable(key, v)) {
            return std::nullopt;
        }
    }
    // Both name and size are required, and an infinite or NaN real size rejects.
    if (!named || !size || !std::isfinite(*size)) return std::nullopt;
    return TextFont::fromArchivedName(name, *size, flags);
}

std::optional<TextColor> DirectTextReader::color(const PlistValue& entry) {
    if (!isObjectOf(entry, "NSColor")) return std::nullopt;
    const PlistValue* spaceRef = entry.find(u"NSColorSpace");
    if (!spaceRef || !isPlainInteger(*spaceRef)) return std::nullopt;
    const std::int64_t space = spaceRef->toInteger();
    // Only spaces 1 to 4 are read; 1 and 2 take NSRGB components, 3 and 4 NSWhite, so space 2
    // without NSRGB fails at the found check below.
    if (space < 1 || space > 4) return std::nullopt;
    const QStringView componentsKey = space <= 2 ? u"NSRGB" : u"NSWhite";
    QByteArray components;
    bool found = false;
    for (const auto& [key, v] : entry.dictionaryEntries()) {
        if (key == u"$class" || key == u"NSColorSpace") continue;
        if (key == componentsKey) {
            // Components may be inline, bare in $objects or in an NSData object.
            if (!bytes(&v, components)) return std::nullopt;
            found = true;
        } else if (!isIgnorable(key, v)) {
            return std::nullopt;
        }
    }
    if (!found) return std::nullopt;
    return colorOfSpace(space, components);
}

std::optional<ParagraphStyle> DirectTextReader::paragraphStyle(const PlistValue& entry) {
    if (!isObjectOf(entry, "NSParagraphStyle")) return std::nullopt;
    ParagraphStyle style;
    for (const auto& [key, v] : entry.dictionaryEntries()) {
        if (key == u"$class") continue;
        if (key == u"NSAlignment") {
            if (!isPlainInteger(v)) return std::nullopt;
            // Stored as is, without a range check; when absent, the style keeps its default
            // alignment.
            style.alignment = v.toInteger();
        } else if (!isIgnorable(key, v)) {
            return std::nullopt;
        }
    }
    return style;
}

std::optional<QString> DirectTextReader::attachmentPath(const PlistValue& entry) {
    if (!isObjectOf(entry, "NSTextAttachment")) return std::nullopt;
    QString path;
    for (const auto& [key, v] : entry.dictionaryEntries()) {
        if (key == u"$class") continue;
        // The path may be inline, bare or an NSString object.
        if (key == kAttachmentPathField) {
            if (!text(&v, path)) return std::nullopt;
        } else if (!isIgnorable(key, v)) {
            return std::nullopt;
        }
    }
    // With no path field the attachment still succeeds, giving an empty path.
    return path;
}

}  // namespace platform
