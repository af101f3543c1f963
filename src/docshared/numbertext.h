#pragma once
// Numbers and fields held as text in container entries: the framework's
// text-to-number reading and its field splitting, as card and board
// documents use them.
#include <cstdint>
#include <string>
#include <string_view>

namespace docshared {

// The framework's text-to-number reading: the number the text begins with
// (after leading spaces and tabs: an optional sign, digits, an optional
// fraction and exponent), 0 when it begins with none. Never fails.
double TextToNumber(std::string_view text);
// The same, truncated toward zero to an integer (clamped to the int64 range).
int64_t TextToInteger(std::string_view text);
// A double truncated toward zero to an integer; NaN gives 0, values beyond
// the int64 range are clamped.
int64_t TruncateToInteger(double value);

// Field n (from 1) of a text split at a separator: the text between the
// (n-1)-th and the n-th separator; empty when there are fewer fields.
std::string NthField(std::string_view text, std::string_view separator, int64_t n);

} // namespace docshared
