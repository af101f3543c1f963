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
//   .local/share/Quilmeret III/Quilmeret Data/tzone.txt
//                                            the time-zone table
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

// The time-zone table of the data folder: one zone a line, "name,offset
// from GMT in hours,daylight-saving period,shift in hours"; a period is
// "month/week/weekday/hour-month/week/weekday/hour", week "l" the last
// Sunday. Comment lines start with "//".
inline constexpr const char* kTimeZoneTable =
    "// タイムゾーン表：名前,GMTとの時差,夏時間の期間,夏時間の時差\n"
    "// 期間は 月/週/曜日/時刻-月/週/曜日/時刻（週の l は最終日曜日、曜日は 0 が日曜日）\n"
    "Asia/Tokyo,9,,0\n"
    "Tokyo Standard Time,9,,0\n"
    "Asia/Seoul,9,,0\n"
    "Asia/Shanghai,8,,0\n"
    "Asia/Hong_Kong,8,,0\n"
    "Asia/Taipei,8,,0\n"
    "Asia/Singapore,8,,0\n"
    "Asia/Bangkok,7,,0\n"
    "Asia/Jakarta,7,,0\n"
    "Asia/Dubai,4,,0\n"
    "Europe/Moscow,3,,0\n"
    "Europe/Istanbul,3,,0\n"
    "Europe/London,0,3/l/0/1-10/l/0/2,1\n"
    "GMT Standard Time,0,3/l/0/1-10/l/0/2,1\n"
    "Europe/Dublin,0,3/l/0/1-10/l/0/2,1\n"
    "Europe/Lisbon,0,3/l/0/1-10/l/0/2,1\n"
    "Europe/Paris,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Berlin,1,3/l/0/2-10/l/0/3,1\n"
    "W. Europe Standard Time,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Amsterdam,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Brussels,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Madrid,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Rome,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Vienna,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Zurich,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Stockholm,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Warsaw,1,3/l/0/2-10/l/0/3,1\n"
    "Europe/Athens,2,3/l/0/3-10/l/0/4,1\n"
    "Europe/Helsinki,2,3/l/0/3-10/l/0/4,1\n"
    "Africa/Johannesburg,2,,0\n"
    "America/New_York,-5,3/2/0/2-11/1/0/2,1\n"
    "Eastern Standard Time,-5,3/2/0/2-11/1/0/2,1\n"
    "America/Toronto,-5,3/2/0/2-11/1/0/2,1\n"
    "America/Chicago,-6,3/2/0/2-11/1/0/2,1\n"
    "Central Standard Time,-6,3/2/0/2-11/1/0/2,1\n"
    "America/Mexico_City,-6,,0\n"
    "America/Denver,-7,3/2/0/2-11/1/0/2,1\n"
    "America/Phoenix,-7,,0\n"
    "America/Los_Angeles,-8,3/2/0/2-11/1/0/2,1\n"
    "Pacific Standard Time,-8,3/2/0/2-11/1/0/2,1\n"
    "America/Vancouver,-8,3/2/0/2-11/1/0/2,1\n"
    "America/Anchorage,-9,3/2/0/2-11/1/0/2,1\n"
    "Pacific/Honolulu,-10,,0\n"
    "America/Sao_Paulo,-3,,0\n"
    "America/Argentina/Buenos_Aires,-3,,0\n"
    "Australia/Brisbane,10,,0\n"
    "Australia/Sydney,10,10/1/0/2-4/1/0/3,1\n"
    "Australia/Melbourne,10,10/1/0/2-4/1/0/3,1\n"
    "Pacific/Auckland,12,9/l/0/2-4/1/0/3,1\n"
    "UTC,0,,0\n"
    "Etc/UTC,0,,0\n"
    "GMT,0,,0\n";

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
