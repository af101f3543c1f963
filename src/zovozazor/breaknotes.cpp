/*
 * Records how the line breaks of a UTF-8 text differ from plain LF, so that the text can be
 * rebuilt from a document's raw characters. Of and Shown each scan the text once: they count every
 * break and note, by that count, each break that was not LF, along with whether a byte-order mark
 * led the text. Shown also builds, in place, the characters to show. TextFrom walks the separators
 * of the raw characters in order against those notes and writes the noted break, or LF, for each
 * one.
 */
#include "zovozazor/breaknotes.h"

#include <QByteArrayView>

namespace zovozazor {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";
constexpr std::string_view kFrameStart = "\xEF\xB7\x90";
constexpr std::string_view kFrameEnd = "\xEF\xB7\x91";

} // namespace

std::optional<BreakNotes> BreakNotes::Of(std::string_view text) {
    if (!QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()) return std::nullopt;
    BreakNotes notes;
    // The mark is kept apart because QString::fromUtf8 drops it, so the document never holds it.
    notes.leadingMark_ = text.starts_with(kByteOrderMark);
    // Most texts break their lines with LF alone: nothing to note.
    if (text.find('\r') == std::string_view::npos && text.find(kParagraphSeparator) == std::string_view::npos &&
        text.find(kFrameStart) == std::string_view::npos && text.find(kFrameEnd) == std::string_view::npos)
        return notes;
    // In valid UTF-8 neither CR, LF nor the lead bytes E2 and EF stand
    // inside another character.
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        // An LF is counted but not noted; TextFrom writes LF for every break that has no note.
        if (text[i] == '\n') {
            ++breaks;
        } else if (text[i] == '\r') {
            const bool crlf = rest.size() > 1 && rest[1] == '\n';
            notes.notes_.emplace_back(breaks++, crlf ? Break::CRLF : Break::CR);
            // A CR LF pair is one break, so its LF is skipped. Example: "a\r\nb\nc\r" notes (0,
            // CRLF) and (2, CR).
            i += crlf ? 1 : 0;
        } else if (rest.starts_with(kParagraphSeparator) || rest.starts_with(kFrameStart) ||
                   rest.starts_with(kFrameEnd)) {
            const Break kind = rest.starts_with(kParagraphSeparator) ? Break::ParagraphSeparator
                               : rest.starts_with(kFrameStart)    ? Break::FrameStart
                                                                   : Break::FrameEnd;
            notes.notes_.emplace_back(breaks++, kind);
            // Each of these marks is three bytes long: two more here, plus the loop's own step.
            i += 2;
        }
    }
    return notes;
}

std::optional<BreakNotes> BreakNotes::Shown(std::string_view text, QString& shown) {
    if (!QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()) return std::nullopt;
    BreakNotes notes;
    notes.leadingMark_ = text.starts_with(kByteOrderMark);
    // Shown makes U+2028 a break too, so TextFrom must treat raw line separators as breaks; Of
    // leaves them as characters.
    notes.lineSeparators_ = true;
    // Converted as setPlainText's callers convert it, then each break put
    // in place (a CR LF pair becomes one unit, so the rest moves up).
    QString units = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Compacted in place: out never passes i, because each input unit writes at most one unit and
    // a CR LF pair writes one for two.
    char16_t* const begin = reinterpret_cast<char16_t*>(units.data());
    const qsizetype size = units.size();
    qsizetype out = 0, paragraphStart = 0;
    std::size_t breaks = 0, linesInParagraph = 0;
    bool emptyLine = true;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = begin[i];
        Break kind = Break::CR;  // an LF is not noted
        switch (c) {
        case u'\n': break;
        case u'\r':
            kind = i + 1 < size && begin[i + 1] == u'\n' ? Break::CRLF : Break::CR;
            i += kind == Break::CRLF ? 1 : 0;
            break;
        case 0x2028: kind = Break::LineSeparator; break;
        case 0x2029: kind = Break::ParagraphSeparator; break;
        case 0xFDD0: kind = Break::FrameStart; break;
        case 0xFDD1: kind = Break::FrameEnd; break;
        default:
            begin[out++] = c;
            emptyLine = false;
            continue;
        }
        if (c != u'\n') notes.notes_.emplace_back(breaks, kind);
        ++breaks;
        // Example: "a\n\nb" gives a, a line separator, then a paragraph separator for the empty
        // line, then b.
        const bool endsParagraph = emptyLine || ++linesInParagraph >= kMostLinesInParagraph ||
                                   out - paragraphStart >= kMostUnitsInParagraph;
        begin[out++] = endsParagraph ? char16_t(QChar::ParagraphSeparator) : char16_t(QChar::LineSeparator);
        if (endsParagraph) {
            paragraphStart = out;
            linesInParagraph = 0;
        }
        emptyLine = true;
    }
    units.truncate(out);
    shown = std::move(units);
    return notes;
}

std::string BreakNotes::TextFrom(const QString& raw) const {
    QString text;
    text.reserve(raw.size() + qsizetype(notes_.size()) + 1);
    if (leadingMark_) text.append(QChar(QChar::ByteOrderMark));
    auto note = notes_.begin();
    std::size_t breaks = 0;
    qsizetype from = 0;
    // Runs up to raw.size() inclusive, so the text after the last separator is flushed.
    for (qsizetype i = 0; i <= raw.size(); ++i) {
        if (i < raw.size() && raw[i] != QChar::ParagraphSeparator && (!lineSeparators_ || raw[i] != QChar::LineSeparator))
            continue;
        text.append(QStringView(raw).mid(from, i - from));
        from = i + 1;
        if (i == raw.size()) break;
        const std::size_t number = breaks++;
        // The notes are in break order, so one forward iterator matches them as the breaks are
        // counted.
        if (note == notes_.end() || note->first != number) {
            text.append(u'\n');
            continue;
        }
        switch ((note++)->second) {
        case Break::CR: text.append(u'\r'); break;
        case Break::CRLF: text.append(u"\r\n"); break;
        case Break::ParagraphSeparator: text.append(QChar(QChar::ParagraphSeparator)); break;
        case Break::FrameStart: text.append(QChar(0xFDD0)); break;
        case Break::FrameEnd: text.append(QChar(0xFDD1)); break;
        case Break::LineSeparator: text.append(QChar(QChar::LineSeparator)); break;
        }
    }
    return text.toStdString();
}

} // namespace zovozazor
