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
    // The text again, from the raw characters (QTextDocument::toRawText) of
    // the document that took it through setPlainText.
    std::string TextFrom(const QString& raw) const;

private:
    enum class Break : std::uint8_t { CR, CRLF, ParagraphSeparator, FrameStart, FrameEnd };
    // The breaks that were not LF, by their number among all breaks, in order.
    std::vector<std::pair<std::size_t, Break>> notes_;
    bool leadingMark_ = false;  // the text began with a byte-order mark
};

} // namespace zovozazor
