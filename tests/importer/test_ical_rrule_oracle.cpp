// Boards from repeating events against an independent reading of RFC 5545:
// python-dateutil's rrule and rruleset through ical_oracle.py (beside this
// file), run with the system's Python. Skipped where that Python lacks
// dateutil or icalendar.
#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "foundation/attributedstring.h"
#include "foundation/globals.h"
#include "importer/ical.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "support/boarditems.h"
#include "support/temphome.h"
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include <gtest/gtest.h>

using importer::iCal;
using importer::IcsOptions;

namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kOracle = std::string(QM_TEST_DATA_DIR) + "/../importer/ical_oracle.py";

bool oracleRuns() {
    return platform::FolderItem(kPython).exists() &&
           platform::runProcess(kPython, {"-c", "import dateutil.rrule, icalendar"}).ok();
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, at)) out.push_back(piece);
    return out;
}

// The days of each text on a board, as YYYYMMDD in date order; a cell no
// calendar has (31 April) as well, which no rule's date may name.
std::map<std::string, std::vector<std::string>> daysByText(const BoardDB& board) {
    std::map<std::string, std::vector<std::string>> out;
    for (const testsupport::BoardItemOnDay& i : testsupport::ItemsOnDays(board)) {
        char day[16];
        std::snprintf(day, sizeof day, "%04d%02d%02d", int(i.year), int(i.month), int(i.day));
        out[i.text].push_back(day);
    }
    for (auto& [text, days] : out) std::sort(days.begin(), days.end());
    return out;
}

class IcalOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!oracleRuns()) GTEST_SKIP() << "the system's Python lacks dateutil or icalendar";
        Globals::gCR = "\n";
        Globals::gYY = 2025;
        Globals::gZuru = 9;
        empty.InitAppBclassEx();
    }
    std::map<std::string, std::vector<std::string>> board(const std::string& text, const IcsOptions& options) {
        iCal ical;
        ical.BeginRun(options);
        BoardDB doc = empty;  // a copy costs less than setting up the day table again
        EXPECT_EQ(ical.GetPutBoard(text, doc), iCal::ReadResult::Read);
        return daysByText(doc);
    }
    // The sample notebook's time-zone table in the data folder.
    platform::FolderItem sampleTable() {
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
        const platform::FolderItem table =
            platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data").child("tzone.txt");
        testsupport::writeTestFile(table, samplenotebook::kTimeZoneTable);
        return table;
    }
    // The board of a text read with that table, the machine at GMT+9.
    std::vector<testsupport::BoardItemOnDay> zonedItems(const std::string& text, const IcsOptions& options) {
        iCal ical;
        ical.BeginRun(options);
        ical.i_LoadTzone();
        Globals::gZuru = 9;
        BoardDB doc = empty;
        EXPECT_EQ(ical.GetPutBoard(text, doc), iCal::ReadResult::Read);
        return testsupport::ItemsOnDays(doc);
    }
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    BoardDB empty;
};

// Four scripts at once with seeds of their own, each writing to a file (a
// full pipe would hold the others up); their lines, in order.
std::string oracleLines(const QStringList& args, int firstSeed, int seedAt) {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> scripts;
    for (int i = 0; i < 4; ++i) {
        QStringList withSeed = args;
        withSeed[seedAt] = QString::number(firstSeed + i);
        scripts.push_back(std::make_unique<QProcess>());
        scripts.back()->setStandardOutputFile(dir.filePath(QString::number(i)));
        scripts.back()->start(QString::fromStdString(kPython), QStringList{QString::fromStdString(kOracle)} + withSeed);
    }
    std::string lines;
    for (int i = 0; i < 4; ++i) {
        QProcess& script = *scripts[size_t(i)];
        EXPECT_TRUE(script.waitForFinished(600000));
        EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        lines += platform::readFile(platform::FolderItem(dir.filePath(QString::number(i)).toStdString())).value_or("");
    }
    return lines;
}

// The days of a that b lacks (both sorted).
std::vector<std::string> onlyIn(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

std::string vevent(const std::string& summary, const std::string& lines, const std::string& uid = "") {
    return "BEGIN:VEVENT\r\nUID:" + (uid.empty() ? summary : uid) + "@test\r\nSUMMARY:" + summary + "\r\n" + lines +
           "END:VEVENT\r\n";
}

} // namespace

