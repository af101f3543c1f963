// Boards from events: one item per date of an event's repetition, the
// rule's steps, the year options, COUNT, UNTIL, EXDATE and RECURRENCE-ID,
// and the dates a board has no cell for.
#include <QDate>

#include "boarddoc/boarddb.h"
#include "doctext/doctext.h"
#include "foundation/globals.h"
#include "importer/ical.h"
#include "platform/prompts.h"
#include "support/boarditems.h"
#include "support/loweredceiling.h"
#include "support/runmeter.h"
#include "support/temphome.h"
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include <gtest/gtest.h>

using importer::iCal;
using importer::IcsOptions;
using Item = testsupport::BoardItemOnDay;

namespace {

struct Day {
    int64_t year, month, day;
    friend bool operator==(const Day&, const Day&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Day& d) {
        return os << d.year << "-" << d.month << "-" << d.day;
    }
};

std::string event(const std::string& start, const std::string& more = "", const std::string& summary = "S") {
    return "BEGIN:VEVENT\r\n" + start + "\r\n" + more + "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

class IcalBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        Globals::gCR = "\n";
        Globals::gYY = 2025;
    }
    std::vector<Item> items(const std::string& text) {
        BoardDB board;
        board.InitAppBclassEx();
        EXPECT_EQ(ical.GetPutBoard(text, board), iCal::ReadResult::Read);
        return testsupport::ItemsOnDays(board);
    }
    std::vector<Day> days(const std::string& text) {
        std::vector<Day> out;
        for (const Item& i : items(text)) out.push_back({i.year, i.month, i.day});
        return out;
    }
    // The days in calendar order (an event of several rules places each
    // rule's dates in turn).
    std::vector<Day> sortedDays(const std::string& text) {
        std::vector<Day> out = days(text);
        std::sort(out.begin(), out.end(), [](const Day& a, const Day& b) {
            return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
        });
        return out;
    }
    // A loaded table of New York alone (under a name of the table's own,
    // or one the system knows), the machine at GMT+9.
    void newYorkTable(const std::string& period, const std::string& name = "America/New_York") {
        Globals::gTzName = {name};
        Globals::gTzTime = {-5};
        Globals::gTzDSTd = {period};
        Globals::gTzDSTf = {1};
        Globals::gZuru = 9;
        ical.run().tzLoaded = true;
    }
    // The sample notebook's time-zone table, loaded as a run with these
    // options would, the machine at GMT+9.
    void sampleTable(const IcsOptions& options) {
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
        testsupport::writeTestFile(
            platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data").child("tzone.txt"),
            samplenotebook::kTimeZoneTable);
        ical.BeginRun(options);
        ical.i_LoadTzone();
        Globals::gZuru = 9;
    }
    // Each item's day and the time its time line shows, as YYYYMMDD@HHMMSS.
    std::vector<std::string> daysAndTimes(const std::string& text) {
        std::vector<std::string> out;
        for (const Item& i : items(text)) {
            char day[16];
            std::snprintf(day, sizeof day, "%04d%02d%02d@", int(i.year), int(i.month), int(i.day));
            const std::string time = i.text.substr(0, i.text.find('\n'));
            out.push_back(day + time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2));
        }
        return out;
    }
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    iCal ical;
};

// Every span-th day from first through last.
std::vector<Day> everyNthDay(QDate first, QDate last, int span) {
    std::vector<Day> out;
    for (QDate d = first; d <= last; d = d.addDays(span)) out.push_back({d.year(), d.month(), d.day()});
    return out;
}

} // namespace

TEST_F(IcalBoardTest, RulesStepAsTheirFrequencyAndIntervalSay) {
    struct Case {
        std::string start, rrule;
        std::vector<Day> want;
    };
    std::vector<Day> monthly31, secondTuesdays, fifthFridays, leapDays, twoMonthly;
    // Days a month or year lacks are no dates (31 April, 29 February 2025).
    for (int y = 2024; y <= 2039; y += 4) leapDays.push_back({y, 2, 29});
    for (int y = 2024; y <= 2039; ++y)
        for (int m = 1; m <= 12; ++m) {
            if (QDate(y, m, 1).daysInMonth() == 31) monthly31.push_back({y, m, 31});
            QDate first(y, m, 1);
            secondTuesdays.push_back({y, m, first.addDays((2 - first.dayOfWeek() + 7) % 7 + 7).day()});
            const QDate fifth = first.addDays((5 - first.dayOfWeek() + 7) % 7 + 28);
            if (fifth.month() == m) fifthFridays.push_back({y, m, fifth.day()});
            if (m % 2 == 1) twoMonthly.push_back({y, m, 15});
        }
    std::vector<Day> everyOtherYear;
    for (int y = 2024; y <= 2039; y += 2) everyOtherYear.push_back({y, 1, 15});
    const std::vector<Case> cases = {
        {"DTSTART;VALUE=DATE:20240130", "", {{2024, 1, 30}}},
        {"DTSTART;VALUE=DATE:20240130", "FREQ=DAILY", everyNthDay({2024, 1, 30}, {2039, 12, 31}, 1)},
        // Many times a day: one item a day.
        {"DTSTART;VALUE=DATE:20240130", "FREQ=HOURLY;INTERVAL=1", everyNthDay({2024, 1, 30}, {2039, 12, 31}, 1)},
        {"DTSTART:20240130T090000", "FREQ=MINUTELY;INTERVAL=30;BYHOUR=9", everyNthDay({2024, 1, 30}, {2039, 12, 31}, 1)},
        {"DTSTART;VALUE=DATE:20240130", "FREQ=WEEKLY", everyNthDay({2024, 1, 30}, {2039, 12, 31}, 7)},
        {"DTSTART;VALUE=DATE:20240130", "FREQ=WEEKLY;INTERVAL=2", everyNthDay({2024, 1, 30}, {2039, 12, 31}, 14)},
        {"DTSTART;VALUE=DATE:20240115", "FREQ=MONTHLY;INTERVAL=2", twoMonthly},
        {"DTSTART;VALUE=DATE:20240115", "FREQ=YEARLY;INTERVAL=2", everyOtherYear},
        {"DTSTART;VALUE=DATE:20240115", "FREQ=WEEKLY;INTERVAL=3", everyNthDay({2024, 1, 15}, {2039, 12, 31}, 21)},
        {"DTSTART;VALUE=DATE:20240109", "FREQ=MONTHLY;BYDAY=2TU", secondTuesdays},
        {"DTSTART;VALUE=DATE:20240105", "FREQ=MONTHLY;BYDAY=5FR", fifthFridays},
        {"DTSTART;VALUE=DATE:20240131", "FREQ=MONTHLY", monthly31},
        {"DTSTART;VALUE=DATE:20240229", "FREQ=YEARLY", leapDays},
        // An ordinal weekday on a weekly rule names the weekday alone.
        {"DTSTART;VALUE=DATE:20240101", "FREQ=WEEKLY;BYDAY=1MO;COUNT=3", {{2024, 1, 1}, {2024, 1, 8}, {2024, 1, 15}}},
        // An interval before the frequency counts all the same.
        {"DTSTART;VALUE=DATE:20240115", "INTERVAL=2;FREQ=YEARLY", everyOtherYear},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(days(event(c.start, c.rrule.empty() ? "" : "RRULE:" + c.rrule + "\r\n")), c.want) << c.rrule;
    }
}

TEST_F(IcalBoardTest, CountUntilAndExdateEndOrThinTheSeries) {
    struct Case {
        std::string start, more;
        std::vector<Day> want;
    };
    const std::string weekly = "DTSTART;TZID=Asia/Tokyo:20240102T100000";
    const std::vector<Case> cases = {
        {weekly, "RRULE:FREQ=WEEKLY;COUNT=3\r\n", {{2024, 1, 2}, {2024, 1, 9}, {2024, 1, 16}}},
        // No COUNT below 1 can be read: the start alone.
        {weekly, "RRULE:FREQ=WEEKLY;COUNT=0\r\n", {{2024, 1, 2}}},
        // UNTIL is inclusive; a time before the start's on the last day ends it.
        {weekly, "RRULE:FREQ=WEEKLY;UNTIL=20240116T100000\r\n", {{2024, 1, 2}, {2024, 1, 9}, {2024, 1, 16}}},
        {weekly, "RRULE:FREQ=WEEKLY;UNTIL=20240116T095959\r\n", {{2024, 1, 2}, {2024, 1, 9}}},
        {weekly, "RRULE:FREQ=WEEKLY;UNTIL=20240116\r\n", {{2024, 1, 2}, {2024, 1, 9}, {2024, 1, 16}}},
        // UTC 01:00 on the 16th is 10:00 in Tokyo (no table: the machine's
        // offset, 9 here).
        {weekly, "RRULE:FREQ=WEEKLY;UNTIL=20240116T010000Z\r\n", {{2024, 1, 2}, {2024, 1, 9}, {2024, 1, 16}}},
        {weekly, "RRULE:FREQ=WEEKLY;UNTIL=20240116T005959Z\r\n", {{2024, 1, 2}, {2024, 1, 9}}},
        {"DTSTART;VALUE=DATE:20240102", "RRULE:FREQ=WEEKLY;UNTIL=20240115T235959Z\r\n", {{2024, 1, 2}, {2024, 1, 9}, {2024, 1, 16}}},
        // Left-out dates still count toward COUNT; several lines and lists.
        {weekly, "RRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE;TZID=Asia/Tokyo:20240109T100000,20240123T100000\r\n",
         {{2024, 1, 2}, {2024, 1, 16}}},
        {weekly, "RRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE;VALUE=DATE:20240109\r\nEXDATE:20240116T010000Z\r\n",
         {{2024, 1, 2}, {2024, 1, 23}}},
        // 23:00 UTC is 08:00 in Tokyo: no date of the rule, nothing left out.
        {weekly, "RRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE:20240108T230000Z\r\n", {{2024, 1, 2}, {2024, 1, 9}, {2024, 1, 16}}},
        {weekly, "RRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE;TZID=Asia/Tokyo:2024\r\n 0109T100000\r\n",
         {{2024, 1, 2}, {2024, 1, 16}}},
        // COUNT counts from DTSTART, also dates before the window.
        {"DTSTART;VALUE=DATE:19940101", "RRULE:FREQ=YEARLY;COUNT=3\r\n", {{1995, 1, 1}, {1996, 1, 1}}},
        // A day the month lacks is no date: neither counted nor placed.
        {"DTSTART;VALUE=DATE:20240131", "RRULE:FREQ=MONTHLY;COUNT=2\r\n", {{2024, 1, 31}, {2024, 3, 31}}},
    };
    Globals::gZuru = 9;
    for (const Case& c : cases) EXPECT_EQ(days(event(c.start, c.more)), c.want) << c.more;
}

