#pragma once
// Text equality that ignores letter case (Unicode case folding after NFC),
// used for names, extensions, codes and labels.
#include <string>
#include <string_view>

namespace platform {

std::string FoldCase(std::string_view utf8);
bool EqualsCI(std::string_view a, std::string_view b);
// EqualsCI for secrets (typed passwords): the folded copies it makes are
// overwritten before their memory goes back.
bool SecretEqualsCI(std::string_view a, std::string_view b);
// Whether needle occurs in hay, ignoring case.
bool ContainsCI(std::string_view hay, std::string_view needle);

} // namespace platform
