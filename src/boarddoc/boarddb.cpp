// The board document object, its defaults, and items built day by day.
#include "boarddoc/boarddb.h"

#include "boarddoc/boarddbinternal.h"
#include "foundation/attributedstring.h"
#include "foundation/dates.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "platform/yield.h"

#include <string>

namespace BoardDay {
// Checks each part's range only, not the month's real length, so 31 April also passes and has its
// own cell. For example, 2039-12-31 maps to row 44 and column 11 * 31 + 30 = 371, the last of the
// 372 columns.
bool InTable(int64_t year, int64_t month, int64_t day) {
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}
} // namespace BoardDay

// Any index at or past the end answers 0 instead of reading out of range. A load can leave a set
// shorter than its declared size.
int64_t BoardDB::PrefAt(const std::vector<int64_t>& values, size_t index) {
    return index < values.size() ? values[index] : 0;
}

// Does the same for a string set, answering the empty string past the end.
std::string BoardDB::PrefAt(const std::vector<std::string>& values, size_t index) {
    return index < values.size() ? values[index] : std::string();
}

namespace {
// For example, a 21-element vector given index 50 grows to 51, and elements 21 to 49 take the
// type's default value (0 or "").
template <typename T>
void setAt(std::vector<T>& values, size_t index, T value) {
    // The defaults go into the arrays as they are; an array that a load left
    // shorter grows to hold the element.
    if (values.size() <= index) values.resize(index + 1);
    values[index] = std::move(value);
}
} // namespace

// Only elements 0 to 50 are reset; elements 51 to 100 of a full-sized pPref keep their contents.
// Setting pHmax to 0 means no holiday-table row marks a day until a load sets it again.
void BoardDB::InitPref() {
    pHmax = 0;
    // The bound is inclusive: 51 elements, the count of kPrefSerialSize.
    for (size_t i = 0; i <= 50; ++i) setAt<int64_t>(pPref, i, 0);
    setAt<int64_t>(pPref, 31, 0xFF0000);
    setAt<int64_t>(pPref, 33, 0x99CCFF);
    setAt<int64_t>(pPref, 34, 0xFF0000);
    setAt<int64_t>(pPref, 36, 0xFFFFC6);
    setAt<int64_t>(pPref, 37, 0xC6FFFF);
    setAt<int64_t>(pPref, 38, 0xFFFF66);
    setAt<int64_t>(pPref, 47, 12);
    setAt<int64_t>(pPref, 48, 1);
    setAt<int64_t>(pPref, 50, 9);
    // Element 1 is pPrefS_FontName.
    setAt<std::string>(pPrefS, 0, "osaka");
    setAt<std::string>(pPrefS, 1, "osaka");
    setAt<std::string>(pPrefS, 2, "");
}

// Elements 11 to 19 of pPref2 are left as they are.
void BoardDB::InitPref2() {
    setAt<int64_t>(pPref2, 0, 20);
    for (size_t i = 1; i <= 10; ++i) setAt<int64_t>(pPref2, i, 0);
    setAt<int64_t>(pPref2, 20, 0);
    setAt<std::string>(pPrefS2, 0, "20");
    setAt<std::string>(pPrefS2, 1, "140,1*,0,0,0");
    setAt<std::string>(pPrefS2, 2, "140,1*,0,0,0");
    setAt<std::string>(pPrefS2, 20, "");
}

// Writes the 14 listed values to elements 0 to 13, then element 50. Elements 14 to 49 keep their
// contents, and InitAppBclassEx does not call this method.
void BoardDB::InitPref3() {
    const int64_t values[] = {50, 1, 1, 200, 0, 0, 2, 90, 0, 0, 12, 0, 0, 1};
    for (size_t i = 0; i < std::size(values); ++i) setAt<int64_t>(pPref3, i, values[i]);
    setAt<int64_t>(pPref3, 50, 0);
    setAt<std::string>(pPrefS3, 0, "20");
    setAt<std::string>(pPrefS3, 1, "Hiragino Kaku Gothic Pro");
    setAt<std::string>(pPrefS3, 20, "");
}

void BoardDB::wChanged(bool flag) { pChanged = flag; }

