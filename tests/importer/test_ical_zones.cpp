// Zones the time-zone table lacks: UTC values (UNTIL, EXDATE, RDATE,
// RECURRENCE-ID) of an event in such a zone are read in the event's own
// zone, from the calendar's VTIMEZONE or the system's zone data (IANA and
// Windows names); an event whose zone nobody knows is read with the
// machine's offset and named after the save. Hostile VTIMEZONEs stay
// bounded.
#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "foundation/globals.h"
#include "importer/ical.h"
#include "importer/ical_zones.h"
#include "platform/prompts.h"
#include "support/boarditems.h"
#include "support/temphome.h"
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

using importer::iCal;
using importer::IcsOptions;
using importer::ics::ZoneBook;
using Item = testsupport::BoardItemOnDay;

namespace {

std::string fixture(const std::string& name) {
    return platform::readFile(platform::FolderItem(std::string(QM_TEST_DATA_DIR) + "/ical/" + name)).value_or("");
}

platform::FolderItem dataFolder() {
    return platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data");
}

std::string calendar(const std::string& inside) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + inside + "END:VCALENDAR\r\n";
}

std::string vevent(const std::string& summary, const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:" + summary + "@test\r\nSUMMARY:" + summary + "\r\n" + lines + "END:VEVENT\r\n";
}

// A zone of the calendar's own under a name no system knows: +05:30, and
// +06:30 from the last Sunday of March to the last Sunday of October.
const std::string kOfficeZone =
    "BEGIN:VTIMEZONE\r\nTZID:My Office Zone\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0630\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0630\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

class IcalZonesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Globals::gCR = "\n";
        Globals::gYY = 2026;
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
        testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    }
    // A board of the text, the sample table loaded and the machine at GMT+9
    // (east of every zone here, so its offset would move UTC values a day).
    std::vector<Item> items(const std::string& text, const IcsOptions& options = {}) {
        ical.BeginRun(options);
        ical.i_LoadTzone();
        Globals::gZuru = 9;
        BoardDB board;
        board.InitAppBclassEx();
        EXPECT_EQ(ical.GetPutBoard(text, board), iCal::ReadResult::Read);
        return testsupport::ItemsOnDays(board);
    }
    std::vector<std::string> days(const std::string& text) {
        std::vector<std::string> out;
        for (const Item& i : items(text))
            out.push_back(std::to_string(i.year) + "-" + std::to_string(i.month) + "-" + std::to_string(i.day));
        return out;
    }
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    iCal ical;
};

} // namespace

// Outlook writes UNTIL as the last meeting's start in UTC: 23:00 UTC on
// 29 December is 10:00 on the 30th in Sydney (summer time, +11), so the
// series keeps its last meeting, from the file's VTIMEZONE or, without it,
// from the system's zone of that Windows name.
TEST_F(IcalZonesTest, AnOutlookSeriesInAWindowsZoneKeepsItsLastMeeting) {
    const std::string outlook = fixture("outlook_windows_zone_until.ics");
    ASSERT_FALSE(outlook.empty());
    const std::vector<std::string> want = {"2026-12-2", "2026-12-9", "2026-12-16", "2026-12-23", "2026-12-30"};
    EXPECT_EQ(days(outlook), want);
    EXPECT_EQ(ical.run().unzoned.count, 0);

    std::string withoutZone = outlook;
    withoutZone.erase(withoutZone.find("BEGIN:VTIMEZONE"),
                      withoutZone.find("END:VTIMEZONE\r\n") + 15 - withoutZone.find("BEGIN:VTIMEZONE"));
    EXPECT_EQ(days(withoutZone), want);
    // A second earlier, the last meeting is past the end.
    std::string earlier = outlook;
    earlier.replace(earlier.find("UNTIL=20261229T230000Z"), 22, "UNTIL=20261229T225959Z");
    EXPECT_EQ(days(earlier), std::vector<std::string>(want.begin(), want.end() - 1));
    EXPECT_EQ(ical.run().unzoned.count, 0);
}

// Thunderbird writes EXDATE, RDATE and a moved instance's RECURRENCE-ID in
// UTC beside a start in Europe/Prague (not in the table): 09:00 UTC is
// 10:00 in Prague in December, and 20:00 UTC on the 28th is still the 28th
// there (at GMT+9 it would be the 29th).
TEST_F(IcalZonesTest, AThunderbirdSeriesInPragueLeavesOutItsUtcExdateAndMovedInstance) {
    const std::string thunderbird = fixture("thunderbird_prague_utc_exdate.ics");
    ASSERT_FALSE(thunderbird.empty());
    EXPECT_EQ(items(thunderbird), (std::vector<Item>{{2026, 12, 1, "Porada týmu"},
                                                     {2026, 12, 22, "Porada týmu"},
                                                     {2026, 12, 28, "Porada týmu"},
                                                     {2026, 12, 9, "Porada týmu (přesunuto)"}}));
    EXPECT_EQ(ical.run().unzoned.count, 0);
}

