/*
 * Converts attributed text (a QString plus runs of attribute sets) to and from the objects of a
 * keyed archive, and holds the value types those runs carry. An AttributedText keeps its runs
 * non-empty, with unequal neighbours, and their lengths summing to the text's length: every
 * editing method ends in normalize to restore that. On writing, distinct attribute sets become
 * slots: NSAttributes holds one dictionary per slot, and NSAttributeInfo holds LEB128 (length,
 * slot) pairs; AttributeEncoder shares one font, colour or style object among the slots. Whole
 * archives go through the direct reader and writer first, and through the generic archive graph
 * only when those decline. The textparts helpers at the end are the pieces the direct code shares.
 */
#include "platform/attributedtext.h"

#include "platform/attributedtextparts.h"
#include "platform/directtextreader.h"
#include "platform/directtextwriter.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

using namespace textparts;

namespace {

// Tried in this order by fromArchivedName, so a name carrying both styles loses its whole suffix
// at once.
const QString kBoldItalicSuffix = QStringLiteral("-BoldItalic");
const QString kBoldSuffix = QStringLiteral("-Bold");
const QString kItalicSuffix = QStringLiteral("-Italic");

// The keys attributesFrom can read into a typed field; the encoder uses this to decide whether an
// untyped entry under such a key would duplicate a typed one.
bool isTypedKey(const QString& key) {
    return key == kFontKey || key == kUnderlineKey || key == kColorKey || key == kParagraphStyleKey ||
           key == kLinkKey || key == kAttachmentKey;
}

// A colour component as Apple writes it: up to 10 significant digits, '.'
// as the decimal point whatever the locale.
QByteArray component(double v) {
    // -0.0 compares equal to 0.0, so both zeros and NaN print as "0"; 0.5 gives "0.5", and 1.0/3
    // gives "0.3333333333" (ten significant digits).
    if (v == 0.0 || std::isnan(v)) v = 0.0;  // no "-0", no "nan"
    if (v == 0.0) return QByteArrayLiteral("0");
    if (v == 1.0) return QByteArrayLiteral("1");
    char buf[40];
    // to_chars ignores the locale; ten significant digits plus sign, point and exponent fit well
    // within the 40 bytes.
    const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    return QByteArray(buf, qsizetype(result.ptr - buf));
}

// Attribute sets that are equal have equal signatures (colours, whose
// equality is by archived text, are left out).
size_t signature(const TextAttributes& a) {
    // Colour, paragraph style and the values in `other` are not hashed, so sets differing only
    // there share a bucket, and runSlotsOf's == check separates them; the constants 1 and 2 keep
    // the underline and attachment terms apart.
    size_t h = qHash(a.other.size());
    if (a.font) h = qHashMulti(h, a.font->name, a.font->size, a.font->bold, a.font->italic, a.font->flags);
    if (a.underline) h = qHashMulti(h, *a.underline, 1);
    if (a.link) h = qHashMulti(h, *a.link);
    if (a.attachmentPath) h = qHashMulti(h, *a.attachmentPath, 2);
    return h;
}

// Bold and italic travel only as a suffix on NSName, through archivedName.
ArchiveValue fontObject(const TextFont& font) {
    return ArchiveValue::object(QStringLiteral("NSFont"), {QStringLiteral("NSFont"), QStringLiteral("NSObject")},
                                {{QStringLiteral("NSName"), ArchiveValue::string(font.archivedName()), false},
                                 {QStringLiteral("NSSize"), ArchiveValue::real(font.size), true},
                                 {QStringLiteral("NSfFlags"), ArchiveValue::integer(font.flags), true}});
}

// A colour whose three components print alike is written in colour space 3 under NSWhite, any
// other in space 1 under NSRGB: (0.5, 0.5, 0.5, 1) becomes "0.5\0", and (1, 0, 0, 0.5) becomes "1
// 0 0 0.5\0".
ArchiveValue colorObject(const TextColor& color) {
    bool white = false;
    const QByteArray text = colorText(color, white);
    return ArchiveValue::object(
        QStringLiteral("NSColor"), {QStringLiteral("NSColor"), QStringLiteral("NSObject")},
        {{QStringLiteral("NSColorSpace"), ArchiveValue::integer(white ? 3 : 1), true},
         {white ? QStringLiteral("NSWhite") : QStringLiteral("NSRGB"), ArchiveValue::data(text), true}});
}

// Only the alignment is kept; NSTabStops is written as a default ArchiveValue.
ArchiveValue paragraphStyleObject(const ParagraphStyle& style) {
    return ArchiveValue::object(QStringLiteral("NSParagraphStyle"),
                                {QStringLiteral("NSParagraphStyle"), QStringLiteral("NSObject")},
                                {{QStringLiteral("NSAlignment"), ArchiveValue::integer(style.alignment), true},
                                 {QStringLiteral("NSTabStops"), ArchiveValue(), false}});
}

ArchiveValue attachmentObject(const QString& path) {
    return ArchiveValue::object(QStringLiteral("NSTextAttachment"),
                                {QStringLiteral("NSTextAttachment"), QStringLiteral("NSObject")},
                                {{kAttachmentPathField, ArchiveValue::string(path), false}});
}

// Matches any class in the object's chain, so a subclass that lists the name also passes.
bool isA(const ArchiveValue& v, const char* className) {
    return v.kind() == ArchiveValue::Kind::Object && v.classes().contains(QLatin1String(className));
}

std::optional<std::vector<double>> components(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::Data) return std::nullopt;
    return colorComponents(v.toData());
}

