#include "docshared/runlineends.h"

#include "foundation/filehelpers.h"

namespace docshared {

namespace {

// Appends text with CR LF and lone CR turned into LF.
void appendUnified(std::string& out, std::string_view text, bool& changed) {
    std::string unified;
    if (Globals::gUnifyCRLF(std::string(text), unified) > 0) changed = true;
    out += unified;
}

} // namespace

std::string UnifyRunLineEnds(std::string_view data, bool& changed) {
    changed = false;
    if (data.find('\r') == std::string_view::npos) return std::string(data);
    // A record: 9 bytes of flags, size and colour, the font name and its
    // NUL, the text and its NUL.
    constexpr size_t kFixed = 9;
    std::string out;
    out.reserve(data.size());
    size_t pos = 0;
    while (pos < data.size()) {
        if (data.size() - pos <= kFixed) {
            out.append(data.substr(pos));
            break;
        }
        size_t fontEnd = data.find('\0', pos + kFixed);
        if (fontEnd == std::string_view::npos) {
            out.append(data.substr(pos));
            break;
        }
        out.append(data.substr(pos, fontEnd + 1 - pos));
        size_t textStart = fontEnd + 1;
        size_t textEnd = data.find('\0', textStart);
        if (textEnd == std::string_view::npos) {
            // The last text without its NUL: unify what there is.
            appendUnified(out, data.substr(textStart), changed);
            break;
        }
        appendUnified(out, data.substr(textStart, textEnd - textStart), changed);
        out.push_back('\0');
        pos = textEnd + 1;
    }
    return out;
}

} // namespace docshared