// With pRIcnt at 1, the first item that AddRDB2 creates gets number 1, because element 0 of pRItem
// is never used.
void BoardDB::InitAppBclassEx() {
    InitPref();
    InitPref2();
    pRIcnt = 1;
    pDateC = QDateTime::currentDateTime();
}

// Number 0 means "no item" in a cell, so it answers nullptr. A pointer from here stays usable only
// until pRItem is resized, which AddRDB2 does when it creates an item.
const BoardDB::Record* BoardDB::item(int64_t index) const {
    if (index < 1 || index >= static_cast<int64_t>(pRItem.size())) return nullptr;
    return &pRItem[static_cast<size_t>(index)];
}

// A date outside the table reads like an untouched cell: no item and no holiday bits.
uint32_t BoardDB::cell(int64_t year, int64_t month, int64_t day) const {
    if (!BoardDay::InTable(year, month, day)) return 0;
    return pCflg[BoardDay::Row(year)][BoardDay::Col(month, day)];
}

// --- Items from dates and text ------------------------------------------------

void BoardDB::AddRDB(int64_t year, int64_t month, int64_t day, const platform::AttributedText& area,
                     const std::string& tag) {
    // The result of AddRDB2 is dropped.
    AddRDB2(year, month, day, AttributedString::gAttrStringGetPtr(area), tag);
}

// Because this always answers false, empty text never creates an item on an empty day, even when a
// tag is given.
bool BoardDB::AddRDB2tag(int64_t, int64_t, int64_t, const std::string&) { return false; }

// Follows the day's item number k through three cases: no item creates item pRIcnt, empty text and
// empty tag take the item off its day, anything else replaces whatever text or tag differs. Each
// change sets pChanged and clears pChanged2.
bool BoardDB::AddRDB2(int64_t year, int64_t month, int64_t day, AttrHandle attr, const std::string& tag) {
    using namespace BoardItem;
    // The handle given is ours from here on; dropping it releases it.
    if (year == 0 && month == 0 && day == 0) return false;
    // A date without a cell changes nothing.
    if (!BoardDay::InTable(year, month, day)) return false;

    // This is a reference, so the writes below update the cell in place.
    uint32_t& c = pCflg[BoardDay::Row(year)][BoardDay::Col(month, day)];
    const int64_t k = Globals::gBitR(c, BoardDay::pCflg_ItemIdx, BoardDay::kItemIdxBits);
    // A null handle counts as empty text.
    const bool emptyText = !attr || attr->text().isEmpty();

    if (k == 0) {
        if (emptyText && !AddRDB2tag(year, month, day, tag)) return false;
        // Create the item. Its number must fit the cell's 16-bit field.
        const int64_t n = pRIcnt;
        // For example, once 65535 items exist, pRIcnt is 65536 and creation is refused.
        if (n < 1 || n > BoardDay::kMaxItemNumber) return false;
        // After a load or InitAppBclassEx, pRIcnt equals pRItem.size(), so this adds exactly one
        // element.
        pRItem.resize(static_cast<size_t>(n) + 1);
        Record& r = pRItem[static_cast<size_t>(n)];
        r = Record();
        // Only the low 16 bits change, so the holiday bits from bit 16 up survive.
        c = static_cast<uint32_t>(Globals::gBitW(c, BoardDay::pCflg_ItemIdx, BoardDay::kItemIdxBits, n));
        r[riField1] = Value(int64_t(0));
        r[riYear] = Value(year);
        r[riMonth] = Value(month);
        r[riDay] = Value(day);
        r[riField14] = Value(int64_t(0));
        r[riField15] = Value(kField15Default);
        r[riAttrText] = Value(std::move(attr));
        r[riTag] = Value(tag);
        ++pRIcnt;
        wChanged(true);
        pChanged2 = false;
        return true;
    }

    // The day holds item k: it must carry this date.
    static const Record kNoRecord;
    // A cell naming a record past the end still goes through the date check below instead of
    // dereferencing null.
    const Record& found = item(k) ? *item(k) : kNoRecord;
    const int64_t iy = boarddoc::NumberKey(found, riYear);
    const int64_t im = boarddoc::NumberKey(found, riMonth);
    const int64_t id = boarddoc::NumberKey(found, riDay);
    // The message gives the row, the column, k, the stored date and the asked date. For example, a
    // request for 2001-03-05 shows row 6 and column 66. Nothing is written.
    if (iy != year || im != month || id != day) {
        const std::string lineEnd = Globals::gCR.empty() ? std::string("\n") : Globals::gCR;
        platform::prompts().messageBox(
            "内部データに矛盾が発生しました。データの書き換えは行われません。お手数ですが、開発元までお知らせ下さい。" +
            lineEnd + std::to_string(BoardDay::Row(year)) + " : " + std::to_string(BoardDay::Col(month, day)) +
            " : " + std::to_string(k) + " : " + std::to_string(iy) + "-" + std::to_string(im) + "-" +
            std::to_string(id) + " / " + std::to_string(year) + "-" + std::to_string(month) + "-" +
            std::to_string(day));
        return false;
    }

    Record& r = pRItem[static_cast<size_t>(k)];
    // Only when both the text and the tag are empty is the item removed. Empty text with a tag
    // goes on to the comparison below.
    if (emptyText && tag.empty()) {
        // Take the item off its day; the record and its number stay.
        r[riYear] = Value(int64_t(0));
        c = static_cast<uint32_t>(Globals::gBitW(c, BoardDay::pCflg_ItemIdx, BoardDay::kItemIdxBits, 0));
        wChanged(true);
        pChanged2 = false;
        return true;
    }

    AttrHandle stored;
    // A record without key 24 compares against an empty handle.
    if (auto it = r.find(riAttrText); it != r.end()) stored = it->second.attrText();
    const bool sameText = AttributedString::gAttrStringCompare(attr, stored);
    std::string storedTag;
    if (auto it = r.find(riTag); it != r.end()) storedTag = it->second.toText();
    const bool sameTag = storedTag == tag;
    // When nothing differs, pChanged is left as it was.
    if (sameText && sameTag) return false;
    if (!sameText) r[riAttrText] = Value(std::move(attr));
    if (!sameTag) r[riTag] = Value(tag);
    wChanged(true);
    pChanged2 = false;
    return true;
}

