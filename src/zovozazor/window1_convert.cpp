// Documents to text: the selected document shown in the text view, the
// shown text saved as a text file, and a document's text handed to a
// converter window (double click, open-document command).
#include "zovozazor/window1.h"

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "docshared/documenttext.h"
#include "docshared/passwordcheck.h"
#include "docshared/serialresult.h"
#include "foundation/caution.h"
#include "platform/prompts.h"
#include "platformui/unfinishedsaves.h"
#include "shell/filetypes.h"
#include "zovozazor/doclist.h"
#include "doctext/doctext.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace zovozazor {

namespace {

constexpr const char* kMsgNoInputFile = "入力ファイルを取得できませんでした。";
constexpr const char* kMsgNotSaved = "ファイルを書き出せませんでした。 = ";
constexpr const char* kWhyShownDocument = "書き出し先は、表示している書類そのものです：";
constexpr const char* kUntitledText = "名称未設定.txt";
// Why a serialized document did not read.
constexpr const char* kWhyEmpty = "ファイルが空です。";
constexpr const char* kWhyNoArchive = "ファイルが壊れているか、書類として保存されたファイルではありません。";
constexpr const char* kWhyNotCard = "カードの書類として読める内容ではありません。";
constexpr const char* kWhyNotBoard = "ボードの書類として読める内容ではありません。";

// The number a cell's text begins with (an optional sign and digits); text
// that is no number reads as 0.
int64_t leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i].unicode() - '0');
        if (v > 1'000'000'000) break;
    }
    return negative ? -v : v;
}

bool isBoardKind(int64_t kind) { return kind == 1 || kind == 31; }
bool isCardKind(int64_t kind) { return kind == 2 || kind == 32; }

// A file named by an absolute native path; anything else names no file.
platform::FolderItem fileAt(const std::string& path) {
    if (path.empty() || path.front() != '/') return {};
    return platform::FolderItem(path);
}

// Tells, as for a container that does not open, that the document at
// `file` did not read (`read`, the reader's answer), and why: a file that
// could no longer be read (gone, or its permissions changed, since the
// password check) is not called damaged.
void tellUnreadable(const platform::FolderItem& file, const docshared::DocumentKind& kind, int64_t read,
                    const char* otherLayout) {
    if (read == docshared::kSerialTooLarge)
        return Globals::gCautionDlg1(nullptr, docshared::kTextTooLargeMessage, docshared::kTextTooLargeExplanation);
    if (docshared::TellIfUnreadable(file, kind)) return;
    const char* why = file.length() == 0                      ? kWhyEmpty
                      : read == docshared::kSerialNoArchive ? kWhyNoArchive
                                                              : otherLayout;
    docshared::TellUnreadable(file, kind, why);
}

// The text a writer made, or, told with a message, nothing for a text past
// the document-text ceiling: no part of it is shown as if it were whole.
std::optional<std::string> shownOrTold(std::optional<std::string> text) {
    if (!text) Globals::gCautionDlg1(nullptr, docshared::kTextTooLargeMessage, docshared::kTextTooLargeExplanation);
    return text;
}

// A document's text, or nothing (after its messages) when its password is
// refused, it does not read or its text would pass the ceiling.
std::optional<std::string> cardText(const platform::FolderItem& file) {
    CardDB doc;
    doc.pPath = file.nativePath();
    // Shown only: the pages' characters are all the text needs.
    doc.SetCharactersOnly(true);
    if (!doc.CheckPasswd()) return std::nullopt;
    if (const int64_t read = doc.InitAppClass(true, false); read != docshared::kSerialRead) {
        tellUnreadable(file, docshared::kCardKind, read, kWhyNotCard);
        return std::nullopt;
    }
    return shownOrTold(doctext::CardTextOf(doc));
}

std::optional<std::string> boardText(const platform::FolderItem& file) {
    BoardDB doc;
    doc.pIdxPath = file.nativePath();
    doc.SetCharactersOnly(true);
    if (!doc.CheckPasswd()) return std::nullopt;
    if (const int64_t read = doc.InitAppBclass(false); read != docshared::kSerialRead) {
        tellUnreadable(file, docshared::kBoardKind, read, kWhyNotBoard);
        return std::nullopt;
    }
    return shownOrTold(doctext::BoardTextOf(doc));
}

// "入力ファイルを取得できませんでした。" for a file that is not there, with the
// system's cause (gone, a folder on its path the user may not enter, ...).
void tellNoInputFile(const platform::FolderItem& file) {
    const int error = platform::readFailure(file);
    platform::prompts().messageBox(kMsgNoInputFile + (error != 0 ? "\n" + platform::failureNote(error) : std::string()));
}

} // namespace

bool Window1::isShownDocument(const platform::FolderItem& file) const {
    return platform::samePlainFile(shownDocument_, file);
}

int64_t Window1::kindOfRow(int64_t row) const { return leadingNumber(listbox1_->Cell(row, kColKind)); }

void Window1::Listbox1_Change() {
    // Whatever the view showed belongs to the row left: it goes, and export
    // is off, before the new row's document is read (or asks for its
    // password, or tells why it does not read); export comes back only once
    // that document's text is shown.
    clearShownText();
    ToolbarItemEnabled(true, true, false, true);
    Event_EnableMenuItems();
    const int64_t r = listbox1_->ListIndex();
    const int64_t kind = r < 0 ? 0 : kindOfRow(r);
    if (!isBoardKind(kind) && !isCardKind(kind)) return;
    CngBinToText(listbox1_->Cell(r, kColPath).toStdString(), kind);
    if (!docTextShown_) return;
    ToolbarItemEnabled(true, true, true, true);
    Event_EnableMenuItems();
}

