// The time-zone table and the time line: loading "tzone.txt" (or "tzone")
// from the data folder, the offset of an entry on a date with its
// daylight-saving period, the conversion of an event's time to the
// machine's time with the date carried or borrowed, and the cautions.
#include "foundation/globals.h"
#include "importer/ical.h"
#include "importer/icaltext.h"
#include "platform/prompts.h"
#include "boarddoc/boarddb.h"
#include "support/boarditems.h"
#include "support/runmeter.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using importer::iCal;
using platform::DialogResult;

namespace {

constexpr const char* kUnsupported = "タイムゾーン「Mars/Olympus」に未対応です。変換のチェックを外して再度実行して下さい。";

platform::FolderItem dataFolder() {
    return platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data");
}

class IcalTimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Globals::gCR = "\n";
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
    }
    // A table loaded as a run would, with the machine at zuru.
    void table(const std::vector<std::string>& names, const std::vector<int64_t>& offsets,
               const std::vector<std::string>& periods, const std::vector<int64_t>& shifts, int64_t zuru) {
        Globals::gTzName = names;
        Globals::gTzTime = offsets;
        Globals::gTzDSTd = periods;
        Globals::gTzDSTf = shifts;
        Globals::gZuru = zuru;
        ical.run().tzLoaded = true;
    }
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    iCal ical;
};

struct Converted {
    std::string body;
    int64_t year, month, day;
    friend bool operator==(const Converted&, const Converted&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Converted& c) {
        return os << "{" << c.body << " @ " << c.year << "-" << c.month << "-" << c.day << "}";
    }
};

Converted convert(iCal& ical, const std::string& dtstart, const std::string& tzid) {
    int64_t y = std::stoll(dtstart.substr(0, 4)), m = std::stoll(dtstart.substr(4, 2)),
            d = std::stoll(dtstart.substr(6, 2));
    std::string body = ical.i_TimeZone(dtstart, tzid, y, m, d, "desc");
    return {body, y, m, d};
}

} // namespace

TEST_F(IcalTimeZoneTest, TableLinesBecomeEntriesAndCommentsAreSkipped) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"),
                               "// zones\nAsia/Tokyo,9,,0\r\nAmerica/New_York,-5,3/2/0/2-11/1/0/2,1\n"
                               "Asia/Kolkata,5.5\nAmerica/St_Johns,-3.5,3/2/0/2-11/1/0/2,1\n"
                               " Asia/Tokyo,9\n //x\n\n");
    ical.i_LoadTzone();
    EXPECT_TRUE(ical.run().tzLoaded);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Globals::gTzName, (std::vector<std::string>{"Asia/Tokyo", "America/New_York", "Asia/Kolkata",
                                                          "America/St_Johns", " Asia/Tokyo", " //x", ""}));
    EXPECT_EQ(Globals::gTzTime, (std::vector<int64_t>{9, -5, 5, -3, 9, 0, 0}));
    EXPECT_EQ(Globals::gTzDSTd,
              (std::vector<std::string>{"", "3/2/0/2-11/1/0/2", "", "3/2/0/2-11/1/0/2", "", "", ""}));
    EXPECT_EQ(Globals::gTzDSTf, (std::vector<int64_t>{0, 1, 0, 1, 0, 0, 0}));
}

TEST_F(IcalTimeZoneTest, RowsFurtherThanADayFromGmtAreDamagedAndLeftOut) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"),
                               "Far/East,25\nFar/West,-25\nEdge/East,24\nEdge/West,-24,3/2/0/2-11/1/0/2,24\n"
                               "Big/Shift,1,3/2/0/2-11/1/0/2,25\nClamped,999999,,999999\nAsia/Tokyo,9\n");
    ical.BeginRun({true, true, false, 0});
    ical.i_LoadTzone();
    EXPECT_EQ(Globals::gTzName, (std::vector<std::string>{"Edge/East", "Edge/West", "Asia/Tokyo"}));
    EXPECT_EQ(Globals::gTzTime, (std::vector<int64_t>{24, -24, 9}));
    EXPECT_EQ(Globals::gTzDSTf, (std::vector<int64_t>{0, 24, 0}));
    // A zone whose row was left out is one the table does not have.
    Globals::gZuru = 9;
    EXPECT_EQ(convert(ical, "20240105T093000", "Edge/East"), (Converted{"18:30:00\ndesc", 2024, 1, 4}));
    EXPECT_THROW(convert(ical, "20240105T093000", "Far/East"), importer::ics::Abandon);
    EXPECT_EQ(prompts.messageBoxes(),
              std::vector<std::string>{"タイムゾーン「Far/East」に未対応です。変換のチェックを外して再度実行して下さい。"});
}