// A calendar's own zone under a TZID that is no IANA name: its offsets of
// whole and half hours with its own summer time, the VTIMEZONE found
// wherever it stands in the file and whatever the TZID's letter case, and
// winning over the system's zone of the same name.
TEST_F(IcalZonesTest, ACalendarsOwnZoneReadsUtcValuesToTheSecond) {
    struct Case {
        std::string start, more;
        std::vector<std::string> want;
    };
    // 09:00 at +06:30 (July) is 02:30 UTC; at +05:30 (December) 03:30 UTC.
    const std::string july = "DTSTART;TZID=\"My Office Zone\":20260701T090000\r\n";
    const std::string december = "DTSTART;TZID=my office zone:20261201T090000\r\n";
    const std::vector<Case> cases = {
        {july, "RRULE:FREQ=DAILY;UNTIL=20260703T023000Z\r\n", {"2026-7-1", "2026-7-2", "2026-7-3"}},
        {july, "RRULE:FREQ=DAILY;UNTIL=20260703T022959Z\r\n", {"2026-7-1", "2026-7-2"}},
        {december, "RRULE:FREQ=DAILY;UNTIL=20261203T033000Z\r\n", {"2026-12-1", "2026-12-2", "2026-12-3"}},
        {december, "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE:20261202T033000Z\r\n", {"2026-12-1", "2026-12-3"}},
        // 20:00 UTC on 1 December is 01:30 on the 2nd there.
        {december, "RDATE:20261201T200000Z\r\n", {"2026-12-1", "2026-12-2"}},
    };
    // The same TZID at +09:00 all year: the first of a TZID counts.
    std::string later = kOfficeZone;
    for (const char* offset : {"+0630", "+0530"}) {
        for (size_t at; (at = later.find(offset)) != std::string::npos;) later.replace(at, 5, "+0900");
    }
    for (const Case& c : cases) {
        EXPECT_EQ(days(calendar(kOfficeZone + vevent("s", c.start + c.more) + later)), c.want) << c.more;
        EXPECT_EQ(days(calendar(vevent("s", c.start + c.more) + kOfficeZone + later)), c.want) << c.more;
        // Between two events that use it, each with its own look-up.
        EXPECT_EQ(days(calendar(vevent("t", c.start + c.more) + kOfficeZone + vevent("s", c.start + c.more))),
                  c.want) << c.more;
    }
    EXPECT_EQ(ical.run().unzoned.count, 0);

    // A calendar that puts Asia/Kolkata at +09:00 is taken at its word:
    // 00:30 UTC is 09:30 there, not 06:00.
    std::string kolkata = kOfficeZone;
    kolkata.replace(kolkata.find("My Office Zone"), 14, "Asia/Kolkata");
    for (const char* offset : {"+0630", "+0530"}) {
        for (size_t at; (at = kolkata.find(offset)) != std::string::npos;) kolkata.replace(at, 5, "+0900");
    }
    EXPECT_EQ(days(calendar(kolkata + vevent("s", "DTSTART;TZID=Asia/Kolkata:20260701T093000\r\n"
                                                  "RRULE:FREQ=DAILY;COUNT=2\r\nEXDATE:20260702T003000Z\r\n"))),
              (std::vector<std::string>{"2026-7-1"}));
    EXPECT_EQ(days(calendar(vevent("s", "DTSTART;TZID=Asia/Kolkata:20260701T093000\r\n"
                                        "RRULE:FREQ=DAILY;COUNT=2\r\nEXDATE:20260702T040000Z\r\n"))),
              (std::vector<std::string>{"2026-7-1"}));
}

