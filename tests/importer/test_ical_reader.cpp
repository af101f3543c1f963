// The iCalendar event reader: which lines set an event's fields, how events
// end, cards from events, whole conversion runs with their messages, and
// files in the forms common exporters write.
#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "foundation/attributedstring.h"
#include "foundation/globals.h"
#include "importer/ical.h"
#include "importer/icaltext.h"
#include "platform/prompts.h"
#include "support/boarditems.h"
#include "support/temphome.h"
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <gtest/gtest.h>

using namespace CardPage;
using importer::iCal;
using importer::IcsOptions;
using Item = testsupport::BoardItemOnDay;

namespace {

struct Page {
    int64_t year, month, day, repeat;
    std::string title, body;
    friend bool operator==(const Page&, const Page&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Page& p) {
        return os << "{" << p.year << "-" << p.month << "-" << p.day << " r" << p.repeat << " | " << p.title
                  << " | " << p.body << "}";
    }
};

std::string fixture(const std::string& name) {
    return platform::readFile(platform::FolderItem(std::string(QM_TEST_DATA_DIR) + "/ical/" + name)).value_or("");
}

platform::FolderItem dataFolder() {
    return platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data");
}

class IcalReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Globals::gCR = "\n";
        Globals::gYY = 2025;
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
    }
    std::vector<Page> pages(const std::string& text) {
        CardDB doc;
        doc.InitAppClassEx();
        EXPECT_EQ(ical.GetPutCard(text, doc), iCal::ReadResult::Read);
        std::vector<Page> out;
        for (int64_t i = 0; i < doc.pMxPage; ++i) {
            const CardDB::Record& p = *doc.page(i);
            EXPECT_EQ(p.at(pgKind).toInt64(), kEvent);
            out.push_back({p.at(pgYear).toInt64(), p.at(pgMonth).toInt64(), p.at(pgDay).toInt64(),
                           p.at(pgRepeat).toInt64(), p.at(pgTitle).toText(),
                           AttributedString::gAttrStringText(p.at(pgAttrText).attrText())});
        }
        return out;
    }
    std::vector<Item> items(const std::string& text) {
        BoardDB board;
        board.InitAppBclassEx();
        EXPECT_EQ(ical.GetPutBoard(text, board), iCal::ReadResult::Read);
        return testsupport::ItemsOnDays(board);
    }
    // The sample notebook's time-zone table, loaded as a run would, with the
    // machine at GMT+9.
    void loadSampleTable() {
        testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
        ical.i_LoadTzone();
        ASSERT_TRUE(ical.run().tzLoaded);
        Globals::gZuru = 9;
    }
    // The events the card notice names.
    int64_t named() { return ical.run().repeatsOtherwise.count + ical.run().onePageOnly.count; }
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    iCal ical;
};

std::string vevent(const std::string& body) { return "BEGIN:VEVENT\r\n" + body + "END:VEVENT\r\n"; }

// The two lists of the card notice.
const std::string kRepeatsOtherwise = "次のイベントのページは、カレンダーとは違う日付で繰り返します（カレンダーで終わった繰り返しも、ページでは続きます）。";
const std::string kOnePageOnly = "次のイベントは、1日分の繰り返さないページだけを作りました（ほかの日付のページはありません）。";

} // namespace

