#pragma once
// The prompts shown as real Qt dialogs. A dialog with a parent window is
// window-modal (a sheet); without one it is application-modal.
#include "platform/prompts.h"

#include <string>
#include <vector>

class QFileDialog;
class QLineEdit;
class QObject;
class QTranslator;

namespace platform {

// Loads Qt's own Japanese texts (the buttons and labels of Qt's dialogs)
// from Qt's translations folder and installs them in the application; the
// translator belongs to `owner`. nullptr when no translation is installed
// here; Qt's dialogs then stay in English.
QTranslator* InstallQtJapanese(QObject* owner);

// What a save dialog with allowed extensions returns for the typed path: the
// path itself when its name ends in one of them (letter case ignored), else
// the path with the first one added. No extensions: the path as typed.
std::string SavePathWithExtension(const std::string& path, const std::vector<std::string>& extensions);

// Limits a file dialog to files of the extensions (letter case ignored, as
// the file types are matched elsewhere); none: every file.
void SetExtensionFilter(QFileDialog& dialog, const std::vector<std::string>& extensions);

// The text typed into a password field, as UTF-8; the field is emptied and
// the characters it held are overwritten (see secret.h), so that the
// returned text is the entry's only copy.
std::string TakePasswordEntry(QLineEdit* field);

class QtPrompts : public Prompts {
public:
    DialogResult showDialog(WindowRef parent, const DialogSpec& spec) override;
    void messageBox(const std::string& text) override;
    std::string askPassword(WindowRef parent, const std::string& prompt) override;
    std::optional<FileChoice> openFile(WindowRef parent, const FileDialogSpec& spec) override;
    std::optional<FileChoice> saveFile(WindowRef parent, const FileDialogSpec& spec) override;
    std::optional<std::string> selectFolder(WindowRef parent, const FileDialogSpec& spec) override;
};

} // namespace platform
