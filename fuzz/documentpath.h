#pragma once
// What the document targets share: the program's start-up state for reading
// documents (the file-type table, which gives "qmc" and "qmb" files their
// container types, and a start-up password that opens documents protected
// by it without a prompt), and the main window's path from a selected
// document to the text it shows.
#include <QString>
#include <string>
#include <string_view>

#include "foundation/globals.h"
#include "fuzztarget.h"
#include "shell/filetypes.h"
#include "platform/files.h"
#include "zovozazor/window1.h"

namespace fuzzing {

// The start-up password the targets' documents may carry to be read through.
inline constexpr const char* kStartupPassword = "fuzz";

inline void ensureDocumentApp() {
    ensureApp();
    static const bool typesReady = [] {
        shell::_InitFileTypes();
        return true;
    }();
    (void)typesReady;
    // Set on every run: a reader must not depend on what an earlier input left.
    Globals::gPref[Globals::gPref_StartPassFlg] = 1;
    Globals::gPrefS[Globals::gPrefS_StartPass] = kStartupPassword;
}

// The card or board text the main window shows for the document at path.
inline std::string cardTextAt(const std::string& path) {
    return zovozazor::Window1::GetBin_Card(platform::FolderItem(path));
}
inline std::string boardTextAt(const std::string& path) {
    return zovozazor::Window1::GetBin_Board(platform::FolderItem(path));
}

// What a converter window's text can hold, made of any bytes: UTF-8 with LF
// line ends (Window2::text() gives the paragraphs of its edit field so).
inline std::string converterText(std::string_view bytes) {
    QString t = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    t.replace(QChar::ParagraphSeparator, QChar('\n'));
    return t.toStdString();
}

} // namespace fuzzing