TEST_F(IcalTimeZoneTest, HoursMoveTheDateInOneStep) {
    struct Case {
        int64_t hour, year, month, day;
        int64_t wantHour, wantYear, wantMonth, wantDay;
    };
    const std::vector<Case> cases = {
        {23, 2024, 1, 31, 23, 2024, 1, 31},
        {24, 2024, 2, 28, 0, 2024, 2, 29},
        {-1, 2024, 3, 1, 23, 2024, 2, 29},
        {47, 2024, 12, 31, 23, 2025, 1, 1},
        {-25, 2025, 1, 1, 23, 2024, 12, 30},
        {1000, 2024, 1, 31, 16, 2024, 3, 12},                     // 41 days on
        {24 * 999999 + 5, 2000, 1, 1, 5, 4737, 11, 27},           // far on, still one step
        {-24 * 999999, 4737, 11, 27, 0, 2000, 1, 1},
        // Days a month does not have: forward to the next month's first,
        // back day by day to the month's last; months outside 1 to 12 move
        // to January or December.
        {24, 2024, 2, 30, 0, 2024, 3, 1},
        {48, 2024, 2, 30, 0, 2024, 3, 2},
        {-24, 2024, 2, 31, 0, 2024, 2, 30},
        {-72, 2024, 2, 31, 0, 2024, 2, 28},
        {24, 2024, 13, 40, 0, 2025, 1, 1},
        {24, 2024, 0, 5, 0, 2024, 1, 1},
        {-24, 2024, 13, 5, 0, 2024, 13, 4},
        {-24, 2024, 13, 1, 0, 2024, 12, 31},
        {-24, 2024, 1, 0, 0, 2023, 12, 31},
        {24, 2024, 1, 0, 0, 2024, 1, 1},
    };
    for (const Case& c : cases) {
        int64_t hour = c.hour, year = c.year, month = c.month, day = c.day;
        importer::ics::NormaliseHour(hour, year, month, day);
        EXPECT_EQ((std::vector<int64_t>{hour, year, month, day}),
                  (std::vector<int64_t>{c.wantHour, c.wantYear, c.wantMonth, c.wantDay}))
            << c.hour << " " << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(IcalTimeZoneTest, ALargeTableIsLookedUpOncePerEventInBoundedMemory) {
    // 20,000 rows, each with a summer time; the events' zone is the last.
    std::string table;
    for (int i = 0; i < 20000; ++i) table += "Zone/" + std::to_string(i) + ",1,3/2/0/2-11/1/0/2,1\n";
    table += "America/New_York,-5,3/2/0/2-11/1/0/2,1\n";
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), table);
    testsupport::RunMeter meter;
    iCal run(nullptr, meter.control());
    run.BeginRun({true, true, true, 0});
    run.i_LoadTzone();
    Globals::gZuru = 9;
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += "BEGIN:VEVENT\r\nDTSTART;TZID=America/new_york:2024030" + std::to_string(i + 1) +
                "T100000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:s\r\nEND:VEVENT\r\n";
    BoardDB board;
    board.InitAppBclassEx();
    ASSERT_EQ(run.GetPutBoard(text, board), iCal::ReadResult::Read);
    const std::vector<testsupport::BoardItemOnDay> items = testsupport::ItemsOnDays(board);
    // Fifteen dates; the ninth, moved past midnight, meets the tenth's own.
    ASSERT_EQ(items.size(), 14u);
    // 10:00 on Friday 1 March in New York is midnight here; from 10 March
    // (summer time) 23:00 the same day.
    EXPECT_EQ(items[0], (testsupport::BoardItemOnDay{2024, 3, 2, "00:00:00\ns"}));
    EXPECT_EQ(items[2], (testsupport::BoardItemOnDay{2024, 3, 15, "23:00:00\ns"}));
    EXPECT_LT(meter.peakBytes(), size_t(8) << 20);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(IcalTimeZoneTest, TzoneTxtWinsOverTzoneAndAMissingTableIsToldOnce) {
    testsupport::writeTestFile(dataFolder().child("tzone"), "Plain/Zone,1\n");
    ical.i_LoadTzone();
    EXPECT_EQ(Globals::gTzName, std::vector<std::string>{"Plain/Zone"});
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), "Text/Zone,2\n");
    ical.i_LoadTzone();
    EXPECT_EQ(Globals::gTzName, std::vector<std::string>{"Text/Zone"});
    EXPECT_TRUE(prompts.shown.empty());

    std::filesystem::remove_all(dataFolder().path());
    ical.i_LoadTzone();
    EXPECT_FALSE(ical.run().tzLoaded);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "タイムゾーンファイルが見つかりませんでした。");
    EXPECT_EQ(prompts.shown[0].explanation, "タイムゾーン補正は行われません。");
    EXPECT_EQ(prompts.shown[0].buttons, std::vector<std::string>{"閉じる"});
}