TEST_F(IcalBoardTest, WeeklyRulesOverAListOfWeekdaysPlaceEveryListedDay) {
    struct Case {
        std::string start, more;
        std::vector<Day> want;
    };
    // 2024-01-01 is a Monday.
    std::vector<Day> workingWeeks2025;
    for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1))
        if (d.dayOfWeek() <= 5) workingWeeks2025.push_back({d.year(), d.month(), d.day()});
    const std::vector<Case> cases = {
        {"20240101", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=5\r\n",
         {{2024, 1, 1}, {2024, 1, 3}, {2024, 1, 5}, {2024, 1, 8}, {2024, 1, 10}}},
        // UNTIL is inclusive; the list's order does not matter.
        {"20240102", "RRULE:FREQ=WEEKLY;BYDAY=TH,TU;UNTIL=20240118\r\n",
         {{2024, 1, 2}, {2024, 1, 4}, {2024, 1, 9}, {2024, 1, 11}, {2024, 1, 16}, {2024, 1, 18}}},
        // Left-out dates still count toward COUNT.
        {"20240101", "RRULE:FREQ=WEEKLY;COUNT=4;BYDAY=MO,WE,FR\r\nEXDATE;VALUE=DATE:20240103,20240108\r\n",
         {{2024, 1, 1}, {2024, 1, 5}}},
        // Every other week from the start's week (weeks begin on Monday
        // unless WKST says otherwise); listed days before the start are not
        // dates of the rule.
        {"20240104", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;COUNT=4\r\n",
         {{2024, 1, 4}, {2024, 1, 15}, {2024, 1, 18}, {2024, 1, 29}}},
        {"20240101", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;COUNT=4\r\n",
         {{2024, 1, 1}, {2024, 1, 7}, {2024, 1, 15}, {2024, 1, 21}}},
        {"20240101", "RRULE:FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=SU,MO;COUNT=4\r\n",
         {{2024, 1, 1}, {2024, 1, 14}, {2024, 1, 15}, {2024, 1, 28}}},
        // A start on a day the list lacks: the listed days from it on.
        {"20240102", "RRULE:FREQ=WEEKLY;BYDAY=mo,we;COUNT=3\r\n", {{2024, 1, 3}, {2024, 1, 8}, {2024, 1, 10}}},
        // An ordinal in a weekly list names its weekday; a monthly list
        // holds every such weekday of the month.
        {"20240101", "RRULE:FREQ=WEEKLY;BYDAY=MO,2TU;COUNT=2\r\n", {{2024, 1, 1}, {2024, 1, 2}}},
        {"20240101", "RRULE:FREQ=MONTHLY;BYDAY=MO,WE;COUNT=2\r\n", {{2024, 1, 1}, {2024, 1, 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(days(event("DTSTART;VALUE=DATE:" + c.start, c.more)), c.want) << c.more;

    // A working week over the years the options give: this year only.
    ical.run().options = IcsOptions{false, false, false, 1};
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20200302", "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\n")),
              workingWeeks2025);
}

TEST_F(IcalBoardTest, RulesAndDatesAreReadUnfolded) {
    // Exporters fold long lines anywhere, also inside a rule's parts.
    struct Case {
        std::string more;
        std::vector<Day> want;
    };
    const std::vector<Case> cases = {
        {"RRULE:FREQ=WEEKLY;UNTIL=2024063\r\n 0\r\n", {{2024, 6, 4}, {2024, 6, 11}, {2024, 6, 18}, {2024, 6, 25}}},
        {"RRULE:FREQ=WEEKLY;INTERV\r\n AL=2;COUNT=3\r\n", {{2024, 6, 4}, {2024, 6, 18}, {2024, 7, 2}}},
        {"RRULE:FREQ=WEEKLY;\r\n\tCOUNT=2\r\n", {{2024, 6, 4}, {2024, 6, 11}}},
        {"RRULE;X-NOTE=1:FREQ=WEEKLY;COUNT=2\r\n", {{2024, 6, 4}, {2024, 6, 11}}},
        {"EXDATE;VALUE=DATE:2024061\r\n 1\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n", {{2024, 6, 4}, {2024, 6, 18}}},
    };
    for (const Case& c : cases) EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20240604", c.more)), c.want) << c.more;
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:202406\r\n 04")), (std::vector<Day>{{2024, 6, 4}}));
}

TEST_F(IcalBoardTest, ExdateAndChangedInstancesRemoveASingleItemToo) {
    struct Case {
        std::string more;
        std::vector<Day> want;
    };
    const std::vector<Case> cases = {
        {"EXDATE;VALUE=DATE:20240604\r\n", {}},
        {"EXDATE;VALUE=DATE:20240605\r\n", {{2024, 6, 4}}},
        {"RRULE:FREQ=DAILY;COUNT=2\r\nEXDATE;VALUE=DATE:20240604\r\n", {{2024, 6, 5}}},
        {"RRULE:FREQ=DAILY;UNTIL=20240607\r\nEXDATE;VALUE=DATE:20240605,20240606\r\n", {{2024, 6, 4}, {2024, 6, 7}}},
    };
    for (const Case& c : cases) EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20240604", c.more)), c.want) << c.more;
    // A zoned start, an EXDATE in UTC: 2024-06-04T01:00Z is 10:00 in Tokyo.
    Globals::gZuru = 9;
    EXPECT_TRUE(days(event("DTSTART;TZID=Asia/Tokyo:20240604T100000", "EXDATE:20240604T010000Z\r\n")).empty());
    // A changed instance of an event that does not repeat stands in for it.
    const std::string single = event("DTSTART;VALUE=DATE:20240604", "UID:one\r\n", "single");
    const std::string moved = event("DTSTART;VALUE=DATE:20240607", "UID:one\r\nRECURRENCE-ID;VALUE=DATE:20240604\r\n", "moved");
    EXPECT_EQ(items(single + moved), (std::vector<Item>{{2024, 6, 7, "moved"}}));
}

TEST_F(IcalBoardTest, TheSummerTimeCautionComesOnlyWhenAConversionUsesThePeriod) {
    // A damaged period; UNTIL and EXDATE in UTC are still turned into the
    // zone's time, which is no use of the period the user asked for: on the
    // zone's true clock where the system knows it (14:00 UTC is 10:00 in New
    // York in July), on the table's without summer time where only the
    // table does (15:00 UTC is 10:00).
    for (const auto& [zone, utc] : {std::pair<std::string, std::string>{"America/New_York", "14"},
                                    std::pair<std::string, std::string>{"Office/New York", "15"}}) {
        prompts.shown.clear();
        ical.run() = importer::IcsRun();
        newYorkTable("3/x/0/2-11/1/0/2", zone);
        const std::string series = event("DTSTART;TZID=" + zone + ":20240702T100000",
                                         "RRULE:FREQ=WEEKLY;UNTIL=20240716T" + utc + "0000Z\r\nEXDATE:20240709T" +
                                             utc + "0000Z\r\n");
        for (const IcsOptions& off : {IcsOptions{}, IcsOptions{false, false, true, 0}}) {
            ical.run().options = off;
            EXPECT_EQ(days(series), (std::vector<Day>{{2024, 7, 2}, {2024, 7, 16}})) << zone;
        }
        EXPECT_TRUE(prompts.shown.empty()) << zone;

        ical.run().options = IcsOptions{true, true, true, 0};
        EXPECT_EQ(days(series), (std::vector<Day>{{2024, 7, 3}, {2024, 7, 17}})) << zone;
        ASSERT_EQ(prompts.shown.size(), 1u) << zone;
        EXPECT_EQ(prompts.shown[0].text, "タイムゾーン「" + zone + "」の夏時間の指定が正しくありません。");
    }
}

TEST_F(IcalBoardTest, UntilInAZoneUsesTheTablesOffsetAndSummerTime) {
    newYorkTable("3/2/0/2-11/1/0/2");
    // 2024-07-09T14:00Z is 10:00 in New York (summer time), the start's time.
    const std::string start = "DTSTART;TZID=America/New_York:20240702T100000";
    EXPECT_EQ(days(event(start, "RRULE:FREQ=WEEKLY;UNTIL=20240709T140000Z\r\n")),
              (std::vector<Day>{{2024, 7, 2}, {2024, 7, 9}}));
    EXPECT_EQ(days(event(start, "RRULE:FREQ=WEEKLY;UNTIL=20240709T135959Z\r\n")), (std::vector<Day>{{2024, 7, 2}}));
}

TEST_F(IcalBoardTest, SeriesFromLongAgoJumpToTheWindowAndStillCountFromTheirStart) {
    // Every date of a rule from year 1 on, as a calendar gives it; COUNT
    // is set to leave the first few in 1995 (0001-01-01 and 1995-01-02 are
    // Mondays). An n-th weekday some months lack is the costly kind.
    auto datesFromYear1 = [](int months, int weekday, int nth) {
        std::vector<QDate> all;
        for (QDate m(1, 1, 1); m.year() <= 2039; m = m.addMonths(months)) {
            QDate d = m.addDays((weekday - m.dayOfWeek() + 7) % 7 + 7 * (nth - 1));
            if (d.month() == m.month()) all.push_back(d);
        }
        return all;
    };
    // The fifth Friday of every year, at the end of January or in February.
    std::vector<QDate> fifthFridaysOfYears, thirtyFirsts;
    for (int y = 1; y <= 2039; ++y) {
        const QDate jan1(y, 1, 1);
        fifthFridaysOfYears.push_back(jan1.addDays((5 - jan1.dayOfWeek() + 7) % 7 + 28));
        for (int m = 1; m <= 12; ++m)
            if (QDate(y, m, 1).daysInMonth() == 31) thirtyFirsts.push_back(QDate(y, m, 31));
    }
    struct Case {
        std::string rrule;
        std::vector<QDate> all;
        std::string start = "00010101";
        bool someMonthsLack = false;  // the rule's day or n-th weekday
    };
    std::vector<QDate> weeks, mondaysAndFridays;
    for (QDate d(1, 1, 1); d.year() <= 2039; d = d.addDays(7)) {
        weeks.push_back(d);
        mondaysAndFridays.push_back(d);
        mondaysAndFridays.push_back(d.addDays(4));
    }
    const std::vector<Case> cases = {
        {"FREQ=WEEKLY", weeks},
        {"FREQ=WEEKLY;BYDAY=MO,FR", mondaysAndFridays},
        {"FREQ=MONTHLY;BYDAY=5FR", datesFromYear1(1, 5, 5)},
        {"FREQ=MONTHLY;INTERVAL=2;BYDAY=1SU", datesFromYear1(2, 7, 1)},
        {"FREQ=YEARLY;BYDAY=5FR", fifthFridaysOfYears},
        {"FREQ=MONTHLY", thirtyFirsts, "00010131", true},
    };
    for (const Case& c : cases) {
        const auto firstIn1995 = std::find_if(c.all.begin(), c.all.end(), [](QDate d) { return d.year() >= 1995; });
        const size_t before = size_t(firstIn1995 - c.all.begin());
        std::vector<Day> want;
        for (auto it = firstIn1995; it != c.all.end() && want.size() < 3; ++it) want.push_back({it->year(), it->month(), it->day()});
        const std::string rrule = c.rrule + ";COUNT=" + std::to_string(before + want.size());

        testsupport::RunMeter meter;
        iCal counted(nullptr, meter.control());
        BoardDB board;
        board.InitAppBclassEx();
        EXPECT_EQ(counted.GetPutBoard(event("DTSTART;VALUE=DATE:" + c.start, "RRULE:" + rrule + "\r\n"), board),
                  iCal::ReadResult::Read);
        std::vector<Day> got;
        for (const Item& i : testsupport::ItemsOnDays(board)) got.push_back({i.year, i.month, i.day});
        EXPECT_EQ(got, want) << rrule;
        // Whole steps at once up to the window: the work is that of the
        // dates placed, not of the thousands of steps since year 1 (fewer
        // than 400 years of months are left to step one by one where some
        // months lack the day; a rule beyond the repeat codes counts its
        // dates one by one, a few thousand here).
        const bool someMonthsLack = c.rrule.find("BYDAY=5") != std::string::npos || c.someMonthsLack;
        EXPECT_LT(meter.polls(), someMonthsLack ? 12 * 400 + 100 : 100) << rrule;
        EXPECT_LT(meter.peakBytes(), size_t(1) << 20) << rrule;
    }
}

TEST_F(IcalBoardTest, ManyWeeklySeriesShareTheirTextsAcrossTheirDates) {
    // 14 weekly series over every year, each with a text of 200 bytes: 32,872
    // dates on 16,427 days, two series' texts joined on each day.
    const std::string more(200, 'x');
    std::string text;
    for (int i = 0; i < 14; ++i)
        text += event("DTSTART;VALUE=DATE:199501" + std::to_string(10 + i % 7), "RRULE:FREQ=WEEKLY\r\n",
                      std::to_string(i) + more);
    testsupport::RunMeter meter;
    iCal counted(nullptr, meter.control());
    BoardDB board;
    board.InitAppBclassEx();
    ASSERT_EQ(counted.GetPutBoard(text, board), iCal::ReadResult::Read);
    const std::vector<Item> got = testsupport::ItemsOnDays(board);
    ASSERT_EQ(got.size(), 16436u - 9);  // every day from 10 January 1995
    EXPECT_EQ(got.front(), (Item{1995, 1, 10, "0" + more + "\n\n7" + more}));
    // One styled text per pair of series, not one per date.
    EXPECT_LT(meter.peakBytes(), size_t(8) << 20);
}

TEST_F(IcalBoardTest, YearOptionsStartAtTheFirstRuleDateInTheWindow) {
    struct Case {
        int64_t years;
        std::string start, rrule;
        std::vector<Day> want;
    };
    std::vector<Day> firsts2039;
    for (int m = 1; m <= 12; ++m) firsts2039.push_back({2039, m, 1});
    const std::vector<Case> cases = {
        // 2020-03-02 is a Monday; so is 2025-01-06.
        {1, "20200302", "FREQ=WEEKLY", everyNthDay({2025, 1, 6}, {2025, 12, 31}, 7)},
        {3, "20200302", "FREQ=WEEKLY", everyNthDay({2025, 1, 6}, {2027, 12, 31}, 7)},
        {1, "20200302", "FREQ=YEARLY", {{2025, 3, 2}}},
        {1, "20200302", "FREQ=WEEKLY;INTERVAL=2", everyNthDay({2025, 1, 13}, {2025, 12, 31}, 14)},
        {1, "20270302", "FREQ=YEARLY", {}},
        {3, "20270302", "FREQ=YEARLY", {{2027, 3, 2}}},
        {1, "20200302", "", {{2020, 3, 2}}},
        {25, "20390101", "FREQ=MONTHLY", firsts2039},
        // All years: a series dated before 1995 keeps its weekday
        // (1990-01-01 and 1995-01-02 are Mondays); one after 2039 places nothing.
        {0, "19900101", "FREQ=WEEKLY", everyNthDay({1995, 1, 2}, {2039, 12, 31}, 7)},
        {0, "20450101", "FREQ=WEEKLY", {}},
        {0, "19900101", "", {}},
        {0, "20450101", "", {}},
    };
    for (const Case& c : cases) {
        ical.run().options = IcsOptions{false, false, false, c.years};
        const std::string more = c.rrule.empty() ? "" : "RRULE:" + c.rrule + "\r\n";
        EXPECT_EQ(days(event("DTSTART;VALUE=DATE:" + c.start, more)), c.want)
            << c.years << " " << c.start << " " << c.rrule;
    }
}

TEST_F(IcalBoardTest, DatesWithoutACellAreDroppedAndDaysAMonthLacksAreNoDates) {
    const std::vector<std::pair<std::string, std::vector<Day>>> cases = {
        {"20241301", {}}, {"20240001", {}}, {"20240132", {}}, {"20240100", {}}, {"2024", {}}, {"x", {}},
        {"20240230", {{2024, 3, 30}, {2024, 4, 30}}},
    };
    for (const auto& [start, want] : cases)
        EXPECT_EQ(days(event("DTSTART;VALUE=DATE:" + start, "RRULE:FREQ=MONTHLY;COUNT=2\r\n")), want) << start;
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(IcalBoardTest, LaterEventsJoinADaysTextAndTimesMoveWithTheStep) {
    const auto same = items(event("DTSTART;VALUE=DATE:20240105", "", "first") +
                            event("DTSTART;VALUE=DATE:20240105", "DESCRIPTION:more\r\n", "second"));
    EXPECT_EQ(same, (std::vector<Item>{{2024, 1, 5, "first\n\nsecond\n\nmore"}}));

    newYorkTable("");
    ical.run().options = IcsOptions{true, true, false, 0};
    const auto moved = items(event("DTSTART;TZID=America/New_York:20240130T200000",
                                   "RRULE:FREQ=WEEKLY;COUNT=2\r\n", "call"));
    EXPECT_EQ(moved, (std::vector<Item>{{2024, 1, 31, "10:00:00\ncall"}, {2024, 2, 7, "10:00:00\ncall"}}));
    // 23:00 on the last day of the table moves past it: no item.
    EXPECT_TRUE(items(event("DTSTART;TZID=America/New_York:20391231T230000", "", "late")).empty());
}

// A weekly event on three weekdays and one-off events on two of its days:
// every text stays on its day, in the order the events are read, each
// after an empty line. A text a day holds already is not added again, also
// when the time line makes it.
TEST_F(IcalBoardTest, EventsOnOneDayAllStayOnItInTheOrderRead) {
    // 2024-01-01 is a Monday.
    const std::string weekly =
        event("DTSTART;VALUE=DATE:20240101", "RRULE:FREQ=WEEKLY;COUNT=6;BYDAY=MO,WE,FR\r\n", "朝会");
    const std::string wednesday = event("DTSTART;VALUE=DATE:20240103", "DESCRIPTION:議題\r\n", "予算会議");
    const std::string friday = event("DTSTART;VALUE=DATE:20240112", "", "歓迎会");
    const std::vector<std::pair<std::string, std::vector<Item>>> orders = {
        {weekly + wednesday + friday,
         {{2024, 1, 1, "朝会"}, {2024, 1, 3, "朝会\n\n予算会議\n\n議題"}, {2024, 1, 5, "朝会"},
          {2024, 1, 8, "朝会"}, {2024, 1, 10, "朝会"}, {2024, 1, 12, "朝会\n\n歓迎会"}}},
        // The one-offs read first: their texts first, their days first.
        {friday + wednesday + weekly,
         {{2024, 1, 12, "歓迎会\n\n朝会"}, {2024, 1, 3, "予算会議\n\n議題\n\n朝会"}, {2024, 1, 1, "朝会"},
          {2024, 1, 5, "朝会"}, {2024, 1, 8, "朝会"}, {2024, 1, 10, "朝会"}}},
    };
    for (const auto& [text, want] : orders) EXPECT_EQ(items(text), want) << text;
    // The same text twice on a day (two calendars merged) is there once;
    // each text with its own time line is another text.
    const std::string twice = event("DTSTART;VALUE=DATE:20240103", "", "朝会") + weekly;
    EXPECT_EQ(items(twice).at(0), (Item{2024, 1, 3, "朝会"}));
    ical.run().options = IcsOptions{true, false, false, 0};
    const auto timed = items(event("DTSTART:20240103T090000", "", "朝会") + event("DTSTART:20240103T090000", "", "朝会") +
                             event("DTSTART:20240103T170000", "", "朝会"));
    EXPECT_EQ(timed, (std::vector<Item>{{2024, 1, 3, "09:00:00\n朝会\n\n17:00:00\n朝会"}}));
    // A text that writes out the same time line is the same text, whichever
    // comes first, also on a day of many texts; a line that is no time of day
    // is only text.
    const std::string nine = event("DTSTART:20240103T090000", "", "朝会");
    const std::string written = event("DTSTART;VALUE=DATE:20240103", "", "09:00:00\\n朝会");
    const std::string noTime = event("DTSTART;VALUE=DATE:20240103", "", "24:00:00\\n朝会");
    EXPECT_EQ(items(nine + written), (std::vector<Item>{{2024, 1, 3, "09:00:00\n朝会"}}));
    EXPECT_EQ(items(written + nine + noTime), (std::vector<Item>{{2024, 1, 3, "09:00:00\n朝会\n\n24:00:00\n朝会"}}));
    std::string many, manyWant;
    for (int hour = 10; hour < 22; ++hour) {
        many += event("DTSTART:20240103T" + std::to_string(hour) + "3000", "", "朝会");
        manyWant += std::to_string(hour) + ":30:00\n朝会\n\n";
    }
    EXPECT_EQ(items(many + nine + event("DTSTART;VALUE=DATE:20240103", "", "15:30:00\\n朝会") + written),
              (std::vector<Item>{{2024, 1, 3, manyWant + "09:00:00\n朝会"}}));
}

// The board's text counts as the events are placed, joined texts and time
// lines included: at exactly its size the calendar is read, a byte less and the reading
// ends with TooLarge, nothing on the board.
TEST_F(IcalBoardTest, JoinedTextsCountTowardTheTextCeiling) {
    std::string text =
        event("DTSTART;VALUE=DATE:20240101", "RRULE:FREQ=WEEKLY;COUNT=6;BYDAY=MO,WE,FR\r\n", "朝会") +
        event("DTSTART;VALUE=DATE:20240103", "DESCRIPTION:議題\r\n", "予算会議");
    for (const bool timeLine : {false, true}) {
        SCOPED_TRACE(timeLine);
        // With the time line, timed items of their own and joined.
        ical.run().options = IcsOptions{timeLine, false, false, 0};
        if (timeLine) text += event("DTSTART:20240103T090000", "RRULE:FREQ=HOURLY;INTERVAL=25;COUNT=4\r\n", "電話");
        BoardDB whole;
        whole.InitAppBclassEx();
        ASSERT_EQ(ical.GetPutBoard(text, whole), iCal::ReadResult::Read);
        const std::optional<std::string> shown = doctext::BoardTextOf(whole);
        ASSERT_TRUE(shown);
        for (const size_t ceiling : {shown->size(), shown->size() - 1}) {
            const testsupport::LoweredCeiling lowered(ceiling);
            BoardDB board;
            board.InitAppBclassEx();
            const bool fits = ceiling == shown->size();
            EXPECT_EQ(ical.GetPutBoard(text, board), fits ? iCal::ReadResult::Read : iCal::ReadResult::TooLarge);
            EXPECT_EQ(board.pRIcnt, fits ? (timeLine ? 9 : 7) : 1);
        }
    }
}

TEST_F(IcalBoardTest, AChangedInstanceReplacesItsSeriesDate) {
    const std::string series = event("DTSTART;VALUE=DATE:20240102",
                                     "UID:abc\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n", "weekly");
    const std::string moved = event("DTSTART;VALUE=DATE:20240110",
                                    "UID:abc\r\nRECURRENCE-ID;VALUE=DATE:20240109\r\n", "moved");
    const std::vector<Item> want = {{2024, 1, 2, "weekly"}, {2024, 1, 16, "weekly"}, {2024, 1, 10, "moved"}};
    EXPECT_EQ(items(series + moved), want);
    const std::vector<Item> wantFirst = {{2024, 1, 10, "moved"}, {2024, 1, 2, "weekly"}, {2024, 1, 16, "weekly"}};
    EXPECT_EQ(items(moved + series), wantFirst);
}

TEST_F(IcalBoardTest, OptionsAreReadFromTheStoredPreferences) {
    const std::vector<std::pair<int64_t, int64_t>> years = {{0, 0}, {1, 1}, {25, 25}, {-2, 0}, {int64_t(1) << 62, 1000}};
    for (const auto& [stored, read] : years) {
        Globals::gPrefEx[Globals::gPrefEx_IcsYears] = stored;
        EXPECT_EQ(IcsOptions::FromPrefs().years, read) << stored;
    }
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 1;
    Globals::gPrefEx[Globals::gPrefEx_IcsLocalTime] = 0;
    Globals::gPrefEx[Globals::gPrefEx_IcsDst] = 7;
    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 1;
    const IcsOptions o = IcsOptions::FromPrefs();
    EXPECT_TRUE(o.timeInBody);
    EXPECT_FALSE(o.localTime);
    EXPECT_TRUE(o.dst);
    EXPECT_TRUE(IcsOptions::BoardKindFromPrefs());

    // A huge stored span still ends with 2039.
    ical.run().options = IcsOptions::FromPrefs();
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20390601", "RRULE:FREQ=MONTHLY\r\n")).size(), 7u);
}

TEST_F(IcalBoardTest, CountSpendsOnlyDatesThatExistAndCancelledOrSpannedDaysAreRightOnTheBoard) {
    std::vector<Day> monthly31, leapDays;
    for (int m : {1, 3, 5, 7, 8, 10}) monthly31.push_back({2024, m, 31});  // six real 31sts, no 31 April
    for (int y = 2024; y <= 2032; y += 4) leapDays.push_back({y, 2, 29});
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20240131", "RRULE:FREQ=MONTHLY;COUNT=6\r\n")), monthly31);
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20240229", "RRULE:FREQ=YEARLY;COUNT=3\r\n")), leapDays);

    // A cancelled instance leaves its date out and places nothing; a whole
    // cancelled event is no appointment either.
    const std::string series = event("DTSTART;VALUE=DATE:20240102", "UID:w\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n", "weekly");
    const std::string cancelled = event("DTSTART;VALUE=DATE:20240109",
                                        "UID:w\r\nRECURRENCE-ID;VALUE=DATE:20240109\r\nSTATUS:CANCELLED\r\n", "gone");
    EXPECT_EQ(items(cancelled + series), (std::vector<Item>{{2024, 1, 2, "weekly"}, {2024, 1, 16, "weekly"}}));
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20240109", "STATUS:CANCELLED\r\n")), std::vector<Day>{});

    // Events over several days, all-day and timed (an end at midnight
    // covers no part of that day); a repeat's spans that meet place each
    // day once; an all-day event whose end is no whole days keeps its start
    // day.
    const std::vector<std::pair<std::string, std::vector<Day>>> spans = {
        {"DTSTART;VALUE=DATE:20240730\r\nDTEND;VALUE=DATE:20240802\r\n", {{2024, 7, 30}, {2024, 7, 31}, {2024, 8, 1}}},
        {"DTSTART;VALUE=DATE:20241230\r\nDURATION:P3D\r\n", {{2024, 12, 30}, {2024, 12, 31}, {2025, 1, 1}}},
        {"DTSTART;VALUE=DATE:20240101\r\nDURATION:P2D\r\nRRULE:FREQ=DAILY;COUNT=3\r\n",
         {{2024, 1, 1}, {2024, 1, 2}, {2024, 1, 3}, {2024, 1, 4}}},
        {"DTSTART;VALUE=DATE:20240101\r\nDURATION:P1W\r\nEXDATE;VALUE=DATE:20240101\r\n", {}},
        {"DTSTART:20240101T220000\r\nDTEND:20240103T080000\r\n", {{2024, 1, 1}, {2024, 1, 2}, {2024, 1, 3}}},
        {"DTSTART:20240101T090000\r\nDTEND:20240103T000000\r\n", {{2024, 1, 1}, {2024, 1, 2}}},
        {"DTSTART:20240101T090000\r\nDTEND:20240101T090000\r\n", {{2024, 1, 1}}},
        {"DTSTART:20240101T230000\r\nDURATION:PT2H\r\nRRULE:FREQ=DAILY;COUNT=2\r\n",
         {{2024, 1, 1}, {2024, 1, 2}, {2024, 1, 3}}},
        {"DTSTART;VALUE=DATE:20240101\r\nDURATION:PT36H\r\n", {{2024, 1, 1}}},
        {"DTSTART;VALUE=DATE:20240101\r\nDTEND;VALUE=DATE:20231231\r\n", {{2024, 1, 1}}},
        {"DTSTART;VALUE=DATE:20391230\r\nDURATION:P9999999D\r\n", {{2039, 12, 30}, {2039, 12, 31}}},
        {"DTSTART;VALUE=DATE:20391230\r\nDURATION:P99999999999999999999W\r\n", {{2039, 12, 30}, {2039, 12, 31}}},
        // A duration's parts read in full: 3,000,000 seconds from 1 December
        // 1994 10:00 last into 5 January 1995 (03:20).
        {"DTSTART:19941201T100000\r\nDURATION:PT3000000S\r\n",
         {{1995, 1, 1}, {1995, 1, 2}, {1995, 1, 3}, {1995, 1, 4}, {1995, 1, 5}}},
    };
    for (const auto& [lines, want] : spans) EXPECT_EQ(days(event(lines)), want) << lines;
}

TEST_F(IcalBoardTest, ExtraDatesArePlacedInOrderWithTheRulesDatesOnce) {
    // A date listed twice, one the rule gives too, one left out again, one
    // outside the year window.
    ical.run().options = IcsOptions{false, false, false, 2};
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20250106",
                         "RRULE:FREQ=WEEKLY;COUNT=2\r\nRDATE;VALUE=DATE:20250110,20250113,20250108\r\n"
                         "RDATE;VALUE=DATE:20250110,20270101,20260301\r\nEXDATE;VALUE=DATE:20250108\r\n")),
              (std::vector<Day>{{2025, 1, 6}, {2025, 1, 10}, {2025, 1, 13}, {2026, 3, 1}}));
}

