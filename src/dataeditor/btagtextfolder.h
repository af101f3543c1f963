#pragma once
// The board-tag text folder: "btag.txt" with one line per row of the tag
// list, and one PNG picture per icon row. A text row's line is its text, TAB,
// "text"; an icon row's line is an empty text, TAB and the name of its
// picture, k + ".png" for the k-th icon row (from 0, in row order).
#include <string>

#include "dataeditor/btagfile.h"
#include "platform/files.h"
#include "platform/yield.h"

namespace dataeditor {

inline constexpr const char* kBtagTextFileName = "btag.txt";

// Where an export stopped: the file or folder that could not be made or
// written; null when everything was written.
struct BtagFolderWrite {
    platform::FolderItem failed;
    bool ok() const { return failed.isNull(); }
};

// Writes the rows into the folder, making it when it does not exist. A
// folder that exists is used as it is: other files in it stay, among them
// pictures of an earlier export beyond the icon rows written now. Each
// picture is saved in full; a row whose marker names no picture gets a white
// icon. The texts are written as UTF-8.
BtagFolderWrite WriteBtagTextFolder(const platform::FolderItem& folder, const BtagModel& model);

enum class BtagFolderLoad {
    Loaded,
    Cancelled,   // the token was set: the rows read so far are taken
    NoFolder,    // no folder at that place: nothing changes
    NoTagFile,   // the folder holds no "btag.txt": nothing changes
    CannotOpen,  // "btag.txt" cannot be read: nothing changes
};

// Reads the folder's "btag.txt" in encoding (TextEnco's names). Each line is
// split as SplitWordRecord splits a record; a line whose second field is
// "text" (letter case ignored) is a text row of the first field. Any other
// line names a picture in the folder by its second field; the picture is
// appended to the model's pictures and an icon row with an empty text refers
// to it. A line naming no plain file of the folder (an empty name, ".",
// "..", a name holding "/" or NUL, a missing file), a file that is no
// readable picture, or one whose reader would need more than 32 MB to
// decode it adds no row. Each picture file is read once, however many
// lines name it; a picture more than four times an icon's width or height
// is read scaled down to fit the icon (its aspect ratio kept), the rest at
// their own size. Loaded and Cancelled replace the rows.
BtagFolderLoad LoadBtagTextFolder(const platform::FolderItem& folder, const std::string& encoding, BtagModel& model,
                                  const platform::CancelToken* cancel = nullptr);

} // namespace dataeditor
