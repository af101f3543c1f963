// Attributed text: UTF-16 text with runs of attributes, the value that
// stands in for NSAttributedString, and its keyed-archive form.
//
// Attributes. The ones the program works with have typed fields, each
// present or absent exactly as the attribute is in an NSAttributedString's
// attribute dictionary:
//   font            NSFont          name, size, bold, italic (see below)
//   underline       NSUnderline     NSUnderlineStyle value (0 none, 1 single, ...)
//   color           NSColor         foreground colour, red/green/blue/alpha
//   paragraphStyle  NSParagraphStyle  alignment only
//   link            NSLink          when its value is a string
//   attachmentPath  NSAttachment    a text attachment showing a file
// Any other attribute (and any of these keys whose value has another form,
// such as an NSLink holding an NSURL) is kept in `other` as archived.
//
// Bold and italic. An archived NSFont has no trait flags of its own
// (NSfFlags is undocumented; we write 16 as Apple does for a named font);
// Apple's fonts carry their traits in the PostScript name
// ("LucidaGrande-Bold"). So a TextFont keeps the family name exactly as
// given plus bold/italic flags, and its archived NSName is that name with
// "-Bold", "-Italic" or "-BoldItalic" appended when the flags are set.
// Reading strips exactly one of those three suffixes (from a name that has
// more before it) into the flags. Every archived name thus reads back and
// writes out unchanged, and every TextFont whose name does not itself end
// in one of the suffixes survives writing and reading unchanged.
//
// Colours are archived the way Apple writes them: NSColorSpace 3
// (calibrated white) with NSWhite "w" when red, green and blue are equal,
// else NSColorSpace 1 (calibrated RGB) with NSRGB "r g b"; " a" is added
// when alpha is not 1; numbers have up to 10 significant digits and the
// text ends in a NUL byte. Two TextColors are equal when they archive to
// the same text. Reading also understands device RGB/white (2, 4), CMYK
// (5) and catalog colours (6, through their fallback colour).
//
// The paragraph style is archived as NSParagraphStyle {NSAlignment,
// NSTabStops: nil}, the form Apple's interface tools write for the default
// style; other paragraph keys are not kept when reading.
//
// Attachments: the text holds U+FFFC and the run carries NSAttachment, an
// NSTextAttachment whose file path is kept under the key "QMFilePath"
// (our own key; Apple's unarchiver ignores it and shows an empty
// attachment). Attachments read from Apple archives come back with an
// empty path.
#pragma once

#include "platform/keyedarchive.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr char16_t kAttachmentCharacter = 0xFFFC;

struct TextFont {
    QString name;          // as given, without the trait suffix
    double size = 12.0;    // points
    bool bold = false;
    bool italic = false;
    std::int64_t flags = 16;  // NSfFlags as archived

    // The NSName written for this font: name plus the trait suffix.
    QString archivedName() const;
    // The font an archived NSName and size stand for.
    static TextFont fromArchivedName(const QString& archivedName, double size, std::int64_t flags = 16);

    friend bool operator==(const TextFont&, const TextFont&) = default;
};

struct TextColor {
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0;  // 0..1

    static TextColor blackColor() { return {0.0, 0.0, 0.0, 1.0}; }
    static TextColor blueColor() { return {0.0, 0.0, 1.0, 1.0}; }
    static TextColor fromRgb8(int red, int green, int blue, int alpha = 255);
    // Components rounded to 0..255.
    int red8() const;
    int green8() const;
    int blue8() const;
    int alpha8() const;

    friend bool operator==(const TextColor& a, const TextColor& b);
    friend bool operator!=(const TextColor& a, const TextColor& b) { return !(a == b); }
};

