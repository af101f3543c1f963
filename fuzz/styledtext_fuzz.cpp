// The styled-text byte string of a container page (little-endian) and of a
// board item (big-endian, font names through the font table), as the card and
// board readers turn it into the text area's attributed text, and the
// mixed-style check. Checks: the runs written back read back equal, and no
// more runs come out than records fit in the input.
#include "fuzztarget.h"

#include <cstdlib>

#include "foundation/styledtext.h"
#include "platform/attributedtext.h"

namespace {

// bold, italic, underline, size, colour, and the two NULs.
constexpr std::size_t kSmallestRecord = 11;

void check(const Globals::StyledText& styled, std::size_t size) {
    if (styled.runs.size() > size / kSmallestRecord + 1) std::abort();
    const platform::AttributedText area = styled.toAttributedText();
    if (area.runs().size() > styled.runs.size()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzzing::bytes(data, size);

    const Globals::StyledText card = Globals::gStyleSet(bytes);
    check(card, size);
    (void)Globals::gStyleCount(bytes);
    if (Globals::gStyleSet(Globals::gStyleGet(card)) != card) std::abort();

    const Globals::StyledText board = Globals::gStyleSetAlt(bytes, "Osaka");
    check(board, size);
    return 0;
}
