#pragma once
// What the document targets share: the program's start-up state for reading
// documents (the file-type table, which gives "qmc" and "qmb" files their
// container types, and a start-up password that opens documents protected
// by it without a prompt), and the main window's path from a selected
// document to the text it shows (Window1::GetBin_Card / GetBin_Board, without
// the window).
#include <QString>
#include <string>
#include <string_view>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "foundation/globals.h"
#include "fuzztarget.h"
#include "shell/filetypes.h"
#include "zovozazor/doctext.h"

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

// The card text the main window shows for the document at path ("" when the
// password check refuses it).
inline std::string cardTextAt(const std::string& path) {
    CardDB doc;
    doc.pPath = path;
    if (!doc.CheckPasswd()) return {};
    doc.InitAppClass(true, false);
    return zovozazor::CardTextOf(doc);
}

// The board text the main window shows for the document at path.
inline std::string boardTextAt(const std::string& path) {
    BoardDB doc;
    doc.pIdxPath = path;
    if (!doc.CheckPasswd()) return {};
    doc.InitAppBclass(false);
    return zovozazor::BoardTextOf(doc);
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
