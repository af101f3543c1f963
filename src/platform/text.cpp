#include "platform/text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace platform {

std::string FoldCase(std::string_view utf8) {
    UErrorCode err = U_ZERO_ERROR;
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
    if (U_SUCCESS(err)) {
        icu::UnicodeString n = nfc->normalize(s, err);
        if (U_SUCCESS(err)) s = n;
    }
    s.foldCase();
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool EqualsCI(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return FoldCase(a) == FoldCase(b);
}

bool ContainsCI(std::string_view hay, std::string_view needle) {
    return FoldCase(hay).find(FoldCase(needle)) != std::string::npos;
}

} // namespace platform
