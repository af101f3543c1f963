// The nested archive of a page's or an item's styled text, as the serialized
// documents decode it (CocoaSerialize::DecodeNSData, clear and enciphered),
// then shown as text and as the styled runs of the container form. Checks:
// both cipher modes give the same text; runs are never empty and cover the
// text exactly; the text archives and decodes again unchanged.
#include "fuzztarget.h"

#include <cstdlib>

#include "foundation/attributedstring.h"
#include "foundation/cocoaserialize.h"
#include "foundation/enigma.h"
#include "foundation/styledtext.h"
#include "platform/attributedtext.h"

namespace {

bool same(const CocoaSerialize::AttrHandle& a, const CocoaSerialize::AttrHandle& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

void checkRuns(const platform::AttributedText& text) {
    qsizetype total = 0;
    for (const auto& run : text.runs()) {
        if (run.length <= 0) std::abort();
        total += run.length;
    }
    if (total != text.length()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const CocoaSerialize::AttrHandle clear = CocoaSerialize::DecodeNSData(bytes, 0);

    const std::string shifted = Enigma::nEncode(fuzzing::bytes(data, size), Enigma::ContentKey());
    const CocoaSerialize::AttrHandle deciphered =
        CocoaSerialize::DecodeNSData(QByteArray(shifted.data(), qsizetype(shifted.size())), 1);
    if (!same(clear, deciphered)) std::abort();
    if (!clear) return 0;

    checkRuns(*clear);
    (void)AttributedString::gAttrStringText(clear);
    const Globals::StyledText styled = Globals::StyledText::fromAttributedText(*clear, "Osaka");
    (void)Globals::gStyleGet(styled);

    const QByteArray again = CocoaSerialize::EncodeNSData(clear, 0);
    if (again.isEmpty()) return 0;  // an attribute nested beyond the writer's depth
    const CocoaSerialize::AttrHandle back = CocoaSerialize::DecodeNSData(again, 0);
    if (!same(clear, back)) std::abort();
    return 0;
}