struct ParagraphStyle {
    std::int64_t alignment = 4;  // NSTextAlignment; 4 natural, 0 left, 3 justified

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct TextAttributes {
    std::optional<TextFont> font;
    std::optional<std::int64_t> underline;
    std::optional<TextColor> color;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<QString> link;
    std::optional<QString> attachmentPath;
    // Keys unlike the typed ones. Copies share the entries until one of them
    // changes, so the runs that carry one attribute set hold it once.
    using Others = QList<std::pair<QString, ArchiveValue>>;
    Others other;

    bool isEmpty() const;
    // The value under an attribute key (typed or other), as archived; Nil
    // when absent.
    ArchiveValue value(const QString& key) const;

    // Equal when the same keys hold equal values (`other` in any order).
    friend bool operator==(const TextAttributes& a, const TextAttributes& b);
    friend bool operator!=(const TextAttributes& a, const TextAttributes& b) { return !(a == b); }
};

struct TextRun {
    qsizetype length = 0;  // UTF-16 units
    TextAttributes attributes;

    friend bool operator==(const TextRun& a, const TextRun& b) {
        return a.length == b.length && a.attributes == b.attributes;
    }
};

class AttributedText {
public:
    AttributedText() = default;
    // The whole text in one run of the given attributes (none by default).
    explicit AttributedText(QString text, TextAttributes attributes = {});
    // std::nullopt when a run length is negative or the lengths do not add
    // up to the text's length.
    static std::optional<AttributedText> fromRuns(QString text, std::vector<TextRun> runs);
    // One attachment character showing the file at path.
    static AttributedText attachment(const QString& path, TextAttributes attributes = {});

    const QString& text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    // Maximal runs: no run is empty and neighbours differ. No runs for an
    // empty text.
    const std::vector<TextRun>& runs() const { return m_runs; }
    // Attributes of the unit at index (empty attributes out of range).
    const TextAttributes& attributesAt(qsizetype index) const;

    // Ranges are clamped to the text.
    AttributedText substring(qsizetype start, qsizetype length) const;
    void append(const AttributedText& other);
    void setAttributes(qsizetype start, qsizetype length, const TextAttributes& attributes);
    // Applies change to the attributes of every unit in the range, as
    // addAttribute:value:range: and removeAttribute:range: do.
    void modifyAttributes(qsizetype start, qsizetype length, const std::function<void(TextAttributes&)>& change);

    // isEqualToAttributedString: same units and the same attributes on each.
    friend bool operator==(const AttributedText& a, const AttributedText& b) {
        return a.m_text == b.m_text && a.m_runs == b.m_runs;
    }
    friend bool operator!=(const AttributedText& a, const AttributedText& b) { return !(a == b); }

private:
    void normalize();
    // Splits runs so that one starts at position; returns its index.
    size_t splitAt(qsizetype position);

    QString m_text;
    std::vector<TextRun> m_runs;
};

// The archive of one attributed string, as archivedDataWithRootObject:
// writes it (NSAttributedString, or NSMutableAttributedString with an
// NSMutableString when mutableClass). std::nullopt only for an attribute
// value nested beyond kPlistMaxDepth.
std::optional<QByteArray> archiveAttributedText(const AttributedText& text, bool mutableClass = false);
// The attributed string at the root of an archive; std::nullopt when the
// bytes are no keyed archive or its root is no attributed string.
std::optional<AttributedText> unarchiveAttributedText(const QByteArray& bytes);
std::optional<AttributedText> unarchiveAttributedText(std::string_view bytes);
// The characters alone of the attributed string at the root of an archive,
// in UTF-8: unarchiveAttributedText(bytes)->text().toUtf8(), for readers
// that show a text without its attributes. The usual shapes are read in
// place, the attributes not decoded: there an archive damaged only inside
// its attribute dictionaries or in objects that neither its root, its
// class nor its characters reach still gives its characters (where the
// full reading gives nothing). Anything else is read in full.
std::optional<std::string> unarchiveAttributedCharacters(std::string_view bytes);

// The object graph of an attributed string and back (used by the keyed
// archiver; a generic object of class NSAttributedString or a subclass,
// with fields NSString, NSAttributes and NSAttributeInfo).
ArchiveValue attributedTextToArchiveObject(const AttributedText& text, bool mutableClass);
std::optional<AttributedText> attributedTextFromArchiveObject(const ArchiveValue& object);

}  // namespace platform
