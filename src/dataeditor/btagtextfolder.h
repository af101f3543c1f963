#pragma once
// The board-tag text folder: "btag.txt" with one line per row of the tag
// list, and one PNG picture per icon row. A text row's line is its text, TAB,
// "text"; an icon row's line is an empty text, TAB and the name of its
// picture, k + ".png" for the k-th icon row (from 0, in row order).
#include <cstdint>
#include <string>
#include <vector>

#include "dataeditor/btagfile.h"
#include "platform/files.h"
#include "platform/yield.h"

namespace dataeditor {

inline constexpr const char* kBtagTextFileName = "btag.txt";

// Where an export stopped: the file or folder that could not be made or
// written, null when everything was written; and why, as a system error
// number (0 when unknown).
struct BtagFolderWrite {
    platform::FolderItem failed;
    int error = 0;
    // The text rows (from 0, in row order) whose text went into "btag.txt"
    // as a cell holds it: a TAB or a line end as a space.
    std::vector<size_t> changed;
    bool ok() const { return failed.isNull(); }
};

// Writes the rows into the folder, making it when it does not exist. A
// folder that exists is used as it is: other files in it stay, among them
// pictures of an earlier export beyond the icon rows written now. Each
// picture is saved in full; a row whose marker names no picture gets a white
// icon. The texts are written as UTF-8, each as a cell holds it
// (HoldableCellText), so that every row reads back as one line.
BtagFolderWrite WriteBtagTextFolder(const platform::FolderItem& folder, const BtagModel& model);

enum class BtagFolderLoad {
    Loaded,
    Cancelled,   // the token was set: the rows read so far are taken
    NoFolder,    // no folder at that place: nothing changes
    NoTagFile,   // the folder holds no "btag.txt": nothing changes
    CannotOpen,  // "btag.txt" cannot be read: nothing changes
};

// The most pixels one import decodes, counted at the pictures' own sizes:
// eight pictures of 4096 x 4096, about a second or two of decoding. A
// picture larger than that by itself is too large to decode.
inline constexpr int64_t kBtagFolderDecodingBudget = int64_t(8) * 4096 * 4096;

// What the pictures of an import cost and which picture lines of "btag.txt"
// (counted from 0 among all its lines) named a file of the folder that made
// no row, by cause.
struct BtagFolderPictures {
    int64_t budget = kBtagFolderDecodingBudget;  // the pixels the import may still decode
    int64_t decoded = 0;                         // picture files handed to the picture reader
    std::vector<size_t> notAFile;                // no plain file inside the folder
    std::vector<size_t> unreadable;              // no picture the reader can open
    std::vector<size_t> tooLarge;                // too large to decode by itself
    std::vector<size_t> overBudget;              // past what the import may decode
    bool anyLeftOut() const { return !notAFile.empty() || !unreadable.empty() || !tooLarge.empty() || !overBudget.empty(); }
};

// What the window tells of such lines, under IconsNotReadMessage: for each
// cause, why and which lines of "btag.txt" made no icon row.
std::string LeftOutPicturesExplanation(const BtagFolderPictures& pictures);

// Reads the folder's "btag.txt" in encoding (TextEnco's names). Each line is
// split as SplitWordRecord splits a record; a line whose second field is
// "text" (letter case ignored) is a text row of the first field. Any other
// line names a picture in the folder by its second field; the picture is
// appended to the model's pictures and an icon row with an empty text refers
// to it. A line naming no plain file of the folder adds no row: an empty
// name or a missing file silently; a name that would leave the folder (".",
// "..", one holding "/" or NUL) or names anything else (a folder, a FIFO, a
// device, a link to one) is listed in pictures. Neither does a line whose
// file is no readable picture, one whose reader would need more than 32 MB
// to decode it, or one whose picture is larger than what is left of
// pictures->budget (from its header, charged before it is decoded; a
// picture that then gives nothing gives its charge back), or one whose file
// is larger than any picture within the budget (4 bytes a pixel; told by
// its size before a byte of it is read): those lines are listed in
// pictures too. A damaged or cut picture is unreadable, never too large. Each picture file (by device and inode, so
// links to one file count once) is decoded once, however many lines name it;
// a picture more than four times an icon's width or height is read scaled
// down to fit the icon (its aspect ratio kept; a PNG of any kind of pixel a
// row at a time, see ReadPngScaled), the rest at their own size.
// Without pictures, the import has kBtagFolderDecodingBudget. Loaded and
// Cancelled replace the rows.
// tagText: the tag file's bytes when they were read already.
BtagFolderLoad LoadBtagTextFolder(const platform::FolderItem& folder, const std::string& encoding, BtagModel& model,
                                  const platform::CancelToken* cancel = nullptr,
                                  BtagFolderPictures* pictures = nullptr, const std::string* tagText = nullptr);

} // namespace dataeditor