TEST_F(IcalBoardTest, RulesFromYearOneWithoutEndCostTheirDatesInTheWindowAndStopOnEscape) {
    // This year only: the work of about 730 days (the window and the year
    // before it) whatever the rule steps since year 1, also many times a day.
    ical.run().options = IcsOptions{false, false, false, 1};
    const std::vector<std::string> rules = {
        "FREQ=DAILY", "FREQ=HOURLY", "FREQ=MINUTELY;INTERVAL=7", "FREQ=SECONDLY;INTERVAL=13",
        "FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,SA", "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
        "FREQ=DAILY;INTERVAL=7;BYHOUR=9,17",
    };
    for (const std::string& rule : rules) {
        testsupport::RunMeter meter;
        iCal counted(nullptr, meter.control());
        counted.BeginRun(IcsOptions{false, false, false, 1});
        BoardDB board;
        board.InitAppBclassEx();
        ASSERT_EQ(counted.GetPutBoard(event("DTSTART:00010101T000000", "RRULE:" + rule + "\r\n"), board),
                  iCal::ReadResult::Read);
        const std::vector<Item> got = testsupport::ItemsOnDays(board);
        ASSERT_FALSE(got.empty()) << rule;
        EXPECT_EQ(got.front().year, 2025) << rule;
        EXPECT_EQ(got.back().year, 2025) << rule;
        EXPECT_LT(meter.polls(), 8 * 366) << rule;  // a few a day, not a step since year 1
    }
    EXPECT_EQ(days(event("DTSTART:00010101T000000", "RRULE:FREQ=DAILY\r\n")).size(), 365u);

    // Escape during a long expansion: the run stops at the next date, also
    // for a rule libical counts date by date from year 1.
    for (const char* rule : {"FREQ=HOURLY;BYHOUR=3", "FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=1000000"}) {
        platform::CancelToken escape;
        int64_t polls = 0;
        iCal stopping(nullptr, importer::RunControl(&escape, [&] {
                          if (++polls == 100) escape.cancel();
                      }));
        BoardDB board;
        board.InitAppBclassEx();
        EXPECT_EQ(stopping.GetPutBoard(event("DTSTART:00010101T000000", std::string("RRULE:") + rule + "\r\n"), board),
                  iCal::ReadResult::Stopped)
            << rule;
        EXPECT_LT(polls, 110) << rule;
    }
}