void Window1::clearShownText() {
    editField1_->setPlainText(QString());
    shownBreaks_ = {};
    shownWhole_.reset();
    shownDocument_ = {};
    docTextShown_ = false;
}

void Window1::CngBinToText(const std::string& path, int64_t kind) {
    if (path.empty()) return;
    const platform::FolderItem f = fileAt(path);
    if (!f.exists()) {
        // No other document's text stays to be exported under this name.
        clearShownText();
        tellNoInputFile(f);
        return;
    }
    std::optional<std::string> text;
    if (isBoardKind(kind)) text = boardText(f);
    else if (isCardKind(kind)) text = cardText(f);
    else return;
    docTextShown_ = text.has_value();
    // The text itself, not a copy of it: one large block fewer made and
    // given back on each selection.
    if (!text) text.emplace();
    SetText(f.name(), *text);
    if (!docTextShown_) return;
    shownDocument_ = f;
    noteShownSize(text->size());
}

void Window1::noteShownSize(std::size_t bytes) {
    // Texts below this never leave enough behind to be worth it.
    constexpr std::size_t kLeastWorthGivingBack = std::size_t(1) << 20;
    constexpr std::size_t kFarSmaller = 4;
    lastShownSize_ = bytes;
    if (largestShownSinceGiveBack_ >= kLeastWorthGivingBack && bytes < largestShownSinceGiveBack_ / kFarSmaller) {
        giveBack_->start();
        return;
    }
    giveBack_->stop();
    largestShownSinceGiveBack_ = std::max(largestShownSinceGiveBack_, bytes);
}

void Window1::SetText(const std::string& /*name*/, const std::string& text) {
    // Lines go into the view's document a block of them to a paragraph: a
    // paragraph for each line made filling it cost a paragraph insert each.
    QString shown;
    std::optional<BreakNotes> notes = BreakNotes::Shown(text, shown);
    editField1_->setPlainText(notes ? shown : QString::fromStdString(text));
    shownBreaks_ = notes ? std::move(*notes) : BreakNotes();
    if (notes) shownWhole_.reset();
    else shownWhole_ = text;
}

std::string Window1::ShownText() const {
    if (shownWhole_) return *shownWhole_;
    return shownBreaks_.TextFrom(editField1_->document()->toRawText());
}

void Window1::Listbox1_DoubleClick() {
    const int64_t r = listbox1_->ListIndex();
    if (r < 0 || kindOfRow(r) <= 0 || !docTextShown_) return;
    GenEditWin(listbox1_->Cell(r, kColName).toStdString(), ShownText());
}

void Window1::PutText(const std::string& text) {
    platform::FileDialogSpec spec;
    const int64_t r = listbox1_->ListIndex();
    spec.defaultName = r > 0 ? listbox1_->Cell(r, kColName).toStdString() + ".txt" : std::string(kUntitledText);
    // The plain-text file type of the file-type table.
    std::string extension = "txt";
    if (FileTypes::FileTypeRef type = FileTypes::TextPlain(); type && type->Extensions.size() > 1)
        extension = type->Extensions.substr(1);
    spec.extensions = {extension};

    const std::optional<platform::FileChoice> choice = platform::prompts().saveFile(this, spec);
    if (!choice || choice->path.empty()) return;
    // The text as it is, in UTF-8, replacing the file in one step; a failed
    // write leaves an existing file as it was and says so.
    const platform::FolderItem f = fileAt(choice->path);
    if (isShownDocument(f)) {
        platform::prompts().messageBox(kMsgNotSaved + choice->path + "\n" + kWhyShownDocument + "\n" +
                                       shownDocument_.nativePath());
        return;
    }
    int error = 0;
    if (f.isNull() || !platform::writeFileAtomic(f, text, &error))
        platform::prompts().messageBox(kMsgNotSaved + choice->path +
                                       (error != 0 ? "\n" + platform::failureNote(error) : std::string()));
}

void Window1::OpenFileDoc() {
    const std::optional<platform::FileChoice> choice = platform::prompts().openFile(this, platform::FileDialogSpec{});
    if (!choice || choice->path.empty()) return;
    const platform::FolderItem f = fileAt(choice->path);
    if (!f.exists()) {
        tellNoInputFile(f);
        return;
    }
    const int64_t kind = MakeListKind(f);
    const bool document = isBoardKind(kind) || isCardKind(kind);
    std::optional<std::string> text;
    if (isBoardKind(kind)) text = boardText(f);
    else if (isCardKind(kind)) text = cardText(f);
    // A document whose password was refused, or that did not read, has
    // been told and opens no window: an empty one would stand for it.
    if (text) GenEditWin(f.name(), *text);
    // A save of it that ended midway is told; for a document that did not
    // read (a torn one may be why), in the message that says so.
    if (text || !document) platform::TellUnfinishedSaves(this, f);
}

std::string Window1::GetBin_Card(const platform::FolderItem& file) { return cardText(file).value_or(std::string()); }

std::string Window1::GetBin_Board(const platform::FolderItem& file) { return boardText(file).value_or(std::string()); }

} // namespace zovozazor
