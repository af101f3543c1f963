/*
 * Serialises an AttributedText into a binary keyed archive in two phases. First attributedString
 * and its helpers append entries to m_entries in the generic archiver's order, each entry's index
 * serving as its UID: either a bare value, or an object whose fields occupy a block of m_fields,
 * with UID lists stored as offsets into m_uids. Strings, integers, fonts, colours, styles and
 * class dictionaries are deduplicated within one text. binary() then turns each entry into a
 * builder object for writeKeyedArchive. write() drives a reused thread-local instance and clears
 * it around every text, since all caches hold UIDs valid only for that archive.
 */
#include "platform/directtextwriter.h"

#include "platform/attributedtextparts.h"
#include "platform/bplist.h"
#include "platform/keyedarchive.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <exception>

namespace platform {

using namespace textparts;

namespace {

// binary() matches keys by address, so every field must point at one of these shared objects,
// never at a temporary copy.
const QString kNSString = QStringLiteral("NSString");
const QString kNSAttributes = QStringLiteral("NSAttributes");
const QString kNSAttributeInfo = QStringLiteral("NSAttributeInfo");
const QString kClassKey = QStringLiteral("$class");
const QString kClassNameKey = QStringLiteral("$classname");
const QString kClassesKey = QStringLiteral("$classes");
const QString kNSStringField = QStringLiteral("NS.string");
const QString kNSDataField = QStringLiteral("NS.data");
const QString kNSKeys = QStringLiteral("NS.keys");
const QString kNSObjects = QStringLiteral("NS.objects");
const QString kNSName = QStringLiteral("NSName");
const QString kNSSize = QStringLiteral("NSSize");
const QString kNSfFlags = QStringLiteral("NSfFlags");
const QString kNSColorSpace = QStringLiteral("NSColorSpace");
const QString kNSRGB = QStringLiteral("NSRGB");
const QString kNSWhite = QStringLiteral("NSWhite");
const QString kNSAlignment = QStringLiteral("NSAlignment");
const QString kNSTabStops = QStringLiteral("NSTabStops");
const QString kNull = QStringLiteral("$null");

// The class chains, as the generic archiver names them.
const std::vector<QString>& chainOf(DirectTextWriter::Class cls) {
    // Indexed by the Class value, so the rows must follow its order; a row's first name becomes
    // $classname and the whole row $classes.
    static const std::vector<QString> chains[DirectTextWriter::ClassCount] = {
        {QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")},
        {QStringLiteral("NSMutableAttributedString"), QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")},
        {QStringLiteral("NSMutableString"), QStringLiteral("NSString"), QStringLiteral("NSObject")},
        {QStringLiteral("NSDictionary"), QStringLiteral("NSObject")},
        {QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"), QStringLiteral("NSObject")},
        {QStringLiteral("NSMutableData"), QStringLiteral("NSData"), QStringLiteral("NSObject")},
        {QStringLiteral("NSFont"), QStringLiteral("NSObject")},
        {QStringLiteral("NSColor"), QStringLiteral("NSObject")},
        {QStringLiteral("NSParagraphStyle"), QStringLiteral("NSObject")},
        {QStringLiteral("NSTextAttachment"), QStringLiteral("NSObject")},
    };
    return chains[cls];
}

}  // namespace

std::optional<QByteArray> DirectTextWriter::write(const AttributedText& text, bool mutableClass) {
    // Attributes held only as untyped other values are not written here, so any such run returns
    // nullopt.
    for (const TextRun& run : text.runs())
        if (!run.attributes.other.isEmpty()) return std::nullopt;
    // A document archives one text per page: the lists of one text are
    // kept for the next, so that each archive is made without allocating
    // them anew. A long text's are let go after it.
    constexpr qsizetype kKeptUpTo = 4096;
    // One writer per thread; it is cleared before and after each run, so UIDs and caches always
    // start from empty.
    thread_local DirectTextWriter scratch;
    scratch.clear();
    std::optional<QByteArray> bytes = scratch.run(text, mutableClass);
    // Texts longer than 4096 characters replace the writer to release grown capacity; shorter ones
    // only clear it and keep the capacity.
    if (text.length() > kKeptUpTo) scratch = DirectTextWriter();
    else scratch.clear();
    return bytes;
}

void DirectTextWriter::clear() {
    m_entries.clear();
    m_fields.clear();
    m_uids.clear();
    m_strings.clear();
    m_ints.clear();
    m_fonts.clear();
    m_colors.clear();
    m_styles.clear();
    // Zero marks a class whose dictionary is not written yet; UID 0 is always the $null entry, so
    // no class dictionary can have it.
    std::fill(std::begin(m_classes), std::end(m_classes), 0);
    m_root = 0;
    m_builder.clear();
}

std::optional<QByteArray> DirectTextWriter::run(const AttributedText& text, bool mutableClass) {
    try {
        // Entry 0 is the $null string, so UID 0 means nil and the first object gets UID 1.
        Entry null;
        null.value.kind = Value::String;
        null.value.text = kNull;
        m_entries.reserve(32);
        m_entries.push_back(std::move(null));
        // Everything the root references is appended before binary() lays the entries out.
        m_root = attributedString(text, mutableClass);
        return binary();
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

// The generic archiver's order: an object's entry first, then its
// children in field order, then (when new) its class dictionary.
std::uint64_t DirectTextWriter::attributedString(const AttributedText& text, bool mutableClass) {
    const auto& runs = text.runs();
    // Fields before $class: NSString alone with no runs, plus NSAttributes with one run, plus
    // NSAttributeInfo with two or more; e.g. three runs give 3 fields and addObject(4).
    const std::uint32_t fields = runs.empty() ? 1 : runs.size() == 1 ? 2 : 3;
    // The object is added before its children, so it takes the lower UID, e.g. 1 for the root.
    const std::uint64_t uid = addObject(fields + 1);
    Value stringRef;
    if (mutableClass) {
        Value inlined;
        inlined.kind = Value::String;
        inlined.text = text.text();
        // The mutable form is an NSMutableString object holding the text inline; otherwise the
        // text is a bare string shared through string().
        stringRef.number = simpleObject(MutableString, kNSStringField, std::move(inlined));
    } else {
        stringRef.number = string(text.text());
    }
    fieldOf(uid, 0) = Field{&kNSString, stringRef};
    if (runs.size() == 1) {
        Value attributesRef;
        attributesRef.number = attributes(runs[0].attributes);
        fieldOf(uid, 1) = Field{&kNSAttributes, attributesRef};
    } else if (runs.size() > 1) {
        const RunSlots runSlots = runSlotsOf(runs);
        const std::uint64_t list = addObject(2);
        Value items;
        items.kind = Value::UidList;
        // An offset is kept rather than a pointer because the attributes() calls below grow m_uids
        // again.
        items.number = m_uids.size();
        items.length = std::uint32_t(runSlots.attributes.size());
        m_uids.resize(m_uids.size() + runSlots.attributes.size());
        // In each assignment the call is sequenced before the subscript (C++17 assignment order),
        // so m_uids growing inside attributes() leaves the write in bounds.
        for (size_t k = 0; k < runSlots.attributes.size(); ++k)
            m_uids[size_t(items.number) + k] = attributes(*runSlots.attributes[k]);
        Value listClass;
        // The array's class dictionary is requested only after its elements are written, so a
        // newly made one follows them in $objects.
        listClass.number = classRef(MutableArray);
        fieldOf(list, 0) = Field{&kNSObjects, std::move(items)};
        fieldOf(list, 1) = Field{&kClassKey, listClass};
        Value listRef;
        listRef.number = list;
        fieldOf(uid, 1) = Field{&kNSAttributes, listRef};

        Value info;
        info.kind = Value::Data;
        info.bytes = runSlots.info;
        Value infoRef;
        // runSlotsOf chooses the slots and the info bytes; the bytes go into an NSMutableData
        // object, inline under NS.data.
        infoRef.number = simpleObject(MutableData, kNSDataField, std::move(info));
        fieldOf(uid, 2) = Field{&kNSAttributeInfo, infoRef};
    }
    Value cls;
    cls.number = classRef(mutableClass ? MutableAttributedString : AttributedString);
    // $class is always the last field, at index fields.
    fieldOf(uid, fields) = Field{&kClassKey, cls};
    return uid;
}

// An NSDictionary of the typed attributes, in the generic encoder's key
// order; its keys are written before its values.
std::uint64_t DirectTextWriter::attributes(const TextAttributes& a) {
    // One slot per typed attribute, at most six; n counts those present.
    const QString* keys[6];
    std::uint32_t n = 0;
    if (a.font) keys[n++] = &kFontKey;
    if (a.underline) keys[n++] = &kUnderlineKey;
    if (a.color) keys[n++] = &kColorKey;
    if (a.paragraphStyle) keys[n++] = &kParagraphStyleKey;
    if (a.link) keys[n++] = &kLinkKey;
    if (a.attachmentPath) keys[n++] = &kAttachmentKey;

    const std::uint64_t uid = addObject(3);
    Value keyList, valueList;
    keyList.kind = valueList.kind = Value::UidList;
    keyList.number = m_uids.size();
    // Keys and values lie back to back in m_uids: n key UIDs at keyList.number, then n value UIDs.
    valueList.number = keyList.number + n;
    keyList.length = valueList.length = n;
    m_uids.resize(m_uids.size() + 2 * n);
    // All key strings are added before any value object, so new keys take lower UIDs than the
    // values.
    for (std::uint32_t k = 0; k < n; ++k) m_uids[size_t(keyList.number) + k] = string(*keys[k]);
    std::uint32_t k = 0;
    // Values follow the same order as the keys, so the k-th value pairs with the k-th key.
    auto value = [&](std::uint64_t child) { m_uids[size_t(valueList.number) + k++] = child; };
    if (a.font) value(font(*a.font));
    if (a.underline) value(integer(*a.underline));
    if (a.color) value(color(*a.color));
    if (a.paragraphStyle) value(style(*a.paragraphStyle));
    if (a.link) value(string(*a.link));
    if (a.attachmentPath) value(attachment(*a.attachmentPath));
    Value cls;
    cls.number = classRef(Dictionary);
    fieldOf(uid, 0) = Field{&kNSKeys, std::move(keyList)};
    fieldOf(uid, 1) = Field{&kNSObjects, std::move(valueList)};
    fieldOf(uid, 2) = Field{&kClassKey, cls};
    return uid;
}

// Fonts, colours and paragraph styles: one object for every equal value
// of one text.
std::uint64_t DirectTextWriter::font(const TextFont& f) {
    // An equal font returns its earlier UID, so runs sharing a font share one NSFont object.
    for (const auto& [known, uid] : m_fonts)
        if (known == f) return uid;
    const std::uint64_t uid = addObject(4);
    Value name;
    name.number = string(f.archivedName());
    Value size;
    size.kind = Value::Real;
    // The double's bits are carried in number and copied back to a double in binary().
    std::memcpy(&size.number, &f.size, 8);
    Value flags;
    flags.kind = Value::Int;
    flags.number = std::uint64_t(f.flags);
    fieldOf(uid, 0) = Field{&kNSName, name};
    fieldOf(uid, 1) = Field{&kNSSize, size};
    fieldOf(uid, 2) = Field{&kNSfFlags, flags};
    Value cls;
    cls.number = classRef(Font);
    fieldOf(uid, 3) = Field{&kClassKey, cls};
    m_fonts.emplace_back(f, uid);
    return uid;
}

std::uint64_t DirectTextWriter::color(const TextColor& c) {
    for (const auto& [known, uid] : m_colors)
        if (known == c) return uid;
    const std::uint64_t uid = addObject(3);
    bool white = false;
    Value space, text;
    text.kind = Value::Data;
    // colorText produces the component bytes and sets white when they are white components, giving
    // space 3; otherwise space is 1 with NSRGB.
    text.bytes = colorText(c, white);
    space.kind = Value::Int;
    space.number = white ? 3 : 1;
    fieldOf(uid, 0) = Field{&kNSColorSpace, space};
    fieldOf(uid, 1) = Field{white ? &kNSWhite : &kNSRGB, std::move(text)};
    Value cls;
    cls.number = classRef(Color);
    fieldOf(uid, 2) = Field{&kClassKey, cls};
    m_colors.emplace_back(c, uid);
    return uid;
}

std::uint64_t DirectTextWriter::style(const ParagraphStyle& s) {
    for (const auto& [known, uid] : m_styles)
        if (known == s) return uid;
    const std::uint64_t uid = addObject(3);
    Value alignment;
    alignment.kind = Value::Int;
    alignment.number = std::uint64_t(s.alignment);
    fieldOf(uid, 0) = Field{&kNSAlignment, alignment};
    fieldOf(uid, 1) = Field{&kNSTabStops, Value()};  // nil
    Value cls;
    cls.number = classRef(Style);
    fieldOf(uid, 2) = Field{&kClassKey, cls};
    m_styles.emplace_back(s, uid);
    return uid;
}

// A new object for every dictionary that holds one, as the generic path
// makes one per dictionary.
std::uint64_t DirectTextWriter::attachment(const QString& path) {
    const std::uint64_t uid = addObject(2);
    Value pathRef;
    pathRef.number = string(path);
    fieldOf(uid, 0) = Field{&kAttachmentPathField, pathRef};
    Value cls;
    cls.number = classRef(Attachment);
    fieldOf(uid, 1) = Field{&kClassKey, cls};
    return uid;
}

// Bare strings and integers: one entry per distinct value.
std::uint64_t DirectTextWriter::string(const QString& text) {
    // Equal texts share an entry, e.g. a link equal to a font's archived name reuses that string's
    // UID.
    for (const auto& [known, uid] : m_strings)
        if (known == text) return uid;
    Entry e;
    e.value.kind = Value::String;
    e.value.text = text;
    m_entries.push_back(std::move(e));
    m_strings.emplace_back(text, m_entries.size() - 1);
    // The new entry's index is its UID.
    return m_entries.size() - 1;
}

std::uint64_t DirectTextWriter::integer(std::int64_t value) {
    for (const auto& [known, uid] : m_ints)
        if (known == value) return uid;
    Entry e;
    e.value.kind = Value::Int;
    e.value.number = std::uint64_t(value);
    m_entries.push_back(std::move(e));
    m_ints.emplace_back(value, m_entries.size() - 1);
    return m_entries.size() - 1;
}

std::uint64_t DirectTextWriter::simpleObject(Class cls, const QString& key, Value value) {
    const std::uint64_t uid = addObject(2);
    Value clsRef;
    clsRef.number = classRef(cls);
    // Only the key's address is stored, so it must outlive binary(); callers pass the file-level
    // constants.
    fieldOf(uid, 0) = Field{&key, std::move(value)};
    fieldOf(uid, 1) = Field{&kClassKey, clsRef};
    return uid;
}

std::uint64_t DirectTextWriter::classRef(Class cls) {
    // Each class dictionary is written once per archive, on first use.
    if (m_classes[cls] != 0) return m_classes[cls];
    const std::uint64_t uid = addObject(2);
    Value name, names;
    name.kind = Value::String;
    name.text = chainOf(cls).front();
    names.kind = Value::ClassNames;
    // length carries the class itself; binary() expands it into the $classes array through
    // chainOf.
    names.length = cls;
    fieldOf(uid, 0) = Field{&kClassNameKey, std::move(name)};
    fieldOf(uid, 1) = Field{&kClassesKey, std::move(names)};
    m_classes[cls] = uid;
    return uid;
}

std::uint64_t DirectTextWriter::addObject(std::uint32_t fieldCount) {
    Entry e;
    e.isObject = true;
    // Each object's fields take a contiguous block of m_fields, addressed by index from fieldBegin
    // and filled in later.
    e.fieldBegin = std::uint32_t(m_fields.size());
    e.fieldCount = fieldCount;
    m_fields.resize(m_fields.size() + fieldCount);
    m_entries.push_back(std::move(e));
    return m_entries.size() - 1;
}

// The layout the generic archiver writes, an object's keys before its
// values.
std::optional<QByteArray> DirectTextWriter::binary() {
    BinaryPlistBuilder& b = m_builder;
    using Ref = BinaryPlistBuilder::Ref;
    // Keys and class names are the same few constant texts in every
    // archive: each one's reference is kept once known, which is what the
    // builder's uniquing would answer.
    std::pair<const QString*, Ref> known[32];
    std::size_t knownCount = 0;
    auto constant = [&](const QString& text) {
        for (std::size_t k = 0; k < knownCount; ++k)
            if (known[k].first == &text) return known[k].second;
        const Ref ref = b.string(text);
        if (knownCount < std::size(known)) known[knownCount++] = {&text, ref};
        return ref;
    };
    auto valueRef = [&](const Value& v) -> Ref {
        switch (v.kind) {
        case Value::Uid: return b.uid(v.number);
        case Value::Int: return b.integer(std::int64_t(v.number));
        case Value::Real: {
            double d;
            std::memcpy(&d, &v.number, 8);
            return b.real(d);
        }
        case Value::String: return b.string(v.text);
        case Value::Data: return b.data(v.bytes);
        case Value::UidList: {
            const Ref list = b.array(v.length);
            for (std::uint32_t k = 0; k < v.length; ++k) b.setItem(list, k, b.uid(m_uids[size_t(v.number) + k]));
            return list;
        }
        case Value::ClassNames: {
            const auto& chain = chainOf(Class(v.length));
            const Ref list = b.array(chain.size());
            for (size_t k = 0; k < chain.size(); ++k) b.setItem(list, k, constant(chain[k]));
            return list;
        }
        }
        // Returned only for a kind the switch does not list.
        return b.null();
    };
    // The callback turns the entry at each index into a builder object; m_root names the top
    // object.
    return writeKeyedArchive(b, m_entries.size(), m_root, [&](size_t i) {
        const Entry& e = m_entries[i];
        if (!e.isObject) return valueRef(e.value);
        const Ref dict = b.dictionary(e.fieldCount);
        // Keys are set at items 0 to fieldCount−1 and values after them; e.g. an NSFont's 4 fields
        // put keys at 0–3 and values at 4–7.
        for (std::uint32_t k = 0; k < e.fieldCount; ++k) b.setItem(dict, k, constant(*m_fields[e.fieldBegin + k].key));
        for (std::uint32_t k = 0; k < e.fieldCount; ++k)
            b.setItem(dict, e.fieldCount + k, valueRef(m_fields[e.fieldBegin + k].value));
        return dict;
    });
}

}  // namespace platform
