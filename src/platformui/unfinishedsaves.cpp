#include "platformui/unfinishedsaves.h"

#include "platform/prompts.h"
#include "platformui/desktop.h"

#include <algorithm>

namespace platform {

namespace {

constexpr const char* kShowInFileManager = "Finderで表示";
constexpr const char* kClose = "閉じる";

std::string quoted(const FolderItem& f) { return "「" + f.nativePath() + "」"; }

std::string notFinished(const UnfinishedSave& save) {
    return quoted(save.document) +
           (save.laterSaveFinished ? "の以前の保存が最後まで終わっていませんでした。" : "の保存が最後まで終わっていません。");
}

constexpr const char* kUntilRemoved =
    "必要がなくなったら削除してください（それまでは、起動したときとこの書類を開いたときにお知らせします）。";

// Until the user removes the file or files named.
std::string toldUntilRemoved(size_t files) {
    return std::string(files > 1 ? "これらのファイルは" : "このファイルは") + "、" + kUntilRemoved;
}

// The same, for files older than the document now.
std::string olderAndToldUntilRemoved(size_t files) {
    return std::string(files > 1 ? "これらのファイルは、どれも" : "このファイルは") + "書類の今の内容より古いものです。" +
           kUntilRemoved;
}

std::string quotedList(const std::vector<FolderItem>& files) {
    std::string names;
    for (const FolderItem& f : files) names += (names.empty() ? "" : "、") + quoted(f);
    return names;
}

// For copies beside a document that no note of the user's own names, or
// that a note names on a disk that nothing tells from another: whether
// they hold a document of the document's kind, where that was judged.
std::string mayBeTheOldContents(const std::vector<FolderItem>& copies, bool sameKind) {
    return quotedList(copies) + (sameKind ? "に同じ種類の書類があります。" : "にファイルがあります。") +
           "保存が最後まで終わらなかったときに残った、保存する前の内容かもしれません。";
}

// A file under a name that begins with a dot, which file managers hide.
std::string quotedShown(const FolderItem& f) {
    return quoted(f) + (f.name().starts_with(".") ? "（隠しファイル）" : "");
}

// The files the save was writing that it left: the whole new contents
// under the save's temporary name, or, where nothing tells them as its
// own, what may be the new contents, or the copy of the old ones it was
// making.
std::string whatWasLeft(const std::vector<LeftFile>& left) {
    std::vector<FolderItem> whole, fresh, copying;
    for (const LeftFile& f : left) (f.whole ? whole : f.oldContents ? copying : fresh).push_back(f.file);
    std::string text;
    for (const FolderItem& f : whole) text += "保存していた新しい内容は、すべて" + quotedShown(f) + "に残っています。";
    if (!fresh.empty())
        text += quotedList(fresh) + "に、保存の途中で書いていたファイルが残っています。"
                                    "保存していた新しい内容が入っているかもしれません。";
    if (!copying.empty())
        text += quotedList(copying) + "に、保存する前の内容を写している途中だったファイルが残っています。";
    return text;
}

// Whether the save ended before it changed the document: it left the
// whole new contents under its temporary name, and nothing else.
bool endedBeforeTheDocument(const UnfinishedSave& save) {
    return save.copy.isNull() && !save.left.empty() &&
           std::all_of(save.left.begin(), save.left.end(), [](const LeftFile& f) { return f.whole; });
}

// What a save that a later one of the document overtook left, older than
// the document now: the copy of its contents from before that save, where
// it was written into, and the files that save was writing.
std::string whatAnEarlierSaveLeft(const UnfinishedSave& save, bool sameKind) {
    std::string text = "その後の保存は最後まで終わっていて、書類はそれより新しい内容になっています。";
    if (!save.copy.isNull() && save.mayBe)
        text += quoted(save.copy) + (sameKind ? "に同じ種類の書類があります。" : "にファイルがあります。") +
                "終わらなかった保存をする前の内容かもしれません。";
    else if (!save.copy.isNull())
        text += "終わらなかった保存をする前の内容は、そのまま" + quoted(save.copy) + "に残っています。";
    std::vector<FolderItem> fresh, copying;
    for (const LeftFile& f : save.left) {
        if (f.whole) text += "終わらなかった保存で書いていた内容は、すべて" + quotedShown(f.file) + "に残っています。";
        else (f.oldContents ? copying : fresh).push_back(f.file);
    }
    if (!fresh.empty()) text += quotedList(fresh) + "に、終わらなかった保存の途中で書いていたファイルが残っています。";
    if (!copying.empty())
        text += quotedList(copying) + "に、終わらなかった保存をする前の内容を写している途中だったファイルが残っています。";
    return text + olderAndToldUntilRemoved(save.left.size() + (save.copy.isNull() ? 0 : 1));
}

std::string whereTheOldContentsAre(const UnfinishedSave& save, bool sameKind = false) {
    if (save.laterSaveFinished) return whatAnEarlierSaveLeft(save, sameKind);
    const std::string torn = "保存の途中でプログラムが終了したため、書類の一部だけが新しい内容になっているおそれがあります。";
    std::string text;
    if (endedBeforeTheDocument(save)) text = "書類は保存する前の内容のままです。" + whatWasLeft(save.left);
    else if (save.copy.isNull()) text = whatWasLeft(save.left);
    else if (save.mayBe) text = torn + mayBeTheOldContents({save.copy}, sameKind) + whatWasLeft(save.left);
    else text = torn + "保存する前の内容は、そのまま" + quoted(save.copy) + "に残っています。" + whatWasLeft(save.left);
    return text + toldUntilRemoved(save.left.size() + (save.copy.isNull() ? 0 : 1));
}

// The file whose folder the notice's "Finderで表示" shows.
const FolderItem& shownFile(const UnfinishedSave& save) {
    return save.copy.isNull() && !save.left.empty() ? save.left.front().file : save.copy;
}

// Shows spec with the buttons of the notice: "Finderで表示" shows the
// folder of the copy.
void tell(QWidget* parent, DialogSpec spec, const FolderItem& copy) {
    spec.icon = DialogIcon::Caution;
    spec.alternateButton = kShowInFileManager;
    spec.actionButton = kClose;
    if (prompts().showDialog(parent, spec) != DialogResult::Alternate) return;
    const FolderItem folder = copy.parent();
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
        tell(parent, spec, shownFile(save));
    }
}

bool TellUnreadableUnfinished(QWidget* parent, const FolderItem& document, const std::string& message,
                              const std::string& why, const std::function<bool(const FolderItem&)>& sameKind) {
    const std::vector<UnfinishedSave> saves = unfinishedSaves(document);
    for (const UnfinishedSave& save : saves) {
        DialogSpec spec;
        spec.message = message;
        spec.explanation = why + notFinished(save) + whereTheOldContentsAre(save, save.mayBe && sameKind && sameKind(save.copy));
        tell(parent, spec, shownFile(save));
    }
    if (!saves.empty() || !sameKind) return !saves.empty();
    std::vector<FolderItem> copies = copiesUnderItsNames(document);
    std::erase_if(copies, [&](const FolderItem& copy) { return !sameKind(copy); });
    if (copies.empty()) return false;
    DialogSpec spec;
    spec.message = message;
    spec.explanation = why + mayBeTheOldContents(copies, true);
    tell(parent, spec, copies.front());
    return true;
}

} // namespace platform
