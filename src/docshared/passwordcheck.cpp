/*
 * Decides whether a card or board document may be read. CheckPasswd picks the serialized or
 * container variant by extension and file type, and reports files that cannot be read. It then
 * hands off to CheckSerialPassword or CheckContainerPassword, which find the stored password and
 * pass it to checkFound. The serialized check can leave its parse in a ParsedSerial, so the
 * following read reuses it through take. HoldsDocumentOfKind lets the unfinished-save report
 * recognise nearby copies of the same kind.
 */
#include "docshared/passwordcheck.h"

#include "docshared/containerheader.h"
#include "foundation/caution.h"
#include "foundation/cocoaserialize.h"
#include "foundation/filehelpers.h"
#include "foundation/folderitemex.h"
#include "foundation/globals.h"
#include "platform/secret.h"
#include "platform/text.h"
#include "platform/volume.h"
#include "platformui/unfinishedsaves.h"
#include "shell/passwordprompt.h"
#include "shell/windows.h"

namespace docshared {

const DocumentKind kCardKind{"qmcs", "Crd3", "card", "(C2)", {"ver1", "ver2"}};
// The board kind has one serial layout; HoldsDocumentOfKind skips the empty second entry.
const DocumentKind kBoardKind{"qmbs", "Brd3", "board", "(B2)", {"ver1", ""}};

namespace {

constexpr const char* kRefusedMessage = "パスワードが一致しないため、書類を開けませんでした。";

// The main window, parent of the refusal; none when the program has none.
platform::WindowRef mainWindow() {
    shell::MainWindowIface* w = shell::Window1();
    // Null when shell::Window1 gives no window, so the dialogs get no parent.
    return w ? w->widget() : nullptr;
}

// The steps after a password was found: the start-up password, or up to
// three prompts, then the refusal.
int64_t checkFound(const std::string& password) {
    // The start-up password is tried first, so a match opens the document without a prompt. The
    // refusal is shown only after the prompts fail.
    if (MatchesStartupPassword(password)) return kGiven;
    if (DocPassChk(password)) return kGiven;
    Globals::gCautionDlg1(mainWindow(), kRefusedMessage, "");
    return kRefused;
}

} // namespace

bool IsSerialFile(const platform::FolderItem& file, const DocumentKind& kind) {
    return platform::EqualsCI(Globals::gExtractExtention(file), kind.serialExtension);
}

platform::ArchiveValue ParsedSerial::take(const std::string& wanted, CocoaSerialize& into) {
    // A parse is reused only for exactly the same path. Any other path, or no kept parse, loads
    // anew into `into`.
    if (path.empty() || path != wanted) return into.LoadData(wanted);
    into = std::move(cs);
    platform::ArchiveValue kept = std::move(root);
    *this = ParsedSerial{};
    return kept;
}

bool HoldsDocumentOfKind(const platform::FolderItem& file, const platform::FolderItem& like, const DocumentKind& kind) {
    if (platform::readFailure(file) != 0) return false;
    // The variant comes from the extension of `like`, not of `file`, so a candidate copy is
    // checked as the same variant as the original.
    if (IsSerialFile(like, kind)) {
        CocoaSerialize cs;
        const platform::ArchiveValue root = cs.LoadData(file.nativePath());
        if (root.isNil()) return false;
        std::string layout, password;
        const platform::WipeOnExit wipe(password);
        cs.RestoreHeader(root, 0, layout, password);
        for (const std::string_view known : kind.serialLayouts)
            if (!known.empty() && platform::EqualsCI(layout, known)) return true;
        return false;
    }
    auto volume = platform::VirtualVolume::open(file);
    if (!volume) return false;
    const auto header = ReadContainerHeader(volume->root().child("header"));
    // A volume whose header entry does not open counts as the kind, as CheckContainerPassword lets
    // such a document through.
    return !header || header->isKind(kind.kindWord);
}

void TellUnreadable(const platform::FolderItem& file, const DocumentKind& kind, const std::string& why) {
    const auto sameKind = [&](const platform::FolderItem& copy) { return HoldsDocumentOfKind(copy, file, kind); };
    // When the unfinished-save report answers false, a plain caution with the same message and
    // cause is shown instead.
    if (!platform::TellUnreadableUnfinished(nullptr, file, kUnreadableMessage, why, sameKind))
        Globals::gCautionDlg1(nullptr, kUnreadableMessage, why);
}

bool TellIfUnreadable(const platform::FolderItem& file, const DocumentKind& kind) {
    const int error = platform::readFailure(file);
    if (error == 0) return false;
    // The cause is shown with the full stop "。" appended.
    TellUnreadable(file, kind, platform::failureReason(error) + "。");
    return true;
}

bool CheckPasswd(const std::string& path, const DocumentKind& kind, ParsedSerial* parsed) {
    platform::FolderItem file(path);
    const bool serial = IsSerialFile(file, kind);
    if (!serial && !platform::EqualsCI(FolderItemEx::gGetType(file), kind.containerType)) return false;
    // A file the reader cannot get at is no damaged document.
    if (TellIfUnreadable(file, kind)) return false;
    // Only read: a container's modification date stays as it was.
    const int64_t r = serial ? CheckSerialPassword(file, parsed) : CheckContainerPassword(file, kind);
    // Both kNoPassword and kGiven let the read go ahead.
    return r != kRefused;
}

int64_t CheckContainerPassword(const platform::FolderItem& file, const DocumentKind& kind) {
    // Nothing to read at all: refused like a file of no document type.
    if (file.isNull() || !file.exists() || file.isFolder()) return kRefused;
    auto volume = platform::VirtualVolume::open(file);
    if (!volume) {
        TellUnreadable(file, kind, kUnreadableExplanation);
        return kRefused;
    }
    auto header = ReadContainerHeader(volume->root().child("header"));
    if (!header) return kNoPassword;
    if (!header->isKind(kind.kindWord)) {
        Globals::gCautionDlg1(nullptr, std::string(kind.wrongKindMessage), "");
        return kRefused;
    }
    if (!header->hasPassword()) return kNoPassword;
    const platform::WipeOnExit wipe(header->password);
    // An empty password protects nothing: there is nothing to type.
    if (header->password.empty()) return kGiven;
    return checkFound(header->password);
}

namespace {

// The password a serialized document stores ("" for none), read from its
// header into `password`, which the caller wipes: no copy of it is left.
void readSerialPassword(const platform::FolderItem& file, ParsedSerial* parsed, std::string& password) {
    CocoaSerialize cs;
    platform::ArchiveValue root = cs.LoadData(file.nativePath());
    // The version word is the loader's business, not the check's.
    std::string version;
    cs.RestoreHeader(root, 0, version, password);
    // The parse is kept before the password is judged, even if the check later refuses.
    if (parsed) *parsed = ParsedSerial{file.nativePath(), std::move(cs), std::move(root)};
}

} // namespace

int64_t CheckSerialPassword(const platform::FolderItem& file, ParsedSerial* parsed) {
    std::string password;
    const platform::WipeOnExit wipe(password);
    readSerialPassword(file, parsed, password);
    if (password.empty()) return kNoPassword;
    return checkFound(password);
}

bool SerialHoldsPassword(const platform::FolderItem& file, ParsedSerial* parsed) {
    std::string password;
    const platform::WipeOnExit wipe(password);
    readSerialPassword(file, parsed, password);
    return !password.empty();
}

bool DocPassChk(const std::string& password) { return shell::AskForPassword(mainWindow(), password); }

bool MatchesStartupPassword(const std::string& password) {
    // Either preference array being too short for its index means the start-up password is off.
    if (Globals::gPref.size() <= static_cast<size_t>(Globals::gPref_StartPassFlg) ||
        Globals::gPrefS.size() <= static_cast<size_t>(Globals::gPrefS_StartPass))
        return false;
    // A flag value of 1 switches it on; shell::PasswordsMatch does the comparison.
    return Globals::gPref[Globals::gPref_StartPassFlg] == 1 &&
           shell::PasswordsMatch(password, Globals::gPrefS[Globals::gPrefS_StartPass]);
}

} // namespace docshared