// Each calendar's board holds, for every event, the days dateutil's
// rruleset gives over all years, and no others (none on a day a month
// lacks).
TEST_F(IcalOracleTest, CalendarsGiveTheDaysOfDateutilsRuleset) {
    const std::string tokyo = "DTSTART;TZID=Asia/Tokyo:";
    const std::vector<std::string> calendars = {
        // The repeats the common calendar programs write, one a calendar
        // (their days meet).
        vevent("conference", "DTSTART;VALUE=DATE:20240610\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"),
        vevent("every3weeks", "DTSTART:20240102T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,SA;COUNT=30\r\n"),
        vevent("tuesdays", "DTSTART;VALUE=DATE:20240109\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU,4TU;UNTIL=20261231\r\n"),
        vevent("firstAndFifteenth", "DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=40\r\n"),
        vevent("lastWorkday", "DTSTART;VALUE=DATE:20240131\r\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1\r\n"),
        vevent("summerTime", "DTSTART;VALUE=DATE:20240331\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"),
        vevent("lastSunday", "DTSTART;VALUE=DATE:20240128\r\nRRULE:FREQ=MONTHLY;BYDAY=-1SU;COUNT=25\r\n"),
        vevent("hourly", "DTSTART:20240610T220000\r\nRRULE:FREQ=HOURLY;INTERVAL=5;UNTIL=20240620T000000\r\n"),
        // A COUNT read in full.
        vevent("minutely", "DTSTART:19950101T000000\r\nRRULE:FREQ=MINUTELY;COUNT=2000000\r\n"),
        // Extra dates in every form, one of them left out again.
        vevent("extra", tokyo + "20240105T100000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                                "RDATE;TZID=Asia/Tokyo:20240110T100000,20240111T100000\r\n"
                                "RDATE;VALUE=DATE:20240301\r\nRDATE:20240401T010000Z\r\n"
                                "RDATE;VALUE=PERIOD:20240501T010000Z/PT1H\r\n"
                                "EXDATE;TZID=Asia/Tokyo:20240111T100000\r\n") +
            vevent("datesOnly", "DTSTART;VALUE=DATE:20250101\r\nRDATE;VALUE=DATE:20250214,20250303\r\n"
                                "RDATE;VALUE=DATE:20250505\r\n") +
            // An extra date of another zone, on its day in the start's.
            vevent("otherZone", "DTSTART;TZID=Australia/Sydney:20330520T100000\r\n"
                                "RDATE;TZID=America/St_Johns:20330527T151500,20330526T071500\r\n"),
        // COUNT over dates that exist; a leap day from before the years
        // first comes in 1996.
        vevent("monthly31", "DTSTART;VALUE=DATE:20260131\r\nRRULE:FREQ=MONTHLY;COUNT=6\r\n") +
            vevent("leapDay", "DTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;COUNT=3\r\n") +
            vevent("monthly30", "DTSTART:20260130T090000\r\nRRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=30;COUNT=4\r\n"),
        vevent("leapDay1992", "DTSTART;VALUE=DATE:19920229\r\nRRULE:FREQ=YEARLY\r\n"),
        // Set positions over a week's days, over several times a day (the
        // first Tuesday's 17:00 is its second date), and over a set in
        // which two month days name one day (that day counts once).
        vevent("firstOfWeek", "DTSTART;VALUE=DATE:20261207\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;BYSETPOS=1;COUNT=4\r\n") +
            vevent("lastOfWeek", "DTSTART:20261211T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;BYSETPOS=-1;UNTIL=20270201T000000\r\n"),
        vevent("twoTimes", "DTSTART:20260106T170000\r\nRRULE:FREQ=MONTHLY;BYDAY=TU;BYSETPOS=2;BYHOUR=9,17;COUNT=6\r\n") +
            vevent("yearTimes", "DTSTART:20260101T090000\r\nRRULE:FREQ=YEARLY;BYMONTH=1,7;BYMONTHDAY=1;BYHOUR=9,18;BYSETPOS=-1;COUNT=5\r\n"),
        vevent("sameDay", "DTSTART;VALUE=DATE:20260101\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1,-1,31;BYSETPOS=-2;COUNT=8\r\n"),
        // Week numbers at a year's end (week 52 of 2000 is 25 to 31
        // December) and a week 53, which only 53-week years have.
        vevent("week52", "DTSTART;VALUE=DATE:20001225\r\nRRULE:FREQ=YEARLY;BYWEEKNO=52;COUNT=21\r\n") +
            vevent("week53", "DTSTART;VALUE=DATE:20201231\r\nRRULE:FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH\r\n") +
            vevent("week1", "DTSTART;VALUE=DATE:20241230\r\nRRULE:FREQ=YEARLY;BYWEEKNO=1,-1;BYDAY=MO;WKST=SU;COUNT=12\r\n"),
        // A week start with an interval of two weeks and a time of day: the
        // weeks counted from the start's week as WKST begins it.
        vevent("wkstSunday", "DTSTART:20260804T100000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=TU,SU;BYHOUR=10;BYMINUTE=0;COUNT=8\r\n"),
        vevent("wkstMonday", "DTSTART:20260804T100000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;WKST=MO;BYDAY=TU,SU;BYHOUR=10;BYMINUTE=0;COUNT=8\r\n"),
        // A weekly series with one cancelled and one moved instance.
        vevent("series", tokyo + "20240102T100000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n") +
            vevent("cancelled", tokyo + "20240109T100000\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20240109T100000\r\n"
                                "STATUS:CANCELLED\r\n", "series") +
            vevent("moved", tokyo + "20240117T150000\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20240116T100000\r\n", "series"),
        // All-day events over several days; a timed one keeps its start day.
        vevent("trip", "DTSTART;VALUE=DATE:20240730\r\nDTEND;VALUE=DATE:20240802\r\n") +
            vevent("course", "DTSTART;VALUE=DATE:20240910\r\nDURATION:P2D\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n") +
            vevent("week", "DTSTART;VALUE=DATE:20241021\r\nDURATION:P1W\r\n") +
            vevent("overnight", "DTSTART:20241101T220000\r\nDTEND:20241103T080000\r\n"),
        // Hours of a duration elapse across summer time, its days keep the
        // clock, for DURATION and an extra date's period alike.
        vevent("berlinDay", "DTSTART;TZID=Europe/Berlin:20260328T233000\r\nDURATION:PT24H\r\n"),
        vevent("berlinDays", "DTSTART;TZID=Europe/Berlin:20260328T233000\r\nDURATION:P1DT1H\r\n") +
            vevent("berlinWeekly", "DTSTART;TZID=Europe/Berlin:20261010T223000\r\nDURATION:PT25H30M\r\n"
                                   "RRULE:FREQ=WEEKLY;COUNT=3\r\n"),
        vevent("berlinPeriod", "DTSTART;TZID=Europe/Berlin:20260301T100000\r\nDURATION:PT1H\r\n"
                                   "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20260328T233000/PT24H,"
                                   "20260401T100000/20260402T020000\r\n"),
        // A DTEND's time elapsed is every date's length (an extra date's
        // too), an end in UTC as much as one in the start's zone.
        vevent("berlinEnd", "DTSTART;TZID=Europe/Berlin:20260321T233000\r\nDTEND;TZID=Europe/Berlin:20260322T233000\r\n"
                            "RRULE:FREQ=WEEKLY;COUNT=2\r\nRDATE;TZID=Europe/Berlin:20261024T233000\r\n"),
        vevent("berlinEndUtc", "DTSTART;TZID=Europe/Berlin:20261017T233000\r\nDTEND:20261018T230000Z\r\n"
                               "RRULE:FREQ=WEEKLY;COUNT=2\r\n"),
        // Every RRULE of an event; RFC 7529's Gregorian scale.
        vevent("twoRules", "DTSTART:20260105T090000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                           "RRULE:FREQ=MONTHLY;BYMONTHDAY=5,20;COUNT=4\r\nEXDATE:20260120T090000\r\n") +
            vevent("gregorian", "DTSTART;VALUE=DATE:20240229\r\nRRULE:RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=OMIT;COUNT=3\r\n"),
    };
    QTemporaryDir dir;
    for (const std::string& events : calendars) {
        const std::string text = calendar(events);
        const platform::FolderItem file(dir.path().toStdString() + "/cal.ics");
        ASSERT_TRUE(platform::writeFileAtomic(file, text));
        const platform::ProcessResult r = platform::runProcess(kPython, {kOracle, "days", file.nativePath(), "1995", "2039"}, 120000);
        ASSERT_TRUE(r.ok()) << r.stdErr;
        std::map<std::string, std::vector<std::string>> want;
        for (const std::string& line : split(r.stdOut, '\n')) {
            const std::vector<std::string> fields = split(line, '\t');
            want[fields[0]] = fields.size() > 1 ? split(fields[1], ',') : std::vector<std::string>();
        }
        std::erase_if(want, [](const auto& e) { return e.second.empty(); });
        EXPECT_EQ(board(text, IcsOptions{}), want) << events;
    }
}

// Thousands of random rules (every frequency, intervals, ordinal and plain
// weekday lists, month days from the start and the end, months, week
// numbers at a year's start and end, year days, set positions over days
// and over several times a day, week starts, COUNT and UNTIL) from starts
// up to 20 years before the window: the board's days in the window are
// dateutil's, or RFC 5545's where the two differ (ical_oracle.py says
// where).
TEST_F(IcalOracleTest, RandomRulesGiveDateutilsDays) {
    // 500 rules from each of four scripts.
    const std::string lines = oracleLines({"random", "500", "", "2025", "2027"}, 20261213, 2);
    int checked = 0, wrong = 0;
    int64_t entries = 0;
    for (const std::string& line : split(lines, '\n')) {
        const std::vector<std::string> fields = split(line, '\t');
        ASSERT_GE(fields.size(), 2u) << line;
        const std::string& start = fields[0];
        const std::string text = calendar(vevent("s", (start.size() == 8 ? "DTSTART;VALUE=DATE:" : "DTSTART:") + start +
                                                          "\r\nRRULE:" + fields[1] + "\r\n"));
        const std::vector<std::string> want = fields.size() > 2 ? split(fields[2], ',') : std::vector<std::string>();
        const auto got = board(text, IcsOptions{false, false, false, 3});
        const std::vector<std::string> days = got.count("s") ? got.at("s") : std::vector<std::string>();
        ++checked;
        entries += int64_t(want.size());
        if (days != want && ++wrong <= 10) {
            ADD_FAILURE() << start << " " << fields[1] << "\n got  " << ::testing::PrintToString(days)
                          << "\n want " << ::testing::PrintToString(want);
        }
    }
    EXPECT_EQ(checked, 2000);
    EXPECT_EQ(wrong, 0);
    RecordProperty("rules", checked);
    RecordProperty("days", std::to_string(entries));
    RecordProperty("mismatches", wrong);
}

// Random rules of every frequency from starts the rule need not hold (a
// third of them on one n-th weekday a month, with INTERVAL and COUNT), some
// lasting several days, timed or all-day: the board's days are the days
// dateutil's dates cover from the start on, COUNT counted from there; no
// date before the start, an end at midnight not covering its day.
TEST_F(IcalOracleTest, StartsTheRuleNeedNotHoldGiveDateutilsDaysFromTheStart) {
    // 300 rules from each of four scripts.
    const std::string lines = oracleLines({"unsynced", "300", "", "2025", "2027"}, 20261215, 2);
    int checked = 0, spans = 0, wrong = 0;
    for (const std::string& line : split(lines, '\n')) {
        const std::vector<std::string> f = split(line + "\t", '\t');
        ASSERT_GE(f.size(), 4u) << line;
        const std::string form = f[0].size() == 8 ? ";VALUE=DATE:" : ":";
        std::string more = "DTSTART" + form + f[0] + "\r\nRRULE:" + f[1] + "\r\n";
        if (!f[2].empty()) more += "DTEND" + form + f[2] + "\r\n";
        const std::vector<std::string> want = f[3].empty() ? std::vector<std::string>() : split(f[3], ',');
        const auto got = board(calendar(vevent("s", more)), IcsOptions{false, false, false, 3});
        const std::vector<std::string> days = got.count("s") ? got.at("s") : std::vector<std::string>();
        ++checked;
        spans += !f[2].empty();
        if (days != want && ++wrong <= 10)
            ADD_FAILURE() << line.substr(0, 120) << "\n only got  " << ::testing::PrintToString(onlyIn(days, want))
                          << "\n only want " << ::testing::PrintToString(onlyIn(want, days));
    }
    EXPECT_EQ(checked, 1200);
    EXPECT_GT(spans, 200);
    EXPECT_EQ(wrong, 0);
    RecordProperty("rules", checked);
    std::printf("unsynced rules %d, spans %d, mismatches %d\n", checked, spans, wrong);
}

// Rules of many dates a day of every shape (intervals beyond 16 bits,
// BYSETPOS, limits on days and times, COUNT and UNTIL) with EXDATE values in
// the start's zone, in UTC, in another zone and as dates alone, from starts
// in zones with and without summer time, floating and in UTC: the days of
// this year that hold a date, each with its first time, are dateutil's,
// both as written and in the machine's time (the table's whole hours and
// whole days of summer time, as the oracle reads the same table).
TEST_F(IcalOracleTest, RulesOfManyDatesADayGiveDateutilsDaysAndFirstTimes) {
    constexpr int kYear = 2026;
    Globals::gYY = kYear;
    const platform::FolderItem table = sampleTable();
    const std::string lines =
        oracleLines({"timed", "80", "", QString::number(kYear), QString::fromStdString(table.nativePath()), "9"}, 60126, 2);

    // The days of the board's items with the time line that starts each.
    auto daysAndTimes = [&](const std::string& text, const IcsOptions& options) {
        std::vector<std::string> out;
        for (const testsupport::BoardItemOnDay& i : zonedItems(text, options)) {
            const std::string time = i.text.substr(0, i.text.find('\n'));
            out.push_back(QDate(int(i.year), int(i.month), int(i.day)).toString("yyyyMMdd").toStdString() + "@" +
                          time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2));
        }
        return out;
    };
    int rules = 0, days = 0, wrong = 0;
    for (const std::string& line : split(lines, '\n')) {
        const std::vector<std::string> f = split(line + "\t", '\t');
        ASSERT_GE(f.size(), 6u) << line;
        const std::string& tzid = f[0];
        std::string more = (tzid.empty() || tzid == "Z" ? "DTSTART:" : "DTSTART;TZID=" + tzid + ":") + f[1] +
                           "\r\nRRULE:" + f[2] + "\r\n";
        for (const std::string& exdate : split(f[3], '|')) more += exdate + "\r\n";
        const std::string text = calendar(vevent("s", more));
        ++rules;
        for (const auto& [options, want] : {std::pair{IcsOptions{true, false, false, 1}, f[4]},
                                           std::pair{IcsOptions{true, true, true, 1}, f[5]}}) {
            const std::vector<std::string> expected = want.empty() ? std::vector<std::string>() : split(want, ',');
            const std::vector<std::string> got = daysAndTimes(text, options);
            days += int(expected.size());
            if (got != expected && ++wrong <= 10)
                ADD_FAILURE() << line << "\n local " << options.localTime << "\n got  " << ::testing::PrintToString(got)
                              << "\n want " << ::testing::PrintToString(expected);
        }
    }
    EXPECT_EQ(rules, 320);
    EXPECT_GT(days, 20000);
    EXPECT_EQ(wrong, 0);
    RecordProperty("rules", rules);
    RecordProperty("days", days);
}

