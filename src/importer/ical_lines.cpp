// Content lines of iCalendar text: the line source, unfolding and the
// escape pairs of text values.
#include "importer/ical.h"

#include <cctype>

#include "importer/textreaders.h"

namespace importer {

namespace {

constexpr char kLead = '\\';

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

std::string_view iCal::GetContLine(IcsLineStream& stream, std::string& value, bool decode) {
    if (decode) value = GetContLineEscape(value);
    for (;;) {
        const std::string_view line = stream.next();
        if (line.empty() || line.front() != ' ') return line;
        const std::string_view piece = line.substr(1);
        if (decode) value += GetContLineEscape(piece);
        else value += piece;
        // The piece just appended is handed back, so the caller's own poll
        // stops the reading.
        if (pCancel && pCancel->cancelled()) return piece;
        platform::Yield();
    }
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
