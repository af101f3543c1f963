// The program's own preference file "prefEx3" (read also under the older
// name "prefEx", never written under it): defaults, reading with the start-up
// text-encoding questions, and writing at quit.
#include "shell/app.h"

#include "foundation/caution.h"
#include "foundation/enigma.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/filetypes.h"
#include "shell/prefrecords.h"
#include "shell/windows.h"

#include <cerrno>

namespace shell {

namespace {

constexpr const char* kPrefExName = "prefEx3";
constexpr const char* kPrefExOldName = "prefEx";
constexpr const char* kHeader = "pref";
constexpr int64_t kIntCount = 31;
constexpr int64_t kStringCount = 10;
constexpr int kDocFolderBlockSlot = Globals::gPrefExS_DocFolder;

constexpr const char* kInQuestion =
    "入力テキストエンコーディングがShift-JISに設定されていますが、UTF-8に変更しますか？";
constexpr const char* kOutQuestion =
    "出力テキストエンコーディングがShift-JISに設定されていますが、UTF-8に変更しますか？";
constexpr const char* kQuestionExplanation = "特に事情がなければ、UTF-8にしておくことを推奨します。";

// Settles one encoding slot: the older switch wins, else a slot holding 0
// is asked about over the main window.
void settleEncoding(int oldSwitchSlot, int encSlot, const char* question) {
    auto& ex = Globals::gPrefEx;
    if (ex[oldSwitchSlot] == 1) {
        ex[encSlot] = 1;
        return;
    }
    if (ex[encSlot] != 0) return;
    MainWindowIface* w = Window1();
    int64_t r = Globals::gCautionDlg(w ? w->widget() : nullptr, 2, "", "", "変更", question,
                                     kQuestionExplanation);
    if (r == 2) ex[encSlot] = 1;       // UTF-8
    else if (r == 1) ex[encSlot] = 2;  // Shift-JIS
}

constexpr const char* kOwnPrefProblemExplanation =
    "続けると、読み込めなかった設定は初期設定になり、終了するときにこのファイルを置き換えます。"
    "ファイルをそのまま残すには「終了」をクリックしてください。";
constexpr const char* kGoOnWithDefaults = "初期設定で続ける";
constexpr const char* kQuitLeavingTheFile = "終了";

} // namespace

void Application::InitPref() {
    for (int i = 0; i <= 27; ++i) Globals::gPrefEx[i] = 0;
    Globals::gPrefEx[30] = 0;
    Globals::gPrefEx[Globals::gPrefEx_InEnc] = 1;
    Globals::gPrefEx[Globals::gPrefEx_OutEnc] = 1;
    Globals::gPrefExS[Globals::gPrefExS_TextCreator] = "ttxt";
    for (int i = 1; i <= 9; ++i) Globals::gPrefExS[i].clear();
}

bool Application::LoadPrefEx() {
    const platform::FolderItem folder = PrefFolder();
    if (!folder.isFolder()) return false;

    // The newer name is the file; the older one only where it is not there.
    platform::FolderItem file;
    for (const char* name : {kPrefExName, kPrefExOldName}) {
        const platform::FolderItem f = folder.child(name);
        if (f.exists()) {  // a link that leads nowhere too
            file = f;
            break;
        }
    }
    if (file.isNull()) {
        InitPref();
        return true;
    }
    // A pipe or a device of that name is never opened: it could block.
    std::optional<std::string> data = ReadPlainFile(file);

    PrefFileLayout layout;
    layout.blockSlots = {kDocFolderBlockSlot};
    PrefFileTargets targets;
    targets.ints = &Globals::gPrefEx;
    targets.strings = &Globals::gPrefExS;
    if (data && ReadPrefFile(*data, layout, targets, Enigma::PrefKey()).complete) {
        LoadPrefExTE();
        return true;
    }
    // Unreadable or damaged: the user decides before anything replaces it.
    if (!GoOnWithoutOwnPrefFile(file, data.has_value())) {
        keepOwnPrefFile_ = true;
        return false;
    }
    // The defaults, and what a damaged file still held over them.
    InitPref();
    if (data) ReadPrefFile(*data, layout, targets, Enigma::PrefKey());
    LoadPrefExTE();
    return true;
}

bool Application::GoOnWithoutOwnPrefFile(const platform::FolderItem& file, bool damaged) {
    platform::DialogSpec spec;
    spec.icon = platform::DialogIcon::Caution;
    const std::string where = "設定ファイル「" + file.nativePath() + "」";
    spec.message = damaged ? where + "は壊れています。"
                           : where + "を読み込めませんでした" + ReadFailureNote(file) + "。";
    spec.explanation = kOwnPrefProblemExplanation;
    spec.actionButton = kGoOnWithDefaults;
    spec.cancelButton = kQuitLeavingTheFile;
    return platform::prompts().showDialog(nullptr, spec) == platform::DialogResult::Action;
}

void Application::LoadPrefExTE() {
    settleEncoding(Globals::gPrefEx_InUTF8Old, Globals::gPrefEx_InEnc, kInQuestion);
    settleEncoding(Globals::gPrefEx_OutUTF8Old, Globals::gPrefEx_OutEnc, kOutQuestion);
}

platform::FolderItem Application::PrefExFile() { return PrefFolder().child(kPrefExName); }

bool Application::SavePrefEx(int* error) {
    if (error) *error = 0;
    const platform::FolderItem folder = PrefFolder();
    if (!folder.isFolder()) {
        if (error) *error = ENOENT;
        return false;
    }

    PrefRecordWriter w(Enigma::PrefKey());
    w.writeItem(kHeader);
    w.writeNumber(kIntCount);
    for (int64_t i = 0; i < kIntCount; ++i) w.writeNumber(Globals::gPrefEx[static_cast<size_t>(i)]);
    w.writeNumber(kStringCount);
    for (int64_t i = 0; i < kStringCount; ++i) {
        const std::string& v = Globals::gPrefExS[static_cast<size_t>(i)];
        if (i == kDocFolderBlockSlot) w.writeBlock(v);
        else w.writeItem(v);
    }
    // A value its record cannot hold: the old file stays as it is.
    if (w.failed()) return false;
    return FileTypes::CreateBinaryFile(PrefExFile(), "prefFile", w.data(), error);
}

} // namespace shell