TEST_F(IcalReaderTest, OnlyTheEventsOwnLinesSetItsFields) {
    struct Case {
        std::string text;
        std::vector<Page> want;
    };
    const std::vector<Case> cases = {
        {vevent("DTSTART;VALUE=DATE:20240105\r\nSUMMARY:Lunch: Bob\r\n"), {{2024, 1, 5, 0, "Lunch: Bob", ""}}},
        {"begin:vevent\r\ndtstart;tzid=Asia/Tokyo:20240105T100000\r\nsummary:low\r\nend:vevent\r\n",
         {{2024, 1, 5, 0, "low", ""}}},
        // A start without parameters (UTC or floating) is read.
        {vevent("DTSTART:20240105T100000Z\r\nSUMMARY:utc\r\n"), {{2024, 1, 5, 0, "utc", ""}}},
        // Parameters leave a property what it is; a quoted value may hold ":".
        {vevent("DTSTART;VALUE=DATE:20240105\r\nSUMMARY;LANGUAGE=ja:会議\r\n"), {{2024, 1, 5, 0, "会議", ""}}},
        {vevent("DTSTART;TZID=\"Custom: Zone\":20240105T100000\r\nDESCRIPTION;ALTREP=\"cid:x\":d\r\nSUMMARY:q\r\n"),
         {{2024, 1, 5, 0, "q", "d"}}},
        // Every line is unfolded before it is read, at a space or a tab.
        {vevent("DTST\r\n ART;VALUE=DATE:2024\r\n\t0105\r\nSUMMARY:s\r\n\tt\r\n"), {{2024, 1, 5, 0, "st", ""}}},
        {"BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240105\r\nSUMMARY:s\r\nEND:VEV\r\n ENT\r\n" +
             vevent("DTSTART;VALUE=DATE:20240106\r\nSUMMARY:t\r\n"),
         {{2024, 1, 5, 0, "s", ""}, {2024, 1, 6, 0, "t", ""}}},
        {vevent("SUMMARY:no start\r\n"), {}},
        // A date that does not exist gets no page.
        {vevent("DTSTART;VALUE=DATE:20241340\r\nSUMMARY:odd\r\n"), {}},
        {vevent("DTSTART;X-FOO=1:20240105\r\nSUMMARY:unknown parameter\r\n"), {}},
        {vevent("DESCRIPTION:d\r\n 2\r\nSUMMARY:a\r\nSUMMARY:b\r\n \\, c\r\nDTSTART;VALUE=DATE:20240105\r\n"),
         {{2024, 1, 5, 0, "b, c", "d2"}}},
        // An alarm's lines leave the event alone, also when unclosed.
        {vevent("DTSTART;VALUE=DATE:20240105\r\nSUMMARY:own\r\nDESCRIPTION:mine\r\nBEGIN:VALARM\r\n"
                "DESCRIPTION:Alarm notification\r\nSUMMARY:Alarm\r\n  folded\r\nDTSTART:19990101\r\nEND:VALARM\r\n"),
         {{2024, 1, 5, 0, "own", "mine"}}},
        {"BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240105\r\nSUMMARY:a\r\nBEGIN:VALARM\r\nEND:VEVENT\r\n" +
             vevent("DTSTART;VALUE=DATE:20240106\r\nSUMMARY:b\r\n"),
         {{2024, 1, 5, 0, "a", ""}, {2024, 1, 6, 0, "b", ""}}},
        // A new event ends the one in hand; so does the end of the text.
        {"BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240105\r\nSUMMARY:a\r\nDESCRIPTION:x\r\n" +
             vevent("DTSTART;VALUE=DATE:20240106\r\nSUMMARY:b\r\n") +
             "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240107\r\nSUMMARY:c\r\n folded",
         {{2024, 1, 5, 0, "a", "x"}, {2024, 1, 6, 0, "b", ""}, {2024, 1, 7, 0, "cfolded", ""}}},
        {vevent("DTSTART;VALUE=DATE:20240105\r\nSUMMARY:fold\r\n ed\r\n"), {{2024, 1, 5, 0, "folded", ""}}},
        // Other components are passed over whole.
        {"BEGIN:VTODO\r\nDTSTART;VALUE=DATE:20240105\r\nSUMMARY:todo\r\nEND:VTODO\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(pages(c.text), c.want) << c.text;
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(IcalReaderTest, CardHeadersCarryTheStartDateAndRepeat) {
    const std::vector<std::tuple<std::string, std::string, int64_t>> rules = {
        {"FREQ=WEEKLY;INTERVAL=2", "毎隔週", 5},   {"INTERVAL=2;FREQ=WEEKLY", "毎週", 5},
        {"FREQ=YEARLY;INTERVAL=2", "繰り返しなし", 5}, {"FREQ=WEEKLY;INTERVAL=3", "繰り返しなし", 5},
        {"FREQ=DAILY", "繰り返しなし", 5},         {"", "繰り返しなし", 5},
        {"freq=monthly", "毎月", 5},               {"FREQ=MONTHLY;INTERVAL=2", "毎隔月", 5},
        {"FREQ=YEARLY;COUNT=3;UNTIL=20250101", "毎年", 5},
        {"FREQ=WEEKLY;BYDAY=MO", "毎週", 5},       {"FREQ=WEEKLY;BYDAY=MO,WE", "毎週", 5},
        {"FREQ=MONTHLY;BYDAY=2TU", "毎月", 34},    {"FREQ=MONTHLY;BYDAY=2TU,4TU", "毎月", 34},
        {"FREQ=MONTHLY;BYDAY=-1SU", "毎月", 5},    {"FREQ=MONTHLY;BYDAY=2", "毎月", 5},
        {"BYDAY=", "繰り返しなし", 5},
    };
    for (const auto& [rrule, name, day] : rules) {
        int64_t y = 0, m = 0, d = 0;
        EXPECT_EQ(iCal::SetCardDB2("20240105T093000", rrule, y, m, d),
                  "出来事\t2024\t01\t05\t一時停止なし\t未完了\t" + name + "\t繰り上げなし\t予告なし\t0")
            << rrule;
        EXPECT_EQ(d, day) << rrule;
    }
    int64_t y = 0, m = 0, d = 0;
    EXPECT_EQ(iCal::SetCardDB2("2024", "", y, m, d), "出来事\t2024\t\t\t一時停止なし\t未完了\t繰り返しなし\t繰り上げなし\t予告なし\t0");

    // Pages: years outside 1995-2039 add none; a moved date is written out.
    loadSampleTable();
    ical.run().options = IcsOptions{true, true, false, 0};
    const std::string text =
        vevent("DTSTART;VALUE=DATE:19941231\r\nSUMMARY:old\r\n") + vevent("DTSTART;VALUE=DATE:20400101\r\nSUMMARY:late\r\n") +
        vevent("DTSTART;TZID=America/New_York:20240131T200000\r\nSUMMARY:call\r\nDESCRIPTION:agenda\r\n") +
        vevent("DTSTART;TZID=America/New_York:20391231T230000\r\nSUMMARY:too late\r\n") +
        vevent("DTSTART;TZID=Asia/Tokyo:20240109T100000\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU\r\nSUMMARY:nth\r\n") +
        vevent("DTSTART;VALUE=DATE-TIME;TZID=America/New_York:20240105T100000\r\nSUMMARY:first parameter only\r\n") +
        vevent("DTSTART;TZID=\"America/New_York\":20240131T200000\r\nSUMMARY;LANGUAGE=en:quoted\r\n");
    prompts.answerDialog(platform::DialogResult::Cancel);  // the date-only events: 以後表示しない
    EXPECT_EQ(pages(text), (std::vector<Page>{{2024, 2, 1, 0, "call", "10:00:00\nagenda"},
                                              {2024, 1, 9, 3, "nth", "10:00:00\n"},
                                              {2024, 1, 5, 0, "first parameter only", "10:00:00\n"},
                                              {2024, 2, 1, 0, "quoted", "10:00:00\n"}}));
}

TEST_F(IcalReaderTest, AWeeklyRuleOverAListOfWeekdaysGivesAPagePerWeekdayFromItsFirstDate) {
    struct Case {
        std::string start, rrule;
        std::vector<std::array<int64_t, 4>> want;  // year, month, day, repeat of each page
    };
    // 2024-01-01 is a Monday.
    const std::vector<Case> cases = {
        {"20240101", "FREQ=WEEKLY;BYDAY=MO,WE,FR", {{2024, 1, 1, 1}, {2024, 1, 3, 1}, {2024, 1, 5, 1}}},
        {"20240101", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
         {{2024, 1, 1, 1}, {2024, 1, 2, 1}, {2024, 1, 3, 1}, {2024, 1, 4, 1}, {2024, 1, 5, 1}}},
        // A weekday whose first date lies past COUNT or UNTIL gets no page.
        {"20240101", "FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=2", {{2024, 1, 1, 1}, {2024, 1, 3, 1}}},
        {"20240102", "FREQ=WEEKLY;BYDAY=TU,TH;UNTIL=20240103", {{2024, 1, 2, 1}}},
        // The listed days before the start come in the week the rule steps to.
        {"20240104", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH", {{2024, 1, 4, 2}, {2024, 1, 15, 2}}},
        {"20240102", "FREQ=WEEKLY;BYDAY=MO,WE", {{2024, 1, 3, 1}, {2024, 1, 8, 1}}},
        // Ordinals and other frequencies keep one page on the start.
        {"20240109", "FREQ=MONTHLY;BYDAY=2TU,4TU", {{2024, 1, 9, 3}}},
        {"20240101", "FREQ=MONTHLY;BYDAY=MO,WE", {{2024, 1, 1, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<Page> want;
        for (const auto& [y, m, d, repeat] : c.want) want.push_back({y, m, d, repeat, "S", "D"});
        EXPECT_EQ(pages(vevent("DTSTART;VALUE=DATE:" + c.start + "\r\nRRULE:" + c.rrule +
                               "\r\nSUMMARY:S\r\nDESCRIPTION:D\r\n")),
                  want)
            << c.rrule;
    }
}

TEST_F(IcalReaderTest, ExporterFilesBecomeBoardsWithEveryEventOnItsDays) {
    loadSampleTable();
    ical.run().options = IcsOptions{true, true, true, 0};
    prompts.answerDialog(platform::DialogResult::Cancel);  // all-day events carry no time

    std::vector<Item> web;
    for (int d : {8, 15, 22, 29}) web.push_back({2024, 1, d, "プール教室"});
    for (int d : {5, 12, 19, 26}) web.push_back({2024, 2, d, "プール教室"});
    web.push_back({2024, 1, 10, "燃えるごみの日（地域の集積所へ朝８時までに出す）\n\n持ち物：\n・ごみ袋, 軍手;ほうき"});
    EXPECT_EQ(items(fixture("webcal_allday_weekly_alarm.ics")), web);

    // 09:00 in Berlin is 17:00 at GMT+9 until the last Sunday of March, then 16:00.
    const std::string sync = "Team sync\n\nWeekly sync with the Berlin office.\n\nAgenda in the shared folder.\n";
    EXPECT_EQ(items(fixture("desktop_zoned_weekly_count.ics")),
              (std::vector<Item>{{2024, 3, 19, "17:00:00\n" + sync}, {2024, 3, 26, "17:00:00\n" + sync},
                                 {2024, 4, 2, "16:00:00\n" + sync}, {2024, 4, 9, "16:00:00\n" + sync}}));

    // Second Tuesdays at 10:00 New York time: 00:00 the next day here, or
    // 23:00 the same day in summer time (from 10 March), lasting past
    // midnight (to 00:30) into the next day.
    std::vector<Item> board;
    for (auto [m, d] : std::vector<std::pair<int, int>>{{1, 9}, {2, 13}, {3, 12}, {4, 9}, {5, 14}, {6, 11}}) {
        const bool summer = m >= 3;
        board.push_back({2024, m, summer ? d : d + 1, (summer ? "23" : "00") + std::string(":00:00\nBoard meeting\n\nRoom 4B")});
        if (summer) board.push_back({2024, m, d + 1, "Board meeting\n\nRoom 4B"});
    }
    EXPECT_EQ(items(fixture("server_monthly_nth_until.ics")), board);

    std::vector<Item> birthdays;
    for (int y = 1995; y <= 2039; ++y) birthdays.push_back({y, 3, 15, "山田 花子の誕生日"});
    // A leap day: leap years only.
    for (int y = 1996; y <= 2036; y += 4) birthdays.push_back({y, 2, 29, "閏 太郎の誕生日"});
    for (int y = 2001; y <= 2039; ++y) birthdays.push_back({y, 12, 24, "Alexの誕生日"});
    EXPECT_EQ(items(fixture("birthdays_lf.ics")), birthdays);

    EXPECT_EQ(items(fixture("recurrence_id_exdate.ics")),
              (std::vector<Item>{{2024, 4, 1, "19:00:00\nヨガ"}, {2024, 4, 8, "19:00:00\nヨガ"},
                                 {2024, 4, 29, "19:00:00\nヨガ"}, {2024, 4, 23, "20:00:00\nヨガ（火曜に変更）"}}));

    // EXDATE values in UTC, one in winter and one in summer time: 08:00 and
    // 07:00 UTC are both 09:00 in Berlin, and leave out exactly those dates.
    EXPECT_EQ(items(fixture("desktop_utc_exdate.ics")),
              (std::vector<Item>{{2024, 3, 19, "17:00:00\nStandup"}, {2024, 4, 2, "16:00:00\nStandup"},
                                 {2024, 4, 16, "16:00:00\nStandup"}, {2024, 4, 23, "16:00:00\nStandup"}}));
    ASSERT_EQ(prompts.shown.size(), 1u);  // the time caution, answered once for the run
}

TEST_F(IcalReaderTest, ExporterFilesBecomeCardsWithOnePagePerEvent) {
    std::string all;
    for (const char* f : {"webcal_allday_weekly_alarm.ics", "desktop_zoned_weekly_count.ics",
                          "server_monthly_nth_until.ics", "birthdays_lf.ics", "recurrence_id_exdate.ics"})
        all += fixture(f);
    const std::string sync = "Weekly sync with the Berlin office.\n\nAgenda in the shared folder.\n";
    EXPECT_EQ(pages(all), (std::vector<Page>{
                              {2024, 1, 8, 1, "プール教室", ""},
                              {2024, 1, 10, 0, "燃えるごみの日（地域の集積所へ朝８時までに出す）", "持ち物：\n・ごみ袋, 軍手;ほうき"},
                              {2024, 3, 19, 1, "Team sync", sync},
                              {2024, 1, 9, 3, "Board meeting", "Room 4B"},
                              // A birthday from 1980 on its first date a card holds.
                              {1995, 3, 15, 5, "山田 花子の誕生日", ""},
                              {1996, 2, 29, 5, "閏 太郎の誕生日", ""},
                              {2001, 12, 24, 5, "Alexの誕生日", ""},
                              {2024, 4, 1, 1, "ヨガ", ""},
                              {2024, 4, 23, 0, "ヨガ（火曜に変更）", ""},
                          }));
}

// A card keeps every event whatever year it starts in: a repeating one
// that starts before 1995 gets its page on its first date inside the years
// a card holds (named only where the page's dates differ from the event's
// there); an event with no date inside them is counted and told after the
// save, as events without a start are.
TEST_F(IcalReaderTest, ACardPutsEventsThatStartOutsideItsYearsOnTheirFirstDateInside) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics"), card = home.home().child("out.qmcs");
    auto event = [](const std::string& summary, const std::string& lines) {
        return vevent("UID:" + summary + "\r\nSUMMARY:" + summary + "\r\n" + lines);
    };
    const std::string text =
        event("誕生日", "DTSTART;VALUE=DATE:19900512\r\nRRULE:FREQ=YEARLY\r\n") +
        // Five days over the new year: a page for 1 January alone.
        event("旅行", "DTSTART;VALUE=DATE:19941230\r\nRRULE:FREQ=DAILY;COUNT=5\r\n") +
        event("同窓会", "DTSTART:19800301T180000\r\n") +
        // 1 January 1990 was a Monday; in 1995 the first Monday is the 2nd.
        event("朝会", "DTSTART;VALUE=DATE:19900101\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\n") +
        event("終わった会", "DTSTART;VALUE=DATE:19900101\r\nRRULE:FREQ=YEARLY;COUNT=3\r\n") +
        event("未来", "DTSTART;VALUE=DATE:20450101\r\nRRULE:FREQ=YEARLY\r\n") +
        event("会議", "DTSTART;VALUE=DATE:20240105\r\n");
    testsupport::writeTestFile(source, text);
    ASSERT_EQ(ical.Execute(source, card, true), iCal::Outcome::Saved);
    EXPECT_TRUE(card.exists());
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].text, "ページの日付がカレンダーと異なるイベントが1件あります。ページを確かめて下さい。");
    EXPECT_EQ(prompts.shown[0].explanation, kOnePageOnly + "\n「旅行」");
    EXPECT_EQ(prompts.shown[1].text, "日付が1995年〜2039年にないイベントが3件あったため、書類に入れませんでした。");
    EXPECT_EQ(prompts.shown[1].explanation, "「同窓会」\n「終わった会」\n「未来」");

    ical.BeginRun(IcsOptions{});
    EXPECT_EQ(pages(text), (std::vector<Page>{{1995, 5, 12, 5, "誕生日", ""},
                                              {1995, 1, 1, 0, "旅行", ""},
                                              {1995, 1, 2, 1, "朝会", ""},
                                              {1995, 1, 5, 1, "朝会", ""},
                                              {2024, 1, 5, 0, "会議", ""}}));
    EXPECT_EQ(ical.run().outsideYears.count, 3);
    EXPECT_EQ(named(), 1);

    // The page's header holds the date it was moved to.
    CardDB doc;
    doc.InitAppClassEx();
    ASSERT_EQ(ical.GetPutCard(event("誕生日", "DTSTART;VALUE=DATE:19900512\r\nRRULE:FREQ=YEARLY\r\n"), doc),
              iCal::ReadResult::Read);
    EXPECT_EQ(doc.page(0)->at(pgYear).toInt64(), 1995);

    // With local time on, the first date whose day in the machine's time
    // lies inside: 20:00 on 31 December 1994 in New York is 10:00 on
    // 1 January 1995 here.
    ical.BeginRun(IcsOptions{true, true, true, 0});
    loadSampleTable();
    EXPECT_EQ(pages(event("電話", "DTSTART;TZID=America/New_York:19941224T200000\r\nRRULE:FREQ=WEEKLY\r\n")),
              (std::vector<Page>{{1995, 1, 1, 1, "電話", "10:00:00\n"}}));
    EXPECT_EQ(named(), 0);
}

// A day a month or year lacks is no date: a yearly leap day from before the
// years gets its page on the first 29 February inside them, a monthly 31st
// on its first month that has one.
TEST_F(IcalReaderTest, ACardPageFromBeforeItsYearsGoesOnTheFirstRealDateInside) {
    ical.BeginRun(IcsOptions{});
    const std::string text =
        vevent("UID:leap\r\nSUMMARY:閏日\r\nDTSTART;VALUE=DATE:19920229\r\nRRULE:FREQ=YEARLY\r\n") +
        vevent("UID:end\r\nSUMMARY:月末\r\nDTSTART;VALUE=DATE:19941231\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31\r\n");
    EXPECT_EQ(pages(text), (std::vector<Page>{{1996, 2, 29, 5, "閏日", ""}, {1995, 1, 31, 3, "月末", ""}}));
}

TEST_F(IcalReaderTest, RunsSaveTheDocumentOrTellWhyNot) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics"), card = home.home().child("out.qmcs"),
                               board = home.home().child("out.qmbs");
    testsupport::writeTestFile(source, fixture("server_monthly_nth_until.ics"));
    EXPECT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    EXPECT_TRUE(board.exists());
    EXPECT_TRUE(prompts.shown.empty());
    // The card's page repeats without the rule's end: that is told.
    EXPECT_EQ(ical.Execute(source, card, true), iCal::Outcome::Saved);
    EXPECT_TRUE(card.exists());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "ページの日付がカレンダーと異なるイベントが1件あります。ページを確かめて下さい。");
    EXPECT_EQ(prompts.shown[0].explanation, kRepeatsOtherwise + "\n「Board meeting」");
    prompts.shown.clear();

    // Options come from the preferences: an unknown zone with local time
    // on is told once and leaves no document; the program goes on.
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 1;
    Globals::gPrefEx[Globals::gPrefEx_IcsLocalTime] = 1;
    testsupport::writeTestFile(source, vevent("DTSTART;TZID=Mars/Olympus:20240105T100000\r\nSUMMARY:a\r\n") +
                                           vevent("DTSTART;TZID=Mars/Olympus:20240106T100000\r\nSUMMARY:b\r\n"));
    const platform::FolderItem none = home.home().child("none.qmbs");
    EXPECT_EQ(ical.Execute(source, none, false), iCal::Outcome::Abandoned);
    EXPECT_EQ(ical.Execute(source, none, true), iCal::Outcome::Abandoned);
    EXPECT_FALSE(none.exists());
    EXPECT_EQ(prompts.messageBoxes(),
              (std::vector<std::string>{"タイムゾーン「Mars/Olympus」に未対応です。変換のチェックを外して再度実行して下さい。",
                                        "タイムゾーン「Mars/Olympus」に未対応です。変換のチェックを外して再度実行して下さい。"}));

    prompts.shown.clear();
    testsupport::writeTestFile(source, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(ical.Execute(source, none, true), iCal::Outcome::NoEvents);
    EXPECT_EQ(ical.Execute(source, none, false), iCal::Outcome::NoEvents);
    EXPECT_EQ(ical.Execute(home.home().child("missing.ics"), none, false), iCal::Outcome::Unreadable);
    EXPECT_FALSE(none.exists());
    EXPECT_EQ(prompts.messageBoxes(), (std::vector<std::string>{"イベントが見つからないので、カードを生成できません。",
                                                                "イベントが見つからないので、ボードを生成できません。",
                                                                "入力ファイルを取得できませんでした。"}));
}

namespace {
// Asks the run to stop when the first caution comes up, as a user would
// from the window while a long conversion runs.
struct CancellingPrompts : platform::ScopedScriptedPrompts {
    platform::CancelToken token;
    platform::DialogResult showDialog(platform::WindowRef parent, const platform::DialogSpec& spec) override {
        token.cancel();
        return ScopedScriptedPrompts::showDialog(parent, spec);
    }
};
} // namespace

TEST_F(IcalReaderTest, AStoppedRunWritesNothingAndSaysNothing) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    CancellingPrompts cancelling;
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 1;
    const platform::FolderItem source = home.home().child("in.ics"), target = home.home().child("out.qmbs");
    // The date-only second event brings the time caution, and with it the stop.
    testsupport::writeTestFile(source, vevent("DTSTART:20240105T100000\r\nSUMMARY:a\r\n") +
                                           vevent("DTSTART;VALUE=DATE:20240106\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:b\r\n") +
                                           vevent("DTSTART;VALUE=DATE:20240107\r\nSUMMARY:c\r\n"));
    for (const bool isCard : {false, true}) {
        iCal stopping(nullptr, importer::RunControl(&cancelling.token, nullptr));
        EXPECT_EQ(stopping.Execute(source, target, isCard), iCal::Outcome::Stopped);
        EXPECT_TRUE(stopping.run().stopped);
        EXPECT_FALSE(target.exists());
        cancelling.token.reset();
    }
    EXPECT_TRUE(cancelling.messageBoxes().empty());
    EXPECT_EQ(cancelling.shown.size(), 2u);  // the time caution of each run

    // A run of its own with no stop asked converts the same text.
    cancelling.answerDialog(platform::DialogResult::Cancel);
    platform::CancelToken untouched;
    iCal next(nullptr, importer::RunControl(&untouched, nullptr));
    EXPECT_EQ(next.Execute(source, target, false), iCal::Outcome::Saved);
}

// A calendar whose first event comes after a long folded line (a large
// attachment, a time-zone block) and a mention of a changed instance: the
// run is polled while that preamble is read, so a stop asked for there ends
// the run before any event; unasked, the same text is read whole.
TEST_F(IcalReaderTest, TheLinesBeforeTheFirstEventArePolledAndAStopThereReadsNoEvent) {
    std::string text = "BEGIN:VCALENDAR\r\nX-ATTACH:";
    for (int piece = 0; piece < 20000; ++piece) text += std::string(72, 'a') + "\r\n ";
    text += "b\r\nX-NOTE:RECURRENCE-ID\r\n" + vevent("DTSTART;VALUE=DATE:20240503\r\nSUMMARY:会議\r\n") +
            "END:VCALENDAR\r\n";
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        platform::CancelToken token;
        int polls = 0;
        // A stop asked for at the hundredth poll: within the preamble only
        // when that is read with polls along it.
        iCal run(nullptr, importer::RunControl(&token, [&] {
                     if (++polls == 100 && stop) token.cancel();
                 }));
        BoardDB board;
        board.InitAppBclassEx();
        EXPECT_EQ(run.GetPutBoard(text, board), stop ? iCal::ReadResult::Stopped : iCal::ReadResult::Read);
        EXPECT_EQ(testsupport::ItemsOnDays(board).size(), stop ? 0u : 1u);
        if (stop) EXPECT_EQ(polls, 100);
    }
}

TEST_F(IcalReaderTest, CardsKeepTheirPagesAndTellOnceWhichRepeatsThePagesDoNotCarry) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics"), card = home.home().child("out.qmcs"),
                               board = home.home().child("out.qmbs");
    auto repeating = [](const std::string& summary, const std::string& start, const std::string& more) {
        return vevent("UID:" + summary + "\r\nSUMMARY:" + summary + "\r\nDTSTART;VALUE=DATE:" + start + "\r\n" + more);
    };
    // None carried: the weekday list loses a cancelled instance (which
    // makes no page), and a page repeats monthly on its day of the month,
    // not on an n-th weekday.
    const std::string text = repeating("朝会", "20240101", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n") +
                             repeating("第2火曜", "20240109", "RRULE:FREQ=MONTHLY;BYDAY=2TU\r\n") +
                             repeating("定例", "20240109", "RRULE:FREQ=MONTHLY;BYDAY=2TU,4TU\r\n") +
                             repeating("月末締め", "20240131", "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1\r\n") +
                             repeating("研修", "20240610", "RRULE:FREQ=DAILY;COUNT=3\r\n") +
                             repeating("夏時間", "20240331", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n") +
                             repeating("三週ごと", "20240102", "RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,SA\r\n") +
                             repeating("支払日", "20240101", "RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15\r\n") +
                             repeating("追加日", "20240105", "RDATE;VALUE=DATE:20240201,20240301\r\n") +
                             vevent("UID:朝会\r\nSUMMARY:休み\r\nDTSTART;VALUE=DATE:20240108\r\n"
                                    "RECURRENCE-ID;VALUE=DATE:20240108\r\nSTATUS:CANCELLED\r\n");
    testsupport::writeTestFile(source, text);
    ASSERT_EQ(ical.Execute(source, card, true), iCal::Outcome::Saved);
    ASSERT_EQ(prompts.shown.size(), 1u);
    const platform::ScriptedPrompts::Shown& told = prompts.shown[0];
    EXPECT_EQ(told.kind, platform::ScriptedPrompts::Kind::Dialog);
    EXPECT_EQ(told.text, "ページの日付がカレンダーと異なるイベントが9件あります。ページを確かめて下さい。");
    // Grouped by what the pages do: repeat otherwise than the event, or
    // one page that does not repeat.
    EXPECT_EQ(told.explanation, kRepeatsOtherwise + "\n「朝会」\n「第2火曜」\n「定例」\n「月末締め」\n「夏時間」\nほか1件\n\n" +
                                    kOnePageOnly + "\n「研修」\n「三週ごと」\n「追加日」");
    EXPECT_EQ(told.buttons, (std::vector<std::string>{"閉じる"}));

    // Today's pages all the same: one per listed weekday, one per event.
    CardDB doc;
    doc.InitAppClassEx();
    ASSERT_EQ(ical.GetPutCard(text, doc), iCal::ReadResult::Read);
    std::vector<std::string> titles;
    for (int64_t i = 0; i < doc.pMxPage; ++i) titles.push_back(doc.page(i)->at(pgTitle).toText());
    EXPECT_EQ(titles, (std::vector<std::string>{"朝会", "朝会", "第2火曜", "定例", "月末締め", "研修", "夏時間",
                                                "三週ごと", "支払日", "追加日"}));

    // Boards place them all and say nothing; cards of carried rules neither.
    prompts.shown.clear();
    EXPECT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    testsupport::writeTestFile(source, repeating("朝会", "20240101", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n"));
    EXPECT_EQ(ical.Execute(source, card, true), iCal::Outcome::Saved);
    EXPECT_TRUE(prompts.shown.empty());
}

// A rule no stepper reads exactly (week numbers of a rule finer than a
// day, a frequency no calendar knows) is placed on its first date, and a
// board names it after the save, as a card does.
TEST_F(IcalReaderTest, BoardsNameTheRulesTheyPlaceOnTheirFirstDateAlone) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics"), board = home.home().child("out.qmbs");
    auto event = [](const std::string& summary, const std::string& rule) {
        return vevent("UID:" + summary + "\r\nSUMMARY:" + summary + "\r\nDTSTART:20240105T090000\r\nRRULE:" + rule +
                      "\r\n");
    };
    const std::string text = event("週番号", "FREQ=HOURLY;BYWEEKNO=1") + event("隔週", "FREQ=FORTNIGHTLY") +
                             event("三日", "FREQ=DAILY;COUNT=3") +
                             event("選ぶ", "FREQ=HOURLY;BYMINUTE=0,20,40;BYSECOND=0,30;BYSETPOS=3;COUNT=2");
    testsupport::writeTestFile(source, text);
    ASSERT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "繰り返しの規則を読み取れないイベントが2件あります。");
    EXPECT_EQ(prompts.shown[0].explanation, "次のイベントは、規則を使わずに開始日にだけ置きました。\n「週番号」\n「隔週」");
    EXPECT_EQ(items(text), (std::vector<Item>{{2024, 1, 5, "週番号\n\n隔週\n\n三日\n\n選ぶ"},
                                              {2024, 1, 6, "三日"},
                                              {2024, 1, 7, "三日"}}));
}

// A page repeats by one code without end: every event whose dates its page
// does not give is named, and only those.
TEST_F(IcalReaderTest, TheCardMessageNamesEveryEventWhosePageRepeatsDifferently) {
    struct Case {
        std::string start, more;
        bool named;
        bool newYorkToTokyo = false;  // time line and local time on, the machine at GMT+9
    };
    const std::vector<Case> cases = {
        {"DTSTART;VALUE=DATE:20240105", "", false},
        {"DTSTART;VALUE=DATE:20240105", "RRULE:FREQ=WEEKLY\r\n", false},
        {"DTSTART;VALUE=DATE:20240105", "RRULE:FREQ=WEEKLY;COUNT=4\r\n", true},
        {"DTSTART;VALUE=DATE:20240105", "RRULE:FREQ=WEEKLY;UNTIL=20240301\r\n", true},
        {"DTSTART;VALUE=DATE:20240105", "RRULE:FREQ=WEEKLY\r\nEXDATE;VALUE=DATE:20240112\r\n", true},
        {"DTSTART;VALUE=DATE:20240127", "RRULE:FREQ=MONTHLY;BYMONTHDAY=27\r\n", false},
        {"DTSTART;VALUE=DATE:20240303", "RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=3\r\n", false},
        {"DTSTART;VALUE=DATE:20240303", "RRULE:FREQ=DAILY;COUNT=1\r\n", false},
        {"DTSTART;VALUE=DATE:20240303", "RRULE:FREQ=DAILY;COUNT=2\r\n", true},
        // A start the rule does not hold is no date of it (as on boards):
        // the page goes on the 26th of February and repeats monthly.
        {"DTSTART;VALUE=DATE:20240127", "RRULE:FREQ=MONTHLY;BYMONTHDAY=26\r\n", false},
        {"DTSTART;VALUE=DATE:20240105", "RRULE:FREQ=MONTHLY;BYDAY=1FR\r\n", true},
        // A rule of many dates a day: a page on its start alone. A rule no
        // stepper reads (week numbers of an hourly rule): its first date only.
        {"DTSTART:20240105T090000", "RRULE:FREQ=HOURLY;BYMINUTE=0,30;BYSETPOS=2\r\n", true},
        {"DTSTART:20240105T090000", "RRULE:FREQ=HOURLY;BYWEEKNO=1\r\n", true},
        // 19:00 New York is 09:00 the next day in Tokyo: a weekly page moves
        // with every date, a page on the first Thursday's day does not.
        {"DTSTART;TZID=America/New_York:20240104T190000", "RRULE:FREQ=WEEKLY\r\n", false, true},
        {"DTSTART;TZID=America/New_York:20240104T190000", "RRULE:FREQ=MONTHLY;BYDAY=1TH\r\n", true, true},
        {"DTSTART;TZID=America/New_York:20240115T190000", "RRULE:FREQ=MONTHLY\r\n", false, true},
        {"DTSTART;TZID=America/New_York:20240115T100000", "RRULE:FREQ=MONTHLY\r\n", false, true},
    };
    for (const Case& c : cases) {
        ical.BeginRun(IcsOptions{c.newYorkToTokyo, c.newYorkToTokyo, false, 0});
        if (c.newYorkToTokyo) loadSampleTable();
        pages(vevent("UID:x\r\nSUMMARY:s\r\n" + c.start + "\r\n" + c.more));
        EXPECT_EQ(named(), c.named ? 1 : 0) << c.start << " " << c.more;
    }
    // A cancelled instance leaves its date out of the series.
    ical.BeginRun(IcsOptions{});
    pages(vevent("UID:w\r\nSUMMARY:s\r\nDTSTART;VALUE=DATE:20240105\r\nRRULE:FREQ=WEEKLY\r\n") +
          vevent("UID:w\r\nSUMMARY:休\r\nDTSTART;VALUE=DATE:20240112\r\nRECURRENCE-ID;VALUE=DATE:20240112\r\n"
                 "STATUS:CANCELLED\r\n"));
    EXPECT_EQ(named(), 1);
}

// One calendar through a card and a board: whole cancelled events and
// events neither document can hold are counted and named after the save;
// the card notice says, for each event it names, whether its page repeats
// otherwise than the event or is one page that does not repeat; an event
// that starts before 1995 and lasts into it goes on its first day inside.
TEST_F(IcalReaderTest, CancelledEventsAndEventsWithoutADateInTheYearsAreNamedAndCardPagesToldAsTheyAre) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics"), card = home.home().child("out.qmcs"),
                               board = home.home().child("out.qmbs");
    auto event = [](const std::string& summary, const std::string& lines) {
        return vevent("UID:" + summary + "\r\nSUMMARY:" + summary + "\r\n" + lines);
    };
    const std::string text =
        event("同窓会", "DTSTART;VALUE=DATE:19900512\r\n") + event("未来の会", "DTSTART:20450101T100000\r\n") +
        event("中止になった歯医者", "DTSTART;VALUE=DATE:20150505\r\nSTATUS;X-NOTE=a:cancelled \r\n") +
        event("週例", "DTSTART;VALUE=DATE:20010104\r\nRRULE:FREQ=WEEKLY;UNTIL=20030130\r\n") +
        event("授業", "DTSTART;VALUE=DATE:19950410\r\nRRULE:FREQ=WEEKLY;COUNT=20\r\n") +
        event("成人の日", "DTSTART;VALUE=DATE:20000110\r\nRRULE:FREQ=YEARLY;BYMONTH=1;BYDAY=2MO\r\n") +
        // A repeat that ended before 1995 has no date a document holds.
        event("昔の講座", "DTSTART;VALUE=DATE:19900105\r\nRRULE:FREQ=WEEKLY;UNTIL=19931231\r\n") +
        event("研修", "DTSTART;VALUE=DATE:20240610\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
        event("旅行", "DTSTART;VALUE=DATE:19941230\r\nDTEND;VALUE=DATE:19950107\r\n") +
        event("夜行バス", "DTSTART:19941231T220000\r\nDTEND:19950101T060000\r\n") +
        event("除夜", "DTSTART:19941231T220000\r\nDTEND:19950101T000000\r\n") +
        event("初日の出", "DTSTART:19941231T230000\r\nDURATION:PT8H\r\n") +
        event("年越し", "DTSTART;VALUE=DATE:20391231\r\nDTEND;VALUE=DATE:20400102\r\n") +
        event("開校記念", "DTSTART;VALUE=DATE:19800301\r\n") + event("閉校", "DTSTART:20400301T090000\r\n") +
        event("会議", "DTSTART;VALUE=DATE:20240105\r\n") +
        event("中止の打ち合わせ", "STATUS:CANCELLED\r\nDTSTART:20240105T100000\r\nRRULE:FREQ=WEEKLY\r\n");
    testsupport::writeTestFile(source, text);
    const std::string cancelled = "中止になった（STATUS:CANCELLED）イベントが2件あったため、書類に入れませんでした。";
    const std::string outside = "日付が1995年〜2039年にないイベントが6件あったため、書類に入れませんでした。";
    const std::string outsideNames = "「同窓会」\n「未来の会」\n「昔の講座」\n「除夜」\n「開校記念」\nほか1件";

    ASSERT_EQ(ical.Execute(source, card, true), iCal::Outcome::Saved);
    ASSERT_EQ(prompts.shown.size(), 3u);
    EXPECT_EQ(prompts.shown[0].text, "ページの日付がカレンダーと異なるイベントが7件あります。ページを確かめて下さい。");
    EXPECT_EQ(prompts.shown[0].explanation, kRepeatsOtherwise + "\n「週例」\n「授業」\n「成人の日」\n\n" + kOnePageOnly +
                                                "\n「研修」\n「旅行」\n「夜行バス」\n「初日の出」");
    EXPECT_EQ(prompts.shown[1].text, cancelled);
    EXPECT_EQ(prompts.shown[1].explanation, "「中止になった歯医者」\n「中止の打ち合わせ」");
    EXPECT_EQ(prompts.shown[2].text, outside);
    EXPECT_EQ(prompts.shown[2].explanation, outsideNames);
    ical.BeginRun(IcsOptions{});
    EXPECT_EQ(pages(text), (std::vector<Page>{{2001, 1, 4, 1, "週例", ""},
                                              {1995, 4, 10, 1, "授業", ""},
                                              {2000, 1, 10, 5, "成人の日", ""},
                                              {2024, 6, 10, 0, "研修", ""},
                                              {1995, 1, 1, 0, "旅行", ""},
                                              {1995, 1, 1, 0, "夜行バス", ""},
                                              {1995, 1, 1, 0, "初日の出", ""},
                                              {2039, 12, 31, 0, "年越し", ""},
                                              {2024, 1, 5, 0, "会議", ""}}));

    // The board tells the same events left out, in the same words.
    prompts.shown.clear();
    ASSERT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].text, cancelled);
    EXPECT_EQ(prompts.shown[1].text, outside);
    EXPECT_EQ(prompts.shown[1].explanation, outsideNames);
    ical.BeginRun(IcsOptions{});
    std::vector<Item> edges;
    for (const Item& i : items(text)) {
        EXPECT_EQ(i.text.find("中止"), std::string::npos) << i;
        if (i.year == 1995 && i.month == 1) edges.push_back(i);
        if (i.year == 2039 && i.month == 12) edges.push_back(i);
    }
    EXPECT_EQ(edges, (std::vector<Item>{{1995, 1, 1, "旅行\n\n夜行バス\n\n初日の出"}, {1995, 1, 2, "旅行"}, {1995, 1, 3, "旅行"},
                                        {1995, 1, 4, "旅行"}, {1995, 1, 5, "旅行"}, {1995, 1, 6, "旅行"},
                                        {2039, 12, 31, "年越し"}}));

    // With this year only, a repeat with no date in it is told with the
    // years the board's repeats go on; single events keep their days.
    prompts.shown.clear();
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 1;
    ASSERT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    ASSERT_EQ(prompts.shown.size(), 3u);
    EXPECT_EQ(prompts.shown[1].text, "日付が1995年〜2039年にないイベントが5件あったため、書類に入れませんでした。");
    EXPECT_EQ(prompts.shown[1].explanation, "「同窓会」\n「未来の会」\n「除夜」\n「開校記念」\n「閉校」");
    EXPECT_EQ(prompts.shown[2].text, "日付が2025年にない繰り返しのイベントが4件あったため、書類に入れませんでした。");
    EXPECT_EQ(prompts.shown[2].explanation, "「週例」\n「授業」\n「昔の講座」\n「研修」");
}

