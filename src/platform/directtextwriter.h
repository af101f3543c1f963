// Writes the keyed archive of one attributed string straight into a
// keyed-archive writer, without building the generic object graph: a
// document writes one such archive per page.
//
// The bytes are exactly those of archiveAttributedText (the same objects
// in the same order, the same binary layout). Texts with attributes kept
// as archived (TextAttributes::other) are not written here: write() gives
// std::nullopt and the caller uses the generic archiver.
#pragma once

#include "platform/attributedtext.h"
#include "platform/keyedarchivewriter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class DirectTextWriter {
public:
    static std::optional<QByteArray> write(const AttributedText& text, bool mutableClass);

    // The classes an attributed string's archive uses; their class
    // dictionaries are made once for every archive.
    enum Class : std::uint8_t {
        AttributedString, MutableAttributedString, MutableString, Dictionary, MutableArray, MutableData,
        Font, Color, Style, Attachment, ClassCount
    };

private:
    using Uid = KeyedArchiveWriter::Uid;
    using Value = KeyedArchiveWriter::Value;

    DirectTextWriter() = default;
    std::optional<QByteArray> run(const AttributedText& text, bool mutableClass);

    Uid attributedString(const AttributedText& text, bool mutableClass);
    Uid attributes(const TextAttributes& a);
    Uid font(const TextFont& font);
    Uid color(const TextColor& color);
    Uid style(const ParagraphStyle& style);
    Uid attachment(const QString& path);
    Uid simpleObject(Class cls, const QString& key, const Value& value);
    Uid classRef(Class cls);

    KeyedArchiveWriter m_out;
    // Fonts, colours and styles met so far: a text has few, a scan finds them.
    std::vector<std::pair<TextFont, Uid>> m_fonts;
    std::vector<std::pair<TextColor, Uid>> m_colors;
    std::vector<std::pair<ParagraphStyle, Uid>> m_styles;
    Uid m_classes[ClassCount] = {};
};

}  // namespace platform
