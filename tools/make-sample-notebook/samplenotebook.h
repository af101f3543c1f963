#pragma once
// A sample notebook environment laid out as a home folder, for trying the
// program without the notebook application (HOME=<folder>, XDG variables
// unset) and for tests that run the program's main road:
//
//   .config/Quilmeret初期設定/pref2          the notebook's settings: the
//                                            documents folder and the data
//                                            folder's name
//   .local/share/Quilmeret III/Quilmeret Data/days2
//                                            the day table, with holidays
//   .local/share/Quilmeret III/Quilmeret Data/{btag,ckid,wizd,word}
//                                            the installed data files (the
//                                            item list and the wizard in the
//                                            old form, Shift_JIS texts)
//   Applications/Quilmeret III.app/Contents/Resources/Quilmeret Data/
//       {btag,ckid,wizd,word}                the notebook application's own
//                                            copies, current form
//   Documents/Quilmeret書類/                 the documents folder:
//       予定カード.qmc        card, container variant (styled Japanese text)
//       予定カード.qmcs       card, serialized variant (event and link pages)
//       秘密のメモ.qmcs       card, serialized, password kPassword
//       日記ボード.qmb        board, container variant
//       日記ボード.qmbs       board, serialized variant
//       メモ.txt              no document: not listed
//       古い書類/2020年のボード.qmbs
//       大量のカード.qmcs     with extra pages only: a card of that many pages
//
// Documents and data files are written with the tests' fixture builders and the program's
// own document writers; the settings with the program's own record writer.
#include <cstdint>
#include <string>
#include <vector>

namespace samplenotebook {

inline constexpr const char* kDocumentsFolder = "Documents/Quilmeret書類";
inline constexpr const char* kDataFolderName = "Quilmeret Data";
inline constexpr const char* kPassword = "sample";
inline constexpr const char* kNotebookApp = "Applications/Quilmeret III.app";

inline constexpr const char* kContainerCard = "予定カード.qmc";
inline constexpr const char* kSerialCard = "予定カード.qmcs";
inline constexpr const char* kPasswordCard = "秘密のメモ.qmcs";
inline constexpr const char* kContainerBoard = "日記ボード.qmb";
inline constexpr const char* kSerialBoard = "日記ボード.qmbs";
inline constexpr const char* kPlainText = "メモ.txt";
inline constexpr const char* kSubFolder = "古い書類";
inline constexpr const char* kSubFolderBoard = "2020年のボード.qmbs";
inline constexpr const char* kLargeCard = "大量のカード.qmcs";

struct Result {
    bool ok = false;
    std::string error;                 // what failed, when !ok
    std::string documentsFolder;       // absolute path
    std::vector<std::string> written;  // every file written, absolute paths
};

// Writes the environment into home (created when missing; an existing
// sample is replaced file by file). extraPages > 0 adds kLargeCard with
// that many pages.
Result WriteSampleNotebook(const std::string& home, int64_t extraPages = 0);

// A card document of `pages` pages (events and memos in turn, styled
// Japanese bodies) in the serialized variant.
bool WriteLargeCard(const std::string& path, int64_t pages);

} // namespace samplenotebook
