/*
 * Reads the number that text begins with by scanning the longest valid prefix by hand. Only that
 * span goes to std::from_chars, and the sign is handled apart. Integers come from truncating and
 * clamping that double. NthField splits text by repeated find of the separator.
 */
#include "docshared/numbertext.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace docshared {

double TextToNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    size_t intDigits = i - digitsStart;
    size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        fracDigits = j - i - 1;
        // A "." with no digits on either side is not taken. Text such as "." or "-.x" then reads
        // as 0.
        if (intDigits + fracDigits > 0) i = j;
    }
    if (intDigits + fracDigits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expStart = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        // An "e" with no digits after it is left out, so "12e" reads as 12.
        if (j > expStart) i = j;
    }
    // from_chars takes no leading '+' and ignores the locale.
    size_t from = start;
    bool negative = false;
    // The sign is put back after parsing, so "-1e999" gives negative infinity.
    if (text[from] == '+' || text[from] == '-') {
        negative = text[from] == '-';
        ++from;
    }
    double value = 0.0;
    auto res = std::from_chars(text.data() + from, text.data() + i, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large: infinity; too small: zero. Tell them apart by the exponent.
        size_t e = std::string_view(text.data() + from, i - from).find_first_of("eE");
        // Out of range with an exponent whose first character is '-', as in "1e-999", is underflow
        // and gives 0. "1e999" gives infinity.
        bool tiny = e != std::string_view::npos && text.substr(from + e + 1, 1) == "-";
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int64_t TruncateToInteger(double value) {
    if (std::isnan(value)) return 0;
    // This literal is the double 2^63. The cast would overflow at or beyond it, so such values
    // clamp.
    if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int64_t TextToInteger(std::string_view text) { return TruncateToInteger(TextToNumber(text)); }

std::string NthField(std::string_view text, std::string_view separator, int64_t n) {
    // A non-positive n gives empty text. An empty separator makes the whole text field 1 and
    // leaves no other field.
    if (n < 1 || separator.empty()) return n == 1 ? std::string(text) : std::string();
    size_t start = 0;
    for (int64_t k = 1; k < n; ++k) {
        size_t sep = text.find(separator, start);
        if (sep == std::string_view::npos) return std::string();
        start = sep + separator.size();
    }
    size_t end = text.find(separator, start);
    // The last field runs to the end of the text: field 3 of "a:b:c" is "c", and field 4 is empty.
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

} // namespace docshared