// Timed events lasting into later days with DTEND in a zone of its own (or
// UTC) and the start in another, floating or in UTC, single or repeating,
// from zones west and east of the machine's (GMT+9): the board's days are
// those dateutil's dates cover from start to end, as the start's clock
// writes them and, with the time converted, in the machine's time (start
// and end each by the zone's offset on its own date); an end at midnight
// covers no part of that day.
TEST_F(IcalOracleTest, SpansEndingInAnotherZoneGiveDateutilsDaysAsWrittenAndInLocalTime) {
    constexpr int kYear = 2026;
    const platform::FolderItem table = sampleTable();
    const std::string lines =
        oracleLines({"spans", "150", "", QString::number(kYear), QString::fromStdString(table.nativePath()), "9"}, 79126, 2);
    auto days = [&](const std::string& text, const IcsOptions& options) {
        std::vector<std::string> out;
        for (const testsupport::BoardItemOnDay& i : zonedItems(text, options))
            out.push_back(QDate(int(i.year), int(i.month), int(i.day)).toString("yyyyMMdd").toStdString());
        std::sort(out.begin(), out.end());
        return out;
    };
    int events = 0, crossings = 0, wrong = 0;
    for (const std::string& line : split(lines, '\n')) {
        const std::vector<std::string> f = split(line + "\t", '\t');
        ASSERT_GE(f.size(), 7u) << line;
        const auto zoned = [](const std::string& name, const std::string& tzid, const std::string& value) {
            return (tzid.empty() || tzid == "Z" ? name + ":" : name + ";TZID=" + tzid + ":") + value + "\r\n";
        };
        std::string more = zoned("DTSTART", f[0], f[1]) + zoned("DTEND", f[2] == "Z" ? "" : f[2], f[3]);
        if (!f[4].empty()) more += "RRULE:" + f[4] + "\r\n";
        const std::string text = calendar(vevent("s", more));
        ++events;
        crossings += f[5] != f[6];
        for (const auto& [options, want] : {std::pair{IcsOptions{true, false, false, 0}, f[5]},
                                           std::pair{IcsOptions{true, true, true, 0}, f[6]}}) {
            const std::vector<std::string> expected = split(want, ',');
            const std::vector<std::string> got = days(text, options);
            if (got != expected && ++wrong <= 10)
                ADD_FAILURE() << line << "\n local " << options.localTime << "\n got  " << ::testing::PrintToString(got)
                              << "\n want " << ::testing::PrintToString(expected);
        }
    }
    EXPECT_EQ(events, 600);
    // Many spans cross a midnight in one clock and not in the other.
    EXPECT_GT(crossings, 150);
    EXPECT_EQ(wrong, 0);
    RecordProperty("events", events);
    std::printf("spans %d, days differing between the clocks %d, mismatches %d\n", events, crossings, wrong);
}

