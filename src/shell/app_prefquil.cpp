// The notebook application's preference files "pref3", "pref2" and "pref":
// reading the newest one present into gPref, gPrefS and gPrefS3, completing
// the values (OpenPrefAdd), and rewriting "pref2" for the folder copy.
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
constexpr const char* kPref2Header = "pref:2";
constexpr int64_t kPref2StringCount = 41;  // slots 0 to 40
// More pairs than this in gPref(29) is no count a file can mean.
constexpr int64_t kMaxPairCount = 1'000'000;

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

std::optional<std::string> readIfPresent(const platform::FolderItem& f) {
    if (!f.isRegularFile()) return std::nullopt;
    return platform::readFile(f);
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

// A documents-folder reference fit for "pref2": an absolute path of an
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
    std::optional<std::string> data = readIfPresent(folder.child(kPref3));
    if (!data) return false;

    readNotebookFile(*data, Globals::gPrefS);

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
    std::optional<std::string> data = readIfPresent(folder.child(kPref2));
    if (!data) {
        data = readIfPresent(folder.child(kPref1));
        firstGeneration = true;
    }
    if (!data) return false;

    if (!firstGeneration) {
        readNotebookFile(*data, Globals::gPrefS);
    } else {
        // The oldest generation: its folder blocks are read and dropped, and
        // its strings are Shift-JIS.
        std::vector<std::string> strings = Globals::gPrefS;
        PrefReadResult r = readNotebookFile(*data, strings);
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
    std::optional<std::string> data = readIfPresent(folder.child(kPref1));
    if (!data) return false;

    readNotebookFile(*data, Globals::gPrefS);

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

bool Application::SavePrefQuil2() {
    const platform::FolderItem folder = PrefFolder();
    if (!folder.isFolder()) return false;

    // The worker thread of the folder copy calls this while the main thread
    // runs on: work from one copy of the arrays.
    const std::vector<int64_t> pref = Globals::gPref;
    const std::vector<std::string> prefS = Globals::gPrefS;
    const std::vector<std::string> pairs = Globals::gPrefS3;

    // An empty documents-folder reference is a state the notebook knows and
    // is written as an empty block; a set one must resolve to a folder, and a
    // garbled one is never written.
    const std::string& docSlot = prefS[Globals::gPrefS_DocFolder];
    const std::string docRef = docSlot.empty() ? std::string() : Globals::gAbsPath_ex(docSlot);
    if (!docSlot.empty() && !usableFolderReference(docRef)) return false;

    const int64_t pairCount = pref[Globals::gPref_PrefS3Count];
    if (pairCount > kMaxPairCount) return false;

    PrefRecordWriter w(Enigma::PrefKey());
    w.writeItem(kPref2Header);
    w.writeNumber(static_cast<int64_t>(pref.size()));
    for (int64_t v : pref) {
        w.writeNumber(v);
        platform::Yield();
    }
    w.writeNumber(kPref2StringCount);
    for (int i = 0; i < kPref2StringCount; ++i) {
        const std::string& v = prefS[static_cast<size_t>(i)];
        if (i == kBlockDocFolder) w.writeBlock(docRef);
        else if (i == kBlockAppFolder || i == kBlockFurtherFolder) w.writeBlock(v);
        else w.writeItem(v);
        platform::Yield();
    }
    w.writeNumber(pairCount);
    for (int64_t i = 0; i < 2 * pairCount; ++i) {
        // Entries beyond the pair array are written empty.
        w.writeItem(static_cast<uint64_t>(i) < pairs.size() ? pairs[static_cast<size_t>(i)] : std::string());
        platform::Yield();
    }
    // A value its record cannot hold (a long path in an item, for example):
    // the old file stays as it is.
    if (w.failed()) return false;
    return FileTypes::CreateBinaryFile(folder.child(kPref2), "prefFile", w.data());
}

} // namespace shell
