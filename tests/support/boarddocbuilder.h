#pragma once
// Board documents for tests, in both variants.
//
// Container variant: a ContainerBoardDoc describes every entry; volume()
// gives the entries as a VolumeWriter (tests remove or damage entries there)
// and writeTo() writes the file and marks it "Brd3".
//
// Serialized variant: built the way the program builds one
// (InitAppBclassEx -> AddRDB per day -> SaveBDBclass).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boarddoc/boarddb.h"
#include "foundation/styledtext.h"
#include "platform/files.h"
#include "support/volumewriter.h"

namespace testsupport {

// The board form (big-endian numbers) of a styled text's runs, as the
// notebook application stores an item body.
std::string BoardStyleBytes(const Globals::StyledText& text);
// One run of text in "osaka" at 12 points, black, no style.
Globals::StyleRun PlainRun(const std::string& text, const std::string& font = "osaka");

// One item group of the "items" entry.
struct ContainerBoardItem {
    // The item line as stored before enciphering: seven TAB-separated fields
    // (field 1, year, month, day, field 14, field 15, tag).
    std::string line;
    std::string block1;  // the body (board-form byte string), in clear
    std::string block2;

    // An item line of the usual form.
    static ContainerBoardItem Dated(int64_t year, int64_t month, int64_t day, const std::string& body,
                                    const std::string& tag = "", const std::string& field15 = "");
};

struct ContainerBoardDoc {
    std::string description = "board:1:plain";  // third field "enigma" enciphers item bodies
    std::string password = "no";
    std::vector<int64_t> pref = std::vector<int64_t>(101, 0);
    std::vector<std::string> prefS = std::vector<std::string>(21);
    std::vector<int64_t> pref2 = std::vector<int64_t>(21, 0);
    std::vector<std::string> prefS2 = std::vector<std::string>(21);
    std::optional<std::vector<int64_t>> pref3;     // absent entry when not set
    std::vector<std::string> prefS3 = std::vector<std::string>(21);
    std::vector<std::array<std::string, 3>> hday;  // holiday-table rows
    // Stored day cells (rows 0 to 25); cells not named are 0.
    std::map<std::pair<int, int>, uint32_t> cells;
    std::vector<ContainerBoardItem> items;
    std::optional<int64_t> itemCountOverride;  // a stored count other than items.size()

    bool enigma() const;
    std::string headerEntry() const;
    std::string prefEntry() const;
    std::string pref2Entry() const;
    std::string pref3Entry() const;
    std::string hdayEntry() const;
    std::string itemsEntry() const;
    VolumeWriter volume() const;

    // Adds an item on a day and names it in that day's cell.
    ContainerBoardDoc& addItem(int64_t year, int64_t month, int64_t day, const std::string& text,
                               const std::string& tag = "");

    // Writes the volume and gives the file the Mac type "Brd3".
    bool writeTo(const platform::FolderItem& file) const;
};

// Marks a file "Brd3" (its FinderInfo); false when the attribute cannot be set.
bool MarkBoardContainer(const platform::FolderItem& file);

// Installs a type fallback that answers "Brd3" for "qmb" (files in temporary
// folders may not keep extended attributes); removed with the object.
class BoardTypeFallback {
public:
    BoardTypeFallback();
    ~BoardTypeFallback();
};

// A styled body of one plain run.
platform::AttributedText PlainBody(const std::string& text);

// A serialized board built the way the program builds one, from (year,
// month, day, text) days, saved to `file`.
bool WriteSerialBoard(const platform::FolderItem& file,
                      const std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>>& days,
                      int64_t cipherMode = 0, int64_t passFlag = 0, const std::string& password = "");

} // namespace testsupport
