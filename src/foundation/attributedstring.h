#pragma once
// Attributed-text handles: what card pages and board items keep as their
// styled body, and the few operations the documents need on them.
//
// A handle is a shared pointer to an attributed text; a null handle stands
// for "no object" and reads as empty text. The functions that make handles
// return new objects that the caller owns.
//
// A styled text area is represented here by the attributed text it holds:
// widgets convert their document to and from platform::AttributedText at
// their boundary, so nothing in this module needs a widget.
#include "platform/attributedtext.h"

#include <cstdint>
#include <memory>
#include <string>

namespace AttributedString {

using Handle = std::shared_ptr<platform::AttributedText>;

struct NSRange {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const NSRange&) const = default;
};

// A copy of the styled text an area holds; later changes of the area do not
// reach it.
Handle gAttrStringGetPtr(const platform::AttributedText& area);

// The handle's characters without style, as UTF-8 ("" for a null handle).
std::string gAttrStringText(const Handle& handle);

// True when both hold the same characters with the same attributes; a null
// handle equals nothing.
bool gAttrStringCompare(const Handle& a, const Handle& b);

// A new handle holding the text (UTF-8) with no attributes.
Handle gAttrStringGenFromText(const std::string& text);

// Puts the plain style over the whole text of the handle: the named font at
// the size, no underline, black, the default paragraph style. Other
// attributes stay. Returns the same handle. An empty font name names no
// font, so the font attribute is then left as it was.
Handle gAttrStringNoStyleItem(const Handle& handle, const std::string& font, double size);

// A new handle holding the text in the plain style.
Handle gAttrStringSetFont(const std::string& text, const std::string& font, double size);

NSRange NSMakeRange(int64_t location, int64_t length);

} // namespace AttributedString

namespace DebugConsoleModule {

// The trace hook: accepts the text and writes nothing.
inline void TRACE(const std::string&) {}

} // namespace DebugConsoleModule
