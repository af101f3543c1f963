#pragma once
// The state the whole program shares for its run: the notebook application's
// and the program's own preference arrays, today's date, the line end, the
// global day-flag table, the time-zone table and the system version. One
// state object holds it all; Globals::Reset() puts every value back to its
// initial state (tests use it).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Globals {

inline constexpr int kDayRows = 45;     // years 1995 to 2039
inline constexpr int kDayCols = 372;    // 12 months x 31 days
inline constexpr int kFirstYear = 1995;
inline constexpr int kLastYear = 2039;

using DayTable = std::array<std::array<int64_t, kDayCols>, kDayRows>;

struct State {
    int64_t gYY = 0, gMM = 0, gDD = 0;
    std::string gCR;
    DayTable gDflg{};
    std::vector<int64_t> gPref = std::vector<int64_t>(101, 0);
    std::vector<std::string> gPrefS = std::vector<std::string>(51);
    std::vector<std::string> gPrefS3 = std::vector<std::string>(1);
    std::vector<int64_t> gPrefEx = std::vector<int64_t>(31, 0);
    std::vector<std::string> gPrefExS = std::vector<std::string>(11);
    std::vector<std::string> gTzName = std::vector<std::string>(1);
    std::vector<int64_t> gTzTime = std::vector<int64_t>(1, 0);
    std::vector<std::string> gTzDSTd = std::vector<std::string>(1);
    std::vector<int64_t> gTzDSTf = std::vector<int64_t>(1, 0);
    int64_t gZuru = 0;
    bool gTagFlg = false;
    int64_t gOSVer = 0;
    bool gBigSur = false;
};

inline State gState;

// The globals under their own names.
inline int64_t& gYY = gState.gYY;
inline int64_t& gMM = gState.gMM;
inline int64_t& gDD = gState.gDD;
inline std::string& gCR = gState.gCR;
inline DayTable& gDflg = gState.gDflg;
inline std::vector<int64_t>& gPref = gState.gPref;
inline std::vector<std::string>& gPrefS = gState.gPrefS;
inline std::vector<std::string>& gPrefS3 = gState.gPrefS3;
inline std::vector<int64_t>& gPrefEx = gState.gPrefEx;
inline std::vector<std::string>& gPrefExS = gState.gPrefExS;
inline std::vector<std::string>& gTzName = gState.gTzName;
inline std::vector<int64_t>& gTzTime = gState.gTzTime;
inline std::vector<std::string>& gTzDSTd = gState.gTzDSTd;
inline std::vector<int64_t>& gTzDSTf = gState.gTzDSTf;
inline int64_t& gZuru = gState.gZuru;
inline bool& gTagFlg = gState.gTagFlg;
inline int64_t& gOSVer = gState.gOSVer;
inline bool& gBigSur = gState.gBigSur;

inline void Reset() { gState = State{}; }

// Slots of gPref (the notebook application's integers).
inline constexpr int gPref_AppFolderFlg = 16;
inline constexpr int gPref_StartPassFlg = 18;
inline constexpr int gPref_PrefS3Count = 29;

// Slots of gPrefS (the notebook application's strings).
inline constexpr int gPrefS_StartPass = 9;
inline constexpr int gPrefS_DataFolder = 13;
inline constexpr int gPrefS_BoardName = 14;
inline constexpr int gPrefS_AppFolder = 17;
inline constexpr int gPrefS_DocFolder = 19;
inline constexpr int gPrefS_FontName = 22;
inline constexpr int gPrefS_DataFolderPath = 33;
inline constexpr int gPrefS_DocFolderPosix = 39;

// Slots of gPrefEx (the program's own integers).
inline constexpr int gPrefEx_IcsTimeInBody = 3;
inline constexpr int gPrefEx_IcsLocalTime = 4;
inline constexpr int gPrefEx_IcsDst = 5;
inline constexpr int gPrefEx_IcsYears = 6;
inline constexpr int gPrefEx_IcsKind = 9;
inline constexpr int gPrefEx_InUTF8Old = 18;
inline constexpr int gPrefEx_OutUTF8Old = 19;
inline constexpr int gPrefEx_WinWidth = 23;
inline constexpr int gPrefEx_WinHeight = 24;
inline constexpr int gPrefEx_SepLine = 25;
inline constexpr int gPrefEx_InEnc = 26;
inline constexpr int gPrefEx_OutEnc = 27;

// Slots of gPrefExS (the program's own strings).
inline constexpr int gPrefExS_TextCreator = 0;
inline constexpr int gPrefExS_DocFolder = 1;

// System version (major x 100 + minor), read once at start-up.
void gGetOSInfo();
// The version number of a "major.minor[.patch]" text; 0 for an empty text.
int64_t OSVersionFromText(const std::string& productVersion);

} // namespace Globals
