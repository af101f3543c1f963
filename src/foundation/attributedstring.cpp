/*
 * Makes, reads, compares and restyles the shared attributed-text handles of card pages and board
 * items. gAttrStringSetFont builds a fresh handle from UTF-8 text and passes it through
 * gAttrStringNoStyleItem. That function edits the object in place and returns the same pointer, so
 * every holder of that handle sees the new style.
 */
#include "foundation/attributedstring.h"

namespace AttributedString {

Handle gAttrStringGetPtr(const platform::AttributedText& area) {
    return std::make_shared<platform::AttributedText>(area);
}

std::string gAttrStringText(const Handle& handle) {
    if (!handle) return {};
    return handle->text().toStdString();
}

bool gAttrStringCompare(const Handle& a, const Handle& b) {
    // A null on either side answers false, so two null handles are unequal.
    if (!a || !b) return false;
    return *a == *b;
}

Handle gAttrStringGenFromText(const std::string& text) {
    return std::make_shared<platform::AttributedText>(QString::fromStdString(text));
}

Handle gAttrStringNoStyleItem(const Handle& handle, const std::string& font, double size) {
    if (!handle) return handle;
    const qsizetype length = handle->length();
    std::optional<platform::TextFont> textFont;
    if (!font.empty())
        textFont = platform::TextFont::fromArchivedName(QString::fromStdString(font), size);
    // Every run from 0 to the full length is rewritten; with an empty font name textFont stays
    // unset, so each run keeps its own font.
    handle->modifyAttributes(0, length, [&textFont](platform::TextAttributes& attrs) {
        if (textFont) attrs.font = textFont;
        attrs.underline = 0;
        attrs.color = platform::TextColor::blackColor();
        attrs.paragraphStyle = platform::ParagraphStyle{};
    });
    return handle;
}

Handle gAttrStringSetFont(const std::string& text, const std::string& font, double size) {
    return gAttrStringNoStyleItem(gAttrStringGenFromText(text), font, size);
}

NSRange NSMakeRange(int64_t location, int64_t length) {
    return NSRange{location, length};
}

} // namespace AttributedString