// Random rules from starts in zones the time-zone table lacks (IANA zones
// with summer time and with offsets of half and three quarters of an hour,
// a Windows name, and a calendar's own VTIMEZONE under a TZID that is no
// IANA name), UNTIL and EXDATE in UTC, often at the very instant of a date:
// the board's days are dateutil's, the UTC values read in the start's zone
// (python's zoneinfo, and python-icalendar for the calendar's zone), not in
// the machine's (GMT+9 here).
TEST_F(IcalOracleTest, ZonedStartsWithUtcUntilAndExdateGiveDateutilsDays) {
    const std::string officeZone =
        "BEGIN:VTIMEZONE\r\nTZID:My Office Zone\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
        "TZOFFSETFROM:+0630\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
        "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0630\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    QTemporaryDir dir;
    const platform::FolderItem zoneFile(dir.path().toStdString() + "/office.ics");
    ASSERT_TRUE(platform::writeFileAtomic(zoneFile, calendar(officeZone)));
    Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
    testsupport::writeTestFile(
        platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data").child("tzone.txt"),
        samplenotebook::kTimeZoneTable);
    // 150 rules from each of four scripts.
    const std::string lines =
        oracleLines({"zoned", "150", "", "2025", "2027", QString::fromStdString(zoneFile.nativePath())}, 20261214, 2);
    int rules = 0, days = 0, wrong = 0;
    for (const std::string& line : split(lines, '\n')) {
        const std::vector<std::string> f = split(line + "\t", '\t');
        ASSERT_GE(f.size(), 5u) << line;
        std::string more = "DTSTART;TZID=\"" + f[0] + "\":" + f[1] + "\r\nRRULE:" + f[2] + "\r\n";
        if (!f[3].empty()) more += "EXDATE:" + f[3] + "\r\n";
        const std::string text = calendar(officeZone + vevent("s", more));
        const std::vector<std::string> want = f[4].empty() ? std::vector<std::string>() : split(f[4], ',');
        iCal ical;
        ical.BeginRun(IcsOptions{false, false, false, 3});
        ical.i_LoadTzone();
        Globals::gZuru = 9;
        BoardDB doc = empty;
        ASSERT_EQ(ical.GetPutBoard(text, doc), iCal::ReadResult::Read);
        const auto got = daysByText(doc);
        const std::vector<std::string> gotDays = got.count("s") ? got.at("s") : std::vector<std::string>();
        ++rules;
        days += int(want.size());
        if (gotDays != want && ++wrong <= 10)
            ADD_FAILURE() << line << "\n only got  " << ::testing::PrintToString(onlyIn(gotDays, want))
                          << "\n only want " << ::testing::PrintToString(onlyIn(want, gotDays));
        EXPECT_EQ(ical.run().unzoned.count, 0) << line;
    }
    EXPECT_EQ(rules, 600);
    EXPECT_EQ(wrong, 0);
    RecordProperty("rules", rules);
    RecordProperty("days", days);
    std::printf("zoned rules %d, days %d, mismatches %d\n", rules, days, wrong);
}

