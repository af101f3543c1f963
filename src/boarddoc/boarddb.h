#pragma once
// One board document of the notebook application in memory: a calendar
// board of dated text items, at most one a day, for the years 1995 to 2039.
// It holds the item records, the day cells that tie each day to its item
// and carry holiday marks, the board's holiday table and three integer and
// three string preference sets. It reads both variants (the container
// variant through a single-file virtual volume, the serialized variant
// through a keyed archive), checks the document password before a read,
// builds new items day by day and writes the serialized variant.
//
// One object serves one document for one task: read (pIdxPath,
// CheckPasswd, InitAppBclass, then items 1 to pRIcnt - 1 of pRItem) or
// build (InitAppBclassEx, AddRDB per day, pDoc, SaveBDBclass).
//
// Nothing here needs a widget: a styled text area is represented by the
// attributed text it holds (platform::AttributedText).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>

#include "docshared/passwordcheck.h"
#include "foundation/cocoaserialize.h"
#include "platform/attributedtext.h"
#include "platform/files.h"
#include "platform/volume.h"

namespace platform {
class CancelToken;
}

// Keys of the board item record.
namespace BoardItem {
inline constexpr int64_t riField1 = 1;
inline constexpr int64_t riYear = 11;       // 0: taken off its day
inline constexpr int64_t riMonth = 12;
inline constexpr int64_t riDay = 13;
inline constexpr int64_t riField14 = 14;
inline constexpr int64_t riField15 = 15;
inline constexpr int64_t riStyleData = 21;  // styled-text byte string, board form
inline constexpr int64_t riField22 = 22;
inline constexpr int64_t riAlign = 23;
inline constexpr int64_t riAttrText = 24;   // attributed-text handle
inline constexpr int64_t riTag = 31;

// Key 15 of a new item, and of a stored item whose field is empty.
inline constexpr int64_t kField15Default = 0xFFFFFF;
} // namespace BoardItem

// The day cells: row = year - 1995, column = (month - 1) * 31 + day - 1.
namespace BoardDay {
inline constexpr int kRows = 45;
inline constexpr int kCols = 372;
inline constexpr int64_t kFirstYear = 1995;
inline constexpr int64_t kLastYear = 2039;

// Bit fields of a cell (position, length).
inline constexpr int64_t pCflg_ItemIdx = 0;     // 16 bits: item number, 0 = none
inline constexpr int64_t pCflg_Holiday = 16;    // 1 bit: the board's switch for the day's category
inline constexpr int64_t pCflg_HdayMark = 18;   // 1 bit: a holiday-table entry names the day
inline constexpr int64_t pCflg_HdayKind = 19;   // 1 bit: 0 when that entry's flag is "+"
inline constexpr int64_t pCflg_HdayIdx = 20;    // 9 bits: the entry's index
inline constexpr int64_t kItemIdxBits = 16;
inline constexpr int64_t kHdayIdxBits = 9;
inline constexpr int64_t kMaxItemNumber = 65535;
inline constexpr int64_t kMaxHolidayIndex = 511;

// Bits 11 to 13 of a global day-table value: the day's holiday category.
inline constexpr int64_t gDflg_HolidayKind = 11;

// Whether the date has a cell (1995-2039, months 1-12, days 1-31; 30
// February has a cell of its own).
bool InTable(int64_t year, int64_t month, int64_t day);
inline int Row(int64_t year) { return static_cast<int>(year - kFirstYear); }
inline int Col(int64_t month, int64_t day) { return static_cast<int>((month - 1) * 31 + day - 1); }
} // namespace BoardDay

class BoardDB {
public:
    using Record = CocoaSerialize::Record;
    using Value = CocoaSerialize::Value;
    using DayCells = CocoaSerialize::DayCells;
    using AttrHandle = AttributedString::Handle;

