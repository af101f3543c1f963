/*
 * Compares typed passwords without regard to letter case and asks for one up to three times
 * through the program's prompts, wiping each entry after its attempt.
 */
#include "shell/passwordprompt.h"

#include "platform/secret.h"
#include "platform/text.h"
#include "platform/yield.h"

namespace shell {

namespace {
constexpr const char* kPassPrompt = "パスワードを入力して下さい。\n（３回までトライできます。）";
} // namespace

bool PasswordsMatch(std::string_view typed, std::string_view expected) {
    return platform::SecretEqualsCI(typed, expected);
}

bool AskForPassword(platform::WindowRef parent, const std::string& expected) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::string typed = platform::prompts().askPassword(parent, kPassPrompt);
        // This also runs on the early return, so a matching entry is wiped too.
        const platform::WipeOnExit wipe(typed);  // the entry does not outlive the attempt
        if (PasswordsMatch(typed, expected)) return true;
        platform::Yield();
    }
    return false;
}

} // namespace shell
