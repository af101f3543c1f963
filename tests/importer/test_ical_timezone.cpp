// The time-zone table and the time line: loading "tzone.txt" (or "tzone")
// from the data folder, the offset of an entry on a date with its
// daylight-saving period, the conversion of an event's time to the
// machine's time with the date carried or borrowed, and the cautions.
#include "foundation/globals.h"
#include "importer/ical.h"
#include "importer/icaltext.h"
#include "platform/prompts.h"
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
