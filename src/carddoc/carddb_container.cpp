// The container variant of card documents: a single-file virtual volume
// with the entries "header", "pref", "pref2", "prefS", "items", "items2"
// and "fcard".
#include "carddoc/carddb.h"

#include <algorithm>
#include <cstdio>

#include "carddoc/carddbinternal.h"
#include "docshared/containerheader.h"
#include "docshared/entrystream.h"
#include "docshared/runlineends.h"
#include "foundation/abspath.h"
#include "foundation/attributedstring.h"
#include "foundation/caution.h"
#include "foundation/enigma.h"
#include "foundation/textenco.h"
#include "platform/yield.h"

using docshared::EntryStream;
using docshared::OpenEntry;

namespace {

// Message shown when the container header names a kind other than card.
constexpr const char* kWrongKind = "書類の形式が正しくないので、開けません。(4)";

// Year, month and day of a page as zero-padded text for the trace line; an absent key prints 0, so
// year 5, month 3, day 7 gives 0005/03/07.
std::string traceDate(const CardDB::Record& page) {
    auto num = [&](int64_t key) {
        auto it = page.find(key);
        return it == page.end() ? int64_t(0) : it->second.toInt64();
    };
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld/%02lld/%02lld", static_cast<long long>(num(CardPage::pgYear)),
                  static_cast<long long>(num(CardPage::pgMonth)), static_cast<long long>(num(CardPage::pgDay)));
    return buf;
}

} // namespace

// The stored page count (pPref(2)) is never rewritten here: what is shown
// is PagesToShow(), the smaller of it and the pages really read.
int64_t CardDB::LoadContent(const std::string& path, bool withPages) {
    pDoc = platform::FolderItem(path);
    auto volume = platform::VirtualVolume::open(pDoc);
    // When the volume cannot be opened the load ends with pDoc already set to the file and every
    // preference set untouched.
    if (!volume) return 1;
    const platform::VolumeEntry root = volume->root();

    bool enigma = false;
    // The header comes first because it yields the password and the enigma flag the page reader
    // needs; a later step that fails returns 1 and keeps what earlier steps loaded.
    if (!LoadContentHead(root.child("header"), enigma)) return 1;
    if (!LoadContentPref(root.child("pref"))) return 1;
    if (!LoadContentPref2(root.child("pref2"))) return 1;
    // The prefS entry is only opened, never read: when it opens pPrefS keeps what it held, and
    // when it does not InitPrefS sets defaults and the load goes on.
    if (!LoadContentPrefS(root.child("prefS"))) InitPrefS();

    if (withPages) {
        // A link-path failure is told once per load.
        Globals::HelperToolMessageScope messages;
        // Paths resolved in an earlier load are not reused.
        linkCache_.clear();
        if (!LoadContentItem(root.child("items"), pPref[pPref_PageCount], enigma)) return 1;
        // StyleWarning and LoadContentItemAttr run once the pages are in pPage, since they work
        // from each page's key 41; items2 and fcard then address those pages by index.
        StyleWarning();
        LoadContentItemAttr();
        if (!LoadContentItem2(root.child("items2"), pPref[pPref_PageCount], enigma)) return 1;
        if (!LoadContentFcard(root.child("fcard"), pPref[pPref_PageCount])) return 1;
    }
    // The name is set only when every step went through.
    pDocName = pDoc.name();
    return 0;
}

bool CardDB::LoadContentHead(const platform::VolumeEntry& entry, bool& enigma) {
    auto header = docshared::ReadContainerHeader(entry);
    if (!header) return false;
    if (!header->isKind("card")) {
        Globals::gCautionDlg1(nullptr, kWrongKind, "");
        return false;
    }
    pPass = header->password;
    enigma = header->enigma();
    return true;
}

bool CardDB::LoadContentPref(const platform::VolumeEntry& entry) {
    auto stream = OpenEntry(entry);
    if (!stream) return false;
    pPref = stream->readIntegerList();
    docshared::PadToDeclaredSize(pPref, kPrefSize);
    // Index 15 is read after PadToDeclaredSize; a stored size of 0 becomes 12.
    if (pPref[pPref_FontSize] == 0) pPref[pPref_FontSize] = 12;
    return true;
}

bool CardDB::LoadContentPref2(const platform::VolumeEntry& entry) {
    auto stream = OpenEntry(entry);
    if (!stream) return false;
    pPref2 = stream->readIntegerList();
    docshared::PadToDeclaredSize(pPref2, kPref2Size);
    return true;
}

bool CardDB::LoadContentPrefS(const platform::VolumeEntry& entry) {
    return OpenEntry(entry).has_value();
}

std::string CardDB::resolveLinkData(const std::string& data) {
    // Empty data maps to an empty path without a lookup; any other datum goes through gAbsPath_ex
    // once, and its answer, empty or not, is cached for the rest of the load.
    if (data.empty()) return std::string();
    auto it = linkCache_.find(data);
    if (it != linkCache_.end()) return it->second;
    std::string path = Globals::gAbsPath_ex(data);
    linkCache_.emplace(data, path);
    return path;
}

