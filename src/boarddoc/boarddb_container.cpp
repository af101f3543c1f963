// The password gate of a board document, and the reader of the container
// variant.
#include "boarddoc/boarddb.h"

#include "boarddoc/boarddbinternal.h"
#include "carddoc/containerentries.h"
#include "foundation/caution.h"
#include "foundation/enigma.h"
#include "foundation/folderitemex.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/yield.h"

namespace {

constexpr const char* kPassPrompt = "パスワードを入力して下さい。\n（３回までトライできます。）";
constexpr const char* kRefused = "パスワードが一致しないため、書類を開けませんでした。";
constexpr const char* kNotBoard = "(B2)";
constexpr const char* kHeaderMismatch = "ヘッダーが一致しません。(BDB4)";

// The steps after a password was found: the start-up password, or up to
// three prompts.
int64_t checkPassword(BoardDB& doc, const std::string& password) {
    if (carddoc::MatchesStartupPassword(password)) return 1;
    if (doc.DocPassChk(password)) return 1;
    Globals::gCautionDlg1(boarddoc::MainWindow(), kRefused, "");
    return -1;
}

// The least bytes one stored item takes: an empty item line (1) and two
// empty blocks (4 each).
constexpr size_t kMinStoredItemBytes = 9;
// The least bytes of one holiday-table row: three empty texts.
constexpr size_t kMinHdayRowBytes = 3;

} // namespace

// --- Passwords ---------------------------------------------------------------

bool BoardDB::CheckPasswd() {
    platform::FolderItem file(pIdxPath);
    int64_t r = 0;
    if (boarddoc::IsSerialBoardFile(file)) {
        r = CheckPasswdIII(file);
    } else if (!file.isNull() && platform::EqualsCI(FolderItemEx::gGetType(file), "Brd3")) {
        // Only read: the file's modification date stays as it was.
        r = CheckPasswdII(file);
    } else {
        return false;
    }
    return r != -1;
}

int64_t BoardDB::CheckPasswdII(const platform::FolderItem& file) {
    auto volume = platform::VirtualVolume::open(file);
    if (!volume) {
        // Not a container at all: refused like a header of another kind.
        Globals::gCautionDlg1(nullptr, kNotBoard, "");
        return -1;
    }
    auto header = carddoc::ReadContainerHeader(volume->root().child("header"));
    if (!header) return 0;
    if (!header->isKind("board")) {
        Globals::gCautionDlg1(nullptr, kNotBoard, "");
        return -1;
    }
    if (!header->hasPassword()) return 0;
    // An empty password protects nothing: there is nothing to type.
    if (header->password.empty()) return 1;
    return checkPassword(*this, header->password);
}

int64_t BoardDB::CheckPasswdIII(const platform::FolderItem& file) {
    CocoaSerialize cs;
    platform::ArchiveValue root = cs.LoadData(file.nativePath());
    std::string name, password;
    cs.RestoreHeader(root, 0, name, password);
    if (password.empty()) return 0;
    return checkPassword(*this, password);
}

bool BoardDB::DocPassChk(const std::string& password) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::string typed = platform::prompts().askPassword(boarddoc::MainWindow(), kPassPrompt);
        // Passwords are compared exactly.
        if (typed == password) return true;
        platform::Yield();
    }
    return false;
}

bool BoardDB::LoadContentHead(const platform::VolumeEntry& entry, bool& enigma) {
    auto header = carddoc::ReadContainerHeader(entry);
    if (!header) return false;
    if (!header->isKind("board")) {
        Globals::gCautionDlg1(nullptr, kHeaderMismatch, "");
        return false;
    }
    enigma = header->enigma();
    return true;
}

// --- Container reader --------------------------------------------------------

int64_t BoardDB::LoadContent(bool withItems) {
    pDoc = platform::FolderItem(pIdxPath);
    auto volume = platform::VirtualVolume::open(pDoc);
    if (!volume) return 1;
    const platform::VolumeEntry root = volume->root();

    bool enigma = false;
    if (!LoadContentHead(root.child("header"), enigma)) return 1;
    if (!LoadContentPref(root.child("pref"))) return 1;
    if (!LoadContentPref2(root.child("pref2"))) return 1;
    if (!LoadContentHday(root.child("hday"))) return 1;
    if (withItems) {
        if (!LoadContentItem(root.child("items"), enigma)) return 1;
        LoadContentItemAttr();
    }
    LoadContentPref3(root.child("pref3"));
    LoadContentPcflg();
    pDocName = pDoc.name();
    return 0;
}

