#pragma once
// Small file, name and line-end helpers: splitting a name into body and
// extension, a file's path extension, the document-kind test by Mac codes or
// extension, line ends made LF, deleting a folder with everything in it, and
// packed colours.
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace Globals {

// Splits a name at its last ".": "memo.txt" -> "memo" + "txt". A name without
// a dot, or whose last part is empty or all ASCII digits ("report.2024",
// "notes."), has no extension and is all body. Both outputs are always set.
void gExtractBodyAndExtn(const std::string& name, std::string& body, std::string& extension);

// True when every character is an ASCII digit (also for "").
bool gChkNumber(const std::string& text);

// The path extension of the file's last component, without the dot; "" for
// none (".profile", "notes." and "README" have none). No digits rule.
std::string gExtractExtention(const platform::FolderItem& f);
// As gExtractExtention; the fallback for a null reference.
std::string gExtractExtentionAlt(const platform::FolderItem& f, const std::string& fallback);

// Whether the file is a document of the given kind: type "any" always is;
// otherwise its creator and type codes must both equal the given ones, or its
// extension must be "qmb" for type "Brd3" / "qmc" for type "Crd3" (whatever
// the creator). Comparisons ignore case.
bool gFileMatch(const platform::FolderItem& f, const std::string& creator, const std::string& type);

// Line-end codes of gUnifyCRLF.
inline constexpr int64_t kLineEndsUnchanged = 0;  // no CR byte
inline constexpr int64_t kLineEndsFromCRLF = 3;   // CR LF pairs only, now LF
inline constexpr int64_t kLineEndsFromCR = 4;     // lone CRs (and any pairs), now LF
// Makes every CR LF pair and every lone CR byte a LF; out is always set.
int64_t gUnifyCRLF(const std::string& text, std::string& out);

// Deletes a folder with everything in it: at every level the plain items
// (links among them, deleted as links and never followed) first, then the
// subfolders, depth first. Answers 0 on success (also for a null reference
// or a missing folder), else the error code of the failed deletion: with
// continueAfterErrors false the first failure stops everything; with true
// everything deletable goes and the first error code is answered, the
// folders above a failure staying.
int64_t gDeleteEntireFolder(const platform::FolderItem& folder, bool continueAfterErrors);

struct RGBColor {
    int red = 0, green = 0, blue = 0;  // 0 to 255 each
    bool operator==(const RGBColor&) const = default;
};
// The colour packed as 0xRRGGBB. Components that the packing rule puts
// outside 0 to 255 (n outside 0 to 0xFFFFFF) are clamped to that range.
RGBColor gClrItoC(int64_t n);

} // namespace Globals
