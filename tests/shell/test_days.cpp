// The day table "days2" read into the global day-flag table.
#include "foundation/dates.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/windows.h"
#include "support/daytable.h"
#include "support/prefwriter.h"
#include "support/temphome.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using platform::FolderItem;
using platform::ScopedScriptedPrompts;
using testsupport::DayTableBuilder;
namespace fs = std::filesystem;

namespace {

// The data folder at the preference path: home/data.
class DayTableTest : public ::testing::Test {
protected:
    // Points the data-folder preference at home/data, so OpenDays finds "days2" there unless a
    // case clears or changes that preference.
    void SetUp() override {
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "data";
        Globals::gPrefS[Globals::gPrefS_DataFolderPath] = dataFolder().nativePath();
    }
    FolderItem dataFolder() const { return home.home().child("data"); }
    // Fills every cell with a marker value. After OpenDays, the test can tell whether the table
    // was overwritten, zeroed or left alone.
    void fillTable(int64_t v) {
        for (auto& row : Globals::gDflg) row.fill(v);
    }
    bool tableIs(int64_t v) const {
        for (const auto& row : Globals::gDflg)
            for (int64_t c : row)
                if (c != v) return false;
        return true;
    }

    testsupport::TempHome home;
    ScopedScriptedPrompts prompts;
};

} // namespace

// Rows count years from 1995 and columns are (month - 1) * 31 + (day - 1). For example, 2020-03-01
// is row 25, column 2 * 31 + 0 = 62, and 2039-12-31 is row 44, column 371.
TEST_F(DayTableTest, ValuesGoIntoTheirDayCells) {
    DayTableBuilder days;
    days.set(2020, 3, 1, 0x800)             // row 25, column 62: category 1
        .set(2039, 12, 31, 0x1800)          // row 44, column 371: category 3, the last value
        .set(1995, 1, 1, 0xFFFFFFFF)        // above 2^31 - 1: stays positive
        .set(2020, 2, 30, 0x3800)           // a column that names no real date
        .set(2024, 1, 1, 0x80000800);
    ASSERT_EQ(days.cell(25, 62), 0x800u);
    ASSERT_EQ(days.cell(44, 371), 0x1800u);
    // 45 rows × 372 columns × 4 bytes = 66960 bytes.
    ASSERT_EQ(days.bytes().size(), 66960u);
    days.write(dataFolder());

    shell::App().OpenDays();
    EXPECT_TRUE(prompts.shown.empty());
    for (int r = 0; r < Globals::kDayRows; ++r)
        for (int c = 0; c < Globals::kDayCols; ++c)
            ASSERT_EQ(Globals::gDflg[r][c], static_cast<int64_t>(days.cell(r, c))) << r << "," << c;
    // The 32-bit value 0xFFFFFFFF becomes 4294967295 in the 64-bit cell, not -1.
    EXPECT_EQ(Globals::gDflg[0][0], 4294967295);
    EXPECT_EQ(Globals::gBitR(Globals::gDflg[25][62], 11, 3), 1);
    EXPECT_EQ(Globals::gBitR(Globals::gDflg[44][371], 11, 3), 3);
    // Column 60 is February 30th: (2 - 1) * 31 + 29. It is still read, and 0x3800 >> 11 gives 7.
    EXPECT_EQ(Globals::gBitR(Globals::gDflg[25][60], 11, 3), 7);
    EXPECT_EQ(Globals::gBitR(Globals::gDflg[29][0], 11, 3), 1);
    // 2024-01-02 was never set, so the bits read as 0, next to the 1 read from 0x80000800 on
    // January 1st.
    EXPECT_EQ(Globals::gBitR(Globals::gDflg[29][1], 11, 3), 0);
}

// In each failure case exactly one message names the problem and the marker value 5 stays in every
// cell.
TEST_F(DayTableTest, AMissingOrUnreadableTableIsNamedAndTheTableKept) {
    const std::string days2 = dataFolder().child("days2").nativePath();
    const std::string unreadable = "日付データファイル「" + days2 + "」を読み込めませんでした";
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string told;
    } cases[] = {
        {"missing", [] {}, "日付データファイル「" + days2 + "」が見つかりません。"},
        {"no data folder", [] { Globals::gPrefS[Globals::gPrefS_DataFolderPath] = ""; },
         "日付データファイル「days2」が見つかりません（Quilmeret IIのデータフォルダが分かりません）。"},
        {"a folder", [&] { fs::create_directories(days2); }, unreadable + "（ファイルではなくフォルダです）。"},
        {"a link to nothing", [&] { fs::create_symlink(home.path() + "/nowhere", days2); },
         unreadable + "（項目が見つかりません）。"},
        // A pipe of that name is not waited on.
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(days2.c_str(), 0600), 0); }, unreadable + "（ファイルではありません）。"},
        {"the disk fails",
         [&] {
             DayTableBuilder().write(dataFolder());
             platform::setReadFailureHook([](const fs::path&) { return true; });
         },
         unreadable + "（ディスクの読み書きでエラーが起きました）。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        // The whole data folder is recreated so the folder, link or pipe from the previous case is
        // gone.
        fs::remove_all(dataFolder().path());
        fs::create_directories(dataFolder().path());
        // The path is reset before arrange runs, so the "no data folder" case can clear it and the
        // clear sticks for this round.
        Globals::gPrefS[Globals::gPrefS_DataFolderPath] = dataFolder().nativePath();
        c.arrange();
        fillTable(5);
        shell::App().OpenDays();
        // The read-failure hook is cleared right after OpenDays, so it only affects the one case
        // that set it.
        platform::setReadFailureHook(nullptr);
        EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{c.told});
        EXPECT_TRUE(tableIs(5));
    }
}