    // Elements of the preference sets that the program gives a meaning.
    static constexpr int pPref_PassFlg = 9;
    static constexpr int pPref_CipherMode = 10;
    static constexpr int pPref_HolidayFlg0 = 20;  // 20 to 26: categories 0 to 6
    static constexpr int pPrefS_FontName = 1;

    // Declared sizes of the preference sets.
    static constexpr size_t kPrefSize = 101;
    static constexpr size_t kPrefSerialSize = 51;
    static constexpr size_t kPref2Size = 21;
    static constexpr size_t kPref3Size = 51;
    static constexpr size_t kPrefSSize = 21;

    // Rows of the day cells that the container variant stores (1995-2020).
    static constexpr int kStoredRows = 26;

    // --- Properties -----------------------------------------------------
    DayCells pCflg{};
    // The item records at 1 to pRIcnt - 1; element 0 is never used.
    std::vector<Record> pRItem = std::vector<Record>(1);
    std::vector<int64_t> pPref = std::vector<int64_t>(kPrefSize, 0);
    std::vector<std::string> pPrefS = std::vector<std::string>(kPrefSSize);
    int64_t pRcnt = 0;
    platform::FolderItem pDoc;
    std::optional<QDateTime> pDateC;
    std::vector<int64_t> pPref2 = std::vector<int64_t>(kPref2Size, 0);
    std::vector<std::string> pPrefS2 = std::vector<std::string>(kPrefSSize);
    std::string pIdxPath;
    std::string pDocName;
    std::string pPass;
    int64_t pRIcnt = 0;
    bool pChanged = false;
    bool pChanged2 = false;
    std::string pStyleInit;
    int64_t pHmax = 0;
    // The holiday table: one row per entry, three texts a row (the third the
    // coded date). A new object holds one row of two empty texts.
    std::vector<std::vector<std::string>> pHday = {std::vector<std::string>(2)};
    int64_t pCIcnt = 0;
    int64_t pPcnt = 0;
    bool pPassAble = false;
    bool pOld = false;
    int64_t pBack = 0;
    std::vector<int64_t> pPref3 = std::vector<int64_t>(kPref3Size, 0);
    std::vector<std::string> pPrefS3 = std::vector<std::string>(kPrefSSize);
    bool pNotFind = false;
    bool pExtn = false;

    // A cancel request tested while item markers are scanned (none by
    // default; only a caller that wants to stop a long load sets one).
    const platform::CancelToken* pCancel = nullptr;

    // Safe reads of the preference sets, which keep their stored sizes: an
    // element that is not there reads as 0 or "".
    static int64_t PrefAt(const std::vector<int64_t>& values, size_t index);
    static std::string PrefAt(const std::vector<std::string>& values, size_t index);

    // --- Object and defaults ---------------------------------------------
    void InitPref();
    void InitPref2();
    void InitPref3();
    void wChanged(bool flag);
    // Prepares an empty new board.
    void InitAppBclassEx();

    // --- Passwords ----------------------------------------------------------
    // The gate before a read of the document at pIdxPath.
    bool CheckPasswd();
    // -1 refused, 0 no password, 1 accepted.
    int64_t CheckPasswdII(const platform::FolderItem& file);
    int64_t CheckPasswdIII(const platform::FolderItem& file);
    // Asks for the password up to three times; true as soon as it is typed.
    bool DocPassChk(const std::string& password);
    // Whether the serialized document at pIdxPath stores a password, found
    // without asking for it; the parse is kept for InitAppBclass, which may
    // follow in place of CheckPasswd.
    bool HoldsPassword();
    // Reads the container's "header" entry: false when it does not open or
    // names another kind; enigma tells whether the item texts are enciphered.
    bool LoadContentHead(const platform::VolumeEntry& entry, bool& enigma);

    // --- Container variant ------------------------------------------------
    // 0 when every required step succeeded, 1 at the first failing step.
    int64_t LoadContent(bool withItems);
    bool LoadContentPref(const platform::VolumeEntry& entry);
    bool LoadContentPref2(const platform::VolumeEntry& entry);
    bool LoadContentPref3(const platform::VolumeEntry& entry);
    bool LoadContentHday(const platform::VolumeEntry& entry);
    bool LoadContentItem(const platform::VolumeEntry& entry, bool enigma);