bool CardDB::LoadContentItem(const platform::VolumeEntry& entry, int64_t pageCount, bool enigma) {
    using namespace CardPage;
    auto opened = OpenEntry(entry);
    if (!opened) return false;
    EntryStream& s = *opened;
    const std::string prefKey = Enigma::PrefKey();

    std::vector<Record> pages;
    // Every stored page takes at least kMinStoredPageBytes bytes, so a
    // count beyond what the entry holds stops where the entry ends.
    const int64_t wanted = s.boundCount(pageCount, kMinStoredPageBytes, kMaxPages);
    pages.reserve(static_cast<size_t>(wanted));
    // One budget of extra texts for all pages of this load, not one per page.
    int64_t extrasLeft = kMaxExtraTexts;
    for (int64_t i = 0; i < wanted; ++i) {
        // A count the entry cannot satisfy stops early; the pages read so far are kept.
        if (s.remaining() < kMinStoredPageBytes) break;
        Record p;
        p[pgKind] = Value(int64_t(s.readInt32()));
        p[pgEventNumber] = Value(int64_t(s.readInt32()));
        p[pgCreated] = Value(s.readPString());
        p[pgModified] = Value(s.readPString());
        p[pgYear] = Value(s.readEncipheredDecimal());
        p[pgMonth] = Value(s.readEncipheredDecimal());
        p[pgDay] = Value(s.readEncipheredDecimal());
        // Keys 14 to 20 are seven 32-bit integers in a row; key 21 is not stored and starts at 0.
        for (int64_t k = pgField14; k <= pgNoticeDays; ++k) p[k] = Value(int64_t(s.readInt32()));
        p[pgField21] = Value(int64_t(0));
        p[pgReminder] = Value(int64_t(s.readInt32()));
        p[pgLinkPath] = Value(resolveLinkData(s.readBlock()));
        p[pgLinkBody] = Value(resolveLinkData(s.readBlock()));

        std::string style = s.readBlock();
        // The style bytes are deciphered before their line ends are unified, so the unification
        // sees plain run data; a change is reported through wChanged and traced with the page's
        // date.
        if (enigma) style = Enigma::nDecode(style, prefKey);
        bool changed = false;
        style = docshared::UnifyRunLineEnds(style, changed);
        p[pgStyleData] = Value(std::move(style));
        if (changed) {
            wChanged(true);
            DebugConsoleModule::TRACE("Card CR>LF " + traceDate(p));
        }

        p[pgField42] = Value(s.readBlock());
        std::string title = s.readBlock();
        if (enigma) title = Enigma::nDecode(title, prefKey);
        p[pgTitle] = Value(TextEnco::gEncDefUTF8(title));

        // Each extra text takes at least its length byte; those beyond the
        // load's ceiling are read over, and key 61 counts the texts kept.
        const int64_t stored = s.boundCount(s.readInt32(), 1);
        // With 5 stored texts and 3 left in the budget, 3 are kept, 2 are read over and the budget
        // drops to 0, so later pages keep none but still skip theirs and the stream stays aligned.
        const int64_t n = std::min(stored, extrasLeft);
        for (int64_t j = 1; j <= n; ++j)
            p[pgExtraCount + j] = Value(TextEnco::gEncDefUTF8(s.readEncipheredPString()));
        s.skipPStrings(stored - n);
        extrasLeft -= n;
        p[pgExtraCount] = Value(n);
        // A copy first: adding a key may move the record's entries.
        const Value done = p[pgDone];
        // Key 22 starts as the value key 17 had when read.
        p[pgDoneAtLoad] = done;
        pages.push_back(std::move(p));
        platform::Yield();
    }
    // The whole list is replaced, so the template page at index 0 is gone.
    pPage = std::move(pages);
    return true;
}

bool CardDB::LoadContentItem2(const platform::VolumeEntry& entry, int64_t pageCount, bool) {
    // The count is cut to the pages held so that every index below is valid.
    const int64_t count = pagesWithin(pageCount);
    auto unpauseAll = [&] {
        for (int64_t i = 0; i < count; ++i) pPage[static_cast<size_t>(i)][CardPage::pgPaused] = Value(int64_t(0));
    };
    // A missing entry and one that cannot be opened both leave each page below the count unpaused;
    // only the second fails the load.
    if (!entry.exists()) {
        unpauseAll();
        return true;
    }
    auto s = OpenEntry(entry);
    if (!s) {
        unpauseAll();
        return false;
    }
    // Beyond the end of the entry a page reads as not paused.
    for (int64_t i = 0; i < count; ++i)
        pPage[static_cast<size_t>(i)][CardPage::pgPaused] = Value(int64_t(s->readInt32()));
    return true;
}

bool CardDB::LoadContentFcard(const platform::VolumeEntry& entry, int64_t pageCount) {
    const int64_t count = pagesWithin(pageCount);
    auto s = OpenEntry(entry);
    for (int64_t i = 0; i < count; ++i) {
        Record& p = pPage[static_cast<size_t>(i)];
        // A page whose six values are not all in the entry gets the defaults.
        const bool stored = s && s->remaining() >= 24;
        for (int k = 0; k < 6; ++k)
            p[CardPage::pgFcard1 + k] = Value(stored ? int64_t(s->readInt32()) : CardPage::kFcardDefaults[k]);
    }
    // Always succeeds: an entry that cannot be opened gives every page the defaults.
    return true;
}

int64_t CardDB::wCheckVal23(const Record& page) const {
    auto it = page.find(CardPage::pgPaused);
    // Any non-zero value, negative too, counts as paused; a missing key does not.
    return it != page.end() && it->second.toInt64() != 0 ? 1 : 0;
}
