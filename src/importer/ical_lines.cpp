// Content lines of iCalendar text: the line source, unfolding and the
// escape pairs of text values.
#include "importer/ical.h"

#include <cctype>

#include "importer/textreaders.h"

namespace importer {

namespace {

constexpr char kLead = '\\';
// Continuation lines unfolded between two polls of the run.
constexpr size_t kPiecesPerPoll = 16;

// The escape letters are matched without regard to case.
char lowered(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool isListedPairChar(char c) {
    switch (lowered(c)) {
    case 'n': case '\\': case ';': case ',': case '"': case 'r': case 't': case 'f':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string_view IcsLineStream::next() {
    if (atEnd()) return {};
    const size_t start = pos_;
    const size_t end = text_.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
        pos_ = text_.size();
        return text_.substr(start);
    }
    pos_ = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return text_.substr(start, end - start);
}

bool IcsLineStream::next(IcsContentLine& line) {
    if (atEnd()) return false;
    const size_t start = pos_;
    const std::string_view first = next();
    size_t end = start + first.size();
    line.folded_ = false;
    size_t pieces = 0;
    while (!atEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
        if (stop_ && ++pieces % kPiecesPerPoll == 0 && stop_()) {
            pos_ = text_.size();
            break;
        }
        if (!line.folded_) {
            line.joined_.assign(first);
            line.folded_ = true;
        }
        const std::string_view piece = next();
        line.joined_.append(piece.substr(1));
        end = size_t(piece.data() - text_.data()) + piece.size();
    }
    line.raw_ = text_.substr(start, end - start);
    return true;
}

std::string iCal::GetContLine(const IcsContentLine& line, size_t valueAt) {
    // Escapes are read after unfolding: a fold between a backslash and its
    // letter, or inside a character, joins them first.
    const std::string_view text = line.text();
    return valueAt < text.size() ? GetContLineEscape(text.substr(valueAt)) : std::string();
}

std::string iCal::GetContLineEscape2(std::string_view text) {
    for (size_t at = text.find(kLead); at != std::string_view::npos; at = text.find(kLead, at + 1)) {
        if (at + 1 < text.size() && isListedPairChar(text[at + 1])) return std::string(1, kLead);
    }
    return {};
}

std::string iCal::GetContLineEscape(std::string_view text) {
    if (GetContLineEscape2(text).empty()) return std::string(text);
    const std::string eol = LineEnd();
    std::string out;
    out.reserve(text.size());
    int returns = 0;  // "\r" pairs since the last other pair
    size_t pos = 0;
    for (size_t at = text.find(kLead); at != std::string_view::npos; at = text.find(kLead, pos)) {
        out.append(text.substr(pos, at - pos));
        if (at + 1 >= text.size()) {  // a lone lead ends the piece
            out += kLead;
            return out;
        }
        const char c = text[at + 1];
        if (lowered(c) == 'r') {
            if (++returns == 2) {
                out += eol;
                returns = 0;
            }
        } else {
            returns = 0;
            switch (lowered(c)) {
            case 'n': out += eol; break;
            case '\\': case ';': case ',': case '"': out += c; break;
            case 't': out += "    "; break;
            case 'f': break;
            default:
                out += kLead;
                out += c;
                break;
            }
        }
        pos = at + 2;
        platform::Yield();
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace importer
