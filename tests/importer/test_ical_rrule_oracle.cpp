// Boards from repeating events against an independent reading of RFC 5545:
// python-dateutil's rrule and rruleset through ical_oracle.py (beside this
// file), run with the system's Python. Skipped where that Python lacks
// dateutil or icalendar.
#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "boarddoc/boarddb.h"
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

// The days of each text on a board, as YYYYMMDD in date order; days no
// calendar has (a cell such as 31 April) left out.
std::map<std::string, std::vector<std::string>> daysByText(const BoardDB& board) {
    std::map<std::string, std::vector<std::string>> out;
    for (const testsupport::BoardItemOnDay& i : testsupport::ItemsOnDays(board)) {
        if (!QDate(int(i.year), int(i.month), int(i.day)).isValid()) continue;
        out[i.text].push_back(QDate(int(i.year), int(i.month), int(i.day)).toString("yyyyMMdd").toStdString());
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

std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

std::string vevent(const std::string& summary, const std::string& lines, const std::string& uid = "") {
    return "BEGIN:VEVENT\r\nUID:" + (uid.empty() ? summary : uid) + "@test\r\nSUMMARY:" + summary + "\r\n" + lines +
           "END:VEVENT\r\n";
}

} // namespace

// Each calendar's board holds, for every event, the days dateutil's
// rruleset gives over all years, and no others (a day some months lack
// keeps its own cell, which no calendar date names).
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
        // Extra dates in every form, one of them left out again.
        vevent("extra", tokyo + "20240105T100000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                                "RDATE;TZID=Asia/Tokyo:20240110T100000,20240111T100000\r\n"
                                "RDATE;VALUE=DATE:20240301\r\nRDATE:20240401T010000Z\r\n"
                                "RDATE;VALUE=PERIOD:20240501T010000Z/PT1H\r\n"
                                "EXDATE;TZID=Asia/Tokyo:20240111T100000\r\n") +
            vevent("datesOnly", "DTSTART;VALUE=DATE:20250101\r\nRDATE;VALUE=DATE:20250214,20250303\r\n"
                                "RDATE;VALUE=DATE:20250505\r\n"),
        // COUNT over dates that exist.
        vevent("monthly31", "DTSTART;VALUE=DATE:20240131\r\nRRULE:FREQ=MONTHLY;COUNT=6\r\n") +
            vevent("leapDay", "DTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY;COUNT=3\r\n"),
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

// Thousands of random rules (frequencies, intervals, ordinal and plain
// weekday lists, month days, months, week numbers, year days, set
// positions, week starts, COUNT and UNTIL) from starts up to 20 years
// before the window: the board's days in the window are dateutil's.
TEST_F(IcalOracleTest, RandomRulesGiveDateutilsDays) {
    // 500 rules from each of four scripts.
    const std::string lines = oracleLines({"random", "500", "", "2025", "2027"}, 20261213, 2);
    int checked = 0, wrong = 0;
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
        if (days != want && ++wrong <= 10) {
            ADD_FAILURE() << start << " " << fields[1] << "\n got  " << ::testing::PrintToString(days)
                          << "\n want " << ::testing::PrintToString(want);
        }
    }
    EXPECT_EQ(checked, 2000);
    EXPECT_EQ(wrong, 0);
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
    Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
    const platform::FolderItem table =
        platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data").child("tzone.txt");
    testsupport::writeTestFile(table, samplenotebook::kTimeZoneTable);
    const std::string lines =
        oracleLines({"timed", "80", "", QString::number(kYear), QString::fromStdString(table.nativePath()), "9"}, 60126, 2);

    // The days of the board's items with the time line that starts each.
    auto daysAndTimes = [&](const std::string& text, const IcsOptions& options) {
        iCal ical;
        ical.BeginRun(options);
        ical.i_LoadTzone();
        Globals::gZuru = 9;
        BoardDB doc = empty;
        EXPECT_EQ(ical.GetPutBoard(text, doc), iCal::ReadResult::Read);
        std::vector<std::string> out;
        for (const testsupport::BoardItemOnDay& i : testsupport::ItemsOnDays(doc)) {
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
            ADD_FAILURE() << line << "\n got  " << ::testing::PrintToString(gotDays) << "\n want "
                          << ::testing::PrintToString(want);
        EXPECT_EQ(ical.run().unzoned.count, 0) << line;
    }
    EXPECT_EQ(rules, 600);
    EXPECT_EQ(wrong, 0);
    RecordProperty("rules", rules);
    RecordProperty("days", days);
    std::printf("zoned rules %d, days %d, mismatches %d\n", rules, days, wrong);
}
