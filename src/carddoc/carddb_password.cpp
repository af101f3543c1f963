// The password gate before a card document is read.
#include "carddoc/carddb.h"

#include "carddoc/carddbinternal.h"
#include "carddoc/containerentries.h"
#include "foundation/caution.h"
#include "foundation/filehelpers.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/yield.h"
#include "shell/windows.h"

namespace {

constexpr const char* kPassPrompt = "パスワードを入力して下さい。\n（３回までトライできます。）";
constexpr const char* kRefused = "パスワードが一致しないため、書類を開けませんでした。";
constexpr const char* kNotCard = "(C2)";

platform::WindowRef mainWindow() {
    shell::MainWindowIface* w = shell::Window1();
    return w ? w->widget() : nullptr;
}

// The steps after the password was found: no password, the start-up
// password, or up to three prompts.
int64_t checkPassword(CardDB& doc, const std::string& password) {
    if (carddoc::MatchesStartupPassword(password)) return 1;
    if (doc.DocPassChk(password)) return 1;
    Globals::gCautionDlg1(mainWindow(), kRefused, "");
    return -1;
}

} // namespace

namespace carddoc {

bool IsSerialCardFile(const platform::FolderItem& file) {
    return platform::EqualsCI(Globals::gExtractExtention(file), "qmcs");
}

} // namespace carddoc

bool CardDB::CheckPasswd() {
    platform::FolderItem file(pPath);
    int64_t r = 0;
    if (carddoc::IsSerialCardFile(file)) {
        r = CheckPasswdIII(file);
    } else if (!file.isNull() && platform::EqualsCI(file.macType(), "Crd3")) {
        // Only read: the file's modification date stays as it was.
        r = CheckPasswdII(file);
    } else {
        return false;
    }
    return r != -1;
}

int64_t CardDB::CheckPasswdII(const platform::FolderItem& file) {
    auto volume = platform::VirtualVolume::open(file);
    if (!volume) {
        // Not a container at all: refused like a header of another kind.
        Globals::gCautionDlg1(nullptr, kNotCard, "");
        return -1;
    }
    auto header = carddoc::ReadContainerHeader(volume->root().child("header"));
    if (!header) return 0;
    if (!header->isKind("card")) {
        Globals::gCautionDlg1(nullptr, kNotCard, "");
        return -1;
    }
    if (!header->hasPassword()) return 0;
    // An empty password protects nothing: there is nothing to type.
    if (header->password.empty()) return 1;
    return checkPassword(*this, header->password);
}

int64_t CardDB::CheckPasswdIII(const platform::FolderItem& file) {
    CocoaSerialize cs;
    platform::ArchiveValue root = cs.LoadData(file.nativePath());
    std::string version, password;
    cs.RestoreHeader(root, 0, version, password);
    if (password.empty()) return 0;
    return checkPassword(*this, password);
}

bool CardDB::DocPassChk(const std::string& password) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::string typed = platform::prompts().askPassword(mainWindow(), kPassPrompt);
        // Passwords are compared exactly.
        if (typed == password) return true;
        platform::Yield();
    }
    return false;
}