// Spaces 1–2 are RGB text and 3–4 grey text; 5 is CMYK; 6 wraps another colour under NSColor,
// followed at most eight levels deep.
std::optional<TextColor> colorFrom(const ArchiveValue& v, int depth) {
    if (!isA(v, "NSColor") || depth > 8) return std::nullopt;
    const std::int64_t space = v.field(u"NSColorSpace").toInteger();
    if (space >= 1 && space <= 4) {
        const ArchiveValue text = v.field(space <= 2 ? u"NSRGB" : u"NSWhite");
        if (text.kind() != ArchiveValue::Kind::Data) return std::nullopt;
        return colorOfSpace(space, text.toData());
    }
    if (space == 5) {
        auto c = components(v.field(u"NSCMYK"));
        // Both key spellings are accepted, NSCMYK first.
        if (!c) c = components(v.field(u"NSCYMK"));
        if (!c || (c->size() != 4 && c->size() != 5)) return std::nullopt;
        // CMYK to RGB: red = (1 − c)(1 − k), and likewise for the others; c = 0, m = 1, y = 1, k =
        // 0 gives (1, 0, 0), with alpha 1 unless a fifth component is present.
        const double k = (*c)[3];
        return TextColor{(1 - (*c)[0]) * (1 - k), (1 - (*c)[1]) * (1 - k), (1 - (*c)[2]) * (1 - k),
                         c->size() == 5 ? (*c)[4] : 1.0};
    }
    if (space == 6) return colorFrom(v.field(u"NSColor"), depth + 1);
    return std::nullopt;
}

// When NSfFlags is not an integer, the flags default to 16.
std::optional<TextFont> fontFrom(const ArchiveValue& v) {
    if (!isA(v, "NSFont")) return std::nullopt;
    const ArchiveValue name = v.field(u"NSName");
    const ArchiveValue size = v.field(u"NSSize");
    // A size that is no finite number is damage: the font stays an untyped attribute.
    if (name.kind() != ArchiveValue::Kind::String || !size.isNumber() || !std::isfinite(size.toReal()))
        return std::nullopt;
    const ArchiveValue flags = v.field(u"NSfFlags");
    return TextFont::fromArchivedName(name.toString(), size.toReal(),
                                      flags.kind() == ArchiveValue::Kind::Integer ? flags.toInteger() : 16);
}

