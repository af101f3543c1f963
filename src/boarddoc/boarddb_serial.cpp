// The serialized variant of a board document (layout "ver1"), and the two
// operations through which callers start a read and finish a build.
#include "boarddoc/boarddb.h"

#include "boarddoc/boarddbinternal.h"
#include "docshared/documenttext.h"
#include "docshared/serialresult.h"
#include "foundation/globals.h"
#include "platform/text.h"

#include <utility>

namespace {
constexpr const char* kLayout = "ver1";

std::optional<QDateTime> creationDate(const platform::FolderItem& file) {
    auto when = file.creationDate();
    if (!when) return std::nullopt;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}
} // namespace

int64_t BoardDB::InitAppBclass(bool) {
    InitPref2();
    pRIcnt = 1;
    if (boarddoc::IsSerialBoardFile(platform::FolderItem(pIdxPath))) return LoadContentSerial(true);
    // The container is only read, so its modification date stays.
    LoadContent(true);
    return docshared::kSerialRead;
}

bool BoardDB::SaveBDBclass(const std::function<bool()>& stop) { return SaveContentSerial(stop); }

bool BoardDB::SaveContentSerial(const std::function<bool()>& stop) { return saveSerial(stop, false); }

bool BoardDB::SaveAndDiscard(const std::function<bool()>& stop) { return saveSerial(stop, true); }

bool BoardDB::saveSerial(const std::function<bool()>& stop, bool discard) {
    // The items of a board that is discarded go whether it is written or not.
    std::vector<Record> items;
    if (discard) items = std::exchange(pRItem, {});
    if (pDoc.isNull()) return false;
    CocoaSerialize cs;
    cs.SetStopPoll(stop);
    std::string password;
    if (PrefAt(pPref, pPref_PassFlg) >= 1)
        password = !pPass.empty() ? pPass : PrefAt(Globals::gPrefS, Globals::gPrefS_StartPass);
    cs.AddHeader(kLayout, password);
    cs.AddArrayInteger(pPref);
    cs.AddArrayInteger(pPref2);
    cs.AddArrayInteger(pPref3);
    cs.AddArrayString(pPrefS);
    cs.AddArrayString(pPrefS2);
    cs.AddArrayString(pPrefS3);
    cs.AddIndexTable(pCflg);
    if (discard) cs.AddDictionaryBoard(std::move(items), PrefAt(pPref, pPref_CipherMode));
    else cs.AddDictionaryBoard(pRItem, PrefAt(pPref, pPref_CipherMode));
    // Linux keeps no extension-hidden flag: every file shows its extension.
    const bool extensionVisible = true;
    return cs.SaveData(pDoc.nativePath(), !extensionVisible, pDateC);
}

int64_t BoardDB::LoadContentSerial(bool) {
    pDoc = platform::FolderItem(pIdxPath);
    pExtn = true;
    pDateC = creationDate(pDoc);
    pDocName = pDoc.name();

    CocoaSerialize cs;
    // The check before the load has parsed the file already.
    platform::ArchiveValue root = parsed_.take(pIdxPath, cs);
    // Items whose texts could never be shown are not restored either.
    cs.SetTextCeiling(docshared::DocumentTextCeiling());
    cs.SetCharactersOnly(charactersOnly_);
    std::string name;
    cs.RestoreHeader(root, 0, name, pPass);
    if (root.isNil()) return docshared::kSerialNoArchive;
    // Layout names are compared as the notebook application compares texts.
    if (!platform::EqualsCI(name, kLayout)) return docshared::kSerialOtherLayout;

    pPref.resize(kPrefSerialSize);
    cs.RestoreArrayInteger(root, 1, pPref);
    cs.RestoreArrayInteger(root, 2, pPref2);
    cs.RestoreArrayInteger(root, 3, pPref3);
    cs.RestoreArrayString(root, 4, pPrefS);
    cs.RestoreArrayString(root, 5, pPrefS2);
    cs.RestoreArrayString(root, 6, pPrefS3);
    cs.RestoreIndexTable(root, 7, pCflg);
    const int64_t stored = docshared::StoredRecordCount(root, 8);
    // Items read into a list of their own first, so that what is told is
    // what this file held: item 0 is never stored.
    std::vector<Record> items(1);
    if (!pRItem.empty()) items[0] = pRItem[0];
    // The last read of the root: the archive is let go item by item.
    cs.RestoreDictionaryBoard(std::move(root), 8, items, PrefAt(pPref, pPref_CipherMode));
    const bool itemsRead = docshared::HoldsAnyRecord(items, 1);
    if (items.size() > 1) pRItem = std::move(items);
    pRIcnt = static_cast<int64_t>(pRItem.size());
    if (itemsRead || stored == 0) return docshared::kSerialRead;
    return cs.TextCeilingPassed() ? docshared::kSerialTooLarge : docshared::kSerialOtherLayout;
}