// Escapes are read after unfolding: a fold inside any escape pair or inside
// a character joins them first.
TEST_F(IcalBoardTest, EscapesFoldedAcrossLinesAreReadAfterUnfolding) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\\\r\n nb", "a\nb"},       {"a\\\r\n \\b", "a\\b"},  {"a\\\r\n ,b", "a,b"},
        {"a\\\r\n ;b", "a;b"},        {"a\\\r\n Nb", "a\nb"},   {"\xE4\xBC\r\n \x9A\\\r\n n", "会\n"},
        {"\\\\\r\n n", "\\n"},  // an escaped backslash, then the letter
    };
    for (const auto& [folded, text] : cases) {
        const std::vector<Item> got = items(event("DTSTART;VALUE=DATE:20260105", "", folded));
        ASSERT_EQ(got.size(), 1u) << folded;
        EXPECT_EQ(got[0].text, text) << folded;
    }
}

// An extra date shows its own time, converted as DTSTART's is; a rule of
// many dates a day shows each day's first date.
TEST_F(IcalBoardTest, ExtraDatesAndDaysOfManyDatesShowTheirOwnTimes) {
    Globals::gTzName = {"Asia/Tokyo", "America/New_York"};
    Globals::gTzTime = {9, -5};
    Globals::gTzDSTd = {"", "3/2/0/2-11/1/0/2"};
    Globals::gTzDSTf = {0, 1};
    Globals::gZuru = 9;
    struct Case {
        IcsOptions options;
        std::string start, more;
        std::vector<Item> want;
    };
    const IcsOptions asWritten{true, false, false, 0}, local{true, true, true, 0};
    const std::string yoga = "DTSTART;TZID=Asia/Tokyo:20261128T190000";
    const std::vector<Case> cases = {
        {asWritten, yoga, "RDATE;TZID=Asia/Tokyo:20261205T100000\r\n",
         {{2026, 11, 28, "19:00:00\nS"}, {2026, 12, 5, "10:00:00\nS"}}},
        {local, yoga, "RDATE;TZID=Asia/Tokyo:20261205T100000\r\n",
         {{2026, 11, 28, "19:00:00\nS"}, {2026, 12, 5, "10:00:00\nS"}}},
        // A UTC time as the start's zone writes it.
        {asWritten, yoga, "RDATE:20261205T010000Z\r\n", {{2026, 11, 28, "19:00:00\nS"}, {2026, 12, 5, "10:00:00\nS"}}},
        {local, yoga, "RDATE:20261205T010000Z\r\n", {{2026, 11, 28, "19:00:00\nS"}, {2026, 12, 5, "10:00:00\nS"}}},
        // Another zone: 20:00 New York is 10:00 the next day in Tokyo, the
        // start's zone, as written too.
        {local, yoga, "RDATE;VALUE=DATE-TIME;TZID=America/New_York:20261205T200000\r\n",
         {{2026, 11, 28, "19:00:00\nS"}, {2026, 12, 6, "10:00:00\nS"}}},
        {asWritten, yoga, "RDATE;TZID=America/New_York:20261205T200000\r\n",
         {{2026, 11, 28, "19:00:00\nS"}, {2026, 12, 6, "10:00:00\nS"}}},
        // The zone's name double-quoted, as RFC 5545 allows.
        {local, yoga, "RDATE;VALUE=DATE-TIME;TZID=\"America/New_York\":20261205T200000\r\n",
         {{2026, 11, 28, "19:00:00\nS"}, {2026, 12, 6, "10:00:00\nS"}}},
        // A date alone keeps the start's time.
        {asWritten, yoga, "RDATE;VALUE=DATE:20261205\r\n", {{2026, 11, 28, "19:00:00\nS"}, {2026, 12, 5, "19:00:00\nS"}}},
        // From 08:00 every 8 hours: 08:00, 16:00, then 00:00 the next day.
        {asWritten, "DTSTART:20260105T080000", "RRULE:FREQ=HOURLY;INTERVAL=8;COUNT=5\r\n",
         {{2026, 1, 5, "08:00:00\nS"}, {2026, 1, 6, "00:00:00\nS"}}},
        {asWritten, "DTSTART:20260105T080000", "RRULE:FREQ=MINUTELY;INTERVAL=45;BYHOUR=7,8;COUNT=4\r\n",
         {{2026, 1, 5, "08:00:00\nS"}, {2026, 1, 6, "07:15:00\nS"}}},
    };
    for (const Case& c : cases) {
        ical.run() = importer::IcsRun();
        ical.run().options = c.options;
        ical.run().tzLoaded = true;
        EXPECT_EQ(items(event(c.start, c.more)), c.want) << c.start << " " << c.more;
    }
}

