#include "platformui/unfinishedsaves.h"

#include "platform/prompts.h"
#include "platformui/desktop.h"

namespace platform {

namespace {

constexpr const char* kShowInFileManager = "Finderで表示";
constexpr const char* kClose = "閉じる";

std::string quoted(const FolderItem& f) { return "「" + f.nativePath() + "」"; }

} // namespace

void TellUnfinishedSaves(QWidget* parent, const FolderItem& document) {
    for (const UnfinishedSave& save : unfinishedSaves(document)) {
        DialogSpec spec;
        spec.icon = DialogIcon::Caution;
        spec.message = quoted(save.document) + "の保存が最後まで終わっていません。";
        spec.explanation = "保存の途中でプログラムが終了したため、書類の一部だけが新しい内容になっているおそれがあります。"
                           "保存する前の内容は、そのまま" +
                           quoted(save.copy) +
                           "に残っています。このファイルは、必要がなくなったら削除してください"
                           "（それまでは、起動したときとこの書類を開いたときにお知らせします）。";
        spec.alternateButton = kShowInFileManager;
        spec.actionButton = kClose;
        if (prompts().showDialog(parent, spec) != DialogResult::Alternate) continue;
        const FolderItem folder = save.copy.parent();
        OpenWithDesktop(folder.nativePath(), [folder] {
            prompts().messageBox(quoted(folder) + "をファイルマネージャで開けませんでした。");
        });
    }
}

} // namespace platform
