#pragma once
// One card document of the notebook application in memory: its pages (card
// page records), its three preference sets, its password and a few facts
// about its file. It reads both variants (the container variant through a
// single-file virtual volume, the serialized variant through a keyed
// archive), checks the document password before a read, builds new pages
// from card text and writes the serialized variant.
//
// One object serves one document for one task: read (pPath, CheckPasswd,
// InitAppClass, then pages 0 to pPref(2) - 1 of pPage) or build
// (InitAppClassEx, AddNewPage per card, pDoc, SaveFileClass).
//
// Nothing here needs a widget: a styled text area is represented by the
// attributed text it holds (platform::AttributedText).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>

#include "docshared/passwordcheck.h"
#include "foundation/cocoaserialize.h"
#include "platform/attributedtext.h"
#include "platform/files.h"
#include "platform/volume.h"

// Keys of the card page record.
namespace CardPage {
inline constexpr int64_t pgKind = 1;          // 0 event, 1 memo, 2 link
inline constexpr int64_t pgEventNumber = 2;
inline constexpr int64_t pgCreated = 3;       // text, Globals::gNowDate form
inline constexpr int64_t pgModified = 4;      // text
inline constexpr int64_t pgField5 = 5;
inline constexpr int64_t pgYear = 11;
inline constexpr int64_t pgMonth = 12;
inline constexpr int64_t pgDay = 13;
inline constexpr int64_t pgField14 = 14;
inline constexpr int64_t pgField15 = 15;
inline constexpr int64_t pgField16 = 16;
inline constexpr int64_t pgDone = 17;
inline constexpr int64_t pgRepeat = 18;       // 0 none .. 7 end of every year
inline constexpr int64_t pgCarryOver = 19;
inline constexpr int64_t pgNoticeDays = 20;
inline constexpr int64_t pgField21 = 21;
inline constexpr int64_t pgDoneAtLoad = 22;
inline constexpr int64_t pgPaused = 23;
inline constexpr int64_t pgReminder = 31;
inline constexpr int64_t pgLinkPath = 35;     // text
inline constexpr int64_t pgLinkBody = 36;     // text
inline constexpr int64_t pgStyleData = 41;    // styled-text byte string
inline constexpr int64_t pgField42 = 42;      // raw bytes
inline constexpr int64_t pgTitle = 43;        // text
inline constexpr int64_t pgAttrText = 44;     // attributed-text handle
inline constexpr int64_t pgFcard1 = 51;       // 51..56: the six "fcard" values
inline constexpr int64_t pgFcard6 = 56;
inline constexpr int64_t pgExtraCount = 61;   // n extra texts at 62 .. 61 + n
inline constexpr int64_t pgExtra = 62;

inline constexpr int64_t kEvent = 0;
inline constexpr int64_t kMemo = 1;
inline constexpr int64_t kLink = 2;

// Defaults of keys 51 to 56.
inline constexpr int64_t kFcardDefaults[6] = {10, 30, 220, 100, 0xFFCC00, 0xFFFF99};
} // namespace CardPage

class CardDB {
public:
    using Record = CocoaSerialize::Record;
    using Value = CocoaSerialize::Value;

    // Elements of pPref and pPrefS that the program gives a meaning.
    static constexpr int pPref_InitPage = 1;
    static constexpr int pPref_PageCount = 2;
    static constexpr int pPref_StyleFlg = 4;
    static constexpr int pPref_PassFlg = 9;
    static constexpr int pPref_CipherMode = 10;
    static constexpr int pPref_FontSize = 15;
    static constexpr int pPrefS_FontName = 1;

    // Declared sizes of the preference sets.
    static constexpr size_t kPrefSize = 51;
    static constexpr size_t kPref2Size = 21;
    static constexpr size_t kPrefSSize = 21;

    // Size of a stored page of the "items" entry with every text empty and
    // no extra texts: the least a page can take.
    static constexpr size_t kMinStoredPageBytes = 69;
    // Ceilings of the counts a container load trusts, far beyond any
    // document kept by hand: the most pages it builds, and the most extra
    // texts it keeps in all (those beyond are read over). A damaged count
    // then costs memory in proportion to these, not to the entry's size.
    static constexpr int64_t kMaxPages = 65535;
    static constexpr int64_t kMaxExtraTexts = 65536;

    // --- Properties -------------------------------------------------------
    // The page records; an empty record stands for an empty slot (a new
    // object holds one).
    std::vector<Record> pPage = std::vector<Record>(1);
    std::vector<int64_t> pPref = std::vector<int64_t>(kPrefSize, 0);
    std::string pPath;
    platform::FolderItem pDoc;
    std::optional<QDateTime> pDateC;
    std::string pDocName;
    std::string pPass;
    std::vector<int64_t> pPref2 = std::vector<int64_t>(kPref2Size, 0);
    int64_t pKmax = 0;
    int64_t pInitPage = 0;
    std::vector<std::string> pPrefS = std::vector<std::string>(kPrefSSize);
    bool pExtn = false;
    int64_t pMxPage = 0;