namespace {

// The days (YYYYMMDD, in order) whose item holds summary as one of its
// texts.
std::vector<std::string> daysOf(const std::vector<Item>& items, const std::string& summary) {
    std::vector<std::string> out;
    for (const Item& i : items) {
        for (size_t at = 0; at <= i.text.size();) {
            const size_t end = std::min(i.text.find("\n\n", at), i.text.size());
            if (i.text.compare(at, end - at, summary) == 0) {
                char day[16];
                std::snprintf(day, sizeof day, "%04d%02d%02d", int(i.year), int(i.month), int(i.day));
                out.push_back(day);
            }
            at = end + 2;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> firstOf(std::vector<std::string> days, size_t n) {
    days.resize(std::min(days.size(), n));
    return days;
}

// Each message shown, its text and explanation.
using Told = std::vector<std::pair<std::string, std::string>>;
Told told(const platform::ScopedScriptedPrompts& prompts) {
    Told out;
    for (const auto& s : prompts.shown) out.emplace_back(s.text, s.explanation);
    return out;
}

} // namespace

// The shapes mail programs write, through a card and a board: a card page
// stands on the event's first date (a left-out, cancelled or moved first
// meeting is none of its dates), and the card notice compares each event's
// pages with its dates over every year a card holds, naming only the events
// whose pages differ. A start on a day that does not exist places nothing
// and is named. The years option keeps a board's repeats, extra dates
// included, in the years it chooses; cards hold every year whatever it says.
TEST_F(IcalReaderTest, PagesStandOnTheFirstRealDateAndTheNoticeComparesEveryYear) {
    Globals::gYY = 2026;
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics"), card = home.home().child("out.qmcs"),
                               board = home.home().child("out.qmbs");
    auto event = [](const std::string& summary, const std::string& lines) {
        return vevent("UID:" + summary + "\r\nSUMMARY:" + summary + "\r\n" + lines);
    };
    const std::string tokyo = "DTSTART;TZID=Asia/Tokyo:";
    const std::string text =
        // Dates more than nine years apart.
        event("十年ごと", "DTSTART;VALUE=DATE:20260811\r\nRRULE:FREQ=YEARLY;INTERVAL=10\r\n") +
        event("八年ごと", "DTSTART;VALUE=DATE:19900315\r\nRRULE:FREQ=YEARLY;INTERVAL=8\r\n") +
        // First dates left out: by EXDATE, cancelled, moved.
        event("研修", "DTSTART;VALUE=DATE:20261207\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEXDATE;VALUE=DATE:20261207\r\n") +
        event("週次", tokyo + "20261201T100000\r\nRRULE:FREQ=WEEKLY\r\n") +
        vevent("UID:週次\r\nSUMMARY:週次\r\n" + tokyo +
               "20261201T100000\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20261201T100000\r\nSTATUS:CANCELLED\r\n") +
        event("定例", tokyo + "20261202T150000\r\nRRULE:FREQ=WEEKLY\r\n") +
        vevent("UID:定例\r\nSUMMARY:定例（移動）\r\n" + tokyo +
               "20261203T150000\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20261202T150000\r\n") +
        // Extra dates alone, some in the next year; a start after 2039
        // with an extra date inside the years.
        event("月例", "DTSTART;VALUE=DATE:20261105\r\nRDATE;VALUE=DATE:20261203,20270107,20270204\r\n") +
        event("未来の追加日", "DTSTART;VALUE=DATE:20410424\r\nRDATE;VALUE=DATE:20390406\r\n") +
        // Days that do not exist.
        event("2月30日", "DTSTART;VALUE=DATE:20250230\r\n") + event("4月31日", "DTSTART:20250431T100000\r\n") +
        event("閏日", "DTSTART;VALUE=DATE:20250229\r\n");
    testsupport::writeTestFile(source, text);
    const std::string noSuchDate = "開始日（DTSTART）が存在しない日付のイベントが3件あったため、書類に入れませんでした。";
    const std::string noSuchDateNames = "「2月30日」\n「4月31日」\n「閏日」";
    const std::vector<Page> wantPages = {{2026, 8, 11, 0, "十年ごと", ""},     {1998, 3, 15, 0, "八年ごと", ""},
                                         {2026, 12, 8, 0, "研修", ""},         {2026, 12, 8, 1, "週次", ""},
                                         {2026, 12, 9, 1, "定例", ""},         {2026, 12, 3, 0, "定例（移動）", ""},
                                         {2026, 11, 5, 0, "月例", ""},         {2039, 4, 6, 0, "未来の追加日", ""}};

    // Cards: the same with this year only chosen for boards.
    for (const int64_t years : {0, 1}) {
        SCOPED_TRACE(years);
        Globals::gPrefEx[Globals::gPrefEx_IcsYears] = years;
        prompts.shown.clear();
        ASSERT_EQ(ical.Execute(source, card, true), iCal::Outcome::Saved);
        ASSERT_EQ(prompts.shown.size(), 2u);
        EXPECT_EQ(prompts.shown[0].text, "ページの日付がカレンダーと異なるイベントが4件あります。ページを確かめて下さい。");
        EXPECT_EQ(prompts.shown[0].explanation, kOnePageOnly + "\n「十年ごと」\n「八年ごと」\n「研修」\n「月例」");
        EXPECT_EQ(prompts.shown[1].text, noSuchDate);
        EXPECT_EQ(prompts.shown[1].explanation, noSuchDateNames);
        ical.BeginRun(IcsOptions{false, false, false, years});
        EXPECT_EQ(pages(text), wantPages);
    }

    // Boards, every year: each date once, none on a day that does not exist.
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 0;
    prompts.shown.clear();
    ASSERT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, noSuchDate);
    EXPECT_EQ(prompts.shown[0].explanation, noSuchDateNames);
    ical.BeginRun(IcsOptions{});
    std::vector<Item> all = items(text);
    using Days = std::vector<std::string>;
    EXPECT_EQ(daysOf(all, "十年ごと"), (Days{"20260811", "20360811"}));
    EXPECT_EQ(daysOf(all, "八年ごと"), (Days{"19980315", "20060315", "20140315", "20220315", "20300315", "20380315"}));
    EXPECT_EQ(daysOf(all, "研修"), (Days{"20261208", "20261209"}));
    EXPECT_EQ(firstOf(daysOf(all, "週次"), 2), (Days{"20261208", "20261215"}));
    EXPECT_EQ(firstOf(daysOf(all, "定例"), 2), (Days{"20261209", "20261216"}));
    EXPECT_EQ(daysOf(all, "定例（移動）"), (Days{"20261203"}));
    EXPECT_EQ(daysOf(all, "月例"), (Days{"20261105", "20261203", "20270107", "20270204"}));
    EXPECT_EQ(daysOf(all, "未来の追加日"), (Days{"20390406"}));
    for (const Item& i : all) EXPECT_TRUE(importer::ics::RealDate(i.year, i.month, i.day)) << i;

    // This year only: extra dates of the next year go too, and repeats with
    // no date this year are named with the year.
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 1;
    prompts.shown.clear();
    ASSERT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].text, noSuchDate);
    EXPECT_EQ(prompts.shown[1].text, "日付が2026年にない繰り返しのイベントが2件あったため、書類に入れませんでした。");
    EXPECT_EQ(prompts.shown[1].explanation, "「八年ごと」\n「未来の追加日」");
    ical.BeginRun(IcsOptions{false, false, false, 1});
    all = items(text);
    EXPECT_EQ(daysOf(all, "月例"), (Days{"20261105", "20261203"}));
    EXPECT_EQ(daysOf(all, "十年ごと"), (Days{"20260811"}));
    EXPECT_EQ(daysOf(all, "研修"), (Days{"20261208", "20261209"}));
    EXPECT_EQ(daysOf(all, "週次").back(), "20261229");
}

