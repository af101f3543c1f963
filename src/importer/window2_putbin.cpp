// The conversion of a converter window's text into a new serialized card or
// board document: the kind of the text, the save dialog, the builders and
// the savers, one conversion at a time.
#include "importer/window2.h"

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "doctext/doctext.h"
#include "foundation/caution.h"
#include "foundation/globals.h"
#include "importer/ical.h"
#include "importer/icaldlg.h"
#include "importer/scratchfile.h"
#include "importer/targetholdings.h"
#include "importer/textreaders.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/converterwindows.h"
#include "shell/filetypes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QRadioButton>

namespace importer {

namespace {

constexpr const char* kMsgFormat = "データの形式が適正でないため、変換できません。";
constexpr const char* kMsgFormatHint = "書類の場合は書式、データの場合はファイル名を見直して下さい。";
constexpr const char* kMsgScratch = "処理に必要な一時ファイルの取得に失敗しました。";
constexpr const char* kMsgNotSaved = "ファイルを書き出せませんでした。";
constexpr const char* kMsgTooManyCards = "カードが多すぎるため、変換できません。";
constexpr const char* kMsgTooManyCardsHint = "1つの書類に入るカードは65535枚までです。テキストを分けて変換して下さい。";
constexpr const char* kMsgTooLarge = "書類のテキストが64MBを超えるため、書類を作りませんでした。";
constexpr const char* kMsgBusy = "書類に変換している途中のため、変換できません。";
constexpr const char* kMsgNoClose = "書類に変換している途中のため、ウインドウを閉じられません。";
constexpr const char* kMsgStopped = "変換を中止しました。";
constexpr const char* kMsgStoppedNothing = "書類は書き出していません。";
constexpr const char* kMsgStoppedKept = "」は元のままです。";
constexpr const char* kConvFolder = "Conv Test";

constexpr int64_t kPollsPerClockRead = 32;
constexpr qint64 kEventsIntervalMs = 40;

bool gRunning = false;

// Refuses every close of the window it watches (the close box, Command-W),
// saying why: the window stays while its conversion runs, and Escape stops
// the conversion first. (A quit is refused before any window closes.)
class KeepOpen : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Close) return false;
        e->ignore();
        Globals::gCautionDlg1(qobject_cast<QWidget*>(watched), kMsgNoClose, shell::kConvertingHint);
        return true;
    }
};

// Marks the one conversion of the program as running, and as the one of
// its window, for its lifetime; the window stays open meanwhile.
class RunGuard {
public:
    RunGuard(QWidget& window, Window2::Conversion*& slot, Window2::Conversion& conversion) : slot_(slot) {
        gRunning = true;
        slot_ = &conversion;
        window.installEventFilter(&keepOpen_);
    }
    ~RunGuard() {
        slot_ = nullptr;
        gRunning = false;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    Window2::Conversion*& slot_;
    KeepOpen keepOpen_;  // its filter goes with it
};

// The number a text begins with (an optional sign, digits and a fraction);
// 0 when it begins with none.
double leadingReal(const std::string& s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    double v = 0;
    bool digits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true) v = v * 10 + (s[i] - '0');
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10, digits = true) v += (s[i] - '0') * scale;
    }
    if (!digits) return 0;
    return negative ? -v : v;
}

// The extension of a file type without its dot.
std::string extensionOf(const FileTypes::FileTypeRef& type) {
    if (!type || type->Extensions.size() < 2) return {};
    return type->Extensions.substr(1);
}

// The folder "Conv Test" beside the application, when there is one.
std::string convFolder() {
    const platform::FolderItem app = platform::BundleContents().parent();
    const platform::FolderItem f = app.isNull() ? platform::FolderItem() : app.parent().child(kConvFolder);
    return f.isFolder() ? f.nativePath() : std::string();
}

} // namespace

bool Window2::conversionRunning() { return gRunning; }

RunControl Window2::control() {
    if (!conversion_) return {};
    Conversion* running = conversion_;
    return RunControl(
        &running->stop,
        [running] {
            // The clock is read only every so many yield points: they come often.
            if (running->sinceEvents.isValid() && (++running->polls % kPollsPerClockRead != 0 ||
                                                   running->sinceEvents.elapsed() < kEventsIntervalMs))
                return;
            running->sinceEvents.start();
            QCoreApplication::processEvents();
        },
        [this, running](RunPhase phase) {
            running->phase = phase;
            running->sinceEvents.invalidate();  // the events are handled at once
            if (phase == RunPhase::Ended) showRunning(false);
        });
}