// A key that is not a string rejects the whole dictionary. A typed key whose value has the wrong
// shape is kept in `other` under its key, so it is written back unchanged. A paragraph style whose
// alignment is not a number gets alignment 4.
std::optional<TextAttributes> attributesFrom(const ArchiveValue& dict) {
    if (dict.kind() != ArchiveValue::Kind::Dictionary) return std::nullopt;
    TextAttributes a;
    for (const auto& [keyValue, value] : dict.entries()) {
        if (keyValue.kind() != ArchiveValue::Kind::String) return std::nullopt;
        const QString key = keyValue.toString();
        bool typed = false;
        if (key == kFontKey) {
            if (auto font = fontFrom(value)) {
                a.font = *font;
                typed = true;
            }
        } else if (key == kUnderlineKey) {
            if (value.kind() == ArchiveValue::Kind::Integer) {
                a.underline = value.toInteger();
                typed = true;
            }
        } else if (key == kColorKey) {
            if (auto color = colorFrom(value, 0)) {
                a.color = *color;
                typed = true;
            }
        } else if (key == kParagraphStyleKey) {
            if (isA(value, "NSParagraphStyle")) {
                const ArchiveValue alignment = value.field(u"NSAlignment");
                a.paragraphStyle = ParagraphStyle{alignment.isNumber() ? alignment.toInteger() : 4};
                typed = true;
            }
        } else if (key == kLinkKey) {
            if (value.kind() == ArchiveValue::Kind::String) {
                a.link = value.toString();
                typed = true;
            }
        } else if (key == kAttachmentKey) {
            if (isA(value, "NSTextAttachment")) {
                a.attachmentPath = value.field(kAttachmentPathField).toString();
                typed = true;
            }
        }
        // Untyped or ill-shaped entries keep their dictionary order in `other`.
        if (!typed) a.other.emplace_back(key, value);
    }
    return a;
}

// Values shared among the runs of one attributed string, as one NSFont or
// NSColor object serves every run that uses it.
class AttributeEncoder {
public:
    // Typed entries come first, in a fixed order, then `other`. An untyped entry under a typed key
    // is written only when the typed field is absent, so a key never appears twice. Fonts, colours
    // and styles come from the encoder's lists; attachments are built fresh for every dictionary.
    ArchiveValue dictionary(const TextAttributes& a) {
        ArchiveValue::Entries entries;
        if (a.font) entries.emplace_back(ArchiveValue::string(kFontKey), shared(m_fonts, *a.font, fontObject));
        if (a.underline) entries.emplace_back(ArchiveValue::string(kUnderlineKey), ArchiveValue::integer(*a.underline));
        if (a.color) entries.emplace_back(ArchiveValue::string(kColorKey), shared(m_colors, *a.color, colorObject));
        if (a.paragraphStyle)
            entries.emplace_back(ArchiveValue::string(kParagraphStyleKey),
                                 shared(m_styles, *a.paragraphStyle, paragraphStyleObject));
        if (a.link) entries.emplace_back(ArchiveValue::string(kLinkKey), ArchiveValue::string(*a.link));
        if (a.attachmentPath)
            entries.emplace_back(ArchiveValue::string(kAttachmentKey), attachmentObject(*a.attachmentPath));
        for (const auto& [key, value] : a.other)
            if (!isTypedKey(key) || !hasTyped(a, key)) entries.emplace_back(ArchiveValue::string(key), value);
        return ArchiveValue::dictionary(std::move(entries));
    }

private:
    static bool hasTyped(const TextAttributes& a, const QString& key) {
        return (key == kFontKey && a.font) || (key == kUnderlineKey && a.underline) ||
               (key == kColorKey && a.color) || (key == kParagraphStyleKey && a.paragraphStyle) ||
               (key == kLinkKey && a.link) || (key == kAttachmentKey && a.attachmentPath);
    }

