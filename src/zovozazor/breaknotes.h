#pragma once
// What a plain-text QTextDocument changes of a UTF-8 text it shows (through
// QString::fromUtf8, which drops a leading byte-order mark): it holds every
// line break (CR LF, CR, LF, the paragraph separator U+2029 and the frame
// marks U+FDD0 and U+FDD1) as one paragraph separator, and every other
// character as it is. Noting which breaks were not LF gives the text back,
// byte for byte, from the document's raw characters: a window that shows a
// text keeps no second copy of it to hand on.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zovozazor {

class BreakNotes {
public:
    // The notes for UTF-8 text; nothing when it is no valid UTF-8 (the
    // document holds U+FFFD in place of such bytes).
    static std::optional<BreakNotes> Of(std::string_view text);
    // The characters to give a plain text document for UTF-8 text, with the
    // notes that bring the text back from them; nothing (and shown left as
    // it was) when it is no valid UTF-8. Every line break, the line
    // separator U+2028 included, is one separator: a paragraph separator
    // where it ends an empty line or a paragraph grown to
    // kMostLinesInParagraph lines or kMostUnitsInParagraph units, a line
    // separator (which the document keeps inside its paragraph) elsewhere.
    // The document then holds a paragraph for each block of lines instead of
    // one for each line, and shows the same lines; its plain text is the
    // same as through setPlainText of the text itself.
    static std::optional<BreakNotes> Shown(std::string_view text, QString& shown);
    // The text again, from the raw characters (QTextDocument::toRawText) of
    // the document that took it, or the characters Shown gave for it,
    // through setPlainText.
    std::string TextFrom(const QString& raw) const;

    static constexpr std::size_t kMostLinesInParagraph = 64;
    static constexpr qsizetype kMostUnitsInParagraph = 4096;

private:
    enum class Break : std::uint8_t { CR, CRLF, ParagraphSeparator, FrameStart, FrameEnd, LineSeparator };
    // The breaks that were not LF, by their number among all breaks, in order.
    std::vector<std::pair<std::size_t, Break>> notes_;
    bool leadingMark_ = false;     // the text began with a byte-order mark
    bool lineSeparators_ = false;  // the raw characters' line separators are breaks too (Shown)
};

} // namespace zovozazor
