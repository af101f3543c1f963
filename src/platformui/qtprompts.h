#pragma once
// The prompts shown as real Qt dialogs. A dialog with a parent window is
// window-modal (a sheet); without one it is application-modal.
#include "platform/prompts.h"

namespace platform {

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