    // --- Object, defaults and template page --------------------------------
    void InitPref();
    void InitPref2();
    void InitPrefS();
    // A template page at index 0 (replacing what was there).
    void InitPage(int64_t year, int64_t month, int64_t day);
    // The change notification; records nothing.
    void wChanged(bool flag);
    // Prepares an empty new document: InitPref, InitPref2.
    void InitAppClassEx();

    // --- Passwords ----------------------------------------------------------
    // The gate before a read of the document at pPath: true when it may be
    // read.
    bool CheckPasswd();
    // -1 refused, 0 no password, 1 given or matched.
    int64_t CheckPasswdII(const platform::FolderItem& file);
    int64_t CheckPasswdIII(const platform::FolderItem& file);
    // Asks for the password up to three times; true as soon as it is typed.
    bool DocPassChk(const std::string& password);
    // Whether the serialized document at pPath stores a password, found
    // without asking for it; the parse is kept for InitAppClass, which may
    // follow in place of CheckPasswd.
    bool HoldsPassword();

    // --- Container variant ---------------------------------------------------
    // 0 when every step succeeded, 1 at the first step that failed.
    int64_t LoadContent(const std::string& path, bool withPages);
    bool LoadContentHead(const platform::VolumeEntry& entry, bool& enigma);
    bool LoadContentPref(const platform::VolumeEntry& entry);
    bool LoadContentPref2(const platform::VolumeEntry& entry);
    bool LoadContentPrefS(const platform::VolumeEntry& entry);
    bool LoadContentItem(const platform::VolumeEntry& entry, int64_t pageCount, bool enigma);
    bool LoadContentItem2(const platform::VolumeEntry& entry, int64_t pageCount, bool enigma);
    bool LoadContentFcard(const platform::VolumeEntry& entry, int64_t pageCount);
    // 1 when the page is paused (key 23 non-zero), else 0.
    int64_t wCheckVal23(const Record& page) const;

    // --- Page styled text ------------------------------------------------------
    // Key 44 of every page from its key 41.
    void LoadContentItemAttr();
    // pPref(4) := 1 when a page mixes styles.
    void StyleWarning();
    // Rewrites mixed-style pages in the document font and size.
    void StyleWrnRemove();

    // --- Serialized variant ------------------------------------------------------
    // Loads the document at pPath with the reader of its variant. Answers
    // the serialized reader's result for a serialized document, and
    // docshared::kSerialRead for a container, whose reader tells its
    // failures through its messages.
    int64_t InitAppClass(bool flag1, bool flag2);
    // A read that only shows the document's text sets this before
    // InitAppClass: the serialized reader then restores each page's styled
    // text as its characters alone (CocoaSerialize::SetCharactersOnly), so
    // key 44 holds a text, and the document is not to be saved.
    void SetCharactersOnly(bool on) { charactersOnly_ = on; }
    // docshared::kSerialRead when the file read as a card document (also one
    // that stores no page), kSerialNoArchive or kSerialOtherLayout when not;
    // whatever did read stays in the object either way.
    int64_t LoadContentSerial(const std::string& path, bool flag);
    void RepairDayInfo();
    // Writes layout "ver2"; false when the file could not be written (an
    // existing file is then left as it was).
    // `stop` is polled as the file is made: once it answers true nothing is
    // written and the answer is false.
    bool SaveContentSerial(const platform::FolderItem& file, const std::function<bool()>& stop = {});
    bool SaveFileClass(const std::function<bool()>& stop = {});
    // SaveFileClass for a caller that discards the document after the save:
    // each page is let go once it is written, so that the document shrinks
    // as its archive grows. The file is the same, byte for byte; afterwards
    // the object holds no page, whether the save went through or not.
    bool SaveAndDiscard(const std::function<bool()>& stop = {});
    bool SaveFile2(const std::string& name);

    // --- Pages from card text ----------------------------------------------------
    // Appends one page built from a card-text header line, a title and the
    // styled body; an empty header adds nothing. A link page takes linkBody
    // as its link body when one is given (card text keeps a link's title
    // line in it too), else the body's plain text.
    void AddNewPage(const std::string& header, const std::string& title, platform::AttributedText area,
                    const std::optional<std::string>& linkBody = std::nullopt);

    // The page at index i, or nullptr when there is none.
    const Record* page(int64_t i) const;

    // How many pages a reader of the loaded document shows (pages 0 to
    // PagesToShow() - 1): the stored page count pPref(2), which no load
    // rewrites, but never more than the pages held (an empty slot among them
    // shows nothing).
    int64_t PagesToShow() const;

private:
    // A page count cut to 0 .. the pages held.
    int64_t pagesWithin(int64_t count) const;
    // SaveContentSerial; `discard` lets the pages go as they are written.
    bool saveSerial(const platform::FolderItem& file, const std::function<bool()>& stop, bool discard);

    // Link-path data of the container variant to a path; one lookup per
    // distinct datum within one load.
    std::string resolveLinkData(const std::string& data);
    std::map<std::string, std::string> linkCache_;
    // The styled body AddNewPage met last and its style bytes, which the
    // pages made one after another from equal bodies share.
    platform::AttributedText styledArea_;
    std::shared_ptr<const std::string> styleBytes_;
    // The serialized file as CheckPasswd parsed it, taken by the load.
    docshared::ParsedSerial parsed_;
    bool charactersOnly_ = false;
};
