// The main window's document folder copy: the options sheet, the progress
// sheet, the destination dialog and the end notice on the main thread; the
// file work (FolderCopy::CopyToCloud1) on the worker Thread1; the settings
// rewrite (FolderCopy::CopyToCloud3) on the main thread once the worker has
// ended, while the progress sheet still holds the window.
#include "zovozazor/window1.h"

#include "foundation/caution.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/menubar.h"
#include "zovozazor/clouddlg.h"
#include "zovozazor/progressdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace zovozazor {

namespace {

constexpr const char* kMsgCopyDone = "コピーが終了しました。";
constexpr const char* kMsgCopyFailed = "コピーできませんでした。";
constexpr const char* kMsgPartialCopy = "途中までのコピーは次のフォルダに残してあります：";
constexpr const char* kMsgPartialWhole = "このフォルダには、コピーし終えたファイルだけが入っています。";
constexpr const char* kMsgPartialCut =
    "このフォルダの次のファイルは、途中までしかコピーされていません（削除できませんでした）：";
constexpr const char* kMsgClashes = "次の書類は、拡張子を付けた名前が既にあるため、名前を変えていません：";
constexpr const char* kMsgRenameFailures = "次の書類は、拡張子を付けられませんでした：";
constexpr const char* kMsgSkipped = "次の項目は、ファイルでもフォルダでもないため、コピーしていません：";
constexpr const char* kMsgTypesNotKept =
    "コピー先には書類の種類を保存できないため、次の書類はQuilmeret IIで開けない場合があります：";
constexpr const char* kMsgRelinkFailures = "次のリンクは、名前を変えた書類を指すように直せませんでした：";
constexpr const char* kMsgPrefRefused =
    "Quilmeret IIの書類フォルダの場所は書き換えていません。Quilmeret IIは元のフォルダを使い続けます。";
constexpr const char* kMsgMore = "ほか %1 件";
constexpr const char* kMsgNoSourceSetting = "Quilmeret IIの設定に、書類フォルダの場所がありません。";
// Entries a list of the notice names before it only counts the rest.
constexpr size_t kListedEntries = 20;

const char* failedStepText(FolderCopy::Step step) {
    switch (step) {
    case FolderCopy::Step::Done: break;
    case FolderCopy::Step::SourceMissing: return "コピー元のフォルダが見つかりません：";
    case FolderCopy::Step::InsideSource: return "コピー元のフォルダの中にはコピーできません：";
    case FolderCopy::Step::DestinationTaken: return "コピー先と同じ名前の項目が既にあります：";
    case FolderCopy::Step::NoDestinationFolder: return "コピー先のフォルダが見つかりません：";
    case FolderCopy::Step::Copy: return "ファイルをコピーできませんでした：";
    case FolderCopy::Step::Publish: return "コピーに名前を付けられませんでした：";
    }
    return "";
}

void appendLine(std::string& text, const std::string& line) {
    if (!text.empty()) text += "\n";
    text += line;
}

void appendList(std::string& text, const char* heading, const std::vector<std::string>& entries) {
    if (entries.empty()) return;
    if (!text.empty()) text += "\n";
    appendLine(text, heading);
    for (size_t i = 0; i < entries.size() && i < kListedEntries; ++i) appendLine(text, entries[i]);
    if (entries.size() > kListedEntries)
        appendLine(text, QString::fromUtf8(kMsgMore).arg(entries.size() - kListedEntries).toStdString());
}

// Why the notebook's settings file was left alone, and the place concerned.
const char* prefRefusedText(shell::PrefQuilRewrite::Outcome outcome) {
    using Outcome = shell::PrefQuilRewrite::Outcome;
    switch (outcome) {
    case Outcome::Written: break;
    case Outcome::NoFolder: return "設定フォルダが見つかりません：";
    case Outcome::NoFile: return "設定フォルダに設定ファイル（pref3、pref2、pref）がありません：";
    case Outcome::Unreadable: return "設定ファイルを読み込めませんでした：";
    case Outcome::Damaged: return "設定ファイルが壊れています：";
    case Outcome::Unfit: return "コピーの場所を設定ファイルに書き込めません（長すぎるか、使えない文字を含みます）：";
    case Outcome::WriteFailed: return "設定ファイルを書き換えられませんでした：";
    }
    return "";
}

// Why no folder stands at f: the system's cause where nothing is there (or
// a folder on the way may not be entered); 0 for an item that is no folder.
int folderFailure(const platform::FolderItem& f) {
    struct stat st {};
    return ::stat(f.path().c_str(), &st) != 0 ? errno : 0;
}

} // namespace

FolderCopy::Result Window1::Thread1_Run(const FolderCopy::Request& request) {
    return FolderCopy::CopyToCloud1(request);
}

