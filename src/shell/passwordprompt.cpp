#include "shell/passwordprompt.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/yield.h"

namespace shell {

namespace {
constexpr const char* kPassPrompt = "パスワードを入力して下さい。\n（３回までトライできます。）";
} // namespace

bool PasswordsMatch(std::string_view typed, std::string_view expected) { return platform::EqualsCI(typed, expected); }

bool AskForPassword(platform::WindowRef parent, const std::string& expected) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::string typed = platform::prompts().askPassword(parent, kPassPrompt);
        const bool match = PasswordsMatch(typed, expected);
        // The entry does not outlive the attempt.
        std::fill(typed.begin(), typed.end(), '\0');
        if (match) return true;
        platform::Yield();
    }
    return false;
}

} // namespace shell