    // A linear search by ==; equal values get back the value stored when first seen, so every run
    // using a font or colour names one stored value.
    template <typename T>
    static ArchiveValue shared(std::vector<std::pair<T, ArchiveValue>>& known, const T& value,
                               ArchiveValue (*make)(const T&)) {
        for (const auto& k : known)
            if (k.first == value) return k.second;
        known.emplace_back(value, make(value));
        return known.back().second;
    }

    std::vector<std::pair<TextFont, ArchiveValue>> m_fonts;
    std::vector<std::pair<TextColor, ArchiveValue>> m_colors;
    std::vector<std::pair<ParagraphStyle, ArchiveValue>> m_styles;
};

}  // namespace

// ---------------------------------------------------------------------------
// TextFont, TextColor, TextAttributes

QString TextFont::archivedName() const {
    // "Helvetica" with bold and italic becomes "Helvetica-BoldItalic".
    if (bold && italic) return name + kBoldItalicSuffix;
    if (bold) return name + kBoldSuffix;
    if (italic) return name + kItalicSuffix;
    return name;
}

// The name must be longer than the suffix, so a name that is just "-Bold" keeps it whole and stays
// plain. "Times-BoldItalic" gives name "Times", bold and italic; "Times-Italic" gives italic only.
TextFont TextFont::fromArchivedName(const QString& archivedName, double size, std::int64_t flags) {
    TextFont font;
    font.name = archivedName;
    font.size = size;
    font.flags = flags;
    for (const QString* suffix : {&kBoldItalicSuffix, &kBoldSuffix, &kItalicSuffix}) {
        if (archivedName.size() > suffix->size() && archivedName.endsWith(*suffix)) {
            font.name = archivedName.chopped(suffix->size());
            font.bold = suffix != &kItalicSuffix;
            font.italic = suffix != &kBoldSuffix;
            break;
        }
    }
    return font;
}

// Each 0–255 value is divided by 255, so 255 gives 1.0.
TextColor TextColor::fromRgb8(int red, int green, int blue, int alpha) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0};
}

namespace {
int to8(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    return int(std::lround(v * 255.0));
}
}  // namespace

int TextColor::red8() const { return to8(red); }
int TextColor::green8() const { return to8(green); }
int TextColor::blue8() const { return to8(blue); }
int TextColor::alpha8() const { return to8(alpha); }

// Exact equality first; otherwise components count as equal when they print the same at ten
// digits, e.g. 1.0/3 and 0.33333333331 both print "0.3333333333". This is why colours stay out of
// signature.
bool operator==(const TextColor& a, const TextColor& b) {
    if (a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha) return true;
    return component(a.red) == component(b.red) && component(a.green) == component(b.green) &&
           component(a.blue) == component(b.blue) && component(a.alpha) == component(b.alpha);
}

bool TextAttributes::isEmpty() const {
    return !font && !underline && !color && !paragraphStyle && !link && !attachmentPath && other.empty();
}

// Typed fields are rebuilt as fresh archive objects, not shared ones; after that the first
// matching key in `other` answers, and a key found nowhere gives an empty ArchiveValue.
ArchiveValue TextAttributes::value(const QString& key) const {
    if (key == kFontKey && font) return fontObject(*font);
    if (key == kUnderlineKey && underline) return ArchiveValue::integer(*underline);
    if (key == kColorKey && color) return colorObject(*color);
    if (key == kParagraphStyleKey && paragraphStyle) return paragraphStyleObject(*paragraphStyle);
    if (key == kLinkKey && link) return ArchiveValue::string(*link);
    if (key == kAttachmentKey && attachmentPath) return attachmentObject(*attachmentPath);
    for (const auto& [k, v] : other)
        if (k == key) return v;
    return {};
}

