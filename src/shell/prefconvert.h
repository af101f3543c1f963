#pragma once
// The conversions the notebook preference readers apply to what they read:
// colon-form paths and POSIX paths, and the oldest generation's Shift-JIS
// strings.
#include <string>

namespace shell {

// POSIX path -> colon-form path ("" for "").
std::string PosixToColonPath(const std::string& posix);
// Colon-form path -> POSIX path ("" for "").
std::string ColonToPosixPath(const std::string& colon);
// Shift-JIS bytes -> UTF-8.
std::string ShiftJisToUtf8(const std::string& sjis);

} // namespace shell
