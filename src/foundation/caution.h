#pragma once
// Caution dialogs: message dialogs with the caution icon, shown as a sheet
// over a window (or free-standing when no window is given), through which the
// program asks questions, reports failures met while working in a window and
// announces the end of an operation.
#include <cstdint>
#include <string>

#include "platform/prompts.h"

namespace Globals {

// Asks and answers which button was pressed: 0 the alternate-action button
// (also when none of the three was pressed), 1 the cancel button, 2 the
// action button.
//   kind 1: only the action button, captioned "閉じる";
//   kind 2: cancel "キャンセル" and action s3;
//   kind 3: alternate s1, cancel s2, action s3;
//   any other kind: a new dialog's buttons (the action button only, with the
//   platform's own caption).
int64_t gCautionDlg(platform::WindowRef window, int64_t kind, const std::string& s1,
                    const std::string& s2, const std::string& s3, const std::string& message,
                    const std::string& explanation);

// Tells: one "閉じる" button.
void gCautionDlg1(platform::WindowRef window, const std::string& message, const std::string& explanation);

} // namespace Globals
