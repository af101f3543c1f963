// The start-up lock: three attempts at the notebook application's start-up
// password before the program ends.
#include "shell/app.h"

#include "platform/prompts.h"
#include "platform/yield.h"
#include "shell/windows.h"

namespace shell {

inline constexpr const char* kPassPrompt = "パスワードを入力して下さい。\n（３回までトライできます。）";

bool Application::GenPassDlg(const std::string& password) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        MainWindowIface* w = Window1();
        std::string entry = platform::prompts().askPassword(w ? w->widget() : nullptr, kPassPrompt);
        // Passwords are compared exactly.
        if (entry == password) return true;
        platform::Yield();
    }
    platform::prompts().messageBox("パスワードが正しくないので、終了します。");
    return false;
}

} // namespace shell
