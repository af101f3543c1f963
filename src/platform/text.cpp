#include "platform/text.h"

#include <algorithm>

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
    // Two ASCII texts fold as ASCII letters do; a non-ASCII character may
    // fold to ASCII (the Kelvin sign to "k"), so only then is the full fold
    // needed.
    auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(a) && ascii(b)) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
    }
    return FoldCase(a) == FoldCase(b);
}

bool ContainsCI(std::string_view hay, std::string_view needle) {
    return FoldCase(hay).find(FoldCase(needle)) != std::string::npos;
}

} // namespace platform
