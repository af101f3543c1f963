// The password gate of a board document (the check card and board
// documents share, with the board's words and messages), and the reader of
// the container variant.
#include "boarddoc/boarddb.h"

#include "boarddoc/boarddbinternal.h"
#include "docshared/containerheader.h"
#include "docshared/entrystream.h"
#include "docshared/numbertext.h"
#include "docshared/passwordcheck.h"
#include "docshared/runlineends.h"
#include "foundation/caution.h"
#include "foundation/enigma.h"
#include "foundation/globals.h"
#include "platform/yield.h"

namespace {

constexpr const char* kHeaderMismatch = "ヘッダーが一致しません。(BDB4)";

// The least bytes one stored item takes: an empty item line (1) and two
// empty blocks (4 each).
constexpr size_t kMinStoredItemBytes = 9;
// The least bytes of one holiday-table row: three empty texts.
constexpr size_t kMinHdayRowBytes = 3;

} // namespace

// --- Passwords ---------------------------------------------------------------

bool BoardDB::CheckPasswd() { return docshared::CheckPasswd(pIdxPath, docshared::kBoardKind, &parsed_); }

int64_t BoardDB::CheckPasswdII(const platform::FolderItem& file) {
    return docshared::CheckContainerPassword(file, docshared::kBoardKind);
}

int64_t BoardDB::CheckPasswdIII(const platform::FolderItem& file) { return docshared::CheckSerialPassword(file); }

bool BoardDB::DocPassChk(const std::string& password) { return docshared::DocPassChk(password); }

bool BoardDB::HoldsPassword() {
    return docshared::SerialHoldsPassword(platform::FolderItem(pIdxPath), &parsed_);
}

bool BoardDB::LoadContentHead(const platform::VolumeEntry& entry, bool& enigma) {
    auto header = docshared::ReadContainerHeader(entry);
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
    auto s = docshared::OpenEntry(entry);
    if (!s) return false;
    pPref = s->readIntegerList();
    // Texts of this entry are UTF-8 as stored.
    pPrefS = s->readStringList();
    return true;
}

bool BoardDB::LoadContentPref2(const platform::VolumeEntry& entry) {
    auto s = docshared::OpenEntry(entry);
    if (!s) return false;
    pPref2 = s->readIntegerList();
    pPrefS2 = s->readStringList();
    return true;
}

bool BoardDB::LoadContentPref3(const platform::VolumeEntry& entry) {
    auto s = docshared::OpenEntry(entry);
    if (!s) {
        DebugConsoleModule::TRACE("no pref3");
        return false;
    }
    const int64_t n = docshared::TruncateToInteger(s->readEncipheredDecimal());
    if (n < 13) return false;
    pPref3 = s->readIntegers(n);
    pPrefS3 = s->readStringList();
    return true;
}

bool BoardDB::LoadContentHday(const platform::VolumeEntry& entry) {
    auto s = docshared::OpenEntry(entry);
    if (!s) return false;
    const int64_t h = docshared::TruncateToInteger(s->readEncipheredDecimal());
    // A damaged count is cut to the rows the entry can hold, and to the
    // rows a day cell can name (a 9-bit index): no row beyond marks a day.
    pHmax = s->boundCount(h, kMinHdayRowBytes, BoardDay::kMaxHolidayIndex + 1);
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
    auto s = docshared::OpenEntry(entry);
    if (!s) return false;

    for (int row = 0; row < kStoredRows; ++row) {
        for (int col = 0; col < BoardDay::kCols; ++col) pCflg[row][col] = static_cast<uint32_t>(s->readInt32());
    }

    // The count is cut to the items the entry can hold, and to the item
    // numbers a day cell can hold (16 bits).
    const int64_t stored = docshared::TruncateToInteger(s->readEncipheredDecimal());
    const int64_t n = s->boundCount(stored, kMinStoredItemBytes, BoardDay::kMaxItemNumber);
    pRIcnt = n + 1;
    if (pRIcnt <= 1) return true;

    pRItem.resize(static_cast<size_t>(n) + 1);
    for (int64_t i = 1; i <= n; ++i) {
        const std::string line = s->readEncipheredPString();
        Record r;
        auto field = [&](int64_t k) { return docshared::NthField(line, "\t", k); };
        r[riField1] = Value(docshared::TextToNumber(field(1)));
        r[riYear] = Value(docshared::TextToNumber(field(2)));
        r[riMonth] = Value(docshared::TextToNumber(field(3)));
        r[riDay] = Value(docshared::TextToNumber(field(4)));
        r[riField14] = Value(docshared::TextToNumber(field(5)));
        const std::string f6 = field(6);
        r[riField15] = f6.empty() ? Value(kField15Default) : Value(docshared::TextToNumber(f6));
        r[riTag] = Value(field(7));

        std::string body = s->readBlock();
        if (enigma) body = Enigma::nDecode(body, Enigma::ContentKey());
        bool changed = false;
        r[riStyleData] = Value(docshared::UnifyRunLineEnds(body, changed));
        r[riField22] = Value(s->readBlock());

        pRItem[static_cast<size_t>(i)] = std::move(r);
        platform::Yield();
    }
    return true;
}
