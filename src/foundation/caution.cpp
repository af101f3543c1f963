/*
 * Builds a caution-icon dialog spec whose buttons depend on a kind number, shows it over the
 * window through the platform prompts, and maps the pressed button to the caller's numbers.
 */
#include "foundation/caution.h"

namespace Globals {

namespace {
constexpr const char* kClose = "閉じる";
constexpr const char* kCancel = "キャンセル";
constexpr const char* kPlatformDefaultCaption = "OK";
} // namespace

int64_t gCautionDlg(platform::WindowRef window, int64_t kind, const std::string& s1,
                    const std::string& s2, const std::string& s3, const std::string& message,
                    const std::string& explanation) {
    platform::DialogSpec spec;
    // Only the buttons set here are offered; kind 1 offers the action button alone, so it can only
    // answer 2 or 0.
    switch (kind) {
    case 1:
        spec.actionButton = kClose;
        break;
    case 2:
        spec.cancelButton = kCancel;
        spec.actionButton = s3;
        break;
    case 3:
        spec.alternateButton = s1;
        spec.cancelButton = s2;
        spec.actionButton = s3;
        break;
    default:
        // A new dialog as it comes: its action button alone.
        spec.actionButton = kPlatformDefaultCaption;
        break;
    }
    spec.icon = platform::DialogIcon::Caution;
    spec.message = message;
    spec.explanation = explanation;
    // Cancel gives 1 and Action gives 2. Alternate and a dismissal with no button both fall
    // through to 0, so a caller cannot tell them apart; for kind 3, pressing s1 answers 0.
    switch (platform::prompts().showDialog(window, spec)) {
    case platform::DialogResult::Cancel:
        return 1;
    case platform::DialogResult::Action:
        return 2;
    case platform::DialogResult::Alternate:
    case platform::DialogResult::SecondAlternate:  // never offered here
    case platform::DialogResult::None:
        break;
    }
    return 0;
}

void gCautionDlg1(platform::WindowRef window, const std::string& message, const std::string& explanation) {
    platform::DialogSpec spec;
    spec.icon = platform::DialogIcon::Caution;
    spec.actionButton = kClose;
    spec.message = message;
    spec.explanation = explanation;
    // The answer is dropped: with one button there is nothing to choose.
    platform::prompts().showDialog(window, spec);
}

} // namespace Globals