// Weekly meetings around every change of offset of 2026 in Berlin, London,
// New York, Sydney and Auckland, from the Saturday a week before it and the
// Saturday before it, at every quarter hour from 18:00 to 03:00, a quarter
// of an hour to three hours long, to a DTEND and by DURATION, with the
// sample table loaded as a notebook has it, no time line and the time line
// as written: each meeting's board days in 2026 and 2027 are those RFC
// 5545 gives on the zone's true clock (zoneinfo), every date after the
// first lasting the time the first elapses.
TEST_F(IcalOracleTest, WeeklyMeetingsAroundEveryChangeOfOffsetGiveZoneinfosDays) {
    Globals::gYY = 2026;
    sampleTable();
    const std::string lines = oracleLines({"sweep", "", "4", "2026", "2027"}, 0, 1);
    // Each meeting titled by its number (short titles keep the board's text
    // within its ceiling), named by the oracle's title where it differs.
    std::string events;
    std::map<std::string, std::vector<std::string>> want;
    std::map<std::string, std::string> names;
    for (const std::string& line : split(lines, '\n')) {
        const std::vector<std::string> f = split(line, '\t');
        ASSERT_EQ(f.size(), 6u) << line;
        const std::string title = "m" + std::to_string(want.size()), zoned = ";TZID=" + f[1] + ":";
        events += vevent(title, "DTSTART" + zoned + f[2] + "\r\n" +
                                    (f[3] == "DTEND" ? "DTEND" + zoned : std::string("DURATION:")) + f[4] +
                                    "\r\nRRULE:FREQ=WEEKLY\r\n");
        want[title] = split(f[5], ',');
        names[title] = f[0];
    }
    ASSERT_EQ(want.size(), 17760u);
    const std::string text = calendar(events);
    for (const IcsOptions& options : {IcsOptions{false, false, false, 2}, IcsOptions{true, false, false, 2}}) {
        // Each day's texts, one an event, a time line before it as written.
        std::map<std::string, std::vector<std::string>> got;
        for (const testsupport::BoardItemOnDay& i : zonedItems(text, options)) {
            char day[16];
            std::snprintf(day, sizeof day, "%04d%02d%02d", int(i.year), int(i.month), int(i.day));
            for (size_t at = 0; at <= i.text.size();) {
                const size_t end = std::min(i.text.find("\n\n", at), i.text.size());
                std::string_view piece = std::string_view(i.text).substr(at, end - at);
                if (options.timeInBody) piece.remove_prefix(piece.find('\n') + 1);
                got[std::string(piece)].push_back(day);
                at = end + 2;
            }
        }
        int wrong = 0, days = 0;
        for (const auto& [summary, expected] : want) {
            std::vector<std::string> given = got.count(summary) ? got.at(summary) : std::vector<std::string>();
            std::sort(given.begin(), given.end());
            days += int(expected.size());
            if (given != expected && ++wrong <= 10)
                ADD_FAILURE() << names[summary] << " time line " << options.timeInBody << "\n only got  "
                              << ::testing::PrintToString(onlyIn(given, expected)) << "\n only want "
                              << ::testing::PrintToString(onlyIn(expected, given));
        }
        EXPECT_EQ(wrong, 0) << options.timeInBody;
        EXPECT_GT(days, 1500000);
        std::printf("sweep: time line %d, meetings %zu, days %d, wrong %d\n", int(options.timeInBody), want.size(),
                    days, wrong);
    }
}