// A span is judged by the days it covers: a span from before the board's
// first year, or before this year with the this-year option, keeps its days
// inside them.
TEST_F(IcalBoardTest, SpansThatBeginBeforeTheYearsKeepTheirDaysInside) {
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:19941230", "DTEND;VALUE=DATE:19950105\r\n")),
              everyNthDay({1995, 1, 1}, {1995, 1, 4}, 1));
    std::string allYears;
    for (int i = 0; i < 200; ++i) allYears += event("DTSTART;VALUE=DATE:00010101", "DTEND;VALUE=DATE:99991231\r\n");
    EXPECT_EQ(days(allYears), everyNthDay({1995, 1, 1}, {2039, 12, 31}, 1));

    ical.run().options = IcsOptions{false, false, false, 1};  // this year (2025) only
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20201230", "DTEND;VALUE=DATE:20210103\r\nRRULE:FREQ=YEARLY\r\n")),
              (std::vector<Day>{{2025, 1, 1}, {2025, 1, 2}, {2025, 12, 30}, {2025, 12, 31}}));
    // A single event is placed on its days whatever the year option.
    EXPECT_EQ(days(event("DTSTART;VALUE=DATE:20201230", "DTEND;VALUE=DATE:20210103\r\n")),
              everyNthDay({2020, 12, 30}, {2021, 1, 2}, 1));
}

