#include "platform/text.h"

#include "platform/secret.h"

#include <algorithm>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace platform {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII texts fold as ASCII letters do.
bool asciiEqualsCI(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// One ICU step from `units` into a new buffer sized by a first, measuring
// call; the old buffer is overwritten once the step is done. False when ICU
// fails.
template <typename Step>
bool step(std::u16string& units, Step run) {
    UErrorCode err = U_ZERO_ERROR;
    const int32_t need = run(units, nullptr, 0, err);
    if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR) return false;
    std::u16string out(size_t(need) + 1, u'\0');
    err = U_ZERO_ERROR;
    const int32_t made = run(units, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), err);
    WipeSecret(units);
    if (U_FAILURE(err)) {
        WipeSecret(out);
        return false;
    }
    out.resize(size_t(made));
    units.swap(out);
    return true;
}

const UChar* unitsOf(const std::u16string& s) { return reinterpret_cast<const UChar*>(s.data()); }

// FoldCase's folding of a secret (NFC, then case folding), as UTF-16 in
// buffers of our own, each overwritten once the next is made.
bool foldSecret(std::string_view utf8, std::u16string& units) {
    units.clear();
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
    if (U_FAILURE(err) || utf8.size() > (size_t(1) << 28)) return false;
    auto fromUtf8 = [&](const std::u16string&, UChar* out, int32_t cap, UErrorCode& e) {
        int32_t n = 0;
        // Invalid bytes become U+FFFD, as in FoldCase.
        u_strFromUTF8WithSub(out, cap, &n, utf8.data(), int32_t(utf8.size()), 0xFFFD, nullptr, &e);
        return n;
    };
    auto normalize = [&](const std::u16string& in, UChar* out, int32_t cap, UErrorCode& e) {
        return unorm2_normalize(nfc, unitsOf(in), int32_t(in.size()), out, cap, &e);
    };
    auto fold = [](const std::u16string& in, UChar* out, int32_t cap, UErrorCode& e) {
        return u_strFoldCase(out, cap, unitsOf(in), int32_t(in.size()), U_FOLD_CASE_DEFAULT, &e);
    };
    return step(units, fromUtf8) && step(units, normalize) && step(units, fold);
}

}  // namespace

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
    // A non-ASCII character may fold to ASCII (the Kelvin sign to "k"), so
    // only two ASCII texts can skip the full fold.
    if (isAscii(a) && isAscii(b)) return asciiEqualsCI(a, b);
    return FoldCase(a) == FoldCase(b);
}

bool SecretEqualsCI(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return asciiEqualsCI(a, b);
    std::u16string x, y;
    const bool equal = foldSecret(a, x) && foldSecret(b, y) && x == y;
    WipeSecret(x);
    WipeSecret(y);
    return equal;
}

bool ContainsCI(std::string_view hay, std::string_view needle) {
    return FoldCase(hay).find(FoldCase(needle)) != std::string::npos;
}

} // namespace platform