TEST_F(IcalTimeZoneTest, EventTimesBecomeTheMachinesTimeWithTheDateCarried) {
    table({"Asia/Tokyo", "America/New_York", "Europe/London", "Australia/Sydney"}, {9, -5, 0, 10},
          {"", "3/2/0/2-11/1/0/2", "3/l/0/1-10/l/0/1", "10/1/0/2-4/1/0/3"}, {0, 1, 1, 1}, 9);
    ical.run().options = {true, true, true, 0};
    const std::vector<std::tuple<std::string, std::string, Converted>> cases = {
        {"20240105T093000", "Asia/Tokyo", {"09:30:00\ndesc", 2024, 1, 5}},
        {"20240105T093000", "asia/tokyo", {"09:30:00\ndesc", 2024, 1, 5}},
        {"20240105T093000", "", {"09:30:00\ndesc", 2024, 1, 5}},  // floating: as written
        // The worked New York dates: the period covers its start day to the
        // day before its end day.
        {"20240309T100000", "America/New_York", {"00:00:00\ndesc", 2024, 3, 10}},
        {"20240310T100000", "America/New_York", {"23:00:00\ndesc", 2024, 3, 10}},
        {"20241102T100000", "America/New_York", {"23:00:00\ndesc", 2024, 11, 2}},
        {"20241103T100000", "America/New_York", {"00:00:00\ndesc", 2024, 11, 4}},
        {"20240131T200000", "America/New_York", {"10:00:00\ndesc", 2024, 2, 1}},
        {"20240229T200000", "America/New_York", {"10:00:00\ndesc", 2024, 3, 1}},
        {"20241231T200000", "America/New_York", {"10:00:00\ndesc", 2025, 1, 1}},
        {"20230228T200000", "America/New_York", {"10:00:00\ndesc", 2023, 3, 1}},
        // Last Sundays: 31 March and 27 October 2024.
        {"20240330T120000", "Europe/London", {"21:00:00\ndesc", 2024, 3, 30}},
        {"20240331T120000", "Europe/London", {"20:00:00\ndesc", 2024, 3, 31}},
        {"20241026T120000", "Europe/London", {"20:00:00\ndesc", 2024, 10, 26}},
        {"20241027T120000", "Europe/London", {"21:00:00\ndesc", 2024, 10, 27}},
        // A zone ahead of the machine borrows a day; a southern period wraps
        // the year end (1st Sunday of October to 1st Sunday of April).
        {"20240101T003000", "Australia/Sydney", {"22:30:00\ndesc", 2023, 12, 31}},
        {"20240301T003000", "Australia/Sydney", {"22:30:00\ndesc", 2024, 2, 29}},
        {"20240701T003000", "Australia/Sydney", {"23:30:00\ndesc", 2024, 6, 30}},
        // UTC: the machine's offset, with or without a zone name.
        {"20240105T200000Z", "", {"05:00:00\ndesc", 2024, 1, 6}},
        {"20240105T200000z", "America/New_York", {"05:00:00\ndesc", 2024, 1, 6}},
    };
    for (const auto& [dtstart, tzid, want] : cases) EXPECT_EQ(convert(ical, dtstart, tzid), want) << dtstart << " " << tzid;

    ical.run().options.dst = false;
    EXPECT_EQ(convert(ical, "20240310T100000", "America/New_York"), (Converted{"00:00:00\ndesc", 2024, 3, 11}));
    EXPECT_EQ(convert(ical, "20241102T100000", "America/New_York"), (Converted{"00:00:00\ndesc", 2024, 11, 3}));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(IcalTimeZoneTest, OptionsOffOrNoTableLeaveTheTimeAsWritten) {
    table({"America/New_York"}, {-5}, {""}, {0}, 9);
    ical.run().options = {false, true, true, 0};
    EXPECT_EQ(convert(ical, "20240105T233000", "America/New_York"), (Converted{"desc", 2024, 1, 5}));
    EXPECT_EQ(convert(ical, "20240105", ""), (Converted{"desc", 2024, 1, 5}));
    ical.run().options = {true, false, false, 0};
    EXPECT_EQ(convert(ical, "20240105T093000", "America/New_York"), (Converted{"09:30:00\ndesc", 2024, 1, 5}));
    ical.run().options = {true, true, false, 0};
    ical.run().tzLoaded = false;
    EXPECT_EQ(convert(ical, "20240105T093000", "Mars/Olympus"), (Converted{"09:30:00\ndesc", 2024, 1, 5}));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(IcalTimeZoneTest, WeekNumbersWithoutSuchADayCountWholeMonths) {
    // No fifth Sunday in February 2024: from the start of February as a start
    // month, none of it as an end month.
    table({"S", "E"}, {0, 0}, {"2/5/0/2-11/1/0/2", "3/2/0/2-2/5/0/2"}, {1, 1}, 0);
    ical.run().options = {true, true, true, 0};
    EXPECT_TRUE(ical.inDstPeriod(0, 2024, 2, 1));
    EXPECT_FALSE(ical.inDstPeriod(0, 2024, 1, 31));
    // As an end point day 0 lies before the start: a wrapping period from
    // the second Sunday of March through January.
    EXPECT_FALSE(ical.inDstPeriod(1, 2024, 2, 10));
    EXPECT_TRUE(ical.inDstPeriod(1, 2024, 1, 10));
}

TEST_F(IcalTimeZoneTest, ADamagedPeriodMeansNoSummerTimeToldOncePerRun) {
    table({"A", "B", "C"}, {0, 0, 0}, {"3/2/0/2", "13/1/0/2-11/1/0/2", "3/x/0/2-11/1/9/2"}, {1, 1, 1}, 0);
    ical.run().options = {true, true, true, 0};
    for (size_t i = 0; i < 3; ++i)
        for (int64_t month : {1, 6, 12}) EXPECT_EQ(ical.i_TimeZone2(i, 2024, month, 15), 0) << i << " " << month;
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "タイムゾーン「A」の夏時間の指定が正しくありません。");
    EXPECT_TRUE(prompts.messageBoxes().empty());
}

TEST_F(IcalTimeZoneTest, TheMissingTimeCautionStopsWhenAskedUntilTheNextRun) {
    ical.run().options = {true, false, false, 0};
    prompts.answerDialog(DialogResult::Action);  // 閉じる
    prompts.answerDialog(DialogResult::Cancel);  // 以後表示しない
    for (int i = 0; i < 4; ++i) EXPECT_EQ(convert(ical, "20240105", ""), (Converted{"desc", 2024, 1, 5}));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].text, "時刻情報が含まれていません。");
    EXPECT_EQ(prompts.shown[0].explanation, "時刻の埋め込みは行われません。");
    EXPECT_EQ(prompts.shown[0].buttons, (std::vector<std::string>{"以後表示しない", "閉じる"}));
    EXPECT_TRUE(ical.run().pMsgFlg02);
}

TEST_F(IcalTimeZoneTest, AnUnsupportedZoneIsToldAndAbandonsTheRun) {
    table({"Asia/Tokyo"}, {9}, {""}, {0}, 9);
    ical.run().options = {true, true, false, 0};
    int64_t y = 2024, m = 1, d = 5;
    EXPECT_THROW(ical.i_TimeZone("20240105T093000", "Mars/Olympus", y, m, d, "x"), importer::ics::Abandon);
    EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{kUnsupported});
}
