// Reads the attributed string at the root of a keyed archive straight from
// the archive's parsed $objects, without building the generic object graph:
// the archive of one page's text is read many thousands of times when a
// document opens.
//
// It knows the shapes attributed strings are archived in: the string bare
// or as NSString/NSMutableString, one attribute dictionary or an
// NSMutableArray of them with NSAttributeInfo bare or as NSData, and in
// the dictionaries NSFont, NSColor (colour spaces 1 to 4), NSParagraphStyle,
// NSUnderline, NSLink, our NSTextAttachment and other keys holding bare
// strings, numbers, dates or data. Where it answers, the answer is exactly
// what the generic unarchiver and attributedTextFromArchiveObject make of
// the same archive. Anything else (another class, a field it does not
// read that references an object, a typed attribute of another form, a
// duplicated key, any damage) gives std::nullopt, and the caller decodes
// the generic way, which then decides. Every reference is checked against
// the object table; the shapes it follows nest a fixed few levels deep and
// never lead back to an object of an outer level, so a cyclic or deeply
// nested archive ends in std::nullopt. It never throws.
#pragma once

#include "platform/attributedtext.h"
#include "platform/bplist.h"

#include <QStringList>

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class DirectTextReader {
public:
    explicit DirectTextReader(const PlistValue::Array& objects) : m_objects(objects) {}

    // The attributed string that rootReference (the $top entry) names.
    std::optional<AttributedText> read(const PlistValue* rootReference);

    // What the generic unarchiver makes of an object of a class chain.
    enum class Category { AttributedString, Dictionary, Array, String, Data, Date, Null, Object };

private:
    struct ClassInfo {
        std::uint64_t uid = 0;
        Category category = Category::Object;
        QStringList chain;
    };

    std::optional<AttributedText> attributedString(const PlistValue& entry);
    const PlistValue* referenced(const PlistValue* ref) const;
    const ClassInfo* classOf(const PlistValue& entry);
    bool isObjectOf(const PlistValue& entry, const char* className);
    bool text(const PlistValue* ref, QString& out);
    bool bytes(const PlistValue* ref, QByteArray& out);
    bool uidList(const PlistValue* list, std::vector<std::uint64_t>& out) const;
    bool attributes(std::uint64_t uid, TextAttributes& out);
    bool attribute(const QString& key, const PlistValue& value, TextAttributes& out);
    std::optional<TextFont> font(const PlistValue& entry);
    std::optional<TextColor> color(const PlistValue& entry);
    std::optional<ParagraphStyle> paragraphStyle(const PlistValue& entry);
    std::optional<QString> attachmentPath(const PlistValue& entry);

    const PlistValue::Array& m_objects;
    std::deque<ClassInfo> m_classes;  // by class UID, met so far (kept in place as more are added)
    std::vector<std::pair<std::uint64_t, TextAttributes>> m_read;  // attribute dictionaries by UID
};

}  // namespace platform