// Typed fields and the size of `other` decide first. The key lookup below runs only past the
// prefix where both lists name the same keys in order, and any mismatched value ends the check.
bool operator==(const TextAttributes& a, const TextAttributes& b) {
    if (a.font != b.font || a.underline != b.underline || a.color != b.color ||
        a.paragraphStyle != b.paragraphStyle || a.link != b.link || a.attachmentPath != b.attachmentPath ||
        a.other.size() != b.other.size())
        return false;
    // Sets read from one archive share their entries, and sets written by
    // one archiver list their keys in one order: both are compared without
    // looking keys up.
    if (a.other.constData() == b.other.constData()) return true;
    qsizetype same = 0;
    while (same < a.other.size() && a.other[same].first == b.other[same].first) {
        if (a.other[same].second != b.other[same].second) return false;
        ++same;
    }
    for (qsizetype i = same; i < a.other.size(); ++i) {
        const auto& entry = a.other[i];
        auto it = std::find_if(b.other.begin(), b.other.end(), [&](const auto& e) { return e.first == entry.first; });
        if (it == b.other.end() || it->second != entry.second) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// AttributedText

AttributedText::AttributedText(QString text, TextAttributes attributes) : m_text(std::move(text)) {
    // Empty text has no runs; any other text gets one run covering it all.
    if (!m_text.isEmpty()) m_runs.push_back({m_text.size(), std::move(attributes)});
}

// Each run must be non-negative and must fit in what remains of the text; comparing against size −
// total avoids overflowing the sum. For "abc" with runs 2 and 2, the second fails, since only 1
// unit remains.
std::optional<AttributedText> AttributedText::fromRuns(QString text, std::vector<TextRun> runs) {
    qsizetype total = 0;
    for (const auto& run : runs) {
        if (run.length < 0 || run.length > text.size() - total) return std::nullopt;
        total += run.length;
    }
    if (total != text.size()) return std::nullopt;
    AttributedText result;
    result.m_text = std::move(text);
    result.m_runs = std::move(runs);
    result.normalize();
    return result;
}

// One attachment character whose attributes carry the path.
AttributedText AttributedText::attachment(const QString& path, TextAttributes attributes) {
    attributes.attachmentPath = path;
    return AttributedText(QString(QChar(kAttachmentCharacter)), std::move(attributes));
}

// Walks the runs, subtracting their lengths; a negative or past-the-end index gets a static empty
// set, so the returned reference stays valid.
const TextAttributes& AttributedText::attributesAt(qsizetype index) const {
    static const TextAttributes none;
    if (index < 0) return none;
    for (const auto& run : m_runs) {
        if (index < run.length) return run.attributes;
        index -= run.length;
    }
    return none;
}

// Drops zero-length runs and merges equal neighbours: (2, A), (0, B), (3, A) becomes (5, A).
void AttributedText::normalize() {
    std::vector<TextRun> merged;
    merged.reserve(m_runs.size());
    for (auto& run : m_runs) {
        if (run.length == 0) continue;
        if (!merged.empty() && merged.back().attributes == run.attributes) merged.back().length += run.length;
        else merged.push_back(std::move(run));
    }
    m_runs = std::move(merged);
}

// Returns the index of the run that starts at position, splitting the run that straddles it: with
// one run (5, A), position 2 leaves (2, A), (3, A) and returns 1. A position at the end returns
// the run count. The halves stay unmerged until normalize.
size_t AttributedText::splitAt(qsizetype position) {
    qsizetype start = 0;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        if (position == start) return i;
        if (position < start + m_runs[i].length) {
            TextRun tail{start + m_runs[i].length - position, m_runs[i].attributes};
            m_runs[i].length = position - start;
            m_runs.insert(m_runs.begin() + qsizetype(i) + 1, std::move(tail));
            return i + 1;
        }
        start += m_runs[i].length;
    }
    return m_runs.size();
}

// Start and length are clamped into the text, and only the overlapping part of each run is kept:
// runs (3, A), (4, B) with start 2 and length 3 give (1, A), (2, B).
AttributedText AttributedText::substring(qsizetype start, qsizetype length) const {
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    length = std::clamp<qsizetype>(length, 0, m_text.size() - start);
    AttributedText result;
    result.m_text = m_text.mid(start, length);
    qsizetype runStart = 0;
    const qsizetype end = start + length;
    for (const auto& run : m_runs) {
        const qsizetype runEnd = runStart + run.length;
        const qsizetype from = std::max(runStart, start), to = std::min(runEnd, end);
        if (from < to) result.m_runs.push_back({to - from, run.attributes});
        runStart = runEnd;
        if (runStart >= end) break;
    }
    result.normalize();
    return result;
}

// normalize merges the two runs at the join when their attributes are equal.
void AttributedText::append(const AttributedText& other) {
    m_text += other.m_text;
    m_runs.insert(m_runs.end(), other.m_runs.begin(), other.m_runs.end());
    normalize();
}

// The end is split only after the start, so its index counts the run the first split may insert;
// the runs from first up to last are then exactly the range. Both bounds are clamped, and an empty
// range or empty function changes nothing.
void AttributedText::modifyAttributes(qsizetype start, qsizetype length,
                                      const std::function<void(TextAttributes&)>& change) {
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    length = std::clamp<qsizetype>(length, 0, m_text.size() - start);
    if (length == 0 || !change) return;
    const size_t first = splitAt(start);
    const size_t last = splitAt(start + length);
    for (size_t i = first; i < last; ++i) change(m_runs[i].attributes);
    normalize();
}

// Replaces each run's whole attribute set in the range, rather than merging into it.
void AttributedText::setAttributes(qsizetype start, qsizetype length, const TextAttributes& attributes) {
    modifyAttributes(start, length, [&](TextAttributes& a) { a = attributes; });
}

// ---------------------------------------------------------------------------
// Archive form

ArchiveValue attributedTextToArchiveObject(const AttributedText& text, bool mutableClass) {
    // Empty text has no runs and writes only NSString. One run writes a single dictionary without
    // NSAttributeInfo; more runs write one dictionary per slot plus the run data. One encoder
    // serves all the slots, so they share fonts and colours. The mutable class chain is
    // NSMutableAttributedString, NSAttributedString, NSObject.
    ArchiveValue::Fields fields;
    fields.push_back({QStringLiteral("NSString"), ArchiveValue::string(text.text(), mutableClass), false});
    const auto& runs = text.runs();
    AttributeEncoder encoder;
    if (runs.size() == 1) {
        fields.push_back({QStringLiteral("NSAttributes"), encoder.dictionary(runs[0].attributes), false});
    } else if (runs.size() > 1) {
        const RunSlots runSlots = runSlotsOf(runs);
        ArchiveValue::Items slotDicts;
        slotDicts.reserve(runSlots.attributes.size());
        for (const TextAttributes* a : runSlots.attributes) slotDicts.push_back(encoder.dictionary(*a));
        fields.push_back({QStringLiteral("NSAttributes"), ArchiveValue::mutableArray(std::move(slotDicts)), false});
        fields.push_back({QStringLiteral("NSAttributeInfo"), ArchiveValue::data(runSlots.info, true), false});
    }
    const QString name = mutableClass ? QStringLiteral("NSMutableAttributedString") : QStringLiteral("NSAttributedString");
    QStringList chain{name};
    if (mutableClass) chain << QStringLiteral("NSAttributedString");
    chain << QStringLiteral("NSObject");
    return ArchiveValue::object(name, chain, std::move(fields));
}

// Any NSString other than a string or nil is refused; empty text gives an AttributedText with no
// runs, whatever the attribute fields hold.
std::optional<AttributedText> attributedTextFromArchiveObject(const ArchiveValue& object) {
    if (object.kind() != ArchiveValue::Kind::Object) return std::nullopt;
    const ArchiveValue string = object.field(u"NSString");
    if (string.kind() != ArchiveValue::Kind::String && !string.isNil()) return std::nullopt;
    QString text = string.toString();
    if (text.isEmpty()) return AttributedText();

    const ArchiveValue attributes = object.field(u"NSAttributes");
    const ArchiveValue info = object.field(u"NSAttributeInfo");
    // Without NSAttributeInfo, NSAttributes is one dictionary for the whole text.
    if (info.isNil()) {
        // One run: NSAttributes is a dictionary (missing: no attributes).
        if (attributes.isNil()) return AttributedText(std::move(text));
        auto a = attributesFrom(attributes);
        if (!a) return std::nullopt;
        return AttributedText(std::move(text), std::move(*a));
    }
    if (info.kind() != ArchiveValue::Kind::Data || attributes.kind() != ArchiveValue::Kind::Array)
        return std::nullopt;
    // Slots that name one shared dictionary share one attribute set: it is
    // read once, however many slots name it.
    std::vector<TextAttributes> slotDicts;
    slotDicts.reserve(attributes.items().size());
    // Keyed by each item's identity; items without one are read every time.
    QHash<const void*, size_t> readSlots;
    for (const auto& item : attributes.items()) {
        if (auto known = readSlots.constFind(item.identity()); item.identity() && known != readSlots.cend()) {
            slotDicts.push_back(slotDicts[*known]);
            continue;
        }
        auto a = attributesFrom(item);
        if (!a) return std::nullopt;
        if (item.identity()) readSlots.insert(item.identity(), slotDicts.size());
        slotDicts.push_back(std::move(*a));
    }
    return attributedTextOfRuns(std::move(text), slotDicts, info.toData());
}

// ---------------------------------------------------------------------------
// Parts shared with the direct readers and writers

QByteArray textparts::colorText(const TextColor& color, bool& white) {
    const QByteArray r = component(color.red), g = component(color.green), b = component(color.blue);
    const QByteArray a = component(color.alpha);
    white = r == g && g == b;
    QByteArray text = white ? r : r + ' ' + g + ' ' + b;
    if (a != "1") text += ' ' + a;
    text += '\0';
    return text;
}

// Slots hold pointers into runs, so runs must outlive the result. The lookup hashes to a bucket
// and confirms with ==. In LEB128, 300 is written as 0xAC 0x02: the low seven bits with the high
// bit set, then 300 >> 7 = 2.
textparts::RunSlots textparts::runSlotsOf(const std::vector<TextRun>& runs) {
    // One slot per distinct attribute set, in order of first use;
    // NSAttributeInfo holds (run length, slot) pairs as LEB128.
    RunSlots out;
    QHash<size_t, std::vector<size_t>> buckets;
    auto leb128 = [&out](std::uint64_t v) {
        while (v > 127) {
            out.info.append(char(0x80 | (v & 0x7F)));
            v >>= 7;
        }
        out.info.append(char(v));
    };
    for (const auto& run : runs) {
        auto& bucket = buckets[signature(run.attributes)];
        size_t slot = out.attributes.size();
        for (size_t candidate : bucket)
            if (*out.attributes[candidate] == run.attributes) {
                slot = candidate;
                break;
            }
        if (slot == out.attributes.size()) {
            out.attributes.push_back(&run.attributes);
            bucket.push_back(slot);
        }
        leb128(std::uint64_t(run.length));
        leb128(slot);
    }
    return out;
}

// Trailing NULs are dropped and whitespace collapsed; any part that is not a finite number fails
// the whole text. Empty text gives an empty list, which callers reject by its count.
std::optional<std::vector<double>> textparts::colorComponents(QByteArray text) {
    while (text.endsWith('\0')) text.chop(1);
    std::vector<double> out;
    for (const QByteArray& part : text.simplified().split(' ')) {
        if (part.isEmpty()) continue;
        bool ok = false;
        const double d = part.toDouble(&ok);  // locale-independent
        if (!ok || !std::isfinite(d)) return std::nullopt;
        out.push_back(d);
    }
    return out;
}

// RGB spaces take three or four components; grey spaces take one or two, with the first copied to
// red, green and blue.
std::optional<TextColor> textparts::colorOfSpace(std::int64_t space, const QByteArray& text) {
    const auto c = colorComponents(text);
    if (!c) return std::nullopt;
    if (space == 1 || space == 2) {
        if (c->size() != 3 && c->size() != 4) return std::nullopt;
        return TextColor{(*c)[0], (*c)[1], (*c)[2], c->size() == 4 ? (*c)[3] : 1.0};
    }
    if (space == 3 || space == 4) {
        if (c->size() != 1 && c->size() != 2) return std::nullopt;
        return TextColor{(*c)[0], (*c)[0], (*c)[0], c->size() == 2 ? (*c)[1] : 1.0};
    }
    return std::nullopt;
}

std::optional<AttributedText> textparts::attributedTextOfRuns(QString text, const std::vector<TextAttributes>& slotDicts,
                                                              const QByteArray& bytes) {
    // Each run shares its slot's attribute set. Empty runs add nothing and
    // neighbours of one slot are one run, so there are never more runs than
    // text units, however long NSAttributeInfo is.
    std::vector<TextRun> runs;
    // No slot equals this start value, so the first non-empty run always pushes; lastSlot changes
    // only after a push, so runs.back() exists whenever slots match.
    std::uint64_t lastSlot = std::numeric_limits<std::uint64_t>::max();
    const bool read = forEachRun(bytes, std::uint64_t(text.size()), slotDicts.size(),
                                 [&](std::uint64_t runLength, std::uint64_t slot) {
                                     if (runLength == 0) return;
                                     if (slot == lastSlot) runs.back().length += qsizetype(runLength);
                                     else runs.push_back({qsizetype(runLength), slotDicts[size_t(slot)]});
                                     lastSlot = slot;
                                 });
    if (!read) return std::nullopt;
    // fromRuns rejects runs that do not sum to the text length, and merges neighbouring slots
    // whose attribute sets are equal.
    return AttributedText::fromRuns(std::move(text), std::move(runs));
}

// The direct writer answers nullopt when it cannot write the text, and only then is the generic
// graph built.
std::optional<QByteArray> archiveAttributedText(const AttributedText& text, bool mutableClass) {
    // The same bytes as the generic archiver writes, made without its graph
    // wherever the attributes are all typed ones.
    if (auto bytes = DirectTextWriter::write(text, mutableClass)) return bytes;
    return archivedData(ArchiveValue::attributedText(text, mutableClass));
}

// A plist or archive that does not parse gives nullopt. The direct reader starts from the root
// reference; when it declines, the root is decoded generically and must convert to attributed
// text.
std::optional<AttributedText> unarchiveAttributedText(std::string_view bytes) {
    const auto plist = readPlist(bytes);
    if (!plist) return std::nullopt;
    const auto unarchiver = KeyedUnarchiver::fromPlist(*plist, bytes.size());
    if (!unarchiver) return std::nullopt;
    // The usual shapes are read straight from the parsed objects; the
    // generic graph decides every other.
    if (auto text = DirectTextReader(unarchiver->objects()).read(unarchiver->topReference(u"root"))) return text;
    const auto root = unarchiver->decodeTop(u"root");
    if (!root || !root->toAttributedText()) return std::nullopt;
    return *root->toAttributedText();
}

std::optional<AttributedText> unarchiveAttributedText(const QByteArray& bytes) {
    // The view points into the QByteArray's own bytes, which need only last for the call.
    return unarchiveAttributedText(std::string_view(bytes.constData(), size_t(bytes.size())));
}

}  // namespace platform