std::optional<RunPhase> Window2::runningPhase() const {
    if (!conversion_) return std::nullopt;
    return conversion_->phase;
}

Window2::TextKind Window2::ClassifyText(const std::string& text) {
    if (IsCardHeaderLine(text)) return TextKind::Card;
    const std::string first = text.substr(0, text.find('\t'));
    const double v = leadingReal(first);
    if (v >= double(BoardDay::kFirstYear) && v <= double(BoardDay::kLastYear)) return TextKind::Board;
    if (platform::EqualsCI(text.substr(0, 6), "BEGIN:")) return TextKind::ICal;
    return TextKind::None;
}

Window2::PutBinResult Window2::PutBin(const std::string& text) {
    // A second conversion (another window's button, a close question, a
    // command) while one runs, also inside its dialogs, is refused.
    if (gRunning) {
        Globals::gCautionDlg1(this, kMsgBusy, shell::kConvertingHint);
        return PutBinResult::Busy;
    }
    Conversion conversion;
    const RunGuard running(*this, conversion_, conversion);
    const uint64_t editsBefore = edits_;

    const TextKind kind = ClassifyText(text);
    if (kind == TextKind::None) {
        Globals::gCautionDlg1(this, kMsgFormat, kMsgFormatHint);
        return PutBinResult::Refused;
    }
    bool card = kind == TextKind::Card;
    if (kind == TextKind::ICal) {
        const int64_t choice = GenICalDlg();
        if (choice == 0) return PutBinResult::Cancelled;
        card = choice == 1;
    }
    const std::optional<platform::FolderItem> file = askTarget(card);
    if (!file) return PutBinResult::Cancelled;
    const PutBinResult result = write(kind, card, *file, text);
    if (result == PutBinResult::Written && edits_ == editsBefore) wChanged(false);
    return result;
}

Window2::PutBinResult Window2::write(TextKind kind, bool card, const platform::FolderItem& file,
                                     const std::string& text) {
    // From here to its end the conversion shows that it runs.
    struct RunningLine {
        Window2& w;
        explicit RunningLine(Window2& window) : w(window) {
            w.showRunning(true);
            w.runningLine_->repaint();
        }
        ~RunningLine() { w.showRunning(false); }
    } line(*this);
    switch (kind) {
    case TextKind::Card: return PutBin_Card(file, text);
    case TextKind::Board: return PutBin_Board(file, text);
    default: return PutBin_iCal(file, card, text);
    }
}

// The save dialog over the window: the title as the name, the serialized
// kind's extension (the dialog completes the name with it, before it asks
// about an earlier file of that name).
std::optional<platform::FolderItem> Window2::askTarget(bool card) {
    const std::string extension = extensionOf(card ? FileTypes::CardExtSerial() : FileTypes::BoardExtSerial());
    platform::FileDialogSpec spec;
    spec.startFolder = convFolder();
    spec.defaultName = title_;
    if (!extension.empty()) spec.extensions = {extension};
    // A document there holding what the converted one will not is asked
    // about by name, in place of the dialog's own question.
    spec.replaceQuestion = [card](const std::string& path) {
        return ReplaceQuestion(platform::FolderItem(path), card);
    };
    const std::optional<platform::FileChoice> choice = platform::prompts().saveFile(this, spec);
    if (!choice || choice->path.empty() || choice->path.front() != '/') return std::nullopt;
    return platform::FolderItem(choice->path);
}

Window2::PutBinResult Window2::writeFailed(const platform::FolderItem& file) {
    showRunning(false);
    // The document's save answers only true or false: the cause is the
    // one its write ended with.
    const int error = platform::lastWriteFailure();
    Globals::gCautionDlg1(this, kMsgNotSaved,
                          file.nativePath() + (error != 0 ? "\n" + platform::failureNote(error) : std::string()));
    return PutBinResult::Failed;
}