namespace {

// The days a card page gives in 1995-2039: its date, and with a repeat code
// every step from it (weekly, every other week, monthly, every other month,
// yearly), a day its month lacks giving none.
std::vector<std::string> pageDays(int year, int month, int day, int64_t repeat) {
    std::vector<std::string> out;
    for (int step = 0;; ++step) {
        QDate d;
        if (repeat == 1 || repeat == 2) {
            d = QDate(year, month, day).addDays(int64_t(step) * (repeat == 1 ? 7 : 14));
        } else {
            const int months = repeat == 3 ? step : repeat == 4 ? 2 * step : repeat == 5 ? 12 * step : 0;
            const int index = year * 12 + month - 1 + months;
            if (QDate::isValid(index / 12, index % 12 + 1, day)) d = QDate(index / 12, index % 12 + 1, day);
        }
        if (step > 0 && ((d.isValid() && d.year() > 2039) || repeat == 0 || step > 3000)) break;
        if (d.isValid() && d.year() >= 1995 && d.year() <= 2039) out.push_back(d.toString("yyyyMMdd").toStdString());
    }
    return out;
}

} // namespace

// Random rules of a day or coarser from starts up to 20 years before a
// card's years, some with their first date (or others) left out and with
// extra dates: every date the event's pages give in 1995-2039 (each page
// repeating by its code from its date) is one of dateutil's dates of the
// event there and every date of the event is given, or else the event is
// named in the card notice, and only then. An event with no date there gets
// no page and is named as such, or with the cancelled events.
// The same with starts the rule need not hold (a third of the rules on one
// n-th weekday a month): no page before the start, COUNT from it.
TEST_F(IcalOracleTest, CardPagesGiveDateutilsDatesOrTheEventIsNamed) {
    // 200 rules from each of four scripts, starts as the rules' first dates
    // and starts anywhere.
    const std::string lines = oracleLines({"cards", "200", ""}, 20261220, 2) +
                              oracleLines({"cards", "200", "", "unsynced"}, 20261230, 2);
    int checked = 0, carried = 0, wrong = 0;
    for (const std::string& line : split(lines, '\n')) {
        const std::vector<std::string> f = split(line + "\t", '\t');
        ASSERT_GE(f.size(), 5u) << line;
        const std::string form = f[0].size() == 8 ? ";VALUE=DATE:" : ":";
        std::string more = "DTSTART" + form + f[0] + "\r\nRRULE:" + f[1] + "\r\n";
        if (!f[2].empty()) more += "EXDATE" + form + f[2] + "\r\n";
        if (!f[3].empty()) more += "RDATE" + form + f[3] + "\r\n";
        const std::vector<std::string> want = f[4].empty() ? std::vector<std::string>() : split(f[4], ',');
        iCal ical;
        ical.BeginRun(IcsOptions{});
        CardDB doc;
        doc.InitAppClassEx();
        ASSERT_EQ(ical.GetPutCard(calendar(vevent("s", more)), doc), iCal::ReadResult::Read);
        std::vector<std::string> given;
        for (int64_t i = 0; i < doc.pMxPage; ++i) {
            const CardDB::Record& p = *doc.page(i);
            const std::vector<std::string> days =
                pageDays(int(p.at(CardPage::pgYear).toInt64()), int(p.at(CardPage::pgMonth).toInt64()),
                         int(p.at(CardPage::pgDay).toInt64()), p.at(CardPage::pgRepeat).toInt64());
            given.insert(given.end(), days.begin(), days.end());
        }
        std::sort(given.begin(), given.end());
        given.erase(std::unique(given.begin(), given.end()), given.end());
        const importer::IcsRun& run = ical.run();
        const bool named = run.repeatsOtherwise.count + run.onePageOnly.count != 0;
        ++checked;
        carried += given == want && !want.empty();
        // An event with no date there is named once: as cancelled when its
        // dates there were all left out, else as outside the years.
        const bool right = want.empty() ? doc.pMxPage == 0 && run.outsideYears.count + run.cancelled.count == 1
                                        : named == (given != want);
        if (!right && ++wrong <= 10)
            ADD_FAILURE() << f[0] << " " << f[1] << " EXDATE " << f[2] << " RDATE " << f[3] << "\n named " << named
                          << " pages " << doc.pMxPage << "\n only pages " << ::testing::PrintToString(onlyIn(given, want)).substr(0, 300)
                          << "\n only dates " << ::testing::PrintToString(onlyIn(want, given)).substr(0, 300);
    }
    EXPECT_EQ(checked, 1600);
    EXPECT_EQ(wrong, 0);
    RecordProperty("rules", checked);
    RecordProperty("carried", carried);
    std::printf("card rules %d, carried %d, wrong %d\n", checked, carried, wrong);
}