// A value in another zone than the start's goes through UTC: a wall-clock
// time that summer time skips is read with the offset before the change,
// one it repeats as its first occurrence (RFC 5545 3.3.5).
TEST_F(IcalZonesTest, WallClockTimesASummerTimeChangeSkipsOrRepeats) {
    struct Case {
        std::string start, more;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        // 02:30 on 29 March does not exist in Prague: 01:30 UTC.
        {"DTSTART:20260328T013000Z", "EXDATE;TZID=Europe/Prague:20260329T023000\r\n", {"2026-3-28", "2026-3-30"}},
        // 02:30 on 25 October comes twice: the first is 00:30 UTC.
        {"DTSTART:20261024T003000Z", "EXDATE;TZID=Europe/Prague:20261025T023000\r\n", {"2026-10-24", "2026-10-26"}},
        {"DTSTART:20261024T013000Z", "EXDATE;TZID=Europe/Prague:20261025T023000\r\n",
         {"2026-10-24", "2026-10-25", "2026-10-26"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(days(calendar(vevent("s", c.start + "\r\nRRULE:FREQ=DAILY;COUNT=3\r\n" + c.more))), c.want) << c.more;
    EXPECT_EQ(ical.run().unzoned.count, 0);
}

// A zone neither the table, the calendar nor the system knows: its UTC
// values are read with the machine's offset, as before, and a value
// written in it (an end) as a time of the start's zone; the events whose
// values were so read are named after the save (five at most) under what
// was done with each kind; an event without such values, or in a zone that
// is known, is not.
TEST_F(IcalZonesTest, EventsInAZoneNobodyKnowsAreNamedAfterTheSave) {
    const std::string mars = "DTSTART;TZID=Mars/Olympus:20261201T100000\r\n";
    std::string text;
    for (const char* name : {"火星会議1", "火星会議2", "火星会議3", "火星会議4", "火星会議5", "火星会議6"})
        text += vevent(name, mars + "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE:20261202T010000Z\r\n");
    text += vevent("火星のみ", mars + "RRULE:FREQ=DAILY;COUNT=2\r\n") +
            vevent("東京", "DTSTART;TZID=Asia/Tokyo:20261201T100000\r\nRRULE:FREQ=DAILY;UNTIL=20261202T010000Z\r\n") +
            vevent("一度きり", mars + "RDATE:20261205T010000Z\r\n") +
            // Its card page goes on its first date in the card's years,
            // which UNTIL decides (whatever the machine's offset).
            vevent("火星の月例", "DTSTART;TZID=Mars/Olympus:19941201T100000\r\n"
                                 "RRULE:FREQ=MONTHLY;UNTIL=19950101T235959Z\r\n") +
            // An end in a zone nobody knows, read in the start's zone; and a
            // start in such a zone with an end in it too, and UTC values.
            vevent("火星で終わる", "DTSTART;TZID=Asia/Tokyo:20261210T100000\r\nDTEND;TZID=Mars/Olympus:20261211T100000\r\n") +
            vevent("火星の両方", mars + "DTEND;TZID=Venus/Maxwell:20261202T100000\r\nEXDATE:20261203T010000Z\r\n");
    // 01:00 UTC at the machine's GMT+9 is 10:00: the second day goes.
    std::map<int64_t, std::string> byDay;
    for (const Item& i : items(calendar(text))) byDay[(i.year * 100 + i.month) * 100 + i.day] = i.text;
    EXPECT_EQ(byDay[20261202], "火星のみ\n\n東京\n\n火星の両方");
    EXPECT_EQ(byDay[19950101], "火星の月例");
    EXPECT_EQ(ical.run().unzoned.count, 9);
    EXPECT_EQ(ical.run().zonedAsStart.first, (std::vector<std::string>{"火星で終わる", "火星の両方"}));

    const platform::FolderItem source = home.home().child("in.ics");
    testsupport::writeTestFile(source, calendar(text));
    // What was done with each kind of value, each kind's events named.
    const std::string explanation =
        "次のイベントの終了日時・追加の日付・除外日などのうち、分からないタイムゾーンで書かれた日時は、"
        "開始日時（DTSTART）のタイムゾーンの時刻として読みました。\n「火星で終わる」\n「火星の両方」\n\n"
        "次のイベントは開始日時（DTSTART）のタイムゾーンが分からないため、終了日・除外日などのUTCの日時を、"
        "このコンピュータの時差で読みました。";
    struct Run {
        bool isCard;
        std::string message, named;
    };
    // A card's pages go on each event's first date, which the values read
    // so decide: the same events are named.
    const std::string named = "\n「火星会議1」\n「火星会議2」\n「火星会議3」\n「火星会議4」\n「火星会議5」\nほか4件";
    for (const Run& run : {Run{false, "タイムゾーンが分からないイベントが10件あります。", named},
                           Run{true, "タイムゾーンが分からないイベントが10件あります。", named}}) {
        prompts.shown.clear();
        ASSERT_EQ(ical.Execute(source, home.home().child(run.isCard ? "out.qmcs" : "out.qmbs"), run.isCard),
                  iCal::Outcome::Saved);
        const auto told = std::find_if(prompts.shown.begin(), prompts.shown.end(),
                                       [&](const auto& shown) { return shown.text == run.message; });
        ASSERT_NE(told, prompts.shown.end()) << run.isCard;
        EXPECT_EQ(told->explanation, explanation + run.named);
    }
}

// An extra date in another zone than the start's is that instant in the
// start's zone, as a left-out date is: 15:15 in St. John's (-02:30 in May,
// a zone the table lacks) is 03:45 the next day in Sydney, on a board (its
// time line in Sydney's time, or the machine's at GMT+9) and on a card
// whose page goes on the event's first date inside its years.
TEST_F(IcalZonesTest, AnExtraDateOfAnotherZoneGoesOnItsDayInTheStartsZone) {
    const std::string sydney = "DTSTART;TZID=Australia/Sydney:20330520T100000\r\n";
    const std::string stJohns = "RDATE;TZID=America/St_Johns:20330527T151500\r\n";
    const std::string text = calendar(vevent("s", sydney + stJohns));
    EXPECT_EQ(days(text), (std::vector<std::string>{"2033-5-20", "2033-5-28"}));
    EXPECT_EQ(items(text, IcsOptions{true, false, false, 0}),
              (std::vector<Item>{{2033, 5, 20, "10:00:00\ns"}, {2033, 5, 28, "03:45:00\ns"}}));
    EXPECT_EQ(items(text, IcsOptions{true, true, true, 0}),
              (std::vector<Item>{{2033, 5, 20, "09:00:00\ns"}, {2033, 5, 28, "02:45:00\ns"}}));
    EXPECT_EQ(ical.run().unzoned.count, 0);

    // A start before the card's years: the page goes on the extra date.
    ical.BeginRun(IcsOptions{});
    ical.i_LoadTzone();
    CardDB card;
    card.InitAppClassEx();
    ASSERT_EQ(ical.GetPutCard(calendar(vevent("s", "DTSTART;TZID=Australia/Sydney:19900520T100000\r\n" + stJohns)),
                              card),
              iCal::ReadResult::Read);
    ASSERT_EQ(card.pMxPage, 1);
    const CardDB::Record& page = *card.page(0);
    EXPECT_EQ((std::array<int64_t, 3>{page.at(CardPage::pgYear).toInt64(), page.at(CardPage::pgMonth).toInt64(),
                                      page.at(CardPage::pgDay).toInt64()}),
              (std::array<int64_t, 3>{2033, 5, 28}));
}

// With local time on, a zone the table lacks is refused as it always was,
// also when the calendar describes it.
TEST_F(IcalZonesTest, WithLocalTimeOnAZoneMissingFromTheTableIsStillRefused) {
    const platform::FolderItem source = home.home().child("in.ics"), board = home.home().child("out.qmbs");
    testsupport::writeTestFile(source, fixture("outlook_windows_zone_until.ics"));
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 1;
    Globals::gPrefEx[Globals::gPrefEx_IcsLocalTime] = 1;
    EXPECT_EQ(ical.Execute(source, board, false), iCal::Outcome::Abandoned);
    EXPECT_FALSE(board.exists());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              "タイムゾーン「AUS Eastern Standard Time」に未対応です。変換のチェックを外して再度実行して下さい。");
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 0;
    Globals::gPrefEx[Globals::gPrefEx_IcsLocalTime] = 0;
}

// VTIMEZONEs a file can hold to cost time or memory: each is read within
// a budget of steps of its own and of the calendar's, or not at all (the
// system's zone data then answers for its name, else nobody does).
TEST_F(IcalZonesTest, HostileZonesAreReadWithinBoundsOrNotAtAll) {
    auto observance = [](const std::string& start, const std::string& rule, const std::string& to = "+0100") {
        return "BEGIN:STANDARD\r\nDTSTART:" + start + "\r\n" + (rule.empty() ? "" : "RRULE:" + rule + "\r\n") +
               "TZOFFSETFROM:+0000\r\nTZOFFSETTO:" + to + "\r\nEND:STANDARD\r\n";
    };
    auto zone = [](const std::string& tzid, const std::string& observances) {
        return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + observances + "END:VTIMEZONE\r\n";
    };
    std::string huge = observance("20000101T000000", "");
    huge += "X-PAD:" + std::string(ZoneBook::kMostComponentBytes, 'x') + "\r\n";
    const std::vector<std::pair<std::string, std::string>> unread = {
        // Every day of every year: more onsets than a zone may have.
        {"Daily", observance("00010101T000000", "FREQ=YEARLY;BYDAY=MO,TU,WE,TH,FR,SA,SU")},
        // A rule finer than a year.
        {"Secondly", observance("20000101T000000", "FREQ=SECONDLY")},
        {"Huge", huge},
        {"Far", observance("20000101T000000", "", "+9900")},
        {"Empty", ""},
    };
    std::string text;
    for (const auto& [tzid, observances] : unread) text += zone(tzid, observances);
    // Years far off either way are read, the offset of 2100 kept after it.
    text += zone("Yearly", observance("00010101T000000", "FREQ=YEARLY") + observance("99991231T000000", "", "+0200"));
    const std::string calendarText = calendar(text);  // the book reads it where it lies
    ZoneBook book(calendarText);
    for (const auto& [tzid, observances] : unread) EXPECT_EQ(book.find(tzid), nullptr) << tzid;
    const importer::ics::ZoneOffsets* yearly = book.find("yearly");
    ASSERT_NE(yearly, nullptr);
    importer::ics::Stamp at;
    at.year = 5000, at.month = 6, at.day = 1;
    EXPECT_EQ(yearly->offsetAt(importer::ics::InstantOf(at)), 3600);

    // The calendar's budget: zones past it are not read.
    int64_t steps = ZoneBook::kMostSteps;
    const std::string costly = zone("Costly", observance("00010101T000000", "FREQ=YEARLY;BYMONTH=1,4,7,10"));
    int read = 0;
    while (read <= 10000 && ZoneBook::CalendarZone(costly, steps)) ++read;
    // Its reading, its onset, and from 1900 (no value read lies before) to
    // 2100 a step for each of its four months and for each of its four
    // dates a year.
    const int64_t kStepsOfCostly = 1 + int64_t(costly.size()) / ZoneBook::kBytesAStep + 1 + 201 * 8;
    EXPECT_EQ(read, int(ZoneBook::kMostSteps / kStepsOfCostly));
    EXPECT_EQ(steps, 0);

    // An event in an unread zone that no system knows is placed as before
    // and named.
    items(calendar(text + vevent("s", "DTSTART;TZID=Daily:20261201T100000\r\nEXDATE:20261201T010000Z\r\n")));
    EXPECT_EQ(ical.run().unzoned.count, 1);
}

// The VTIMEZONE shapes exporters write (an n-th or last Sunday of a month,
// the Sunday of a week of days, observances from 1601 or 1970, offsets with
// seconds) give the offsets of the system's zone data hour by hour from
// 2008 to 2039.
TEST_F(IcalZonesTest, CalendarZonesAgreeWithTheSystemsZoneData) {
    auto observance = [](const char* kind, const char* start, const char* rule, const char* from, const char* to) {
        return std::string("BEGIN:") + kind + "\r\nDTSTART:" + start + "\r\nRRULE:" + rule + "\r\nTZOFFSETFROM:" + from +
               "\r\nTZOFFSETTO:" + to + "\r\nEND:" + kind + "\r\n";
    };
    struct Case {
        std::string system, observances;
    };
    const std::vector<Case> cases = {
        {"America/New_York",
         observance("STANDARD", "20071104T020000", "FREQ=YEARLY;BYMONTH=11;BYDAY=1SU", "-0400", "-0500") +
             observance("DAYLIGHT", "20070311T020000", "FREQ=YEARLY;BYMONTH=3;BYDAY=2SU", "-0500", "-0400")},
        {"America/New_York",
         observance("STANDARD", "19701101T020000", "FREQ=YEARLY;BYMONTH=11;BYMONTHDAY=1,2,3,4,5,6,7;BYDAY=SU",
                    "-0400", "-0500") +
             observance("DAYLIGHT", "19700308T020000", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8,9,10,11,12,13,14;BYDAY=SU",
                        "-0500", "-0400")},
        {"Australia/Sydney",
         observance("STANDARD", "16010401T030000", "FREQ=YEARLY;BYDAY=1SU;BYMONTH=4", "+1100", "+1000") +
             observance("DAYLIGHT", "16011007T020000", "FREQ=YEARLY;BYDAY=1SU;BYMONTH=10", "+1000", "+1100")},
        {"Europe/Prague",
         observance("DAYLIGHT", "19700329T020000", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3", "+010000", "+020000") +
             observance("STANDARD", "19701025T030000", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10", "+020000", "+010000")},
    };
    for (const Case& c : cases) {
        int64_t steps = ZoneBook::kMostSteps;
        const auto calendarZone =
            ZoneBook::CalendarZone("BEGIN:VTIMEZONE\r\nTZID:z\r\n" + c.observances + "END:VTIMEZONE\r\n", steps);
        const auto systemZone = ZoneBook::SystemZone(c.system);
        ASSERT_TRUE(calendarZone && systemZone) << c.observances;
        importer::ics::Stamp from;
        from.year = 2008, from.month = 1, from.day = 1;
        importer::ics::Stamp to = from;
        to.year = 2040;
        int wrong = 0;
        for (int64_t t = importer::ics::InstantOf(from); t < importer::ics::InstantOf(to); t += 1800) {
            wrong += calendarZone->offsetAt(t) != systemZone->offsetAt(t);
            wrong += calendarZone->utcOf(t) != systemZone->utcOf(t);
        }
        EXPECT_EQ(wrong, 0) << c.observances;
    }
}

namespace {

using importer::ics::InstantOf;
using importer::ics::ZoneOffsets;

// An instant (as ZoneOffsets counts them) of a date and time.
int64_t instant(int64_t year, int64_t month, int64_t day, int64_t hour = 0, int64_t minute = 0) {
    importer::ics::Stamp s;
    s.year = year, s.month = month, s.day = day, s.hour = hour, s.minute = minute;
    return InstantOf(s);
}

// Every quarter hour of 2025 to 2027 read through a clock both ways: a UTC
// instant's wall-clock time reads back as that instant, or, where the clock
// repeats that time, as the first instant that shows it; a wall-clock
// time reads back as itself unless the clock skips it. Answers what did
// not.
std::vector<std::string> readingsThatDiffer(const ZoneOffsets& clock) {
    std::vector<std::string> wrong;
    std::set<int64_t> shown;
    const int64_t from = instant(2025, 1, 1), to = instant(2028, 1, 1);
    for (int64_t utc = from - 86400; utc < to + 86400; utc += 900) {
        const int64_t wall = utc + clock.offsetAt(utc);
        const int64_t back = clock.utcOf(wall);
        const bool repeated = back != utc && back + clock.offsetAt(back) == wall && back < utc;
        if (back != utc && !repeated) wrong.push_back("utc " + std::to_string(utc));
        shown.insert(wall);
    }
    for (int64_t wall = from; wall < to; wall += 900) {
        const int64_t utc = clock.utcOf(wall);
        if (utc + clock.offsetAt(utc) != wall && shown.count(wall)) wrong.push_back("wall " + std::to_string(wall));
    }
    return wrong;
}

} // namespace

// One reading of an instant per clock: the system's zones (IANA and Windows
// names) and every entry of the sample table, read as the table means it
// (summer time over whole days, each change at a wall-clock midnight), read
// a wall-clock time into UTC and back as that time, and a UTC instant into
// the clock and back as that instant, wherever the clock neither skips nor
// repeats the time.
TEST_F(IcalZonesTest, EveryClockReadsAnInstantTheSameWayBothWays) {
    for (const char* name : {"Europe/Berlin", "Europe/London", "America/New_York", "Australia/Sydney",
                             "Pacific/Auckland", "Eastern Standard Time", "GMT Standard Time",
                             "AUS Eastern Standard Time", "Asia/Kolkata", "America/St_Johns", "Asia/Tokyo"}) {
        const auto clock = ZoneBook::SystemZone(name);
        ASSERT_TRUE(clock) << name;
        EXPECT_EQ(readingsThatDiffer(*clock), std::vector<std::string>{}) << name;
    }
    int entries = 0;
    std::istringstream table(samplenotebook::kTimeZoneTable);
    for (std::string line; std::getline(table, line);) {
        if (line.rfind("//", 0) == 0) continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        f.resize(4);
        auto period = importer::ics::TablePeriod::Parse(f[2]);
        const ZoneOffsets clock = period ? period->clock(std::stoll(f[1]), std::stoll(f[3]))
                                         : importer::ics::TablePeriod::Fixed(std::stoll(f[1]));
        EXPECT_EQ(readingsThatDiffer(clock), std::vector<std::string>{}) << line;
        // Summer time by the wall-clock date: every day of the period from
        // its first hour on, none outside it.
        if (period)
            for (int64_t day = importer::ics::DayNumber(2025, 1, 1); day < importer::ics::DayNumber(2028, 1, 1); ++day) {
                int64_t y = 0, m = 0, d = 0;
                importer::ics::FromDayNumber(day, y, m, d);
                const int64_t noon = instant(y, m, d, 12);
                EXPECT_EQ(noon - clock.utcOf(noon), 3600 * (std::stoll(f[1]) + (period->summerOn(y, m, d) ? std::stoll(f[3]) : 0)))
                    << line << " " << y << "-" << m << "-" << d;
            }
        ++entries;
    }
    EXPECT_EQ(entries, 52);
    // New York in the table's reading: summer time from the midnight that
    // begins 8 March 2026 (00:00 to 01:00 is skipped) to the one that
    // begins 1 November (23:00 to 24:00 on 31 October comes twice).
    auto newYork = importer::ics::TablePeriod::Parse("3/2/0/2-11/1/0/2")->clock(-5, 1);
    EXPECT_EQ(newYork.utcOf(instant(2026, 3, 7, 23, 30)), instant(2026, 3, 8, 4, 30));
    EXPECT_EQ(newYork.utcOf(instant(2026, 3, 8, 0, 30)), instant(2026, 3, 8, 5, 30));
    EXPECT_EQ(newYork.utcOf(instant(2026, 3, 8, 1, 30)), instant(2026, 3, 8, 5, 30));
    EXPECT_EQ(newYork.utcOf(instant(2026, 10, 31, 21, 30)), instant(2026, 11, 1, 1, 30));
    EXPECT_EQ(newYork.utcOf(instant(2026, 10, 31, 23, 30)), instant(2026, 11, 1, 3, 30));
    EXPECT_EQ(newYork.offsetAt(instant(2026, 11, 1, 4, 30)), -5 * 3600);
    // A period that wraps the year end, and one whose switch day a month
    // lacks (no fifth Sunday in February 2026: from the first of February).
    auto sydney = importer::ics::TablePeriod::Parse("10/1/0/2-4/1/0/3")->clock(10, 1);
    EXPECT_EQ(sydney.offsetAt(instant(2026, 1, 15)), 11 * 3600);
    EXPECT_EQ(sydney.offsetAt(instant(2026, 7, 15)), 10 * 3600);
    auto fifth = importer::ics::TablePeriod::Parse("2/5/0/2-11/1/0/2")->clock(0, 1);
    EXPECT_EQ(fifth.offsetAt(instant(2026, 1, 31, 23)), 0);
    EXPECT_EQ(fifth.offsetAt(instant(2026, 2, 1, 1)), 3600);
}

// A weekly meeting on a Saturday evening keeps its days across every change
// of offset, to a DTEND and by DURATION, in zones the system knows under
// IANA and Windows names (each also a row of the table): no Sunday gained
// at the change to summer time, none lost at the change back, a length
// taken from the zone's true change instants (2:00 in Berlin, not
// midnight), without the time line and with it as written.
TEST_F(IcalZonesTest, SaturdayEveningMeetingsKeepTheirDaysAcrossEveryChange) {
    struct Case {
        std::vector<std::string> zones;
        std::string start, end, duration, rule;
        std::vector<std::string> want;
    };
    const std::vector<std::string> newYork = {"America/New_York", "Eastern Standard Time"};
    const std::vector<std::string> london = {"Europe/London", "GMT Standard Time"};
    const std::vector<Case> cases = {
        // 21:30 to 23:30 from 28 February: nothing on Sunday 8 March.
        {newYork, "20260228T213000", "20260228T233000", "PT2H", "COUNT=3", {"2026-2-28", "2026-3-7", "2026-3-14"}},
        // 22:30 to 00:30: Sunday 1 November kept.
        {newYork, "20261024T223000", "20261025T003000", "PT2H", "COUNT=2",
         {"2026-10-24", "2026-10-25", "2026-10-31", "2026-11-1"}},
        // 23:00 to 00:00 in London: no Sunday 29 March; 23:15 to 01:00 keeps
        // Sunday 25 October.
        {london, "20260321T230000", "20260322T000000", "PT1H", "COUNT=2", {"2026-3-21", "2026-3-28"}},
        {london, "20261017T231500", "20261018T010000", "PT1H45M", "COUNT=2",
         {"2026-10-17", "2026-10-18", "2026-10-24", "2026-10-25"}},
        // Berlin 23:00 to 01:00 from the evening before the change: two
        // hours (2:00 is when the clocks go forward), every Sunday kept.
        {{"Europe/Berlin", "W. Europe Standard Time"}, "20260328T230000", "20260329T010000", "PT2H", "COUNT=3",
         {"2026-3-28", "2026-3-29", "2026-4-4", "2026-4-5", "2026-4-11", "2026-4-12"}},
        // Auckland and Sydney: 21:00 to 00:00 from the evening before their
        // change back in April ends at midnight every week after it.
        {{"Pacific/Auckland"}, "20260404T210000", "20260405T000000", "PT3H", "COUNT=3",
         {"2026-4-4", "2026-4-11", "2026-4-18"}},
        {{"Australia/Sydney", "AUS Eastern Standard Time"}, "20261003T224500", "20261004T001500", "PT1H30M",
         "COUNT=2", {"2026-10-3", "2026-10-4", "2026-10-10", "2026-10-11"}},
    };
    for (const IcsOptions& options : {IcsOptions{}, IcsOptions{true, false, false, 0}})
        for (const Case& c : cases)
            for (const std::string& zone : c.zones)
                for (const std::string& end : {"DTEND;TZID=" + zone + ":" + c.end, "DURATION:" + c.duration}) {
                    const std::string text = calendar(vevent("s", "DTSTART;TZID=" + zone + ":" + c.start + "\r\n" +
                                                                      end + "\r\nRRULE:FREQ=WEEKLY;" + c.rule + "\r\n"));
                    std::vector<std::string> got;
                    for (const Item& i : items(text, options))
                        got.push_back(std::to_string(i.year) + "-" + std::to_string(i.month) + "-" + std::to_string(i.day));
                    EXPECT_EQ(got, c.want) << zone << " " << c.start << " " << end << " " << options.timeInBody;
                }
}

// The meetings of a weekly series ending by UNTIL, EXDATE and RECURRENCE-ID
// written in UTC, as Google and Thunderbird write them, are those the UTC
// instants name, in every option: 01:30 UTC on 1 November 2026 is the 31
// October meeting at 21:30 in New York (summer time until 2:00 on 1
// November), under its IANA name, its Windows name, a row only the table
// has, and a calendar's own VTIMEZONE; the same values written in the
// zone give the same board.
TEST_F(IcalZonesTest, UtcValuesOnASaturdayEveningLandOnTheMeetingTheyName) {
    const std::string ownZone =
        "BEGIN:VTIMEZONE\r\nTZID:Office East\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // A row the system does not know, with New York's summer time.
    testsupport::writeTestFile(dataFolder().child("tzone.txt"),
                               std::string(samplenotebook::kTimeZoneTable) + "Office/New York,-5,3/2/0/2-11/1/0/2,1\n");
    struct Case {
        std::string utc, zoned;
        std::vector<std::string> want;
    };
    // The event's lines, then those of a changed instance of it that moves
    // a meeting to 21:30 on 30 October (the zone written @).
    auto moved = [](const std::string& recurrenceId) {
        return "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:s@test\r\nSUMMARY:moved\r\n" + recurrenceId +
               "\r\nDTSTART;TZID=@:20261030T213000\r\nDTEND;TZID=@:20261030T233000\r\n";
    };
    const std::vector<Case> cases = {
        {"RRULE:FREQ=WEEKLY;UNTIL=20261101T013000Z\r\n", "RRULE:FREQ=WEEKLY;UNTIL=@20261031T213000\r\n",
         {"2026-10-17", "2026-10-24", "2026-10-31"}},
        {"RRULE:FREQ=WEEKLY;UNTIL=20261101T012959Z\r\n", "RRULE:FREQ=WEEKLY;UNTIL=@20261031T212959\r\n",
         {"2026-10-17", "2026-10-24"}},
        {"RRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE:20261101T013000Z\r\n",
         "RRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE;TZID=@:20261031T213000\r\n", {"2026-10-17", "2026-10-24", "2026-11-7"}},
        // The spring evening: 02:30 UTC on 8 March is 21:30 on the 7th.
        {"RRULE:FREQ=WEEKLY;COUNT=2\r\nEXDATE:20260308T023000Z\r\n",
         "RRULE:FREQ=WEEKLY;COUNT=2\r\nEXDATE;TZID=@:20260307T213000\r\n", {"2026-3-14"}},
        // The 31 October meeting moved to the 30th.
        {"RRULE:FREQ=WEEKLY;COUNT=4\r\n" + moved("RECURRENCE-ID:20261101T013000Z"),
         "RRULE:FREQ=WEEKLY;COUNT=4\r\n" + moved("RECURRENCE-ID;TZID=@:20261031T213000"),
         {"2026-10-17", "2026-10-24", "2026-11-7", "2026-10-30"}},
    };
    for (const std::string& zone : {"America/New_York", "Eastern Standard Time", "Office/New York", "Office East"}) {
        auto written = [&](std::string lines) {
            for (size_t at; (at = lines.find("UNTIL=@")) != std::string::npos;) {
                // An UNTIL in the zone: the start's own clock (RFC 5545 allows
                // a local UNTIL beside a zoned start in older writers).
                lines.erase(at + 6, 1);
            }
            for (size_t at; (at = lines.find("TZID=@")) != std::string::npos;) lines.replace(at + 5, 1, zone);
            return lines;
        };
        for (const IcsOptions& options : {IcsOptions{}, IcsOptions{true, false, false, 0}, IcsOptions{true, true, true, 0},
                                          IcsOptions{true, true, false, 0}}) {
            const bool converted = options.localTime;
            if (converted && zone == "Office East") continue;  // the table lacks it: refused when converting
            for (const Case& c : cases) {
                const std::string start = "DTSTART;TZID=" + zone + ":" +
                                          (c.utc.find("20260308") != std::string::npos ? "20260307T213000"
                                                                                        : "20261017T213000") +
                                          "\r\nDTEND;TZID=" + zone + ":" +
                                          (c.utc.find("20260308") != std::string::npos ? "20260307T233000"
                                                                                        : "20261017T233000") +
                                          "\r\n";
                const std::vector<Item> utc = items(calendar(ownZone + vevent("s", start + written(c.utc))), options);
                const std::vector<Item> inZone = items(calendar(ownZone + vevent("s", start + written(c.zoned))), options);
                EXPECT_EQ(utc, inZone) << zone << " " << c.utc << " " << converted;
                if (!options.timeInBody) {
                    std::vector<std::string> got;
                    for (const Item& i : utc)
                        got.push_back(std::to_string(i.year) + "-" + std::to_string(i.month) + "-" + std::to_string(i.day));
                    EXPECT_EQ(got, c.want) << zone << " " << c.utc;
                }
                EXPECT_EQ(ical.run().unzoned.count, 0) << zone;
            }
        }
    }
}

// With the time line converted to the machine's time (GMT+9) without summer
// time, a length is taken as that conversion reads the zone's clock, one
// offset all year: a weekly day from Saturday 10:00 in New York (Sunday
// 00:00 to Monday 00:00 here) covers its Sunday alone, in March too, by
// DURATION and to a DTEND. With summer time the day elapses on the zone's
// true clock, and the conversion moves each date by the table's offset on
// its own day.
TEST_F(IcalZonesTest, WithoutSummerTimeALengthIsTakenAsTheConversionReadsTheClock) {
    auto days = [&](const std::string& text, const IcsOptions& options) {
        std::vector<std::string> out;
        for (const Item& i : items(text, options))
            out.push_back(std::to_string(i.year) + "-" + std::to_string(i.month) + "-" + std::to_string(i.day));
        return out;
    };
    for (const std::string zone : {"Eastern Standard Time", "America/New_York"})
        for (const std::string end : {"DURATION:PT24H", "DURATION:PT1440M", "DTEND;TZID=@:20260301T100000"}) {
            std::string length = end;
            if (const size_t at = length.find('@'); at != std::string::npos) length.replace(at, 1, zone);
            const std::string text = calendar(vevent("s", "DTSTART;TZID=" + zone + ":20260228T100000\r\n" + length +
                                                              "\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"));
            EXPECT_EQ(days(text, IcsOptions{true, true, false, 0}),
                      (std::vector<std::string>{"2026-3-1", "2026-3-8", "2026-3-15", "2026-3-22"}))
                << zone << " " << end;
            EXPECT_EQ(days(text, IcsOptions{true, true, true, 0}),
                      (std::vector<std::string>{"2026-3-1", "2026-3-8", "2026-3-14", "2026-3-15", "2026-3-21",
                                                "2026-3-22"}))
                << zone << " " << end;
        }
    // Berlin: 23:30 on the Saturday before the change is 07:30 here; a day
    // later, without summer time, 07:30 again.
    EXPECT_EQ(days(calendar(vevent("s", "DTSTART;TZID=Europe/Berlin:20260328T233000\r\nDURATION:PT24H\r\n")),
                   IcsOptions{true, true, false, 0}),
              (std::vector<std::string>{"2026-3-29", "2026-3-30"}));
}
