#include "platformui/unfinishedsaves.h"

#include "platform/prompts.h"
#include "platformui/desktop.h"

namespace platform {

namespace {

constexpr const char* kShowInFileManager = "Finderで表示";
constexpr const char* kClose = "閉じる";

std::string quoted(const FolderItem& f) { return "「" + f.nativePath() + "」"; }

std::string notFinished(const UnfinishedSave& save) { return quoted(save.document) + "の保存が最後まで終わっていません。"; }

std::string whereTheOldContentsAre(const UnfinishedSave& save) {
    return "保存の途中でプログラムが終了したため、書類の一部だけが新しい内容になっているおそれがあります。"
           "保存する前の内容は、そのまま" +
           quoted(save.copy) +
           "に残っています。このファイルは、必要がなくなったら削除してください"
           "（それまでは、起動したときとこの書類を開いたときにお知らせします）。";
}

// Shows spec with the buttons of the notice: "Finderで表示" shows the
// folder of the save's copy.
void tell(QWidget* parent, DialogSpec spec, const UnfinishedSave& save) {
    spec.icon = DialogIcon::Caution;
    spec.alternateButton = kShowInFileManager;
    spec.actionButton = kClose;
    if (prompts().showDialog(parent, spec) != DialogResult::Alternate) return;
    const FolderItem folder = save.copy.parent();
    OpenWithDesktop(folder.nativePath(), [folder] {
        prompts().messageBox(quoted(folder) + "をファイルマネージャで開けませんでした。");
    });
}

} // namespace

void TellUnfinishedSaves(QWidget* parent, const FolderItem& document) {
    for (const UnfinishedSave& save : unfinishedSaves(document)) {
        DialogSpec spec;
        spec.message = notFinished(save);
        spec.explanation = whereTheOldContentsAre(save);
        tell(parent, spec, save);
    }
}

bool TellUnreadableUnfinished(QWidget* parent, const FolderItem& document, const std::string& message,
                              const std::string& why) {
    const std::vector<UnfinishedSave> saves = unfinishedSaves(document);
    for (const UnfinishedSave& save : saves) {
        DialogSpec spec;
        spec.message = message;
        spec.explanation = why + notFinished(save) + whereTheOldContentsAre(save);
        tell(parent, spec, save);
    }
    return !saves.empty();
}

} // namespace platform
