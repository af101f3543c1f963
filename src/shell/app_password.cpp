// The start-up lock: three attempts at the notebook application's start-up
// password before the program ends.
#include "shell/app.h"

#include "platform/prompts.h"
#include "shell/passwordprompt.h"
#include "shell/windows.h"

namespace shell {

bool Application::GenPassDlg(const std::string& password) {
    MainWindowIface* w = Window1();
    if (AskForPassword(w ? w->widget() : nullptr, password)) return true;
    platform::prompts().messageBox("パスワードが正しくないので、終了します。");
    return false;
}

} // namespace shell