namespace {

// The day of each event's earliest card page and the time its body's first
// line shows ("YYYYMMDD HHMMSS"; the day alone without the time line), by
// title, with the table in the data folder and the machine at GMT+9.
std::map<std::string, std::string> firstPages(const std::string& text, const IcsOptions& options) {
    iCal ical;
    ical.BeginRun(options);
    ical.i_LoadTzone();
    Globals::gZuru = 9;
    CardDB doc;
    doc.InitAppClassEx();
    EXPECT_EQ(ical.GetPutCard(text, doc), iCal::ReadResult::Read);
    std::map<std::string, std::string> got;
    for (int64_t i = 0; i < doc.pMxPage; ++i) {
        const CardDB::Record& p = *doc.page(i);
        const std::string body = AttributedString::gAttrStringText(p.at(CardPage::pgAttrText).attrText());
        char day[16];
        std::snprintf(day, sizeof day, "%04d%02d%02d", int(p.at(CardPage::pgYear).toInt64()),
                      int(p.at(CardPage::pgMonth).toInt64()), int(p.at(CardPage::pgDay).toInt64()));
        std::string time = body.size() >= 8 ? body.substr(0, 8) : "";
        std::erase(time, ':');
        const std::string page = options.timeInBody ? std::string(day) + " " + time : day;
        const auto [at, added] = got.emplace(p.at(CardPage::pgTitle).toText(), page);
        if (!added) at->second = std::min(at->second, page);
    }
    return got;
}

// The pages the oracle's lines want (title, then as written and in the
// machine's time, the two last fields), for the options without the time
// line, with it as written, and converted.
std::array<std::map<std::string, std::string>, 3> wantedPages(const std::vector<std::vector<std::string>>& lines) {
    std::array<std::map<std::string, std::string>, 3> want;
    for (const std::vector<std::string>& f : lines) {
        const std::string& written = f[f.size() - 2];
        const std::string& local = f.back();
        if (written != "-") want[0][f[0]] = written.substr(0, 8), want[1][f[0]] = written;
        if (local != "-") want[2][f[0]] = local;
    }
    return want;
}

const std::array<IcsOptions, 3> kPageOptions = {IcsOptions{}, IcsOptions{true, false, false, 0},
                                                IcsOptions{true, true, true, 0}};

} // namespace

