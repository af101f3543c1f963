// Writes the keyed archive of one attributed string straight into the
// binary property-list writer, without building the generic object graph:
// a document writes one such archive per page.
//
// The bytes are exactly those of archiveAttributedText (the same objects
// in the same order, the same binary layout). Texts with attributes kept
// as archived (TextAttributes::other) are not written here: write() gives
// std::nullopt and the caller uses the generic archiver.
#pragma once

#include "platform/attributedtext.h"
#include "platform/bplist.h"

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
    DirectTextWriter() = default;
    std::optional<QByteArray> run(const AttributedText& text, bool mutableClass);
    // Empty again, its lists' room kept for the next text.
    void clear();

    struct Value {
        enum Kind : std::uint8_t { Uid, Int, Real, String, Data, UidList, ClassNames };
        Kind kind = Uid;
        std::uint64_t number = 0;          // Uid, Int, Real (bits); UidList: start in m_uids
        std::uint32_t length = 0;          // UidList: count; ClassNames: the class
        QString text;                      // String
        QByteArray bytes;                  // Data
    };
    struct Field {
        const QString* key = nullptr;
        Value value;
    };
    struct Entry {
        bool isObject = false;  // else the bare scalar `value`
        Value value;
        std::uint32_t fieldBegin = 0, fieldCount = 0;
    };

    std::uint64_t attributedString(const AttributedText& text, bool mutableClass);
    std::uint64_t attributes(const TextAttributes& a);
    std::uint64_t font(const TextFont& font);
    std::uint64_t color(const TextColor& color);
    std::uint64_t style(const ParagraphStyle& style);
    std::uint64_t attachment(const QString& path);
    std::uint64_t string(const QString& text);
    std::uint64_t integer(std::int64_t value);
    std::uint64_t simpleObject(Class cls, const QString& key, Value value);
    std::uint64_t classRef(Class cls);
    std::uint64_t addObject(std::uint32_t fieldCount);
    Field& fieldOf(std::uint64_t uid, std::uint32_t k) { return m_fields[m_entries[size_t(uid)].fieldBegin + k]; }
    std::optional<QByteArray> binary();

    std::vector<Entry> m_entries;  // $objects
    std::vector<Field> m_fields;
    std::vector<std::uint64_t> m_uids;
    std::vector<std::pair<QString, std::uint64_t>> m_strings;
    std::vector<std::pair<std::int64_t, std::uint64_t>> m_ints;
    std::vector<std::pair<TextFont, std::uint64_t>> m_fonts;
    std::vector<std::pair<TextColor, std::uint64_t>> m_colors;
    std::vector<std::pair<ParagraphStyle, std::uint64_t>> m_styles;
    std::uint64_t m_classes[ClassCount] = {};
    std::uint64_t m_root = 0;
    BinaryPlistBuilder m_builder;
};

}  // namespace platform
