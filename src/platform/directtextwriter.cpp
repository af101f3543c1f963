#include "platform/directtextwriter.h"

#include "platform/attributedtextparts.h"

#include <exception>

namespace platform {

using namespace textparts;

namespace {

const QString kClassKey = QStringLiteral("$class");
const QString kNSString = QStringLiteral("NSString");
const QString kNSAttributes = QStringLiteral("NSAttributes");
const QString kNSAttributeInfo = QStringLiteral("NSAttributeInfo");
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

// The class chains, as the generic archiver names them.
const QStringList& chainOf(DirectTextWriter::Class cls) {
    static const QStringList chains[DirectTextWriter::ClassCount] = {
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
    for (const TextRun& run : text.runs())
        if (!run.attributes.other.isEmpty()) return std::nullopt;
    return DirectTextWriter().run(text, mutableClass);
}

std::optional<QByteArray> DirectTextWriter::run(const AttributedText& text, bool mutableClass) {
    try {
        m_out.setRoot(attributedString(text, mutableClass));
        return m_out.binary();
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

// The generic archiver's order: an object's entry first, then its
// children in field order, then (when new) its class dictionary.
DirectTextWriter::Uid DirectTextWriter::attributedString(const AttributedText& text, bool mutableClass) {
    const auto& runs = text.runs();
    const std::uint32_t fields = runs.empty() ? 1 : runs.size() == 1 ? 2 : 3;
    const Uid uid = m_out.object(fields + 1);
    const Uid string = mutableClass ? simpleObject(MutableString, kNSStringField, m_out.inlineString(text.text()))
                                    : m_out.string(text.text());
    m_out.setField(uid, 0, kNSString, KeyedArchiveWriter::reference(string));
    if (runs.size() == 1) {
        m_out.setField(uid, 1, kNSAttributes, KeyedArchiveWriter::reference(attributes(runs[0].attributes)));
    } else if (runs.size() > 1) {
        const RunSlots runSlots = runSlotsOf(runs);
        const Uid list = m_out.object(2);
        const Value items = m_out.referenceList(runSlots.attributes.size());
        for (size_t k = 0; k < runSlots.attributes.size(); ++k) m_out.setItem(items, k, attributes(*runSlots.attributes[k]));
        m_out.setField(list, 0, kNSObjects, items);
        m_out.setField(list, 1, kClassKey, KeyedArchiveWriter::reference(classRef(MutableArray)));
        m_out.setField(uid, 1, kNSAttributes, KeyedArchiveWriter::reference(list));
        const Uid info = simpleObject(MutableData, kNSDataField, m_out.inlineData(runSlots.info));
        m_out.setField(uid, 2, kNSAttributeInfo, KeyedArchiveWriter::reference(info));
    }
    m_out.setField(uid, fields, kClassKey,
                   KeyedArchiveWriter::reference(classRef(mutableClass ? MutableAttributedString : AttributedString)));
    return uid;
}

// An NSDictionary of the typed attributes, in the generic encoder's key
// order; its keys are written before its values.
DirectTextWriter::Uid DirectTextWriter::attributes(const TextAttributes& a) {
    const QString* keys[6];
    std::uint32_t n = 0;
    if (a.font) keys[n++] = &kFontKey;
    if (a.underline) keys[n++] = &kUnderlineKey;
    if (a.color) keys[n++] = &kColorKey;
    if (a.paragraphStyle) keys[n++] = &kParagraphStyleKey;
    if (a.link) keys[n++] = &kLinkKey;
    if (a.attachmentPath) keys[n++] = &kAttachmentKey;

    const Uid uid = m_out.object(3);
    const Value keyList = m_out.referenceList(n);
    const Value valueList = m_out.referenceList(n);
    for (std::uint32_t k = 0; k < n; ++k) m_out.setItem(keyList, k, m_out.string(*keys[k]));
    std::uint32_t k = 0;
    auto value = [&](Uid child) { m_out.setItem(valueList, k++, child); };
    if (a.font) value(font(*a.font));
    if (a.underline) value(m_out.integer(*a.underline));
    if (a.color) value(color(*a.color));
    if (a.paragraphStyle) value(style(*a.paragraphStyle));
    if (a.link) value(m_out.string(*a.link));
    if (a.attachmentPath) value(attachment(*a.attachmentPath));
    m_out.setField(uid, 0, kNSKeys, keyList);
    m_out.setField(uid, 1, kNSObjects, valueList);
    m_out.setField(uid, 2, kClassKey, KeyedArchiveWriter::reference(classRef(Dictionary)));
    return uid;
}

// Fonts, colours and paragraph styles: one object for every equal value
// of one text.
DirectTextWriter::Uid DirectTextWriter::font(const TextFont& f) {
    for (const auto& [known, uid] : m_fonts)
        if (known == f) return uid;
    const Uid uid = m_out.object(4);
    m_out.setField(uid, 0, kNSName, KeyedArchiveWriter::reference(m_out.string(f.archivedName())));
    m_out.setField(uid, 1, kNSSize, KeyedArchiveWriter::inlineReal(f.size));
    m_out.setField(uid, 2, kNSfFlags, KeyedArchiveWriter::inlineInteger(f.flags));
    m_out.setField(uid, 3, kClassKey, KeyedArchiveWriter::reference(classRef(Font)));
    m_fonts.emplace_back(f, uid);
    return uid;
}

DirectTextWriter::Uid DirectTextWriter::color(const TextColor& c) {
    for (const auto& [known, uid] : m_colors)
        if (known == c) return uid;
    const Uid uid = m_out.object(3);
    bool white = false;
    const QByteArray text = colorText(c, white);
    m_out.setField(uid, 0, kNSColorSpace, KeyedArchiveWriter::inlineInteger(white ? 3 : 1));
    m_out.setField(uid, 1, white ? kNSWhite : kNSRGB, m_out.inlineData(text));
    m_out.setField(uid, 2, kClassKey, KeyedArchiveWriter::reference(classRef(Color)));
    m_colors.emplace_back(c, uid);
    return uid;
}

DirectTextWriter::Uid DirectTextWriter::style(const ParagraphStyle& s) {
    for (const auto& [known, uid] : m_styles)
        if (known == s) return uid;
    const Uid uid = m_out.object(3);
    m_out.setField(uid, 0, kNSAlignment, KeyedArchiveWriter::inlineInteger(s.alignment));
    m_out.setField(uid, 1, kNSTabStops, KeyedArchiveWriter::reference(0));  // nil
    m_out.setField(uid, 2, kClassKey, KeyedArchiveWriter::reference(classRef(Style)));
    m_styles.emplace_back(s, uid);
    return uid;
}

// A new object for every dictionary that holds one, as the generic path
// makes one per dictionary.
DirectTextWriter::Uid DirectTextWriter::attachment(const QString& path) {
    const Uid uid = m_out.object(2);
    m_out.setField(uid, 0, kAttachmentPathField, KeyedArchiveWriter::reference(m_out.string(path)));
    m_out.setField(uid, 1, kClassKey, KeyedArchiveWriter::reference(classRef(Attachment)));
    return uid;
}

DirectTextWriter::Uid DirectTextWriter::simpleObject(Class cls, const QString& key, const Value& value) {
    const Uid uid = m_out.object(2);
    m_out.setField(uid, 0, key, value);
    m_out.setField(uid, 1, kClassKey, KeyedArchiveWriter::reference(classRef(cls)));
    return uid;
}

// Each class dictionary once per archive, made when first asked for.
DirectTextWriter::Uid DirectTextWriter::classRef(Class cls) {
    if (m_classes[cls] == 0) m_classes[cls] = m_out.classRef(chainOf(cls));
    return m_classes[cls];
}

}  // namespace platform