// Dates from the event's start on, however the start and the rule meet;
// timed events on every day they last; one-offs and series whose meetings
// were all moved, cancelled or left out; starts on days that do not exist.
// Each message names only events it is true of, on cards and boards.
TEST_F(IcalReaderTest, NoDateBeforeTheStartSpansOnEveryDayAndEveryMessageTrue) {
    Globals::gYY = 2026;
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics"), card = home.home().child("out.qmcs"),
                               board = home.home().child("out.qmbs");
    auto event = [](const std::string& summary, const std::string& lines, const std::string& uid = "") {
        return vevent("UID:" + (uid.empty() ? summary : uid) + "\r\nSUMMARY:" + summary + "\r\n" + lines);
    };
    auto moved = [&](const std::string& uid, const std::string& from, const std::string& to) {
        return event(uid + "（移動）", "DTSTART:" + to + "\r\nRECURRENCE-ID:" + from + "\r\n", uid);
    };
    auto cancelled = [&](const std::string& uid, const std::string& at) {
        return event(uid, "DTSTART:" + at + "\r\nRECURRENCE-ID:" + at + "\r\nSTATUS:CANCELLED\r\n", uid);
    };
    const std::string text =
        // The start comes after the start month's second Tuesday.
        event("第2火曜", "DTSTART:20261215T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU;COUNT=3\r\n") +
        // Timed events over several days; an end at midnight.
        event("出張", "DTSTART:20261210T090000\r\nDTEND:20261212T170000\r\n") +
        event("夜行", "DTSTART:20261220T220000\r\nDTEND:20261222T000000\r\n") +
        // Series whose every meeting was moved, or cancelled.
        event("全部移動", "DTSTART:20261201T100000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n") +
        moved("全部移動", "20261201T100000", "20261202T100000") + moved("全部移動", "20261208T100000", "20261209T100000") +
        event("全部中止", "DTSTART:20261203T100000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n") +
        cancelled("全部中止", "20261203T100000") + cancelled("全部中止", "20261210T100000") +
        // One-offs whose only meeting was moved, cancelled or left out.
        event("面談", "DTSTART:20261214T100000\r\n") + moved("面談", "20261214T100000", "20261216T130000") +
        event("中止した会議", "DTSTART:20261217T100000\r\n") + cancelled("中止した会議", "20261217T100000") +
        event("除いた会議", "DTSTART:20261218T100000\r\nEXDATE:20261218T100000\r\n") +
        // Starts on a day that does not exist: a daily rule places nothing,
        // a monthly one on the 30th has its real dates.
        event("2月30日から毎日", "DTSTART:20250230T090000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
        event("2月30日から毎月", "DTSTART:20250230T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=30;COUNT=2\r\n") +
        // A weekday list with an extra date on a weekday it does not list,
        // before the first Saturday.
        event("木土", "DTSTART:20261203T190000\r\nRRULE:FREQ=WEEKLY;BYDAY=TH,SA\r\nRDATE:20261204T190000\r\n");
    testsupport::writeTestFile(source, text);
    const std::string cancelledText = "中止になった（STATUS:CANCELLED）イベントが3件あったため、書類に入れませんでした。";
    const std::string cancelledNames = "「全部中止」\n「中止した会議」\n「除いた会議」";
    const std::string noSuchDate = "開始日（DTSTART）が存在しない日付のイベントが1件あったため、書類に入れませんでした。";

    // Cards: one page on a timed span's start; a moved meeting's page only;
    // a weekly page on each listed weekday's first date and the extra
    // date's own page.
    prompts.shown.clear();
    ASSERT_EQ(ical.Execute(source, card, true), iCal::Outcome::Saved);
    const Told leftOut = {{cancelledText, cancelledNames}, {noSuchDate, "「2月30日から毎日」"}};
    Told want = {{"ページの日付がカレンダーと異なるイベントが2件あります。ページを確かめて下さい。",
                  kRepeatsOtherwise + "\n「第2火曜」\n「2月30日から毎月」"}};
    want.insert(want.end(), leftOut.begin(), leftOut.end());
    EXPECT_EQ(told(prompts), want);
    ical.BeginRun(IcsOptions{});
    EXPECT_EQ(pages(text), (std::vector<Page>{{2027, 1, 12, 3, "第2火曜", ""},
                                             {2026, 12, 10, 0, "出張", ""},
                                             {2026, 12, 20, 0, "夜行", ""},
                                             {2026, 12, 2, 0, "全部移動（移動）", ""},
                                             {2026, 12, 9, 0, "全部移動（移動）", ""},
                                             {2026, 12, 16, 0, "面談（移動）", ""},
                                             {2025, 3, 30, 3, "2月30日から毎月", ""},
                                             {2026, 12, 3, 1, "木土", ""},
                                             {2026, 12, 4, 0, "木土", ""},
                                             {2026, 12, 5, 1, "木土", ""}}));

    // Boards: the same messages but the card notice.
    prompts.shown.clear();
    ASSERT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    EXPECT_EQ(told(prompts), leftOut);
    ical.BeginRun(IcsOptions{});
    const std::vector<Item> all = items(text);
    using Days = std::vector<std::string>;
    EXPECT_EQ(daysOf(all, "第2火曜"), (Days{"20270112", "20270209", "20270309"}));
    EXPECT_EQ(daysOf(all, "出張"), (Days{"20261210", "20261211", "20261212"}));
    EXPECT_EQ(daysOf(all, "夜行"), (Days{"20261220", "20261221"}));
    EXPECT_EQ(daysOf(all, "全部移動"), Days{});
    EXPECT_EQ(daysOf(all, "全部移動（移動）"), (Days{"20261202", "20261209"}));
    EXPECT_EQ(daysOf(all, "面談"), Days{});
    EXPECT_EQ(daysOf(all, "面談（移動）"), (Days{"20261216"}));
    for (const std::string& none : {"全部中止", "中止した会議", "除いた会議", "2月30日から毎日"})
        EXPECT_EQ(daysOf(all, none), Days{}) << none;
    EXPECT_EQ(daysOf(all, "2月30日から毎月"), (Days{"20250330", "20250430"}));
    EXPECT_EQ(firstOf(daysOf(all, "木土"), 4), (Days{"20261203", "20261204", "20261205", "20261210"}));

    // With the time line, a span's first day has it and the others the
    // text alone.
    ical.BeginRun(IcsOptions{true, false, false, 0});
    EXPECT_EQ(items(event("出張", "DTSTART:20261210T090000\r\nDTEND:20261212T170000\r\n")), (std::vector<Item>{{2026, 12, 10, "09:00:00\n出張"}, {2026, 12, 11, "出張"}, {2026, 12, 12, "出張"}}));

    // A calendar whose only events lie outside the years names them, on
    // cards and boards, and makes no document.
    testsupport::writeTestFile(source, event("昔の会議", "DTSTART:19900105T100000\r\n") +
                                           event("遠い先の会議", "DTSTART:20450105T100000\r\n"));
    const platform::FolderItem none = home.home().child("none.qmcs");
    for (const bool isCard : {true, false}) {
        prompts.shown.clear();
        EXPECT_EQ(ical.Execute(source, none, isCard), iCal::Outcome::NoEvents);
        EXPECT_EQ(told(prompts), (Told{{"日付が1995年〜2039年にないイベントが2件あったため、書類に入れませんでした。",
                                        "「昔の会議」\n「遠い先の会議」"}}));
    }
    EXPECT_FALSE(none.exists());
}

namespace {

std::string eventOf(const std::string& summary, const std::string& lines, const std::string& uid = "") {
    return vevent("UID:" + (uid.empty() ? summary : uid) + "\r\nSUMMARY:" + summary + "\r\n" + lines);
}

// The days of each summary on a board (the texts of a day kept apart by an
// empty line), each with its time line when it has one ("20261210 18:00:00").
std::map<std::string, std::vector<std::string>> boardDays(const std::vector<Item>& items) {
    std::map<std::string, std::vector<std::string>> out;
    for (const Item& i : items) {
        char day[16];
        std::snprintf(day, sizeof day, "%04d%02d%02d", int(i.year), int(i.month), int(i.day));
        for (size_t at = 0; at <= i.text.size();) {
            const size_t end = std::min(i.text.find("\n\n", at), i.text.size());
            const std::string text = i.text.substr(at, end - at);
            const size_t line = text.find('\n');
            const bool timed = line == 8 && text[2] == ':';
            out[timed ? text.substr(line + 1) : text].push_back(std::string(day) + (timed ? " " + text.substr(0, 8) : ""));
            at = end + 2;
        }
    }
    for (auto& [summary, days] : out) std::sort(days.begin(), days.end());
    return out;
}

} // namespace

// A DTEND (of an event, or an extra date's period) with a zone of its own is
// read in that zone and turned into the start's; one in a zone nobody knows
// is read in the start's zone and the event named. With the time converted
// to the machine's (GMT+9), each date covers the days from its converted
// start to its converted end, the time line on the first; an end at local
// midnight covers no part of that day.
TEST_F(IcalReaderTest, ATimedEventCoversTheDaysFromItsStartToItsTrueEnd) {
    const std::string text =
        // Tokyo to New York: 13 hours, landing 07:00 the next day in Tokyo.
        eventOf("便", "DTSTART;TZID=Asia/Tokyo:20261210T180000\r\nDTEND;TZID=America/New_York:20261210T170000\r\n") +
        // Los Angeles 22:00 to Tokyo 05:00 two days later: 12:00 the next
        // day in Los Angeles.
        eventOf("帰国便", "DTSTART;TZID=America/Los_Angeles:20261210T220000\r\nDTEND;TZID=Asia/Tokyo:20261212T050000\r\n") +
        // Google's UTC overnight event, and one ending at Tokyo's midnight.
        eventOf("夜勤", "DTSTART:20261210T130000Z\r\nDTEND:20261210T220000Z\r\n") +
        eventOf("夕方", "DTSTART:20261218T100000Z\r\nDTEND:20261218T150000Z\r\n") +
        eventOf("NY", "DTSTART;TZID=America/New_York:20261214T120000\r\nDTEND;TZID=America/New_York:20261215T120000\r\n") +
        eventOf("シドニー", "DTSTART;TZID=Australia/Sydney:20261217T010000\r\nDTEND;TZID=Australia/Sydney:20261217T050000\r\n") +
        eventOf("会議", "DTSTART;TZID=Europe/Berlin:20261207T090000\r\nDTEND;TZID=Europe/Berlin:20261209T180000\r\n") +
        // Every date of a repeat, and an extra date's period ending in
        // another zone (New York 20:00 on the 20th is 10:00 on the 21st in
        // Tokyo; its end 12:00 on the 21st, 02:00 on the 22nd).
        eventOf("繰り返す夜勤", "DTSTART:20261224T130000Z\r\nDTEND:20261224T220000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n") +
        eventOf("期間", "DTSTART;TZID=Asia/Tokyo:20261201T090000\r\nDTEND;TZID=Asia/Tokyo:20261201T100000\r\n"
                       "RDATE;TZID=America/New_York;VALUE=PERIOD:20261220T200000/20261221T120000\r\n") +
        // An end in a zone nobody knows: read in the start's zone.
        eventOf("不明", "DTSTART;TZID=Asia/Tokyo:20261226T100000\r\nDTEND;TZID=Mars/Olympus:20261227T100000\r\n");
    using Days = std::vector<std::string>;

    // As written: the end turned into the start's zone.
    loadSampleTable();
    ical.BeginRun(IcsOptions{true, false, false, 0});
    ical.i_LoadTzone();
    Globals::gZuru = 9;
    auto days = boardDays(items(text));
    EXPECT_EQ(days["便"], (Days{"20261210 18:00:00", "20261211"}));
    EXPECT_EQ(days["帰国便"], (Days{"20261210 22:00:00", "20261211"}));
    EXPECT_EQ(days["夜勤"], (Days{"20261210 13:00:00"}));
    EXPECT_EQ(days["NY"], (Days{"20261214 12:00:00", "20261215"}));
    EXPECT_EQ(days["シドニー"], (Days{"20261217 01:00:00"}));
    EXPECT_EQ(days["会議"], (Days{"20261207 09:00:00", "20261208", "20261209"}));
    EXPECT_EQ(days["期間"], (Days{"20261201 09:00:00", "20261221 10:00:00", "20261222"}));
    EXPECT_EQ(days["不明"], (Days{"20261226 10:00:00", "20261227"}));
    EXPECT_EQ(ical.run().zonedAsStart.first, (std::vector<std::string>{"不明"}));
    EXPECT_EQ(ical.run().unzoned.count, 0);

    // In the machine's time.
    ical.BeginRun(IcsOptions{true, true, true, 0});
    ical.i_LoadTzone();
    Globals::gZuru = 9;
    days = boardDays(items(text));
    EXPECT_EQ(days["便"], (Days{"20261210 18:00:00", "20261211"}));
    EXPECT_EQ(days["夜勤"], (Days{"20261210 22:00:00", "20261211"}));
    EXPECT_EQ(days["夕方"], (Days{"20261218 19:00:00"}));
    EXPECT_EQ(days["NY"], (Days{"20261215 02:00:00", "20261216"}));
    EXPECT_EQ(days["シドニー"], (Days{"20261216 23:00:00", "20261217"}));
    EXPECT_EQ(days["会議"], (Days{"20261207 17:00:00", "20261208", "20261209", "20261210"}));
    EXPECT_EQ(days["繰り返す夜勤"], (Days{"20261224 22:00:00", "20261225 22:00:00", "20261226"}));
    EXPECT_EQ(days["期間"], (Days{"20261201 09:00:00", "20261221 10:00:00", "20261222"}));
}

// A repeat whose dates start before the years and last into them puts its
// days inside them, its left-out dates as for any other date; a one-off
// before them whose own instance was cancelled or moved is not placed
// again from a day inside.
TEST_F(IcalReaderTest, SpansFromBeforeTheYearsKeepTheirDaysInside) {
    const std::string text =
        // Weekly from 1994-12-01, 35 days each: the last (12-15) lasts to
        // 1995-01-19; without it (left out) the one of 12-08 to 01-12.
        eventOf("週例", "DTSTART:19941201T100000\r\nDTEND:19950105T120000\r\nRRULE:FREQ=WEEKLY;UNTIL=19941215T100000\r\n") +
        eventOf("除いた週例", "DTSTART:19941201T100000\r\nDTEND:19950105T120000\r\n"
                             "RRULE:FREQ=WEEKLY;UNTIL=19941215T100000\r\nEXDATE:19941215T100000\r\n") +
        // Meetings from 1990, each lasting three years and ten days.
        eventOf("長期", "DTSTART;VALUE=DATE:19920101\r\nDTEND;VALUE=DATE:19950111\r\nRRULE:FREQ=YEARLY;COUNT=1\r\n") +
        eventOf("毎年", "DTSTART:19900601T090000\r\nDURATION:P1700D\r\nRRULE:FREQ=YEARLY;COUNT=2\r\n") +
        // One-offs lasting into 1995 whose meeting was cancelled, or moved.
        eventOf("中止", "DTSTART:19941231T200000\r\nDTEND:19950102T100000\r\n") +
        eventOf("中止", "DTSTART:19941231T200000\r\nRECURRENCE-ID:19941231T200000\r\nSTATUS:CANCELLED\r\n", "中止") +
        eventOf("移動", "DTSTART:19941231T200000\r\nDTEND:19950102T100000\r\n") +
        eventOf("移動後", "DTSTART:19950105T100000\r\nRECURRENCE-ID:19941231T200000\r\n", "移動") +
        // An extra date's period from 1990 to 1995-01-05, beside a start in
        // 2000, and one given by its duration (1,829 days: to 1995-01-04).
        eventOf("期間", "DTSTART:20000101T090000\r\nRDATE;VALUE=PERIOD:19900101T090000/19950105T090000\r\n") +
        eventOf("長さ", "DTSTART:20000101T090000\r\nRDATE;VALUE=PERIOD:19900101T090000/P1829D\r\n");
    using Days = std::vector<std::string>;
    ical.BeginRun(IcsOptions{});
    auto days = boardDays(items(text));
    auto run = [](int64_t from, int64_t count) {
        Days out;
        for (int64_t d = 0; d < count; ++d) {
            int64_t y = 0, m = 0, day = 0;
            importer::ics::FromDayNumber(from + d, y, m, day);
            char text[16];
            std::snprintf(text, sizeof text, "%04d%02d%02d", int(y), int(m), int(day));
            out.push_back(text);
        }
        return out;
    };
    const int64_t first = importer::ics::DayNumber(1995, 1, 1);
    EXPECT_EQ(days["週例"], run(first, 19));
    EXPECT_EQ(days["除いた週例"], run(first, 12));
    EXPECT_EQ(days["長期"], run(first, 10));
    // 1991-06-01 09:00 + 1,700 days: 1996-01-26 09:00.
    EXPECT_EQ(days["毎年"], run(first, 391));
    EXPECT_EQ(days["中止"], Days{});
    EXPECT_EQ(days["移動"], Days{});
    EXPECT_EQ(days["移動後"], (Days{"19950105"}));
    Days period = run(first, 5);
    period.push_back("20000101");
    EXPECT_EQ(days["期間"], period);
    period.erase(period.begin() + 4);
    EXPECT_EQ(days["長さ"], period);

    // A card's repeat whose dates all start before the years gets one page
    // on their first day, named as such.
    ical.BeginRun(IcsOptions{});
    EXPECT_EQ(pages(text), (std::vector<Page>{{1995, 1, 1, 0, "週例", ""},
                                             {1995, 1, 1, 0, "除いた週例", ""},
                                             {1995, 1, 1, 0, "長期", ""},
                                             {1995, 1, 1, 0, "毎年", ""},
                                             {1995, 1, 5, 0, "移動後", ""},
                                             {2000, 1, 1, 0, "期間", ""},
                                             {2000, 1, 1, 0, "長さ", ""}}));
    EXPECT_EQ(ical.run().onePageOnly.first, (std::vector<std::string>{"週例", "除いた週例", "長期", "毎年"}));
}

// A one-off before the years whose meeting was moved into them is left
// out nowhere (the moved meeting has its item and page); one moved to
// another day before them is, as the moved meeting is; a cancelled one
// that would have lasted into them is named as cancelled.
TEST_F(IcalReaderTest, AMeetingMovedIntoTheYearsIsNoEventLeftOut) {
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics");
    const std::string text =
        eventOf("移動", "DTSTART:19941231T100000\r\n") +
        eventOf("移動後", "DTSTART:19950110T100000\r\nRECURRENCE-ID:19941231T100000\r\n", "移動") +
        eventOf("外へ移動", "DTSTART:19941231T100000\r\n") +
        eventOf("外へ移動後", "DTSTART:19941230T100000\r\nRECURRENCE-ID:19941231T100000\r\n", "外へ移動") +
        eventOf("中止", "DTSTART:19941231T200000\r\nDTEND:19950102T100000\r\n") +
        eventOf("中止", "DTSTART:19941231T200000\r\nRECURRENCE-ID:19941231T200000\r\nSTATUS:CANCELLED\r\n", "中止") +
        eventOf("普通", "DTSTART:20261201T100000\r\n");
    testsupport::writeTestFile(source, text);
    const Told want = {{"中止になった（STATUS:CANCELLED）イベントが1件あったため、書類に入れませんでした。", "「中止」"},
                       {"日付が1995年〜2039年にないイベントが2件あったため、書類に入れませんでした。",
                        "「外へ移動」\n「外へ移動後」"}};
    for (const bool isCard : {true, false}) {
        for (const bool local : {false, true}) {
            Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = local;
            Globals::gPrefEx[Globals::gPrefEx_IcsLocalTime] = local;
            prompts.shown.clear();
            ASSERT_EQ(ical.Execute(source, home.home().child(isCard ? "out.qmcs" : "out.qmbs"), isCard),
                      iCal::Outcome::Saved);
            EXPECT_EQ(told(prompts), want) << isCard << local;
        }
    }
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 0;
    Globals::gPrefEx[Globals::gPrefEx_IcsLocalTime] = 0;
    ical.BeginRun(IcsOptions{});
    EXPECT_EQ(pages(text), (std::vector<Page>{{1995, 1, 10, 0, "移動後", ""}, {2026, 12, 1, 0, "普通", ""}}));
}

// Rules with a part the program cannot read (a COUNT below 1 and a part
// of a name it does not know among them) are read without the rule, card
// and board alike: on their start and their extra dates, and named by what
// they got, never as outside the years or as cancelled; parts whose name
// begins with "X-" are left out of the rule, which is read without them,
// and named so. A repeat from a day that does not exist whose real dates
// lie outside the chosen years is named as such.
TEST_F(IcalReaderTest, RulesThatCannotBeReadGoOnTheirStartAndExtraDatesAndAreNamedByWhatTheyGot) {
    Globals::gYY = 2026;
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics"), card = home.home().child("out.qmcs"),
                               board = home.home().child("out.qmbs");
    const std::vector<std::pair<std::string, std::string>> rules = {
        {"数でない回数", "FREQ=WEEKLY;COUNT=abc"},      {"13月", "FREQ=YEARLY;BYMONTH=13"},
        {"第9火曜", "FREQ=MONTHLY;BYDAY=9TU"},         {"負の回数", "FREQ=WEEKLY;COUNT=-3"},
        {"曜日XX", "FREQ=WEEKLY;BYDAY=XX"},            {"月とXX", "FREQ=WEEKLY;BYDAY=MO,XX"},
        {"40日", "FREQ=MONTHLY;BYMONTHDAY=40"},         {"終わりが日付でない", "FREQ=WEEKLY;UNTIL=garbage"},
        {"間隔0", "FREQ=DAILY;INTERVAL=0"},            {"頻度なし", "BYDAY=MO"},
        {"回数0", "FREQ=WEEKLY;COUNT=0"},              {"知らない部分", "FREQ=WEEKLY;BYFOO=1"}};
    const std::string start = "DTSTART:20261203T100000\r\n", extra = "RDATE:20261224T100000\r\n";
    std::string text;
    for (const auto& [summary, rule] : rules) text += eventOf(summary, start + "RRULE:" + rule + "\r\n" + extra);
    text += eventOf("開始日だけ", start + "RRULE:FREQ=WEEKLY;COUNT=0\r\n") +
            // Its start left out: its extra date alone, or nothing.
            eventOf("除外", start + "RRULE:FREQ=WEEKLY;COUNT=0\r\nEXDATE:20261203T100000\r\n" + extra) +
            eventOf("除外だけ", start + "RRULE:FREQ=WEEKLY;COUNT=0\r\nEXDATE:20261203T100000\r\n") +
            // Read without its extension part.
            eventOf("拡張", start + "RRULE:FREQ=WEEKLY;X-FOO=BAR;COUNT=2\r\n" + extra) +
            // Readable: a plain weekly rule, and one whose dates lie in 2025 only.
            eventOf("毎週", start + "RRULE:FREQ=WEEKLY\r\n") +
            eventOf("2月30日から", "DTSTART:20250230T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=30;COUNT=2\r\n");
    testsupport::writeTestFile(source, text);
    const std::string unread = "繰り返しの規則を読み取れないイベントが15件あります。";
    const std::string unreadNames =
        "次のイベントは、規則を使わずに開始日にだけ置きました。\n「開始日だけ」\n\n"
        "次のイベントは、規則を使わずに開始日と追加の日付（RDATE）にだけ置きました。\n「数でない回数」\n「13月」\n"
        "「第9火曜」\n「負の回数」\n「曜日XX」\nほか7件\n\n"
        "次のイベントは開始日の回が除外・変更・中止されているため、規則を使わずに追加の日付（RDATE）にだけ置きました。\n"
        "「除外」\n\n"
        "次のイベントは、規則のほかに読み取れた日付（開始日と追加の日付）がどれも書類に置けないため、書類に入れませんでした。"
        "\n「除外だけ」";
    // A card page stands on the first date alone: the start's.
    const std::string cardUnreadNames =
        "次のイベントは、規則を使わずに開始日にだけ置きました。\n「数でない回数」\n「13月」\n"
        "「第9火曜」\n「負の回数」\n「曜日XX」\nほか8件\n\n"
        "次のイベントは開始日の回が除外・変更・中止されているため、規則を使わずに追加の日付（RDATE）にだけ置きました。\n"
        "「除外」\n\n"
        "次のイベントは、規則のほかに読み取れた日付（開始日と追加の日付）がどれも書類に置けないため、書類に入れませんでした。"
        "\n「除外だけ」";
    const std::pair<std::string, std::string> extension = {
        "繰り返しの規則に、このプログラムが知らない「X-」で始まる部分があるイベントが1件あります。",
        "これらは、その部分を除いた規則で置きました。\n「拡張」"};

    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 1;  // this year (2026) only: boards
    prompts.shown.clear();
    ASSERT_EQ(ical.Execute(source, card, true), iCal::Outcome::Saved);
    // A card page on the first date of each: the start, or the extra date.
    EXPECT_EQ(told(prompts),
              (Told{{"ページの日付がカレンダーと異なるイベントが14件あります。ページを確かめて下さい。",
                     kRepeatsOtherwise + "\n「拡張」\n「2月30日から」\n\n" + kOnePageOnly +
                         "\n「数でない回数」\n「13月」\n「第9火曜」\n「負の回数」\n「曜日XX」\nほか7件"},
                    {unread, cardUnreadNames},
                    extension}));
    ical.BeginRun(IcsOptions{});
    std::vector<Page> got = pages(text);
    ASSERT_EQ(got.size(), rules.size() + 5);
    for (size_t i = 0; i < rules.size(); ++i)
        EXPECT_EQ(got[i], (Page{2026, 12, 3, 0, rules[i].first, ""})) << rules[i].second;
    got.erase(got.begin(), got.begin() + ptrdiff_t(rules.size()));
    EXPECT_EQ(got, (std::vector<Page>{{2026, 12, 3, 0, "開始日だけ", ""},
                                     {2026, 12, 24, 0, "除外", ""},
                                     {2026, 12, 3, 1, "拡張", ""},
                                     {2026, 12, 3, 1, "毎週", ""},
                                     {2025, 3, 30, 3, "2月30日から", ""}}));

    prompts.shown.clear();
    ASSERT_EQ(ical.Execute(source, board, false), iCal::Outcome::Saved);
    EXPECT_EQ(told(prompts), (Told{{unread, unreadNames},
                                   extension,
                                   {"日付が2026年にない繰り返しのイベントが1件あったため、書類に入れませんでした。",
                                    "「2月30日から」"}}));
    ical.BeginRun(IcsOptions{false, false, false, 1});
    auto days = boardDays(items(text));
    using Days = std::vector<std::string>;
    for (const auto& [summary, rule] : rules) EXPECT_EQ(days[summary], (Days{"20261203", "20261224"})) << rule;
    EXPECT_EQ(days["開始日だけ"], Days{"20261203"});
    EXPECT_EQ(days["除外"], Days{"20261224"});
    EXPECT_EQ(days["除外だけ"], Days{});
    EXPECT_EQ(days["拡張"], (Days{"20261203", "20261210", "20261224"}));
    EXPECT_EQ(days["毎週"], (Days{"20261203", "20261210", "20261217", "20261224", "20261231"}));
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 0;
}

// With every option on, the card notice settles a plain rule's left-out
// meeting without stepping to it: the same answer as stepping gives, which
// an extra date on the start itself (no date added) makes it take. Series
// in zones east and west and in UTC, at hours the conversion moves across
// midnight, left-out dates around the summer-time changes.
TEST_F(IcalReaderTest, TheCardNoticeSettlesALeftOutMeetingInLocalTimeAsSteppingDoes) {
    loadSampleTable();
    struct Case {
        std::string zone;  // "" for UTC
        int year, month, day, hour;
        std::string rule;
        int leftYear, leftMonth, leftDay;
        bool cancelled;  // by an instance of its own, else left out by EXDATE
    };
    // Every day at an hour the conversion (GMT+9) takes past midnight in
    // winter and not in summer, or the other way round: on the day the
    // clocks change two dates go on one day and the next day gets none.
    // The date before the change, and the change's own, left out.
    const std::string daily = "FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH,FR,SA";
    std::vector<Case> cases;
    for (const auto& [zone, hour, changes] :
         {std::tuple{"Europe/Berlin", 16, std::array{std::pair{3, 29}, std::pair{10, 25}}},
          std::tuple{"America/New_York", 10, std::array{std::pair{3, 8}, std::pair{11, 1}}},
          std::tuple{"Australia/Sydney", 1, std::array{std::pair{4, 5}, std::pair{10, 4}}}})
        for (const auto& [month, day] : changes)
            for (const int before : {1, 0})
                for (const bool cancelled : {false, true})
                    cases.push_back({zone, 2026, 2, 1, hour, daily, 2026, month, day - before, cancelled});
    // Random series in zones east and west and in UTC, at hours the
    // conversion may move across midnight, left-out dates around the
    // changes.
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Tokyo", ""};
    const char* rules[] = {"FREQ=WEEKLY", "FREQ=WEEKLY;INTERVAL=2", daily.c_str(), "FREQ=WEEKLY;BYDAY=MO,TU,SA",
                           "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO", "FREQ=MONTHLY", "FREQ=YEARLY"};
    const int hours[] = {0, 1, 2, 7, 8, 9, 10, 11, 15, 16, 17, 22, 23};
    std::mt19937 random(20261215);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int i = 0; i < 600; ++i) {
        const int year = 1995 + pick(40), month = 1 + pick(12), day = 1 + pick(28);
        Case c{zones[pick(5)], year, month, day, hours[pick(13)], rules[pick(7)], year + pick(5), 0, 0, false};
        c.leftMonth = std::array{3, 4, 10, 11}[size_t(pick(4))];
        c.leftDay = pick(5) == 0 ? day : c.leftMonth == 4 || c.leftMonth == 11 ? 1 + pick(7) : 24 + pick(8);
        // The start is a date of its rule (an extra date on it then adds none).
        if (c.rule.find("BYDAY") != std::string::npos)
            c.rule += std::string(",") + std::array{"SU", "MO", "TU", "WE", "TH", "FR", "SA"}[size_t(
                                             importer::ics::WeekdayOf(importer::ics::DayNumber(year, month, day)))];
        if (pick(4) == 0) c.rule += ";COUNT=" + std::to_string(5 + pick(400));
        c.cancelled = pick(3) == 0;
        cases.push_back(c);
    }
    int named = 0;
    for (const Case& c : cases) {
        const std::string form = c.zone.empty() ? ":" : ";TZID=" + c.zone + ":";
        char start[32], left[32];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d3000%s", c.year, c.month, c.day, c.hour,
                      c.zone.empty() ? "Z" : "");
        std::snprintf(left, sizeof left, "%04d%02d%02dT%02d3000%s", c.leftYear, c.leftMonth, c.leftDay, c.hour,
                      c.zone.empty() ? "Z" : "");
        const std::string lines = "DTSTART" + form + start + "\r\nRRULE:" + c.rule + "\r\n" +
                                  (c.cancelled ? "" : "EXDATE" + form + left + "\r\n");
        const std::string instance =
            c.cancelled ? vevent("UID:s\r\nSUMMARY:中止\r\nDTSTART" + form + left + "\r\nRECURRENCE-ID" + form + left +
                                 "\r\nSTATUS:CANCELLED\r\n")
                        : "";
        std::array<bool, 2> namedBy{};
        std::array<std::vector<Page>, 2> pagesBy;
        for (const bool stepped : {false, true}) {
            ical.BeginRun(IcsOptions{true, true, true, 0});
            ical.i_LoadTzone();
            Globals::gZuru = 9;
            pagesBy[stepped] = pages(vevent("UID:s\r\nSUMMARY:s\r\n" + lines +
                                            (stepped ? "RDATE" + form + start + "\r\n" : std::string())) +
                                     instance);
            namedBy[stepped] = this->named() != 0;
        }
        EXPECT_EQ(pagesBy[0], pagesBy[1]) << lines;
        EXPECT_EQ(namedBy[0], namedBy[1]) << lines;
        named += namedBy[0];
    }
    // Many are named: their pages hold the left-out date.
    EXPECT_GT(named, 200);
}