// Rules libical would step second by second, or count date by date from
// year 1, are stepped by days: their dates come exactly, after the work of
// their days, not of their seconds.
TEST_F(IcalBoardTest, HostileRulesAreSteppedByDaysAndCountedExactly) {
    struct Case {
        std::string start, rrule;
        size_t events;
        std::vector<Day> want;
        int64_t mostPolls;
    };
    std::vector<Day> fifthMondays, workdays;
    for (QDate d(1995, 1, 1); d <= QDate(2030, 6, 30); d = d.addDays(1))
        if (d.dayOfWeek() <= 5) workdays.push_back({d.year(), d.month(), d.day()});
    for (int y = 1995; y <= 2039; ++y) {
        const QDate first(y, 1, 1);
        const QDate d = first.addDays((1 - first.dayOfWeek() + 7) % 7 + 28);
        fifthMondays.push_back({d.year(), d.month(), d.day()});
    }
    const std::vector<Case> cases = {
        {"DTSTART:20260101T000000", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;BYSETPOS=1", 1, {}, 100},
        {"DTSTART:20260101T000000", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30;BYSETPOS=1", 1, {}, 100},
        {"DTSTART:18990101T000000", "FREQ=SECONDLY;UNTIL=18991231T235959Z", 1, {}, 100},
        // Counted from year 1 without going through the days: no day has a date.
        {"DTSTART:00010101T000000", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;COUNT=5", 20, {}, 20 * 40},
        // A few polls a day of each event, not one a second.
        {"DTSTART:20260101T000000", "FREQ=SECONDLY", 20, everyNthDay({2026, 1, 1}, {2039, 12, 31}, 1), 4 * 20 * 5200},
        {"DTSTART;VALUE=DATE:00010101", "FREQ=YEARLY;BYDAY=5MO;COUNT=1000000", 200, fifthMondays, 4 * 200 * 50},
        // One date a day from year 1 whose COUNT runs out on 30 June 2030
        // (741,258 days; 529,470 working days, the last on 28 June): the
        // days before the window are counted, not gone through.
        {"DTSTART:00010101T090000", "FREQ=DAILY;COUNT=741258", 20, everyNthDay({1995, 1, 1}, {2030, 6, 30}, 1),
         4 * 20 * 13000},
        {"DTSTART:00010101T090000", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=529470", 20, workdays, 4 * 20 * 13000},
        {"DTSTART:00010101T090000", "FREQ=HOURLY;INTERVAL=7;BYHOUR=9;COUNT=" + std::to_string(741258 / 7), 20,
         everyNthDay({1995, 1, 2}, {2030, 6, 24}, 7), 4 * 20 * 13000},
        // 999,999 seconds from midnight reach 12 days.
        {"DTSTART:20260101T000000", "FREQ=SECONDLY;COUNT=999999", 20, everyNthDay({2026, 1, 1}, {2026, 1, 12}, 1), 4000},
        // COUNT read in full: 2,000,000 minutes reach 20 October 1998; the
        // 60 minutes of 09:00 a day from year 1 run out on 30 June 2030; a
        // COUNT beyond any date of the years (beyond 64 bits too) ends none
        // of them (year 1 began on a Monday).
        {"DTSTART:19950101T000000", "FREQ=MINUTELY;COUNT=2000000", 20, everyNthDay({1995, 1, 1}, {1998, 10, 20}, 1),
         4 * 20 * 1500},
        {"DTSTART:00010101T090000", "FREQ=MINUTELY;BYHOUR=9;COUNT=" + std::to_string(741258 * 60), 20,
         everyNthDay({1995, 1, 1}, {2030, 6, 30}, 1), 4 * 20 * 13000},
        {"DTSTART:00010101T000000", "FREQ=MINUTELY;COUNT=1000000000001", 20, everyNthDay({1995, 1, 1}, {2039, 12, 31}, 1),
         4 * 20 * 16500},
        {"DTSTART;VALUE=DATE:00010101", "FREQ=DAILY;COUNT=99999999999999999999999", 20,
         everyNthDay({1995, 1, 1}, {2039, 12, 31}, 1), 4 * 20 * 16500},
        {"DTSTART;VALUE=DATE:00010101", "FREQ=WEEKLY;COUNT=99999999999999999999999", 20,
         everyNthDay({1995, 1, 2}, {2039, 12, 26}, 7), 4 * 20 * 16500},
    };
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.events; ++i) text += event(c.start, "RRULE:" + c.rrule + "\r\n");
        testsupport::RunMeter meter;
        iCal metered(nullptr, meter.control());
        metered.BeginRun(IcsOptions{});
        BoardDB board;
        board.InitAppBclassEx();
        ASSERT_EQ(metered.GetPutBoard(text, board), iCal::ReadResult::Read) << c.rrule;
        std::vector<Day> got;
        for (const Item& i : testsupport::ItemsOnDays(board)) got.push_back({i.year, i.month, i.day});
        EXPECT_EQ(got, c.want) << c.rrule;
        EXPECT_LT(meter.polls(), c.mostPolls) << c.rrule;
    }
}

// Rules of many dates a day, wide intervals, set positions and left-out
// dates, each day with the time of its first date: as written (local time
// off) and in the machine's time at GMT+9 (local time and summer time on),
// beside the days dateutil's rruleset gives through the same table.
TEST_F(IcalBoardTest, RulesGiveDateutilsDaysWithTheirFirstTimesAsWrittenAndInLocalTime) {
    struct Case {
        std::string start, more;
        std::vector<std::string> written, local;
        int64_t year = 2026, years = 1;  // this year, and the years option
    };
    using V = std::vector<std::string>;
    const std::string tokyo = "DTSTART;TZID=Asia/Tokyo:";
    const std::vector<Case> cases = {
        // A day's dates on two days in Tokyo: 09:00 New York is 23:00 the
        // same day, 23:00 is 13:00 the next.
        {"DTSTART;TZID=America/New_York:20261207T090000", "RRULE:FREQ=HOURLY;BYDAY=MO;BYHOUR=9,23;COUNT=4",
         V{"20261207@090000", "20261214@090000"},
         V{"20261207@230000", "20261208@130000", "20261214@230000", "20261215@130000"}},
        // The same stepped by libical, and a monthly rule whose last date
        // of the year goes on the next year's first day.
        {"DTSTART;TZID=America/New_York:20261207T090000", "RRULE:FREQ=WEEKLY;BYDAY=MO;BYHOUR=9,23;COUNT=4",
         V{"20261207@090000", "20261214@090000"},
         V{"20261207@230000", "20261208@130000", "20261214@230000", "20261215@130000"}},
        {"DTSTART;TZID=America/New_York:20261130T230000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1,1;BYHOUR=9,23;COUNT=5",
         V{"20261130@230000", "20261201@090000", "20261231@090000"},
         V{"20261201@130000", "20261202@130000", "20261231@230000", "20270101@130000"}, 2026, 2},
        // A day reached from two days takes the earlier time.
        {"DTSTART;TZID=America/New_York:20260105T090000", "RRULE:FREQ=DAILY;BYHOUR=9,20;COUNT=6",
         V{"20260105@090000", "20260106@090000", "20260107@090000"},
         V{"20260105@230000", "20260106@100000", "20260107@100000", "20260108@100000"}},
        // A day leaves only when none of its dates stays.
        {"DTSTART;TZID=America/New_York:20260105T090000",
         "RRULE:FREQ=DAILY;BYHOUR=9,20;COUNT=6\r\nEXDATE;TZID=America/New_York:20260105T200000,20260106T090000",
         V{"20260105@090000", "20260106@200000", "20260107@090000"},
         V{"20260105@230000", "20260107@100000", "20260108@100000"}},
        // Intervals libical would keep in 16 bits.
        {"DTSTART:20260121T093419", "RRULE:FREQ=SECONDLY;INTERVAL=100000;COUNT=5",
         V{"20260121@093419", "20260122@132059", "20260123@170739", "20260124@205419", "20260126@004059"},
         V{"20260121@093419", "20260122@132059", "20260123@170739", "20260124@205419", "20260126@004059"}},
        {tokyo + "20260101T000000", "RRULE:FREQ=MINUTELY;INTERVAL=40000;COUNT=4",
         V{"20260101@000000", "20260128@184000", "20260225@132000", "20260325@080000"},
         V{"20260101@000000", "20260128@184000", "20260225@132000", "20260325@080000"}},
        {tokyo + "20240101T090000", "RRULE:FREQ=HOURLY;INTERVAL=32768",
         V{"20240101@090000", "20270927@170000", "20310624@010000", "20350320@090000", "20381214@170000"},
         V{"20240101@090000", "20270927@170000", "20310624@010000", "20350320@090000", "20381214@170000"}, 2026, 0},
        {tokyo + "20260105T090000", "RRULE:FREQ=WEEKLY;INTERVAL=65537;BYDAY=MO,WE",
         V{"20260105@090000", "20260107@090000"}, V{"20260105@090000", "20260107@090000"}, 2026, 0},
        {tokyo + "20260115T090000", "RRULE:FREQ=MONTHLY;INTERVAL=40000;BYMONTHDAY=1,15", V{"20260115@090000"},
         V{"20260115@090000"}, 2026, 0},
        // BYSETPOS picks from each step's dates; COUNT counts those picked.
        {tokyo + "20260101T090000", "RRULE:FREQ=DAILY;BYSECOND=2,5;BYSETPOS=1;COUNT=4",
         V{"20260101@090002", "20260102@090002", "20260103@090002", "20260104@090002"},
         V{"20260101@090002", "20260102@090002", "20260103@090002", "20260104@090002"}},
        {"DTSTART;TZID=Europe/Berlin:20260323T090000", "RRULE:FREQ=DAILY;BYHOUR=9,17;BYSETPOS=-1;COUNT=4",
         V{"20260323@170000", "20260324@170000", "20260325@170000", "20260326@170000"},
         V{"20260324@010000", "20260325@010000", "20260326@010000", "20260327@010000"}},
        {tokyo + "20260105T090000", "RRULE:FREQ=HOURLY;INTERVAL=8;BYMINUTE=10,20,30;BYSECOND=1,2;BYSETPOS=3;COUNT=5",
         V{"20260105@092001", "20260106@012001"}, V{"20260105@092001", "20260106@012001"}},
        // An EXDATE that names no date of the rule leaves nothing out.
        {tokyo + "20261201T100000", "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;TZID=Asia/Tokyo:20261202T090000",
         V{"20261201@100000", "20261202@100000", "20261203@100000"},
         V{"20261201@100000", "20261202@100000", "20261203@100000"}},
        {tokyo + "20261201T100000", "RRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE;TZID=Asia/Tokyo:20261208T110000",
         V{"20261201@100000", "20261208@100000", "20261215@100000"},
         V{"20261201@100000", "20261208@100000", "20261215@100000"}},
        // One dose of six a day left out: the day keeps the others.
        {tokyo + "20261201T020000",
         "RRULE:FREQ=HOURLY;INTERVAL=4;COUNT=12\r\nEXDATE;TZID=Asia/Tokyo:20261201T060000,20261202T020000",
         V{"20261201@020000", "20261202@060000"}, V{"20261201@020000", "20261202@060000"}},
        // A date alone leaves out its day.
        {tokyo + "20261201T020000", "RRULE:FREQ=HOURLY;INTERVAL=4;COUNT=12\r\nEXDATE;VALUE=DATE:20261201",
         V{"20261202@020000"}, V{"20261202@020000"}},
        // In UTC and in another zone, summer time on both sides: 07:00 UTC
        // and 08:00 in London are 09:00 in Berlin; 09:00 in London is not.
        {"DTSTART;TZID=Europe/Berlin:20260630T090000",
         "RRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE:20260707T070000Z\r\nEXDATE;TZID=Europe/London:20260714T090000",
         V{"20260630@090000", "20260714@090000"}, V{"20260630@160000", "20260714@160000"}},
        {"DTSTART;TZID=Europe/Berlin:20260630T090000",
         "RRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE;TZID=Europe/London:20260714T080000",
         V{"20260630@090000", "20260707@090000"}, V{"20260630@160000", "20260707@160000"}},
    };
    for (const Case& c : cases) {
        Globals::gYY = c.year;
        for (const bool local : {false, true}) {
            sampleTable(IcsOptions{true, local, true, c.years});
            EXPECT_EQ(daysAndTimes(event(c.start, c.more + "\r\n")), local ? c.local : c.written)
                << c.start << " " << c.more << (local ? " local" : " as written");
        }
    }
    EXPECT_TRUE(prompts.shown.empty());

    // Wide intervals over a year: as many days as dateutil gives.
    Globals::gYY = 1996;
    sampleTable(IcsOptions{false, false, false, 1});
    for (const auto& [rule, want] : std::vector<std::pair<std::string, size_t>>{
             {"FREQ=SECONDLY;INTERVAL=100000", 299}, {"FREQ=SECONDLY;INTERVAL=90000", 332},
             {"FREQ=MINUTELY;INTERVAL=40000", 13}})
        EXPECT_EQ(days(event("DTSTART:19960121T093419", "RRULE:" + rule + "\r\n")).size(), want) << rule;
}

// 2,000 events of a date every second, all years: refused once the board's
// joined text passes the ceiling (lowered here to 8 MB), after a few polls a
// day of each event placed, in less memory than that text.
TEST_F(IcalBoardTest, ManySecondlyEventsAreRefusedAtTheCeilingInBoundedWorkAndMemory) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += event("DTSTART:20240101T090000", "RRULE:FREQ=SECONDLY\r\n", "予定 " + std::to_string(i));
    const testsupport::LoweredCeiling lowered(size_t(8) << 20);
    testsupport::RunMeter meter;
    iCal metered(nullptr, meter.control());
    metered.BeginRun(IcsOptions{});
    BoardDB board;
    board.InitAppBclassEx();
    EXPECT_EQ(metered.GetPutBoard(text, board), iCal::ReadResult::TooLarge);
    // About 570,000 texts on 5,844 days (16 years) reach 8 MB.
    EXPECT_LT(meter.polls(), 4 * 100 * 5844);
    // Less than the text itself: no table of every text on every day.
    EXPECT_LT(meter.peakBytes(), size_t(8) << 20);
}

// RFC 5545 reads a duration's weeks and days on the wall clock and its
// hours, minutes and seconds as time elapsed: across the change to summer
// time PT24H from 23:30 ends at 00:30 two days on, for DURATION and for an
// extra date's period alike, in every option of the time line.
TEST_F(IcalBoardTest, ExactDurationsElapseAcrossSummerTime) {
    const std::string berlin = "DTSTART;TZID=Europe/Berlin:20260328T233000";
    const std::vector<Day> threeDays = {{2026, 3, 28}, {2026, 3, 29}, {2026, 3, 30}};
    const std::vector<Day> twoDays = {{2026, 3, 28}, {2026, 3, 29}};
    struct Case {
        std::string start, more;
        std::vector<Day> want;
    };
    const std::vector<Case> cases = {
        {berlin, "DURATION:PT24H\r\n", threeDays},
        {berlin, "DURATION:PT1440M\r\n", threeDays},
        {berlin, "DURATION:PT86400S\r\n", threeDays},
        // Days keep the wall clock: 23:30 the next day.
        {berlin, "DURATION:P1D\r\n", twoDays},
        {berlin, "DURATION:P1DT0H\r\n", twoDays},
        // Back to winter time the clock counts an hour less: 23:30 to 22:30.
        {"DTSTART;TZID=Europe/Berlin:20261024T233000", "DURATION:PT24H\r\n", {{2026, 10, 24}, {2026, 10, 25}}},
        // The same end written as DTEND.
        {berlin, "DTEND;TZID=Europe/Berlin:20260330T003000\r\n", threeDays},
        // A repeat to a DTEND: each later date lasts the first's time
        // elapsed (an extra date too, an end in UTC alike); the first keeps
        // its DTEND as written.
        {"DTSTART;TZID=Europe/Berlin:20260321T233000",
         "DTEND;TZID=Europe/Berlin:20260322T233000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n",
         {{2026, 3, 21}, {2026, 3, 22}, {2026, 3, 28}, {2026, 3, 29}, {2026, 3, 30}}},
        {"DTSTART;TZID=Europe/Berlin:20260321T233000",
         "DTEND:20260322T223000Z\r\nRDATE;TZID=Europe/Berlin:20260328T233000\r\n",
         {{2026, 3, 21}, {2026, 3, 22}, {2026, 3, 28}, {2026, 3, 29}, {2026, 3, 30}}},
        // A first date across the change lasts an hour less after it:
        // 23:00 to 00:30 two days on becomes 23:00 to 23:30 the next day.
        {"DTSTART;TZID=Europe/Berlin:20260328T230000",
         "DTEND;TZID=Europe/Berlin:20260330T003000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n",
         {{2026, 3, 28}, {2026, 3, 29}, {2026, 3, 30}, {2026, 4, 4}, {2026, 4, 5}}},
        // Back to winter time a date loses an hour: 23:30 to 00:30 two days
        // on becomes 23:30 to 23:30 the next day.
        {"DTSTART;TZID=Europe/Berlin:20261017T233000",
         "DTEND;TZID=Europe/Berlin:20261019T003000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n",
         {{2026, 10, 17}, {2026, 10, 18}, {2026, 10, 19}, {2026, 10, 24}, {2026, 10, 25}}},
        // All-day, UTC and floating repeats keep their length.
        {"DTSTART;VALUE=DATE:20260328", "DTEND;VALUE=DATE:20260329\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n",
         {{2026, 3, 28}, {2026, 4, 4}}},
        {"DTSTART:20260321T233000Z", "DTEND:20260322T233000Z\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n",
         {{2026, 3, 21}, {2026, 3, 22}, {2026, 3, 28}, {2026, 3, 29}}},
        {"DTSTART:20260321T233000", "DTEND:20260322T233000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n",
         {{2026, 3, 21}, {2026, 3, 22}, {2026, 3, 28}, {2026, 3, 29}}},
        // UTC and floating times keep one offset.
        {"DTSTART:20260328T233000Z", "DURATION:PT24H\r\n", twoDays},
        {"DTSTART:20260328T233000", "DURATION:PT24H\r\n", twoDays},
        // A weekly rule: only the date across the change lasts into a third day.
        {"DTSTART;TZID=Europe/Berlin:20260321T233000", "DURATION:PT24H\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n",
         {{2026, 3, 21}, {2026, 3, 22}, {2026, 3, 28}, {2026, 3, 29}, {2026, 3, 30}, {2026, 4, 4}, {2026, 4, 5}}},
        // An extra date's period in its duration form.
        {"DTSTART;TZID=Europe/Berlin:20260301T100000",
         "DURATION:PT1H\r\nRDATE;VALUE=PERIOD;TZID=Europe/Berlin:20260328T233000/PT24H\r\n",
         {{2026, 3, 1}, {2026, 3, 28}, {2026, 3, 29}, {2026, 3, 30}}},
    };
    for (const IcsOptions& options : {IcsOptions{false, false, false, 0}, IcsOptions{true, false, false, 0}}) {
        sampleTable(options);
        for (const Case& c : cases)
            EXPECT_EQ(days(event(c.start, c.more)), c.want) << c.start << " " << c.more << " " << options.timeInBody;
    }
    // In the machine's time (Tokyo, GMT+9): 07:30 to 07:30 the next day.
    sampleTable(IcsOptions{true, true, true, 0});
    EXPECT_EQ(days(event(berlin, "DURATION:PT24H\r\n")), (std::vector<Day>{{2026, 3, 29}, {2026, 3, 30}}));
    EXPECT_EQ(days(event(berlin, "DURATION:P1D\r\n")), (std::vector<Day>{{2026, 3, 29}, {2026, 3, 30}}));
    EXPECT_EQ(days(event("DTSTART;TZID=Europe/Berlin:20261024T233000", "DURATION:PT24H\r\n")),
              (std::vector<Day>{{2026, 10, 25}, {2026, 10, 26}}));
    EXPECT_EQ(days(event("DTSTART;TZID=Europe/Berlin:20261024T233000", "DURATION:PT25H\r\n")),
              (std::vector<Day>{{2026, 10, 25}, {2026, 10, 26}}));
    // 16:30 Berlin is 00:30 in Tokyo the next day; the date across the
    // change ends at 17:30 Berlin time, 00:30 in Tokyo.
    EXPECT_EQ(days(event("DTSTART;TZID=Europe/Berlin:20260321T163000",
                         "DTEND;TZID=Europe/Berlin:20260322T163000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n")),
              (std::vector<Day>{{2026, 3, 22}, {2026, 3, 23}, {2026, 3, 29}, {2026, 3, 30}}));
}

// Every RRULE of an event gives dates: its dates are those of all its rules
// (RFC 2445 allowed several, and dateutil's rruleset takes their union),
// EXDATE and changed instances leaving dates out of each. RSCALE=GREGORIAN
// (SKIP=OMIT too) is the rule read as RFC 5545 reads it; another calendar
// or SKIP cannot be read. A time that does not exist (second 60) is no
// date.
TEST_F(IcalBoardTest, EveryRuleOfAnEventGivesDatesAndGregorianScalesAreThePlainRule) {
    const std::string start = "DTSTART:20260105T090000";
    EXPECT_EQ(sortedDays(event(start, "RRULE:FREQ=WEEKLY;COUNT=2\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=5,20;COUNT=4\r\n"
                                      "EXDATE:20260220T090000\r\n")),
              (std::vector<Day>{{2026, 1, 5}, {2026, 1, 12}, {2026, 1, 20}, {2026, 2, 5}}));
    // The rules' dates on one day hold the event once.
    EXPECT_EQ(sortedDays(event(start, "RRULE:FREQ=DAILY;COUNT=3\r\nrrule:FREQ=WEEKLY;COUNT=2\r\n")),
              (std::vector<Day>{{2026, 1, 5}, {2026, 1, 6}, {2026, 1, 7}, {2026, 1, 12}}));
    const std::string yearly = "FREQ=YEARLY;COUNT=3";
    const std::vector<Day> threeYears = {{2026, 1, 5}, {2027, 1, 5}, {2028, 1, 5}};
    for (const char* scale : {"RSCALE=GREGORIAN;", "rscale=gregorian;", "RSCALE=GREGORIAN;SKIP=OMIT;",
                              "RSCALE=Gregorian;skip=omit;"}) {
        ical.run() = importer::IcsRun();
        EXPECT_EQ(days(event(start, "RRULE:" + std::string(scale) + yearly + "\r\n")), threeYears) << scale;
        EXPECT_EQ(ical.run().unstepped.count + ical.run().extensionsLeftOut.count, 0) << scale;
    }
    // Another calendar, another SKIP, or SKIP alone: the start alone, named.
    for (const char* scale : {"RSCALE=HEBREW;", "RSCALE=GREGORIAN;SKIP=FORWARD;", "SKIP=OMIT;"}) {
        ical.run() = importer::IcsRun();
        EXPECT_EQ(days(event(start, "RRULE:" + std::string(scale) + yearly + "\r\n")),
                  (std::vector<Day>{{2026, 1, 5}}))
            << scale;
        EXPECT_EQ(ical.run().unstepped.count, 1) << scale;
    }
    // Leap seconds: second 60 is no time of the rule, beside others or alone.
    EXPECT_EQ(days(event(start, "RRULE:FREQ=MINUTELY;INTERVAL=1440;BYSECOND=0,60;COUNT=2\r\n")),
              (std::vector<Day>{{2026, 1, 5}, {2026, 1, 6}}));
    for (const char* rule : {"FREQ=DAILY;BYSECOND=60;COUNT=3", "FREQ=WEEKLY;BYSECOND=60;COUNT=3",
                             "FREQ=MINUTELY;BYSECOND=60;COUNT=3", "FREQ=MONTHLY;BYSECOND=60;COUNT=3",
                             "FREQ=HOURLY;BYSECOND=60", "FREQ=SECONDLY;BYSECOND=60"}) {
        ical.run() = importer::IcsRun();
        EXPECT_EQ(days(event(start, "RRULE:" + std::string(rule) + "\r\n")), std::vector<Day>{}) << rule;
        // An event left with no date at all is named, not dropped unsaid.
        EXPECT_EQ(ical.run().outsideYears.count, 1) << rule;
    }
}
