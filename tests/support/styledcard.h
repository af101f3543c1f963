#pragma once
// A card of styled pages with every key set, the shape the archive
// benchmark measures: each page's body four runs of three fonts, colours,
// underlines and paragraph styles, Japanese text with a character outside
// the BMP.
#include "carddoc/carddb.h"
#include "foundation/cocoaserialize.h"
#include "platform/attributedtext.h"

#include <optional>
#include <vector>

namespace testsupport {

// The attributes of a run in the named font; underline and colour only
// where given.
platform::TextAttributes TextStyle(const char* font, double size, bool bold = false, bool italic = false,
                                   std::optional<int64_t> underline = std::nullopt,
                                   std::optional<platform::TextColor> color = std::nullopt);

CocoaSerialize::Record StyledCardPage(int i);

// Pages 0 to count - 1.
std::vector<CocoaSerialize::Record> StyledCardPages(size_t count);

// The card document's layout around the pages: header, the preference
// arrays of a new card (with the page count and cipher mode), pages.
CocoaSerialize StyledCardWriter(const std::vector<CocoaSerialize::Record>& pages, int64_t cipherMode);

} // namespace testsupport