bool BoardDB::LoadContentPref(const platform::VolumeEntry& entry) {
    auto s = carddoc::OpenEntry(entry);
    if (!s) return false;
    pPref = s->readIntegerList();
    // Texts of this entry are UTF-8 as stored.
    pPrefS = s->readStringList();
    return true;
}

bool BoardDB::LoadContentPref2(const platform::VolumeEntry& entry) {
    auto s = carddoc::OpenEntry(entry);
    if (!s) return false;
    pPref2 = s->readIntegerList();
    pPrefS2 = s->readStringList();
    return true;
}

bool BoardDB::LoadContentPref3(const platform::VolumeEntry& entry) {
    auto s = carddoc::OpenEntry(entry);
    if (!s) {
        DebugConsoleModule::TRACE("no pref3");
        return false;
    }
    const int64_t n = carddoc::TruncateToInteger(s->readEncipheredDecimal());
    if (n < 13) return false;
    // As in an integer list: the count is cut to what the entry holds.
    const int64_t count = s->boundCount(n, 1);
    std::vector<int64_t> values;
    values.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count && !s->atEnd(); ++i)
        values.push_back(carddoc::TruncateToInteger(s->readEncipheredDecimal()));
    pPref3 = std::move(values);
    pPrefS3 = s->readStringList();
    return true;
}

bool BoardDB::LoadContentHday(const platform::VolumeEntry& entry) {
    auto s = carddoc::OpenEntry(entry);
    if (!s) return false;
    const int64_t h = carddoc::TruncateToInteger(s->readEncipheredDecimal());
    // A damaged count is cut to the rows the entry can hold.
    pHmax = s->boundCount(h, kMinHdayRowBytes);
    if (pHmax > 0) {
        pHday.assign(static_cast<size_t>(pHmax), std::vector<std::string>(3));
        for (auto& row : pHday) {
            for (auto& text : row) text = s->readEncipheredPString();
            platform::Yield();
        }
    }
    return true;
}

bool BoardDB::LoadContentItem(const platform::VolumeEntry& entry, bool enigma) {
    using namespace BoardItem;
    auto s = carddoc::OpenEntry(entry);
    if (!s) return false;

    for (int row = 0; row < kStoredRows; ++row) {
        for (int col = 0; col < BoardDay::kCols; ++col) pCflg[row][col] = static_cast<uint32_t>(s->readInt32());
    }

    // The count is cut to the items the entry can hold.
    const int64_t stored = carddoc::TruncateToInteger(s->readEncipheredDecimal());
    const int64_t n = s->boundCount(stored, kMinStoredItemBytes);
    pRIcnt = n + 1;
    if (pRIcnt <= 1) return true;

    pRItem.resize(static_cast<size_t>(n) + 1);
    for (int64_t i = 1; i <= n; ++i) {
        const std::string line = s->readEncipheredPString();
        Record r;
        auto field = [&](int64_t k) { return carddoc::NthField(line, "\t", k); };
        r[riField1] = Value(carddoc::TextToNumber(field(1)));
        r[riYear] = Value(carddoc::TextToNumber(field(2)));
        r[riMonth] = Value(carddoc::TextToNumber(field(3)));
        r[riDay] = Value(carddoc::TextToNumber(field(4)));
        r[riField14] = Value(carddoc::TextToNumber(field(5)));
        const std::string f6 = field(6);
        r[riField15] = f6.empty() ? Value(kField15Default) : Value(carddoc::TextToNumber(f6));
        r[riTag] = Value(field(7));

        std::string body = s->readBlock();
        if (enigma) body = Enigma::nDecode(body, Enigma::ContentKey());
        bool changed = false;
        r[riStyleData] = Value(carddoc::UnifyRunLineEnds(body, changed));
        r[riField22] = Value(s->readBlock());

        pRItem[static_cast<size_t>(i)] = std::move(r);
        platform::Yield();
    }
    return true;
}
