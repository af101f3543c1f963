// Converter windows from the main window: a text file read in the encoding
// chosen in the open panel (or the one it looks like, when the user takes
// it), or a document's text, opened in a new converter window with its
// Window-menu entry.
#include "zovozazor/window1.h"

#include "chrome/openpanel.h"
#include "chrome/textchoice.h"
#include "foundation/filehelpers.h"
#include "foundation/splitfolds.h"
#include "foundation/textenco.h"
#include "platform/prompts.h"
#include "platformui/unfinishedsaves.h"
#include "shell/converterwindows.h"
#include "shell/windowmenu.h"

#include <QString>

namespace zovozazor {

namespace {

constexpr const char* kMsgNotOpened = "File not Opened. = ";

// Every line followed by one LF; the piece after the last line end is a
// line when it is not empty, and a text without any line is one empty line.
std::string linesWithLF(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    if (t.isEmpty() || !t.endsWith(QChar('\n'))) t += QChar('\n');
    return t.toStdString();
}

} // namespace

void Window1::GenEditWin(const std::string& name, const std::string& text) {
    shell::ConverterWindowIface* w = shell::NewWindow2();
    if (!w) return;
    std::string body, extension;
    Globals::gExtractBodyAndExtn(name, body, extension);
    w->setTitle(body);
    w->setText(text);
    w->wChanged(false);
    // The window's number is its entry's, also when an earlier main window
    // opened converter windows.
    int64_t n = shell::AppendWinDoc(QString::fromStdString(body));
    if (n < 0) n = int64_t(pWin2.size());
    w->setNo(n);
    shell::RegisterConverterWindow(n, w->widget());
    if (size_t(n) >= pWin2.size()) pWin2.resize(size_t(n) + 1, nullptr);
    pWin2[size_t(n)] = w->widget();
    w->showWindow();
}

namespace {

// The text of a file's bytes in the encoding, each line followed by one LF.
std::string textOf(const std::string& bytes, const std::string& encoding) {
    // Read as UTF-8, a folded line (iCalendar text) may split a character
    // between its pieces; joined first, the character decodes whole.
    const bool asUtf8 = encoding == "UTF-8" || encoding == "デフォルト";
    const std::string utf8 = TextEnco::gEncText(asUtf8 ? TextEnco::JoinSplitFolds(bytes) : bytes, encoding, "UTF-8");
    // Bytes that are no UTF-8 (a file read in its own encoding) become U+FFFD.
    return linesWithLF(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

} // namespace

std::optional<std::string> Window1::GetText(const platform::FolderItem& file, const std::string& encoding) {
    const std::optional<std::string> bytes = platform::readFile(file);
    if (!bytes) return std::nullopt;
    return textOf(*bytes, encoding);
}

void Window1::OpenFileText2() {
    chrome::AccessoryPanel(chrome::kPanelTextOrCalendar, this,
                           [this](int64_t index, const std::string& path) { OpenFileText2Action(index, path); });
}

void Window1::OpenFileText2Action(int64_t index, const std::string& path) {
    if (index == -1 && path.empty()) return;
    const platform::FolderItem file = path.empty() || path.front() != '/' ? platform::FolderItem() : platform::FolderItem(path);
    if (!file.exists()) {
        platform::prompts().messageBox(kMsgNotOpened + path);
        return;
    }
    openChosenText(index, file);
    // A save of it that ended midway is told whether or not it opened.
    platform::TellUnfinishedSaves(this, file);
}

void Window1::openChosenText(int64_t index, const platform::FolderItem& file) {
    // A file there that cannot be read is told with its cause.
    const std::optional<std::string> bytes = chrome::ReadChosenText(this, file);
    if (!bytes) return;
    // Judged as the UTF-8 reading reads it: its folds joined.
    const std::optional<std::string> encoding =
        chrome::ConfirmTextEncoding(this, TextEnco::JoinSplitFolds(*bytes), chrome::EncodingOfRow(index));
    if (!encoding) return;
    GenEditWin(file.name(), textOf(*bytes, *encoding));
}

} // namespace zovozazor
