// Pieces of the attributed-text archive form that the generic path
// (attributedtext.cpp) and the direct reader share, so that both read the
// same archive into the same value. Internal to the platform folder.
#pragma once

#include "platform/attributedtext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::textparts {

// Attribute keys of the typed attributes, and our attachment's path field.
inline const QString kFontKey = QStringLiteral("NSFont");
inline const QString kUnderlineKey = QStringLiteral("NSUnderline");
inline const QString kColorKey = QStringLiteral("NSColor");
inline const QString kParagraphStyleKey = QStringLiteral("NSParagraphStyle");
inline const QString kLinkKey = QStringLiteral("NSLink");
inline const QString kAttachmentKey = QStringLiteral("NSAttachment");
inline const QString kAttachmentPathField = QStringLiteral("QMFilePath");

// The archived text of a colour ("r g b a" with a NUL, or the white form,
// which sets white).
QByteArray colorText(const TextColor& color, bool& white);

// The attribute dictionaries a multi-run text archives (one per distinct
// attribute set, in order of first use, pointing into runs) and its
// NSAttributeInfo.
struct RunSlots {
    std::vector<const TextAttributes*> attributes;
    QByteArray info;
};
RunSlots runSlotsOf(const std::vector<TextRun>& runs);

// The numbers of an archived colour text ("r g b a" ending in NUL);
// std::nullopt when a part is no number.
std::optional<std::vector<double>> colorComponents(QByteArray text);
// The colour of colour space 1 or 2 (NSRGB text) or 3 or 4 (NSWhite text);
// std::nullopt for another space or a text of the wrong number of parts.
std::optional<TextColor> colorOfSpace(std::int64_t space, const QByteArray& text);
// Calls run(runLength, slot) for each (run length, slot) pair, LEB128
// numbers, that NSAttributeInfo holds, until the runs cover a text of
// `length` units (empty runs included); false when the pairs are cut short,
// a number passes 64 bits, a slot is not below `slotCount` or a run passes the
// text's end.
template <typename Run>
bool forEachRun(QByteArrayView info, std::uint64_t length, std::uint64_t slotCount, Run run) {
    qsizetype offset = 0;
    auto readInt = [&](std::uint64_t& value) {
        value = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (offset >= info.size()) return false;  // truncated
            const auto byte = static_cast<unsigned char>(info[offset++]);
            if (shift > 63 || (shift == 63 && (byte & 0x7E))) return false;  // beyond 64 bits
            value |= std::uint64_t(byte & 0x7F) << shift;
            if (byte < 0x80) return true;
        }
    };
    std::uint64_t position = 0;
    while (position < length) {
        std::uint64_t runLength, slot;
        if (!readInt(runLength) || !readInt(slot)) return false;
        if (slot >= slotCount || runLength > length - position) return false;
        run(runLength, slot);
        position += runLength;
    }
    return true;
}

// The text with runs as NSAttributeInfo (LEB128 pairs of run length and
// slot) lays slotDicts over it; std::nullopt when the pairs are cut short,
// name a missing slot or run past the text.
std::optional<AttributedText> attributedTextOfRuns(QString text, const std::vector<TextAttributes>& slotDicts,
                                                   const QByteArray& info);

}  // namespace platform::textparts