// Answers true when the item or its align key is missing, or when the stored text differs from s.
bool BoardDB::AddRDB2aln(int64_t index, const std::string& s) {
    const Record* r = item(index);
    if (!r) return true;
    auto it = r->find(BoardItem::riAlign);
    if (it == r->end()) return true;
    return it->second.toText() != s;
}

// A missing item or key compares as the empty text, so an empty s answers false for it.
bool BoardDB::AddRDB2txsy(int64_t index, const std::string& s, const std::string&) {
    // An item without style data (every item built here) holds the empty text.
    std::string stored;
    if (const Record* r = item(index)) {
        if (auto it = r->find(BoardItem::riStyleData); it != r->end()) stored = it->second.toText();
    }
    return stored != s;
}

// Traces one line per item from 1 to pRIcnt - 1, then one line per year row listing column=item
// for each occupied cell. The item loop stops at the first number that item() rejects.
void BoardDB::xDumpItem() {
    DebugConsoleModule::TRACE("pRIcnt " + std::to_string(pRIcnt));
    for (int64_t i = 1; i < pRIcnt; ++i) {
        const Record* r = item(i);
        if (!r) break;
        std::string styleText;
        if (auto it = r->find(BoardItem::riStyleData); it != r->end()) styleText = it->second.toText();
        DebugConsoleModule::TRACE(std::to_string(i) + " " + std::to_string(boarddoc::NumberKey(*r, BoardItem::riYear)) +
                                  "/" + std::to_string(boarddoc::NumberKey(*r, BoardItem::riMonth)) + "/" +
                                  std::to_string(boarddoc::NumberKey(*r, BoardItem::riDay)) + " " +
                                  boarddoc::TextKey(*r, BoardItem::riTag) + " " +
                                  styleText.substr(0, styleText.find('\n')));
        platform::Yield();
    }
    for (int row = 0; row < BoardDay::kRows; ++row) {
        std::string line = std::to_string(BoardDay::kFirstYear + row) + ":";
        for (int col = 0; col < BoardDay::kCols; ++col) {
            const int64_t k = Globals::gBitR(pCflg[row][col], BoardDay::pCflg_ItemIdx, BoardDay::kItemIdxBits);
            if (k != 0) line += " " + std::to_string(col) + "=" + std::to_string(k);
        }
        DebugConsoleModule::TRACE(line);
    }
}