// A card page stands on a date the event has and shows that date's own
// time, as dateutil gives the dates, in every option: where the first date
// is an extra date (a zone and a time of its own), on its day and at its
// time, converted to the machine's time (GMT+9, the sample table) where the
// time line is; an event whose dates start before the years and last into
// them, on their first day as the options read days, at that date's time.
TEST_F(IcalOracleTest, ACardPageStandsOnDateutilsFirstDateAtItsTimeInEveryOption) {
    const std::string text = calendar(
        vevent("ベルリン", "DTSTART;TZID=Europe/Berlin:20261223T124500\r\nRDATE;TZID=Europe/Berlin:20261218T234500\r\n") +
        vevent("シドニー", "DTSTART;TZID=Australia/Sydney:20270320T200000\r\nRDATE;TZID=Asia/Tokyo:20270310T230000\r\n") +
        vevent("年越し", "DTSTART;TZID=Europe/Berlin:19941223T233000\r\nDTEND;TZID=Europe/Berlin:19950207T100000\r\n") +
        // A weekly rule whose extra date comes first; a UTC start with an
        // extra date in New York; a floating one.
        vevent("週例", "DTSTART;TZID=Europe/Berlin:20261223T124500\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                       "RDATE;TZID=Europe/Berlin:20261218T234500\r\n") +
        vevent("UTC", "DTSTART:20261210T130000Z\r\nRDATE;TZID=America/New_York:20261201T200000\r\n") +
        vevent("浮動", "DTSTART:20261210T130000\r\nRDATE:20261201T060000\r\n") +
        // Series whose first date in the years, as written, is in 1994 in
        // Tokyo (Auckland is four hours ahead in January).
        vevent("オークランド", "DTSTART;TZID=Pacific/Auckland:19950101T020000\r\nRRULE:FREQ=WEEKLY\r\n") +
        vevent("オークランド曜日", "DTSTART;TZID=Pacific/Auckland:19950101T020000\r\nRRULE:FREQ=WEEKLY;BYDAY=SU,TU\r\n") +
        // Before the years: a one-off ending in Tokyo's 1995 only, and a
        // weekly series whose last date lasts into 1995.
        vevent("大晦日", "DTSTART;TZID=Europe/Berlin:19941231T120000\r\nDTEND;TZID=Europe/Berlin:19941231T200000\r\n") +
        vevent("長い週例", "DTSTART;TZID=Europe/Berlin:19941201T233000\r\nDURATION:P5D\r\n"
                           "RRULE:FREQ=WEEKLY;UNTIL=19941229T233000\r\n"));
    QTemporaryDir dir;
    const platform::FolderItem file(dir.path().toStdString() + "/cal.ics");
    ASSERT_TRUE(platform::writeFileAtomic(file, text));
    const platform::ProcessResult r = platform::runProcess(kPython, {kOracle, "firsts", file.nativePath(), "9"}, 120000);
    ASSERT_TRUE(r.ok()) << r.stdErr;
    std::vector<std::vector<std::string>> lines;
    for (const std::string& line : split(r.stdOut, '\n')) {
        lines.push_back(split(line, '\t'));
        ASSERT_EQ(lines.back().size(), 3u) << line;
    }
    ASSERT_EQ(lines.size(), 10u);
    sampleTable();
    const auto want = wantedPages(lines);
    EXPECT_EQ(want[2].at("ベルリン"), "20261219 074500");
    EXPECT_EQ(want[2].at("シドニー"), "20270310 230000");
    EXPECT_EQ(want[2].at("年越し"), "19950101 073000");
    for (size_t i = 0; i < kPageOptions.size(); ++i) EXPECT_EQ(firstPages(text, kPageOptions[i]), want[i]) << i;
}

// The same for random events: one-offs and short repeats in zones east and
// west of the machine, in UTC and floating, with ends, extra dates in other
// zones before and after the start, the start sometimes left out, a few
// from before the years lasting into them.
TEST_F(IcalOracleTest, RandomEventsGetTheirCardPageOnTheirFirstDateAtItsTime) {
    const platform::FolderItem table = sampleTable();
    const std::string out = oracleLines({"randomfirsts", "100", "", QString::fromStdString(table.nativePath()), "9"},
                                        20261216, 2);
    std::vector<std::vector<std::string>> lines;
    std::string events;
    for (const std::string& line : split(out, '\n')) {
        std::vector<std::string> f = split(line, '\t');
        ASSERT_EQ(f.size(), 4u) << line;
        // Each script numbers its events from 0: the line's place names it.
        f[0] = "e" + std::to_string(lines.size());
        std::string body;
        for (const std::string& property : split(f[1], '|')) body += property + "\r\n";
        events += vevent(f[0], body);
        lines.push_back(f);
    }
    ASSERT_EQ(lines.size(), 400u);
    const auto want = wantedPages(lines);
    for (size_t i = 0; i < kPageOptions.size(); ++i) {
        const std::map<std::string, std::string> got = firstPages(calendar(events), kPageOptions[i]);
        int wrong = 0;
        for (const auto& line : lines) {
            const auto w = want[i].find(line[0]), g = got.find(line[0]);
            const std::string wanted = w == want[i].end() ? "-" : w->second, given = g == got.end() ? "-" : g->second;
            if (wanted != given && ++wrong <= 10)
                ADD_FAILURE() << "options " << i << ": " << line[1] << "\n wanted " << wanted << ", page " << given;
        }
        EXPECT_EQ(wrong, 0) << i;
    }
}