// Every notice says what the document got: a rule that cannot be read
// names its event by the dates that were placed (the start, the extra
// dates, both, or none: the start outside the years, the only extra date
// left out, a card's one page), card and board alike; a calendar whose
// events all placed nothing names each of them by why; an event is named
// under every explanation of the zones that applies, on cards as on boards.
TEST_F(IcalReaderTest, NoticesNameWhatEachEventGot) {
    Globals::gYY = 2026;
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 0;
    testsupport::writeTestFile(dataFolder().child("tzone.txt"), samplenotebook::kTimeZoneTable);
    const platform::FolderItem source = home.home().child("in.ics");
    const std::string unreadable = "RRULE:FREQ=WEEKLY;COUNT=0\r\n";
    const std::string text =
        // Its start before the years: its extra date alone.
        eventOf("昔から", "DTSTART:19900105T100000\r\n" + unreadable + "RDATE:20261224T100000\r\n") +
        // Its only extra date left out: its start alone.
        eventOf("追加を除外", "DTSTART:20261203T100000\r\n" + unreadable +
                                 "RDATE:20261224T100000\r\nEXDATE:20261224T100000\r\n");
    testsupport::writeTestFile(source, text);
    const std::pair<std::string, std::string> unread = {
        "繰り返しの規則を読み取れないイベントが2件あります。",
        "次のイベントは、規則を使わずに開始日にだけ置きました。\n「追加を除外」\n\n"
        "次のイベントは開始日を書類に置けないため、規則を使わずに追加の日付（RDATE）にだけ置きました。\n「昔から」"};
    for (const bool isCard : {true, false}) {
        prompts.shown.clear();
        ASSERT_EQ(ical.Execute(source, home.home().child(isCard ? "out.qmcs" : "out.qmbs"), isCard),
                  iCal::Outcome::Saved);
        const Told got = told(prompts);
        EXPECT_NE(std::find(got.begin(), got.end(), unread), got.end()) << isCard << ::testing::PrintToString(got);
    }

    // Nothing placed: each event named by why, no "no event" message.
    testsupport::writeTestFile(
        source, eventOf("無理", "DTSTART:19900105T100000\r\n" + unreadable) +
                    eventOf("無理2", "DTSTART:19900105T100000\r\nRRULE:RSCALE=HEBREW;FREQ=YEARLY\r\n"));
    for (const bool isCard : {true, false}) {
        prompts.shown.clear();
        EXPECT_EQ(ical.Execute(source, home.home().child(isCard ? "none.qmcs" : "none.qmbs"), isCard),
                  iCal::Outcome::NoEvents);
        EXPECT_EQ(told(prompts),
                  (Told{{"繰り返しの規則を読み取れないイベントが2件あります。",
                         "次のイベントは、規則のほかに読み取れた日付（開始日と追加の日付）がどれも書類に置けないため、"
                         "書類に入れませんでした。\n「無理」\n「無理2」"}}))
            << isCard;
    }

    // Start and end in zones nobody knows, a UTC extra date: both
    // explanations, card and board.
    testsupport::writeTestFile(source, eventOf("謎", "DTSTART;TZID=Nowhere/Unknown:20261203T100000\r\n"
                                                     "DTEND;TZID=Elsewhere/Unknown:20261203T120000\r\n"
                                                     "RDATE:20261210T010000Z\r\n"));
    for (const bool isCard : {true, false}) {
        prompts.shown.clear();
        ASSERT_EQ(ical.Execute(source, home.home().child(isCard ? "z.qmcs" : "z.qmbs"), isCard),
                  iCal::Outcome::Saved);
        const Told got = told(prompts);
        const std::pair<std::string, std::string> zones = {
            "タイムゾーンが分からないイベントが1件あります。",
            "次のイベントの終了日時・追加の日付・除外日などのうち、分からないタイムゾーンで書かれた日時は、"
            "開始日時（DTSTART）のタイムゾーンの時刻として読みました。\n「謎」\n\n"
            "次のイベントは開始日時（DTSTART）のタイムゾーンが分からないため、終了日・除外日などのUTCの日時を、"
            "このコンピュータの時差で読みました。\n「謎」"};
        EXPECT_NE(std::find(got.begin(), got.end(), zones), got.end()) << isCard << ::testing::PrintToString(got);
    }
}

