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
    "設定ファイル「pref2」を書き換えられなかったため、Quilmeret IIの書類フォルダの場所は元のままです。";
constexpr const char* kMsgMore = "ほか %1 件";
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

} // namespace

FolderCopy::Result Window1::Thread1_Run(const FolderCopy::Request& request) {
    return FolderCopy::CopyToCloud1(request);
}

std::pair<std::string, std::string> Window1::CopyEndNotice(const FolderCopy::Result& copy,
                                                           FolderCopy::Rewrite rewrite) {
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
    if (rewrite == FolderCopy::Rewrite::Refused) {
        if (!explanation.empty()) explanation += "\n";
        appendLine(explanation, kMsgPrefRefused);
    }
    return {kMsgCopyDone, explanation};
}

void Window1::CopyToCloud() {
    if (copying_) return;
    const platform::FolderItem source(Globals::gPrefS[Globals::gPrefS_DocFolderPosix]);
    if (source.nativePath().empty() || source.nativePath().front() != '/' || !source.exists()) return;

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
    const std::optional<platform::FileChoice> destination = platform::prompts().saveFile(progress, where);

    FolderCopy::Result result;
    FolderCopy::Rewrite rewritten = FolderCopy::Rewrite::NotAsked;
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