std::pair<std::string, std::string> Window1::CopyEndNotice(const FolderCopy::Result& copy,
                                                           const FolderCopy::RewriteResult& rewrite) {
    std::string explanation;
    if (!copy.ok()) {
        appendLine(explanation, failedStepText(copy.step));
        appendLine(explanation, copy.failedPath);
        if (copy.error != 0) appendLine(explanation, platform::failureNote(copy.error));
        if (!copy.stagingFolder.empty()) {
            explanation += "\n";
            appendLine(explanation, kMsgPartialCopy);
            appendLine(explanation, copy.stagingFolder);
            if (copy.incompleteFile.empty()) {
                appendLine(explanation, kMsgPartialWhole);
            } else {
                appendLine(explanation, kMsgPartialCut);
                appendLine(explanation, copy.incompleteFile);
            }
        }
        return {kMsgCopyFailed, explanation};
    }
    appendList(explanation, kMsgClashes, copy.clashes);
    appendList(explanation, kMsgRenameFailures, copy.renameFailures);
    appendList(explanation, kMsgSkipped, copy.skipped);
    appendList(explanation, kMsgTypesNotKept, copy.typesNotKept);
    appendList(explanation, kMsgRelinkFailures, copy.relinkFailures);
    if (rewrite.outcome == FolderCopy::Rewrite::Refused) {
        if (!explanation.empty()) explanation += "\n";
        appendLine(explanation, kMsgPrefRefused);
        appendLine(explanation, prefRefusedText(rewrite.file.outcome));
        appendLine(explanation, rewrite.file.file);
        if (rewrite.file.error != 0) appendLine(explanation, platform::failureNote(rewrite.file.error));
    }
    return {kMsgCopyDone, explanation};
}

void Window1::CopyToCloud() {
    if (copying_) return;
    const std::string& sourcePath = Globals::gPrefS[Globals::gPrefS_DocFolderPosix];
    if (sourcePath.empty() || sourcePath.front() != '/') {
        Globals::gCautionDlg1(this, kMsgCopyFailed, kMsgNoSourceSetting);
        return;
    }
    const platform::FolderItem source(sourcePath);
    if (!source.isFolder()) {
        FolderCopy::Result missing;
        missing.step = FolderCopy::Step::SourceMissing;
        missing.failedPath = source.nativePath();
        missing.error = folderFailure(source);
        const auto [message, explanation] = CopyEndNotice(missing, {});
        Globals::gCautionDlg1(this, message, explanation);
        return;
    }

    CloudDlg* options = CloudDlg::Instance();
    options->Label1()->setText(QString::fromStdString(source.name()));
    const bool go = options->ShowModalWithin(this);
    const bool addExtensions = options->CheckBox1()->isChecked();
    const bool rewrite = options->CheckBox2()->isChecked();
    CloudDlg::Close();
    if (!go) return;
    pFlg1 = addExtensions;
    pFlg2 = rewrite;
    pFI = source;

    copying_ = true;
    ProgressDlg* progress = ProgressDlg::Instance();
    progress->ShowWithin(this);
    // The destination is asked for over the progress sheet, on this thread,
    // before the worker starts: the worker needs nothing else of a window.
    FolderCopy::Request request;
    request.source = pFI.nativePath();
    request.addExtensions = pFlg1;
    request.started = std::chrono::system_clock::now();
    platform::FileDialogSpec where;
    where.defaultName = pFI.name();
    where.newNameOnly = true;  // the copy never replaces anything
    const std::optional<platform::FileChoice> destination = platform::prompts().saveFile(progress, where);

    FolderCopy::Result result;
    FolderCopy::RewriteResult rewritten;
    bool copied = false;
    if (destination && !destination->path.empty()) {
        request.destination = destination->path;
        auto outcome = std::make_shared<FolderCopy::Result>();
        thread1_->setRunHandler(
            [request, outcome](const std::atomic<bool>&) { *outcome = Thread1_Run(request); });
        const QMetaObject::Connection ended = connect(thread1_, &_wrapper_Thread1::Ended, progress, [&, outcome] {
            result = *outcome;
            rewritten = FolderCopy::CopyToCloud3(result, pFlg1, pFlg2);
            progress->Finish();
        });
        copied = thread1_->Run();
        const QPointer<Window1> alive(this);
        if (copied) progress->WaitModal();
        // Deleted under its own command (never through a close): nothing
        // of it is left to reach.
        if (!alive) return;
        disconnect(ended);
    }
    // A quit closes the modal sheet first; refused, it waited for the copy.
    const bool quitAsked = progress->closeAsked();
    ProgressDlg::Close();
    copying_ = false;

    // The list follows the notebook's settings unless the user chose a
    // folder: it shows what the next copy copies.
    if (rewritten.outcome == FolderCopy::Rewrite::Written && Globals::gPrefExS[Globals::gPrefExS_DocFolder].empty())
        ShowListedFolder(platform::FolderItem(Globals::gPrefS[Globals::gPrefS_DocFolderPosix]));

    // A cancelled destination dialog copied nothing and has nothing to tell.
    if (copied) {
        const auto [message, explanation] = CopyEndNotice(result, rewritten);
        Globals::gCautionDlg1(this, message, explanation);
    }
    const bool closeAsked = closeAfterCopy_;
    closeAfterCopy_ = false;
    if (quitAsked) QMetaObject::invokeMethod(qApp, [] { shell::QuitApplication(); }, Qt::QueuedConnection);
    else if (closeAsked) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void Window1::closeEvent(QCloseEvent* e) {
    if (copying_) {
        closeAfterCopy_ = true;
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

} // namespace zovozazor
