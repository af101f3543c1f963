// The serialized variant of card documents: one keyed archive whose root
// array holds, in layout "ver2", the header, pPref, pPref2, pPrefS and the
// pages ("ver1", read only, has no pPref2).
#include "carddoc/carddb.h"

#include <chrono>

#include "carddoc/carddbinternal.h"
#include "docshared/documenttext.h"
#include "docshared/numbertext.h"
#include "docshared/serialresult.h"
#include "foundation/globals.h"
#include "platform/text.h"

namespace {

constexpr const char* kDateFiller = ".-.- / -:-:-";

std::optional<QDateTime> toDateTime(std::optional<std::chrono::system_clock::time_point> t) {
    if (!t) return std::nullopt;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

} // namespace

int64_t CardDB::InitAppClass(bool, bool) {
    platform::FolderItem file(pPath);
    if (carddoc::IsSerialCardFile(file)) return LoadContentSerial(pPath, true);
    // Only read: the file's modification date stays as it was.
    LoadContent(pPath, true);
    return docshared::kSerialRead;
}

int64_t CardDB::LoadContentSerial(const std::string& path, bool) {
    pDoc = platform::FolderItem(path);
    // Linux keeps no extension-hidden flag: extensions always show.
    pExtn = true;
    pDateC = toDateTime(pDoc.creationDate());
    pDocName = pDoc.name();

    CocoaSerialize cs;
    // The check before the load has parsed the file already.
    platform::ArchiveValue root = parsed_.take(path, cs);
    // Pages whose texts could never be shown are not restored either.
    cs.SetTextCeiling(docshared::DocumentTextCeiling());
    cs.SetCharactersOnly(charactersOnly_);
    int64_t result = root.isNil() ? docshared::kSerialNoArchive : docshared::kSerialOtherLayout;
    std::string version;
    cs.RestoreHeader(root, 0, version, pPass);

    int64_t pagesElement = -1;
    if (platform::EqualsCI(version, "ver1")) {
        cs.RestoreArrayInteger(root, 1, pPref);
        cs.RestoreArrayString(root, 2, pPrefS);
        pagesElement = 3;
    } else if (platform::EqualsCI(version, "ver2")) {
        cs.RestoreArrayInteger(root, 1, pPref);
        cs.RestoreArrayInteger(root, 2, pPref2);
        cs.RestoreArrayString(root, 3, pPrefS);
        pagesElement = 4;
    }
    if (pagesElement >= 0) {
        const int64_t stored = docshared::StoredRecordCount(root, pagesElement);
        std::vector<Record> pages;
        // The last read of the root: the archive is let go page by page.
        cs.RestoreDictionaryCard(std::move(root), pagesElement, pages, pPref[pPref_CipherMode]);
        // The stored page count stays as stored: a count below the pages
        // stored shows only that many, a count above them only the pages
        // read (PagesToShow). A document that stores no page keeps the page
        // list it had.
        if (stored == 0 || docshared::HoldsAnyRecord(pages)) result = docshared::kSerialRead;
        else if (cs.TextCeilingPassed()) result = docshared::kSerialTooLarge;
        if (!pages.empty()) pPage = std::move(pages);
    }
    RepairDayInfo();
    return result;
}

void CardDB::RepairDayInfo() {
    for (Record& page : pPage) {
        if (page.empty()) continue;
        for (int64_t key : {CardPage::pgCreated, CardPage::pgModified}) {
            auto it = page.find(key);
            if (it == page.end()) continue;
            std::string t = it->second.toText();
            if (t.find("e+3") == std::string::npos) continue;
            it->second = Value(Value(docshared::TextToNumber(t)).toText() + kDateFiller);
        }
    }
}

bool CardDB::SaveContentSerial(const platform::FolderItem& file, const std::function<bool()>& stop) {
    return saveSerial(file, stop, false);
}

bool CardDB::saveSerial(const platform::FolderItem& file, const std::function<bool()>& stop, bool discard) {
    pPref[pPref_InitPage] = pInitPage;

    // Empty slots (a new document to which no page was added) hold no page.
    bool hasEmptySlot = false;
    for (const Record& p : pPage) hasEmptySlot = hasEmptySlot || p.empty();
    std::vector<Record> kept;
    if (hasEmptySlot)
        for (Record& p : pPage)
            if (!p.empty()) kept.push_back(discard ? std::move(p) : p);
    if (discard) {
        if (!hasEmptySlot) kept = std::move(pPage);
        pPage = {};
    }
    const std::vector<Record>& pages = hasEmptySlot || discard ? kept : pPage;
    pPref[pPref_PageCount] = static_cast<int64_t>(pages.size());

    std::string password;
    if (pPref[pPref_PassFlg] > 0) {
        password = pPass;
        if (password.empty() && Globals::gPrefS.size() > static_cast<size_t>(Globals::gPrefS_StartPass))
            password = Globals::gPrefS[Globals::gPrefS_StartPass];
    }

    CocoaSerialize cs;
    cs.SetStopPoll(stop);
    cs.AddHeader("ver2", password);
    cs.AddArrayInteger(pPref);
    cs.AddArrayInteger(pPref2);
    cs.AddArrayString(pPrefS);
    if (discard) cs.AddDictionaryCard(std::move(kept), pPref[pPref_CipherMode]);
    else cs.AddDictionaryCard(pages, pPref[pPref_CipherMode]);
    // Linux shows every extension: the written file never hides it.
    return cs.SaveData(file.nativePath(), false, pDateC);
}

bool CardDB::SaveFileClass(const std::function<bool()>& stop) { return SaveContentSerial(pDoc, stop); }

bool CardDB::SaveAndDiscard(const std::function<bool()>& stop) { return saveSerial(pDoc, stop, true); }

bool CardDB::SaveFile2(const std::string&) {
    bool ok = SaveContentSerial(pDoc);
    wChanged(false);
    return ok;
}
