// rsrcCommand's PICT decoder on one bare picture, with the work budget of a
// whole run. A picture that decodes fills its frame exactly, and its TIFF
// header describes those pixels.
#include "fuzztarget.h"

#include <cstdlib>
#include <string>

#include "pictdecoder.h"
#include "tiffwriter.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view picture = fuzzing::bytes(data, size);
    // One run of the tool may draw or unpack this much (extraction.cpp).
    pict::WorkBudget budget(16 * pict::kMaxPixels);
    const pict::Result r = pict::decode(picture, budget);
    std::string why;
    const std::optional<QdRect> frame = pict::readFrame(picture, why);
    if (!r.image) {
        check(!r.why.empty());
        return 0;
    }
    check(frame.has_value());
    check(r.image->width == frame->width() && r.image->height == frame->height());
    check(r.image->samples.size() == size_t(frame->width()) * size_t(frame->height()) * 3);
    check(!tiff::header(r.image->width, r.image->height).empty());
    return 0;
}
