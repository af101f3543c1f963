#pragma once
// The board-tag file ("btag"): a list of tags, each a text or a 46 x 16 icon,
// read from and written to plain rows and a list of pictures; the window puts
// the rows into its tag list and paints icon rows from the pictures.
//
// Current form ("btag3"): header record, Int32 rows - 1, one Int16 flag per
// row (0 text, anything else icon), then per row its text record or its icon
// as 16 lines of 46 Int32 pixel values 0xRRGGBB, top line first.
// Old form ("btag"): header record, then one Shift_JIS record per row up to
// the end of the file; an empty text marks an icon row, and the icons are the
// file's "PICT" resources from number 129 on, in row order.
//
// A load never touches the model until the whole file has been taken: a
// refused or damaged file leaves rows and pictures as they were.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "dataeditor/datafile.h"
#include "platform/files.h"
#include "platform/yield.h"

namespace dataeditor {

inline constexpr int kBtagIconWidth = 46;
inline constexpr int kBtagIconHeight = 16;

// The marker of a text row; every other marker is a picture position.
inline constexpr const char* kBtagTextMarker = "text";

// One row of the tag list: the tag text (empty on an icon row) and the hidden
// marker, "text" or the decimal position of the row's picture in pictures.
struct BtagRow {
    std::string text;
    std::string marker;
    bool operator==(const BtagRow&) const = default;
};

struct BtagModel {
    std::vector<BtagRow> rows;
    // Only ever appended to: a position written into a row stays valid while
    // the model lives, also after a later load replaces the rows.
    std::vector<QImage> pictures;
    // The window's count: an old-form load sets it to the pictures it found.
    int64_t max = 0;
};

// Whether the marker names a text row ("text", letter case ignored).
bool IsBtagTextMarker(const std::string& marker);
// The picture position an icon row's marker names; -1 for a text row and for
// a marker that is no decimal position of an existing picture (the painter
// draws nothing for it, the writer writes a white icon).
int64_t BtagPictureIndex(const std::string& marker, size_t pictureCount);

// Extracts the file's resources of one type into a new folder and answers it
// (null when it cannot). The program uses Globals::gGetResourceFork.
using ResourceExtractor = std::function<platform::FolderItem(const platform::FolderItem& file, const std::string& type)>;

// The icon rows of an old-form load that got no picture of their own.
struct BtagMissingIcons {
    bool forkUnread = false;   // nothing could be extracted: no fork, or it could not be read
    std::vector<size_t> rows;  // the rows given a blank icon, from 0, in row order
    bool any() const { return !rows.empty(); }
};

// What the window tells of such rows: why they have no picture, which rows
// (the first five by their row numbers, then how many more) and that a save
// stores them as blank icons.
std::string MissingIconsExplanation(const BtagMissingIcons& missing);
// "「name」のアイコンを読み込めませんでした。": the message above such an
// explanation, for a board-tag file or a board-tag text folder.
std::string IconsNotReadMessage(const std::string& name);
// Rows or lines (from 0) as a message names them: the first five by their
// numbers from 1 ("2行目、5行目"), then how many more ("ほか3行"); counted
// in another counter word ("問": "2問目", "ほか3問") when one is given.
std::string RowNumbers(const std::vector<size_t>& rows, const std::string& counter = "行");

// Reads a board-tag file of either form. Loaded or Cancelled (old form only:
// the rows read so far stay, their icons are still looked up): the rows are
// replaced and the load's pictures appended. WrongFile (header, or a damaged
// current-form file) and CannotOpen: nothing changes.
// The old form takes its icons from extract(file, "PICT"): the folder's
// "PICT" subfolder holding <number>.tiff per resource. The load removes the
// whole folder afterwards (platform::deleteTree: links are never followed).
// An icon row left without a picture (a missing resource, no folder) gets a
// blank one: a white icon whose white is not drawn, as for every old-form
// icon; missing, when given, tells which rows (empty when every icon row got
// its picture, and for the current form).
LoadStatus LoadBtag(const platform::FolderItem& file, BtagModel& model,
                    const platform::CancelToken* cancel = nullptr, const ResourceExtractor& extract = {},
                    BtagMissingIcons* missing = nullptr);

// Writes the current form. An icon is its picture's top-left 46 x 16 pixels
// laid over white (the form holds no alpha; white is what the notebook
// application leaves undrawn); pixels outside a smaller picture, and every pixel of a row
// whose marker names no picture, are white. A text over 127 bytes refuses the
// whole write (RowTooLong, nothing written). Mode as in WriteCkid.
WriteResult WriteBtag(const platform::FolderItem& file, const BtagModel& model, const std::string& mode);

} // namespace dataeditor