// A card page for an event that starts before the years and lasts into
// them: a DURATION's minutes elapse across the zone's change of offset on
// the years' first midnight (its clocks go from 00:00 to 01:00), so 23:30
// with PT30M ends at 01:00 on 1 January 1995; the days of P1D keep the
// clock. An event of several RRULEs gets its page from the rule whose
// first date comes first, and is named: its pages cannot give the others'.
TEST_F(IcalReaderTest, CardPagesReadDurationsAsElapsedAndTakeTheFirstRule) {
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:Edge/Zone\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19700701T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=7;BYMONTHDAY=1\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    const std::string start = "DTSTART;TZID=Edge/Zone:19941231T233000\r\n";
    ical.BeginRun(IcsOptions{});
    EXPECT_EQ(pages(zone + eventOf("30分", start + "DURATION:PT30M\r\n")),
              (std::vector<Page>{{1995, 1, 1, 0, "30分", ""}}));
    EXPECT_EQ(pages(zone + eventOf("1日", start + "DURATION:P1D\r\n")), (std::vector<Page>{{1995, 1, 1, 0, "1日", ""}}));
    // A later date to a DTEND lasts its first date's 30 minutes elapsed.
    EXPECT_EQ(pages(zone + eventOf("終了", "DTSTART;TZID=Edge/Zone:19941230T233000\r\n"
                                           "DTEND;TZID=Edge/Zone:19941231T000000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n")),
              (std::vector<Page>{{1995, 1, 1, 0, "終了", ""}}));
    // Floating, one offset: ends at midnight, no day of the years.
    EXPECT_EQ(pages(eventOf("浮動", "DTSTART:19941231T233000\r\nDURATION:PT30M\r\n")), std::vector<Page>{});

    ical.BeginRun(IcsOptions{});
    EXPECT_EQ(pages(eventOf("二つ", "DTSTART:20260105T090000\r\nRRULE:FREQ=MONTHLY;COUNT=3\r\n"
                                    "RRULE:FREQ=WEEKLY;COUNT=3\r\n")),
              (std::vector<Page>{{2026, 1, 5, 3, "二つ", ""}}));
    EXPECT_EQ(ical.run().repeatsOtherwise.count, 1);
}
