/*
 * Builds board documents for tests in two ways: ContainerBoardDoc turns its fields into named
 * entries of a VolumeWriter, and WriteSerialBoard drives BoardDB the way the program does. Item
 * bodies are style runs packed big-endian by BoardStyleBytes; addItem appends an item and writes
 * its 1-based number into that day's cell, so the cell grid and the item list of the items entry
 * agree. Whether bodies are enciphered depends only on the third colon field of the description.
 * The type-fallback class sets a global hook for as long as it lives.
 */
#include "support/boarddocbuilder.h"

#include "foundation/enigma.h"
#include "platform/binarystream.h"
#include "support/carddocentries.h"

#include <tuple>

namespace testsupport {

// Per run: three style-flag bytes, a 16-bit size, a 32-bit color, then font and text as C strings;
// runs follow one another with no count in front.
std::string BoardStyleBytes(const Globals::StyledText& text) {
    platform::BinaryWriter w(platform::ByteOrder::Big);
    for (const Globals::StyleRun& run : text.runs) {
        w.writeUInt8(run.bold ? 1 : 0);
        w.writeUInt8(run.italic ? 1 : 0);
        w.writeUInt8(run.underline ? 1 : 0);
        w.writeInt16(static_cast<int16_t>(run.size));
        w.writeUInt32(run.color);
        w.writeCString(run.font);
        w.writeCString(run.text);
    }
    return w.take();
}

Globals::StyleRun PlainRun(const std::string& text, const std::string& font) {
    Globals::StyleRun run;
    run.text = text;
    run.font = font;
    run.size = 12;
    return run;
}

ContainerBoardItem ContainerBoardItem::Dated(int64_t year, int64_t month, int64_t day, const std::string& body,
                                             const std::string& tag, const std::string& field15) {
    ContainerBoardItem item;
    // Fields are 0, year, month, day, 0, field15, tag; e.g. (2020, 3, 5) with tag "a" gives
    // "0\t2020\t3\t5\t0\t\ta".
    item.line = "0\t" + std::to_string(year) + "\t" + std::to_string(month) + "\t" + std::to_string(day) + "\t0\t" +
                field15 + "\t" + tag;
    item.block1 = body;
    return item;
}

bool ContainerBoardDoc::enigma() const {
    // True only when the text between the second and third colons, or to the end, is "enigma";
    // "board:1:enigma" qualifies, and fewer than two colons gives false.
    size_t first = description.find(':');
    if (first == std::string::npos) return false;
    size_t second = description.find(':', first + 1);
    if (second == std::string::npos) return false;
    size_t third = description.find(':', second + 1);
    return description.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1) ==
           "enigma";
}

std::string ContainerBoardDoc::headerEntry() const { return HeaderEntry(description, password); }

std::string ContainerBoardDoc::prefEntry() const {
    return EntryWriter().integerList(pref).stringList(prefS).bytes();
}

std::string ContainerBoardDoc::pref2Entry() const {
    return EntryWriter().integerList(pref2).stringList(prefS2).bytes();
}

std::string ContainerBoardDoc::pref3Entry() const {
    // An unset pref3 writes an empty list here, though volume() leaves the entry out in that case.
    return EntryWriter().integerList(pref3.value_or(std::vector<int64_t>())).stringList(prefS3).bytes();
}

std::string ContainerBoardDoc::hdayEntry() const {
    EntryWriter w;
    // The row count comes first, then three strings for each row.
    w.encDecimal(static_cast<int64_t>(hday.size()));
    for (const auto& row : hday)
        for (const auto& text : row) w.encPString(text);
    return w.bytes();
}

std::string ContainerBoardDoc::itemsEntry() const {
    EntryWriter w;
    // A fixed grid of 26 rows by 372 slots (12 months of 31 days) is always written, with unnamed
    // cells as 0, before the item count.
    for (int row = 0; row < 26; ++row) {
        for (int col = 0; col < 372; ++col) {
            auto it = cells.find({row, col});
            w.int32(static_cast<int32_t>(it == cells.end() ? 0u : it->second));
        }
    }
    // itemCountOverride lets a test store a count that disagrees with the items that follow.
    w.encDecimal(itemCountOverride.value_or(static_cast<int64_t>(items.size())));
    for (const auto& item : items) {
        w.encPString(item.line);
        // Only block1 is enciphered, with the content key; the line and block2 stay in clear.
        w.block(enigma() ? Enigma::nEncode(item.block1, Enigma::ContentKey()) : item.block1);
        w.block(item.block2);
    }
    return w.bytes();
}

VolumeWriter ContainerBoardDoc::volume() const {
    VolumeWriter v;
    v.addFile("header", headerEntry());
    v.addFile("pref", prefEntry());
    v.addFile("pref2", pref2Entry());
    v.addFile("hday", hdayEntry());
    v.addFile("items", itemsEntry());
    if (pref3) v.addFile("pref3", pref3Entry());
    return v;
}

ContainerBoardDoc& ContainerBoardDoc::addItem(int64_t year, int64_t month, int64_t day, const std::string& text,
                                              const std::string& tag) {
    Globals::StyledText body;
    body.runs.push_back(PlainRun(text));
    items.push_back(ContainerBoardItem::Dated(year, month, day, BoardStyleBytes(body), tag));
    // The row is years since 1995 and the column (month-1)*31+day-1; e.g. 1996-02-03 maps to cell
    // (1, 33), which gets the new item's 1-based number. Only years 1995 to 2020 fall inside the
    // 26 rows itemsEntry writes.
    cells[{static_cast<int>(year - 1995), static_cast<int>((month - 1) * 31 + day - 1)}] =
        static_cast<uint32_t>(items.size());
    return *this;
}

bool MarkBoardContainer(const platform::FolderItem& file) {
    return file.setMacTypeAndCreator("Brd3", "vTz8");
}

bool ContainerBoardDoc::writeTo(const platform::FolderItem& file) const {
    if (!volume().writeTo(file)) return false;
    MarkBoardContainer(file);  // may fail where xattrs are not kept
    return true;
}

BoardTypeFallback::BoardTypeFallback() {
    // Destruction sets the hook to null rather than to any earlier one, so two fallback objects
    // living at once don't restore each other.
    platform::setTypeFallback([](const std::string& ext) { return ext == "qmb" ? std::string("Brd3") : std::string(); });
}
BoardTypeFallback::~BoardTypeFallback() { platform::setTypeFallback(nullptr); }

platform::AttributedText PlainBody(const std::string& text) {
    Globals::StyledText body;
    body.runs.push_back(PlainRun(text));
    return body.toAttributedText();
}

bool WriteSerialBoard(const platform::FolderItem& file,
                      const std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>>& days,
                      int64_t cipherMode, int64_t passFlag, const std::string& password) {
    BoardDB b;
    b.InitAppBclassEx();
    // Cipher mode, password flag and password are set before any day is added and the board is
    // saved to pDoc.
    b.pPref[BoardDB::pPref_CipherMode] = cipherMode;
    b.pPref[BoardDB::pPref_PassFlg] = passFlag;
    b.pPass = password;
    for (const auto& [y, m, d, text] : days) b.AddRDB(y, m, d, PlainBody(text), "");
    b.pDoc = file;
    return b.SaveBDBclass();
}

} // namespace testsupport
