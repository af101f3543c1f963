// Pieces of the attributed-text archive form that the generic path
// (attributedtext.cpp) and the direct reader share, so that both read the
// same archive into the same value. Internal to the platform folder.
#pragma once

#include "platform/attributedtext.h"

#include <QByteArray>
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
// The text with runs as NSAttributeInfo (LEB128 pairs of run length and
// slot) lays slotDicts over it; std::nullopt when the pairs are cut short,
// name a missing slot or run past the text.
std::optional<AttributedText> attributedTextOfRuns(QString text, const std::vector<TextAttributes>& slotDicts,
                                                   const QByteArray& info);

}  // namespace platform::textparts