    // --- Day flags and holidays ----------------------------------------------
    void LoadContentPcflg();
    void LoadContentPcflg0();
    void LoadContentPcflg1();
    void LoadContentPcflg2();
    void LoadContentPcflg21(int64_t index, int64_t year, int64_t month, int64_t dayCode,
                            int64_t weekday, const std::string& flag);

    // --- Item styled text ---------------------------------------------------
    // Key 24 of every item from its key 21.
    void LoadContentItemAttr();
    // The attributed text of `area` with its markers converted.
    AttrHandle LoadContentItemAttr2(const platform::AttributedText& area);
    // Marker search, 1-based positions (see boarddoc/itemmarkers.h).
    int64_t LoadContentItemAttr21(int64_t start, const QString& text, int64_t& kind, int64_t& openLength);
    int64_t LoadContentItemAttr22(int64_t start, const QString& text, int64_t kind, int64_t& closeLength);
    // The text shown as a link: blue, single underline, NSLink = the text.
    AttrHandle LoadContentItemAttr3(const QString& text);

    // --- Serialized variant -------------------------------------------------
    // Loads the document at pIdxPath with the reader of its variant. Answers
    // the serialized reader's result for a serialized document, and
    // docshared::kSerialRead for a container, whose reader tells its
    // failures through its messages.
    int64_t InitAppBclass(bool flag);
    // A read that only shows the board's text sets this before
    // InitAppBclass: the serialized reader then restores each item's text
    // as its characters alone (CocoaSerialize::SetCharactersOnly), so key
    // 24 holds a text, and the board is not to be saved.
    void SetCharactersOnly(bool on) { charactersOnly_ = on; }
    // docshared::kSerialRead when the file read as a board document (also
    // one that stores no item), kSerialNoArchive or kSerialOtherLayout when
    // not; whatever did read stays in the object either way.
    int64_t LoadContentSerial(bool flag);
    // Writes layout "ver1" to pDoc; false when it could not be written (an
    // existing file is then left as it was).
    // `stop` is polled as the file is made: once it answers true nothing is
    // written and the answer is false.
    bool SaveContentSerial(const std::function<bool()>& stop = {});
    bool SaveBDBclass(const std::function<bool()>& stop = {});
    // SaveBDBclass for a caller that discards the board after the save:
    // each item is let go once it is written. The file is the same, byte
    // for byte; afterwards the object holds no item, whether the save went
    // through or not.
    bool SaveAndDiscard(const std::function<bool()>& stop = {});

    // --- Items from dates and text --------------------------------------------
    void AddRDB(int64_t year, int64_t month, int64_t day, const platform::AttributedText& area,
                const std::string& tag);
    // True when the board changed (an item created, replaced or removed).
    bool AddRDB2(int64_t year, int64_t month, int64_t day, AttrHandle attr, const std::string& tag);
    bool AddRDB2tag(int64_t year, int64_t month, int64_t day, const std::string& tag);
    bool AddRDB2aln(int64_t index, const std::string& s);
    bool AddRDB2txsy(int64_t index, const std::string& s, const std::string& ignored);
    void xDumpItem();

    // --- Access -----------------------------------------------------------------
    // The item with that number, or nullptr when there is none.
    const Record* item(int64_t index) const;
    // The cell of a date; 0 for a date outside the table.
    uint32_t cell(int64_t year, int64_t month, int64_t day) const;

private:
    // SaveContentSerial; `discard` lets the items go as they are written.
    bool saveSerial(const std::function<bool()>& stop, bool discard);
    // The serialized file as CheckPasswd parsed it, taken by the load.
    docshared::ParsedSerial parsed_;
    bool charactersOnly_ = false;
};
