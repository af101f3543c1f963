// The notebook application's preference files "pref3", "pref2" and "pref":
// reading the newest one present into gPref, gPrefS and gPrefS3, completing
// the values (OpenPrefAdd), and pointing the file the notebook reads at a
// folder copy.
#include "shell/app.h"

#include "foundation/abspath.h"
#include "foundation/enigma.h"
#include "foundation/folderitemex.h"
#include "foundation/globals.h"
#include "foundation/textenco.h"
#include "platform/prompts.h"
#include "platform/yield.h"
#include "shell/filetypes.h"
#include "shell/prefrecords.h"

#include <filesystem>
#include <system_error>

namespace shell {

namespace {

constexpr const char* kPref3 = "pref3";
constexpr const char* kPref2 = "pref2";
constexpr const char* kPref1 = "pref";

constexpr int kBlockAppFolder = 17;
constexpr int kBlockFurtherFolder = 18;
constexpr int kBlockDocFolder = Globals::gPrefS_DocFolder;

constexpr const char* kMsgUnresolved = "必要なファイルの所在が不明なので、処理を続行できません。:";
constexpr const char* kMsgNoAppFolder = "Quilmeretフォルダがみつかりません。";
constexpr const char* kMsgNoDocFolder = "Quilmeret書類フォルダがみつかりません。";

PrefFileLayout notebookLayout() {
    PrefFileLayout l;
    l.blockSlots = {kBlockAppFolder, kBlockFurtherFolder, kBlockDocFolder};
    l.hasPairs = true;
    return l;
}

// Reads one notebook preference file into the given arrays.
PrefReadResult readNotebookFile(const std::string& data, std::vector<std::string>& strings) {
    PrefFileTargets t;
    t.ints = &Globals::gPref;
    t.strings = &strings;
    t.pairs = &Globals::gPrefS3;
    return ReadPrefFile(data, notebookLayout(), t, Enigma::PrefKey());
}

// A settings file read whole: nothing when it is not there; nothing and the
// message, with unreadable set, when it is there but cannot be read.
std::optional<std::string> readIfPresent(const platform::FolderItem& f, bool& unreadable) {
    if (!f.exists()) return std::nullopt;  // a link that leads nowhere is there
    // A pipe or a device of that name is never opened: it could block.
    std::optional<std::string> data = ReadPlainFile(f);
    if (!data) {
        platform::prompts().messageBox("Quilmeret初期設定ファイル「" + f.nativePath() + "」を読み込めませんでした" +
                                       ReadFailureNote(f) + "。プログラムを終了します。");
        unreadable = true;
    }
    return data;
}

// Tells of a file that ends inside a record; what came before is used.
void tellIfDamaged(const PrefReadResult& r, const platform::FolderItem& f) {
    if (r.complete) return;
    platform::prompts().messageBox("Quilmeret初期設定ファイル「" + f.nativePath() +
                                   "」は壊れています。読み込めた設定だけを使います。");
}

// Slash form of a colon-separated text.
std::string slashForm(std::string s, bool trim) {
    for (char& c : s)
        if (c == ':') c = '/';
    if (trim && !s.empty() && s.back() == '/') s.pop_back();
    return s;
}

bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A documents-folder reference fit for a settings file: an absolute path of an
// existing folder, valid UTF-8 without control characters, that a block holds.
bool usableFolderReference(const std::string& p) {
    if (p.empty() || p.front() != '/' || p.size() > kPrefBlockMaxBytes || !validUtf8(p)) return false;
    for (unsigned char c : p)
        if (c < 0x20 || c == 0x7F) return false;
    return platform::FolderItem(p).isFolder();
}

} // namespace

bool Application::LoadPrefQuil3() {
    const platform::FolderItem folder = PrefFolder();
    if (!folder.isFolder()) return false;
    const platform::FolderItem file = folder.child(kPref3);
    std::optional<std::string> data = readIfPresent(file, notebookPrefUnreadable_);
    if (!data) return false;

    tellIfDamaged(readNotebookFile(*data, Globals::gPrefS), file);

    Globals::HelperToolMessageScope messagesOnce;
    for (int s : {kBlockFurtherFolder, kBlockDocFolder}) {
        std::string& slot = Globals::gPrefS[static_cast<size_t>(s)];
        if (slot.empty()) continue;
        std::string p = FolderItemEx::gPosixAbs(Globals::gAbsPath_ex(slot));
        if (p.empty()) platform::prompts().messageBox(kMsgUnresolved + std::to_string(s));
        slot = p;
    }
    return true;
}

bool Application::LoadPrefQuil2() {
    const platform::FolderItem folder = PrefFolder();
    if (!folder.isFolder()) {
        std::error_code ec;
        std::filesystem::create_directories(folder.path(), ec);
        return false;
    }
    bool firstGeneration = false;
    platform::FolderItem file = folder.child(kPref2);
    std::optional<std::string> data = readIfPresent(file, notebookPrefUnreadable_);
    if (!data && !notebookPrefUnreadable_) {
        file = folder.child(kPref1);
        data = readIfPresent(file, notebookPrefUnreadable_);
        firstGeneration = true;
    }
    if (!data) return false;

    if (!firstGeneration) {
        tellIfDamaged(readNotebookFile(*data, Globals::gPrefS), file);
    } else {
        // The oldest generation: its folder blocks are read and dropped, and
        // its strings are Shift-JIS.
        std::vector<std::string> strings = Globals::gPrefS;
        PrefReadResult r = readNotebookFile(*data, strings);
        tellIfDamaged(r, file);
        for (size_t i = 0; i < r.stringsRead; ++i) {
            if (i == kBlockAppFolder || i == kBlockFurtherFolder || i == kBlockDocFolder) continue;
            Globals::gPrefS[i] = TextEnco::gEncText(strings[i], "Shift-JIS", "UTF-8");
        }
    }

    std::string& doc = Globals::gPrefS[kBlockDocFolder];
    if (!doc.empty()) {
        Globals::HelperToolMessageScope messagesOnce;
        std::string p = Globals::gAbsPath_ex(doc);
        if (p.empty()) platform::prompts().messageBox(kMsgUnresolved + std::to_string(kBlockDocFolder));
        doc = p;
    }
    return true;
}

bool Application::LoadPrefQuil() {
    const platform::FolderItem folder = PrefFolder();
    if (!folder.isFolder()) return false;
    const platform::FolderItem file = folder.child(kPref1);
    std::optional<std::string> data = readIfPresent(file, notebookPrefUnreadable_);
    if (!data) return false;

    tellIfDamaged(readNotebookFile(*data, Globals::gPrefS), file);

    Globals::HelperToolMessageScope messagesOnce;
    std::string& app = Globals::gPrefS[Globals::gPrefS_AppFolder];
    if (!app.empty()) {
        std::string p = Globals::gAbsPath_ex(app);
        if (p.empty() && Globals::gPref[Globals::gPref_AppFolderFlg] == 1)
            platform::prompts().messageBox(kMsgNoAppFolder);
        app = p;
    }
    std::string& doc = Globals::gPrefS[kBlockDocFolder];
    if (!doc.empty()) {
        std::string p = Globals::gAbsPath_ex(doc);
        if (p.empty()) platform::prompts().messageBox(kMsgNoDocFolder);
        doc = p;
    }
    return true;
}

void Application::OpenPrefAdd() {
    auto& pref = Globals::gPref;
    auto& s = Globals::gPrefS;

    const int64_t defaults[][2] = {{90, 5}, {91, 4}, {92, 6}, {93, 1}, {94, 2}};
    for (const auto& d : defaults)
        if (pref[static_cast<size_t>(d[0])] == 0) pref[static_cast<size_t>(d[0])] = d[1];

    if (s[Globals::gPrefS_FontName].empty()) s[Globals::gPrefS_FontName] = "ヒラギノ角ゴ ProN W3";

    const struct {
        int source, target;
        bool trim;
    } slashRows[] = {{12, 32, true}, {13, 33, false}, {14, 34, false}, {15, 35, false}, {16, 36, true}};
    for (const auto& r : slashRows) {
        const std::string& src = s[static_cast<size_t>(r.source)];
        std::string& dst = s[static_cast<size_t>(r.target)];
        if (!src.empty() && dst.empty()) dst = slashForm(src, r.trim);
    }

    const std::string& doc = s[Globals::gPrefS_DocFolder];
    std::string& posix = s[Globals::gPrefS_DocFolderPosix];
    if (!doc.empty() && posix.empty()) {
        // The second and first generations leave a native path in slot 19.
        posix = doc.front() == '/' ? doc : FolderItemEx::gAbsPosix(doc);
    }
}

PrefQuilRewrite Application::SavePrefQuil2(const std::string& docFolder,
                                           const std::function<std::string(const std::string&)>& boardName) {
    using Outcome = PrefQuilRewrite::Outcome;
    PrefQuilRewrite res;
    const platform::FolderItem folder = PrefFolder();
    res.file = folder.nativePath();
    if (!folder.isFolder()) return res;

    // The generation start-up reads first is the one the notebook reads.
    platform::FolderItem file;
    for (const char* name : {kPref3, kPref2, kPref1}) {
        const platform::FolderItem f = folder.child(name);
        if (f.exists()) {  // a link that leads nowhere too
            file = f;
            break;
        }
    }
    if (file.isNull()) {
        res.outcome = Outcome::NoFile;
        return res;
    }
    res.file = file.nativePath();
    std::optional<std::string> data = ReadPlainFile(file);
    if (!data) {
        res.error = platform::readFailure(file);  // 0 for a pipe or a device, never opened
        res.outcome = Outcome::Unreadable;
        return res;
    }

    // A garbled or relative reference is never written.
    if (!usableFolderReference(docFolder)) {
        res.outcome = Outcome::Unfit;
        return res;
    }
    // The first generation keeps its texts in Shift-JIS; references are
    // path data, not texts.
    const bool firstGeneration = file.name() == kPref1;
    bool unfit = false;
    const auto toFile = [&](const std::string& utf8) {
        if (!firstGeneration) return utf8;
        std::string sjis = TextEnco::gEncText(utf8, "UTF-8", "Shift-JIS");
        if (TextEnco::gEncText(sjis, "Shift-JIS", "UTF-8") != utf8) unfit = true;
        return sjis;
    };
    const auto fromFile = [&](const std::string& held) {
        return firstGeneration ? TextEnco::gEncText(held, "Shift-JIS", "UTF-8") : held;
    };
    const PrefSlotChange change = [&](int slot, const std::string& held) -> std::optional<std::string> {
        if (held.empty()) return std::nullopt;
        if (slot == kBlockDocFolder) return docFolder;
        if (slot == Globals::gPrefS_DocFolderPosix) return toFile(docFolder);
        if (slot == Globals::gPrefS_BoardName) {
            const std::string board = fromFile(held);
            const std::string after = boardName(board);
            if (after != board) return toFile(after);
        }
        return std::nullopt;
    };
    PrefSlotRewrite rewritten = RewritePrefStrings(*data, notebookLayout(), Enigma::PrefKey(), change);
    if (rewritten.status == PrefSlotRewrite::Status::Damaged) {
        res.outcome = Outcome::Damaged;
        return res;
    }
    if (rewritten.status == PrefSlotRewrite::Status::Unfit || unfit) {
        res.outcome = Outcome::Unfit;
        return res;
    }
    if (!FileTypes::CreateBinaryFile(file, "prefFile", rewritten.data, &res.error)) {
        res.outcome = Outcome::WriteFailed;
        return res;
    }
    res.outcome = Outcome::Written;
    return res;
}

} // namespace shell