Window2::PutBinResult Window2::finished(SaveOutcome outcome, const platform::FolderItem& file) {
    switch (outcome) {
    case SaveOutcome::Saved: return PutBinResult::Written;
    case SaveOutcome::TooLarge: return tooLarge(file);
    case SaveOutcome::Stopped: return stopped(file);
    case SaveOutcome::WriteFailed: break;
    }
    return writeFailed(file);
}

namespace {

// What became of the target of a conversion that wrote nothing: an earlier
// file there is kept as it was.
std::string targetKept(const platform::FolderItem& file) {
    return file.exists() ? "「" + file.name() + kMsgStoppedKept : std::string(kMsgStoppedNothing);
}

} // namespace

// A document whose text the main window could not show is not made.
Window2::PutBinResult Window2::tooLarge(const platform::FolderItem& file) {
    showRunning(false);
    Globals::gCautionDlg1(this, kMsgTooLarge, targetKept(file));
    return PutBinResult::Refused;
}

// The target is as it was: a save that is stopped writes nothing, and an
// earlier file there is kept.
Window2::PutBinResult Window2::stopped(const platform::FolderItem& file) {
    showRunning(false);
    Globals::gCautionDlg1(this, kMsgStopped, targetKept(file));
    return PutBinResult::Stopped;
}

// More cards than a card document holds, from card text or from events.
Window2::PutBinResult Window2::tooManyCards() {
    showRunning(false);
    Globals::gCautionDlg1(this, kMsgTooManyCards, kMsgTooManyCardsHint);
    return PutBinResult::Refused;
}

Window2::PutBinResult Window2::PutBin_Card(const platform::FolderItem& file, const std::string& text) {
    CardDB doc;
    doc.InitAppClassEx();
    const RunControl run = control();
    switch (PutCardText(text, doc, run)) {
    case CardTextResult::TooManyPages: return tooManyCards();
    case CardTextResult::Stopped: return stopped(file);
    case CardTextResult::Read: break;
    }
    doc.pDoc = file;
    return finished(CheckAndSave(
                        run, [&](const std::function<bool()>& stop) { return doctext::TextFits(doc, stop); },
                        [&](const std::function<bool()>& stop) { return doc.SaveAndDiscard(stop); }),
                    file);
}

Window2::PutBinResult Window2::PutBin_Board(const platform::FolderItem& file, const std::string& text) {
    BoardDB board;
    board.InitAppBclassEx();
    const RunControl run = control();
    switch (PutBoardText(text, board, run)) {
    case BoardTextResult::TooLarge: return tooLarge(file);
    case BoardTextResult::Stopped: return stopped(file);
    case BoardTextResult::Read: break;
    }
    board.pDoc = file;
    return finished(CheckAndSave(
                        run, [&](const std::function<bool()>& stop) { return doctext::TextFits(board, stop); },
                        [&](const std::function<bool()>& stop) { return board.SaveAndDiscard(stop); }),
                    file);
}

Window2::PutBinResult Window2::PutBin_iCal(const platform::FolderItem& file, bool isCard, const std::string& text) {
    ScratchFile scratch;
    if (!scratch.make(text)) {
        Globals::gCautionDlg1(this, kMsgScratch, "");
        return PutBinResult::Failed;
    }
    // A large text takes a while to hand over: an Escape meanwhile stops here.
    if (control().stopped()) return stopped(file);
    // The reader shows its own messages (a document too large to show is told
    // here); the scratch file goes with `scratch`.
    iCal reader(this, control());
    switch (reader.Execute(scratch.file(), file, isCard)) {
    case iCal::Outcome::Saved: return PutBinResult::Written;
    case iCal::Outcome::WriteFailed: return writeFailed(file);
    case iCal::Outcome::Stopped: return stopped(file);
    case iCal::Outcome::TooLarge: return tooLarge(file);
    case iCal::Outcome::TooManyCards: return tooManyCards();
    default: return PutBinResult::NotWritten;
    }
}

int64_t Window2::GenICalDlg() {
    // Over this window (centred on it), modal for the whole program.
    iCalDlg dlg(this);
    dlg.LoadOptions();
    if (const ICalDlgHook& answer = iCalDlgHook()) answer(dlg);
    else dlg.exec();
    if (!dlg.pRet) return 0;
    dlg.StoreOptions();
    return dlg.RadioButton1()->isChecked() ? 1 : 2;
}

} // namespace importer
