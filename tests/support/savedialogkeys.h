#pragma once
// The program's real save dialog driven from the keyboard, as a user drives
// it: the name field has the focus, the typed name replaces the suggested
// one, Return saves. Pair it with platform::QtPrompts installed.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// Shows the window and makes it the active one, as a click on it does, so
// that its menu shortcuts act and its focused field has the focus; false
// when the platform never activated it (bounded event-loop turns).
bool showActive(QWidget* window);

// How the dialog's own "replace?" question is to be answered; NotAsked
// means it must not come. A question of the caller's own (in place of the
// dialog's) is answered with Return (its default button) or by clicking the
// button captioned SaveDialogKeys::press.
enum class Replace { NotAsked, Yes, No, Return, Named };

// How the user saves once the name is typed.
enum class SaveBy { Return, ClickingSave };

// What the user met on the way.
struct SaveDialogKeys {
    bool dialogShown = false;
    bool nameFieldHadFocus = false;
    QString question;  // the replace question, empty when none came
    QString explanation;  // its informative text
    QStringList buttons;  // its buttons' captions
    QString answer;    // the caption of the button that answered it
    QString press;     // Replace::Named: the caption to click
    int questions = 0;  // how many questions came
    bool linesWhole = false;  // every line of its text shown on one line
    // Ends the wait for a dialog that never came along with the record.
    QObject guard;
};

// Arms the next save dialog: types `typed` into its focused name field
// (Japanese through the input method's commit) and presses Return, or
// clicks the save button (which takes the focus). A replace question
// (expected by `replace`) is answered by clicking its button; after "いいえ"
// the user leaves the dialog with Escape. `record` must live until the
// dialog has closed.
void typeIntoNextSaveDialog(const QString& typed, Replace replace, SaveDialogKeys& record,
                            SaveBy by = SaveBy::Return);

// What the user met opening a file through the open panel with its
// encoding pop-up (a sheet over the window).
struct OpenPanelKeys {
    bool panelShown = false;
    QString question;       // the question that came after it, empty when none came
    QString defaultButton;  // the caption of its default button, which Return pressed
    QStringList buttons;    // its buttons' captions
};

// Drives the open panel now shown over `window` from the keyboard: the
// encoding pop-up moved to `row` with the arrow keys, `path` typed into the
// name field, Return. A question that comes then (at most one) is answered
// with Return.
OpenPanelKeys openThroughPanelByKeys(QWidget* window, int row, const QString& path);

} // namespace testsupport