// A short file gives one message, fills what it holds, and zeroes the remaining cells, not leaving
// them at the marker value.
TEST_F(DayTableTest, ShortTableIsToldAndLeavesTheRestZeroAndLongOneIsCut) {
    DayTableBuilder days;
    for (int c = 0; c < Globals::kDayCols; ++c) days.setCell(0, c, 100 + c);
    days.setCell(1, 0, 7).setCell(1, 1, 8).setCell(1, 2, 9);
    const std::string all = days.bytes();
    const std::vector<std::string> damaged{"日付データファイル「" + dataFolder().child("days2").nativePath() +
                                           "」は壊れています（途中で終わっています）。足りない日付は休日なしとして扱います。"};

    // One row and two values, then two bytes of a third.
    testsupport::writeTestFile(dataFolder().child("days2"), all.substr(0, (372 + 2) * 4 + 2));
    fillTable(5);
    shell::App().OpenDays();
    EXPECT_EQ(prompts.messageBoxes(), damaged);
    // The last cell of row 0 holds 100 + 371 = 471.
    EXPECT_EQ(Globals::gDflg[0][371], 471);
    EXPECT_EQ(Globals::gDflg[1][0], 7);
    EXPECT_EQ(Globals::gDflg[1][1], 8);
    EXPECT_EQ(Globals::gDflg[1][2], 0);  // cut off: not read
    EXPECT_EQ(Globals::gDflg[44][371], 0);

    // An empty file reads as all zero.
    prompts.shown.clear();
    testsupport::writeTestFile(dataFolder().child("days2"), "");
    fillTable(5);
    shell::App().OpenDays();
    EXPECT_EQ(prompts.messageBoxes(), damaged);
    EXPECT_TRUE(tableIs(0));

    // Bytes after the table are not read.
    prompts.shown.clear();
    // 4000 extra bytes of 0xFF follow the table. The end of the table still reads as written and
    // no message is shown.
    testsupport::writeTestFile(dataFolder().child("days2"), all + std::string(4000, '\xFF'));
    shell::App().OpenDays();
    EXPECT_EQ(Globals::gDflg[0][0], 100);
    EXPECT_EQ(Globals::gDflg[44][371], 0);
    EXPECT_TRUE(prompts.shown.empty());
}

// Both files set 2030-05-05 (row 35, column 128). 0x1000 gives 2 and 0x2000 would give 4, so a 2
// shows that the Application Support copy was read.
TEST_F(DayTableTest, FoundThroughTheDataFolderLookup) {
    // Application Support/"Quilmeret III"/data comes before the preference path.
    DayTableBuilder first, second;
    first.set(2030, 5, 5, 0x1000);
    second.set(2030, 5, 5, 0x2000);
    first.write(platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("data"));
    second.write(dataFolder());
    shell::App().OpenDays();
    EXPECT_EQ(Globals::gBitR(Globals::gDflg[35][4 * 31 + 4], 11, 3), 2);
    EXPECT_TRUE(prompts.shown.empty());
}

namespace {

// A main window with no widget that only records whether InitApp was called, so StartUp can run
// without showing anything.
struct QuietMainWindow : shell::MainWindowIface {
    bool setUp = false;
    QWidget* widget() override { return nullptr; }
    bool pMinimize() const override { return false; }
    void showWindow() override {}
    void InitApp() override { setUp = true; }
    bool isSetUp() const override { return setUp; }
};

} // namespace

// A missing data folder must cost one message only. Start-up still creates and sets up the window,
// does not ask to quit, and leaves the table all zero.
TEST(DayTableStartUp, MissingTableIsReportedOnceAndStartUpGoesOn) {
    testsupport::TempHome home;
    ScopedScriptedPrompts prompts;
    std::vector<std::unique_ptr<QuietMainWindow>> windows;
    shell::installWindow1Factory([&] {
        windows.push_back(std::make_unique<QuietMainWindow>());
        return windows.back().get();
    });
    // A notebook preference file without any setting: no data folder.
    testsupport::WritePrefFile(home.notebookPrefFolder().child("pref"), testsupport::NotebookPrefSpec());

    EXPECT_TRUE(shell::StartUp());
    EXPECT_EQ(prompts.messageBoxes(),
              std::vector<std::string>{
                  "日付データファイル「days2」が見つかりません（Quilmeret IIのデータフォルダが分かりません）。"});
    EXPECT_FALSE(shell::App().quitRequested());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->setUp);
    for (const auto& row : Globals::gDflg)
        for (int64_t c : row) ASSERT_EQ(c, 0);

    // Each window is reported gone while the vector still owns it. The factory is then removed so
    // later tests do not get these windows.
    for (auto& w : windows) shell::Window1Destroyed(w.get());
    shell::installWindow1Factory(nullptr);
}
