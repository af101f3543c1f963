#pragma once
// A card of styled pages with every key set, the shape the archive
// benchmark measures: each page's body four runs of three fonts, colours,
// underlines and paragraph styles, Japanese text with a character outside
// the BMP.
#include "carddoc/carddb.h"
#include "foundation/cocoaserialize.h"

#include <vector>

namespace testsupport {

CocoaSerialize::Record StyledCardPage(int i);

// Pages 0 to count - 1.
std::vector<CocoaSerialize::Record> StyledCardPages(size_t count);

// The card document's layout around the pages: header, the preference
// arrays of a new card (with the page count and cipher mode), pages.
CocoaSerialize StyledCardWriter(const std::vector<CocoaSerialize::Record>& pages, int64_t cipherMode);

} // namespace testsupport
