#pragma once
// The one rule by which typed passwords are compared, and the three-attempt
// password prompt that the start-up lock and the document checks share.
// Passwords are never logged, shown or kept beyond the comparison: every
// copy of a typed one is overwritten once it is used (platform/secret.h).
#include <string>
#include <string_view>

#include "platform/prompts.h"

namespace shell {

// Whether a typed password is the expected one, letter case aside (Unicode
// case folding), as the notebook application accepts it. Nothing is trimmed
// or converted otherwise.
bool PasswordsMatch(std::string_view typed, std::string_view expected);

// Asks for the expected password with the password prompt over parent (none:
// application-modal), up to three times; true as soon as it is typed, false
// after the third wrong or dismissed prompt. Shows no message of its own.
bool AskForPassword(platform::WindowRef parent, const std::string& expected);

} // namespace shell
