#pragma once
// The iCalendar reader: the VEVENT components of an iCalendar text become
// the pages of a new card document (one per event) or the items of a new
// board document (one per date of each event's repetition), saved in the
// serialized variant.
//
// Its maker gives the window that owns the run's cautions (may be null)
// and the run's control (the window's events and the user's stop request),
// then calls Execute. Every run starts from a state of its own (IcsRun),
// made when the run starts, so nothing one run learns reaches the next.
// Each page's or item's text reaches its document through HandOverText, so
// no widget is needed.
//
// The options are the five iCalendar entries of Globals::gPrefEx (stored by
// the options dialog); Execute reads them through IcsOptions::FromPrefs.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "importer/runcontrol.h"
#include "platform/files.h"
#include "platform/prompts.h"

class CardDB;
class BoardDB;

namespace importer {

class BoardDays;

namespace ics {
struct Stamp;
class FullRule;
class ZoneBook;
class ZoneOffsets;
struct TableZones;
}

// The iCalendar import options as the options dialog stores them.
struct IcsOptions {
    bool timeInBody = false;  // the event's time as the body's first line
    bool localTime = false;   // that time converted to the machine's time
    bool dst = false;         // daylight-saving periods taken into account
    // Repeat expansion on boards: 0 all years (1995-2039), 1 this year only,
    // k >= 2 this year and the k - 1 years after it (never past 2039). Every
    // date of an event that repeats (by RRULE or RDATE) lies in those years;
    // a single event keeps its day. Cards hold all years whatever it says.
    int64_t years = 0;
    // Entries 3, 4, 5 and 6 of Globals::gPrefEx; each flag is on when its
    // entry is not 0. A years entry below 0 counts as 0, one above 1000 as 1000.
    static IcsOptions FromPrefs();
    // True when entry 9 asks for a board document rather than a card one.
    static bool BoardKindFromPrefs();
};

class IcsContentLine;

// One line source over a whole text: lines end at CR LF, LF or CR, and
// are handed over without their line end. A last line without a line end
// is a line; a text ending with a line end has no empty line after it.
class IcsLineStream {
public:
    explicit IcsLineStream(std::string_view text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    // Where the next line starts in the text.
    size_t position() const { return pos_; }
    // The next physical line; empty at the end of the text.
    std::string_view next();
    // The next content line with its continuation lines; false at the end.
    bool next(IcsContentLine& line);
    // A line folded over many physical lines polls `stop` as it is
    // unfolded; once it answers true the line ends there and so does the
    // text.
    void setStopPoll(std::function<bool()> stop) { stop_ = std::move(stop); }

private:
    std::string_view text_;
    size_t pos_ = 0;
    std::function<bool()> stop_;
};

// One content line: a physical line and the continuation lines after it
// (a line end followed by one space or one horizontal tab continues the
// line). text() is the line unfolded, each continuation joined without its
// line end and first character.
class IcsContentLine {
public:
    std::string_view text() const { return folded_ ? std::string_view(joined_) : raw_; }

private:
    friend class IcsLineStream;
    std::string_view raw_;  // the source bytes of every piece, line ends included
    bool folded_ = false;
    std::string joined_;    // the unfolded line, when folded_
};

// The dates an event leaves out, as its start's clock writes them: whole
// days (a date alone, or any value of an all-day event) and instants (date
// key, second after midnight).
struct LeftOutDates {
    std::set<int64_t> days;
    std::set<std::pair<int64_t, int64_t>> times;
    // Reading them took a zone nobody knows (the run's utcGuessed and
    // zoneGuessed then).
    bool utcGuessed = false, zoneGuessed = false;
};

// The changed instances (RECURRENCE-ID) of one UID, cancelled or moved,
// shared by the events of that UID; their dates are read once for each
// kind of start that asks (its zone, a date or a time, UTC or not).
struct ChangedInstances {
    std::vector<std::string> values, zones;
    std::vector<char> cancelled;
    bool anyMoved = false;  // one of them is not cancelled
    bool anyUtc = false;    // one of them is a UTC time
    std::set<std::string> timeZones;  // the zones of those that are times of a zone
    mutable std::map<std::string, std::shared_ptr<const LeftOutDates>> read;
};

struct IcsEvent;
// The changed instances of one UID that are not cancelled: each a meeting
// moved to its own start (DTSTART, its zone and its end), shared by the
// events of that UID; and, once asked, whether one of them has a day in the
// years a document holds.
struct MovedMeetings {
    std::vector<IcsEvent> meetings;
    std::optional<bool> inTheYears;
};

// The fields the reader collects for one VEVENT.
struct IcsEvent {
    std::string dtstart, rrule, tzid, summary, description, dtstamp;
    // The event's other RRULE values, after the first (rrule): its dates
    // are those of every rule together.
    std::vector<std::string> moreRules;
    std::string uid, recurrenceId;
    std::string recurrenceIdZone;            // the TZID of RECURRENCE-ID ("" for none)
    std::string status;                      // STATUS, as written
    std::string dtend, duration;             // DTEND and DURATION values, as written
    std::string dtendZone;                   // the TZID of DTEND ("" for none)
    std::vector<std::string> exdates;        // every EXDATE value, in order
    std::vector<std::string> exdateZones;    // the TZID of each EXDATE value ("" for none)
    std::vector<std::string> rdates;         // every RDATE value, in order
    std::vector<std::string> rdateZones;     // the TZID of each RDATE value ("" for none)
    // The changed instances of other events with this UID, when it has any.
    std::shared_ptr<const ChangedInstances> changed;
    // The moved meetings of this event's UID, when it has any.
    std::shared_ptr<MovedMeetings> moved;
};

// Events a notice names after a save: the first few summaries and how
// many in all.
struct NamedEvents {
    static constexpr size_t kNamed = 5;
    std::vector<std::string> first;
    int64_t count = 0;
    void add(std::string_view summary);
};

// The state of one conversion run, made when the run starts.
struct IcsRun {
    IcsOptions options;
    bool tzLoaded = false;   // this run loaded a time-zone table
    bool pMsgFlg02 = false;  // "以後表示しない" chosen for the time caution
    bool dstWarned = false;  // a damaged daylight-saving period was reported
    bool stopped = false;    // the user stopped the run
    // The table's entries by name folded to lower case, the first entry of
    // a name winning; made at the first look-up of the run.
    std::unordered_map<std::string, size_t> zones;
    bool zonesIndexed = false;
    // The table's entries as read at their first look-up: each summer-time
    // period's switch points, and the entry's clock as offset changes.
    std::shared_ptr<ics::TableZones> tableZones;
    // The dates an n-th weekday rule holds in 400 years, by day code,
    // weekday, repeat and starting month.
    std::map<std::array<int64_t, 4>, int64_t> cycleDates;
    // Events whose card pages do not give exactly their dates in the years
    // a card holds (1995-2039): pages that repeat otherwise than the event
    // (a rule beyond the repeat codes, an end the page lacks, dates left out
    // or added), and events that got one page that does not repeat though
    // they have other dates or start before it.
    NamedEvents repeatsOtherwise;
    NamedEvents onePageOnly;
    // Events whose rule cannot be read, or no stepper reads exactly: placed
    // without it, by what was done: on their start alone, on their start
    // and extra dates (RDATE), on their extra dates alone (their start left
    // out, or not placed: outside the years, a day that does not exist), or
    // on none (no date read could be placed).
    NamedEvents unstepped;
    NamedEvents unsteppedWithExtra;
    NamedEvents unsteppedExtraOnly;
    NamedEvents unsteppedExtraOnlyUnplaced;
    NamedEvents unsteppedNowhere;
    // Events whose rule has parts of a name beginning with "X-" (no reading
    // of which is known): read without them.
    NamedEvents extensionsLeftOut;
    // The calendar's VTIMEZONE components (gathered as the text is read)
    // and the zones read from them or from the system's zone data, for
    // zones the table lacks; kept while the text is read.
    std::shared_ptr<ics::ZoneBook> zoneBook;
    // Events whose UTC values were read with the machine's offset, their
    // start's zone known neither to the table, the calendar nor the system
    // (utcGuessed set while an event is judged); events with a value (an
    // end, an extra or a left-out date) in such a zone, read as a time of
    // the start's zone (zoneGuessed); and how many events those two name.
    NamedEvents unzoned;
    NamedEvents zonedAsStart;
    int64_t unzonedEvents = 0;
    bool utcGuessed = false;
    bool zoneGuessed = false;
    // Events left out for want of a start (DTSTART).
    int64_t withoutStart = 0;
    // Whole events cancelled (STATUS:CANCELLED): no appointment.
    NamedEvents cancelled;
    // Events left out because no date of theirs lies in the years a
    // document holds (1995-2039), and, on a board whose options choose
    // years, repeating events with no date in those years.
    NamedEvents outsideYears;
    NamedEvents outsideChosenYears;
    // Events left out whose start names a date that does not exist (30
    // February, month 13).
    NamedEvents noSuchDate;
};

class iCal {
public:
    enum class Outcome {
        Saved,       // the document was written to the target
        NoEvents,    // no page or item: the message was shown, nothing written
        Abandoned,   // an unsupported zone ended the run: nothing written
        Stopped,     // the user stopped the run: nothing written, no message
        Unreadable,  // the source could not be read: the message was shown
        TooLarge,    // the document's text would pass the ceiling: nothing written, no message
        TooManyCards,  // more pages than a card document holds: nothing written, no message
        WriteFailed  // the target could not be written
    };
    // How a reading of events ended.
    enum class ReadResult { Read, Abandoned, Stopped, TooManyCards, TooLarge };

    // pMain owns the run's cautions; control is polled at the yield points.
    explicit iCal(platform::WindowRef pMain = nullptr, RunControl control = {})
        : pMain_(pMain), control_(std::move(control)) {}

    // Converts the iCalendar text in source into a card document (isCard) or
    // a board document saved at target. Starts a new run with the stored
    // options, loads the time-zone table, reads the events and saves, or
    // shows the no-event message. Leaves source alone: the caller removes
    // its scratch file whatever the outcome.
    Outcome Execute(const platform::FolderItem& source, const platform::FolderItem& target, bool isCard);

    // Starts a new run with options (Execute starts one with the stored
    // options).
    void BeginRun(const IcsOptions& options);
    // The state of the run in hand.
    IcsRun& run() { return run_; }

    // The reading on a text already in memory, into a document set up with
    // InitAppClassEx or InitAppBclassEx, within the run in hand. Neither
    // saves; the document should not be saved unless the answer is Read.
    // The card reading ends with TooManyCards as soon as the events ask for
    // more pages than a card document holds (CardDB::kMaxPages); the board
    // reading with TooLarge as soon as the board's text would pass the
    // document-text ceiling. A board day that several events reach holds
    // all their texts, in the order the events are read (see BoardDays).
    ReadResult GetPutCard(std::string_view text, CardDB& doc);
    ReadResult GetPutBoard(std::string_view text, BoardDB& doc);

    // --- Content lines ----------------------------------------------------
    // The value of a text property: line.text() from valueAt on, unescaped.
    static std::string GetContLine(const IcsContentLine& line, size_t valueAt);
    // text with its escape pairs decoded; unchanged without any.
    static std::string GetContLineEscape(std::string_view text);
    // "\" when text holds one of the eight listed escape pairs, else "".
    static std::string GetContLineEscape2(std::string_view text);

    // --- Cards and boards -------------------------------------------------
    void SetCardDB(const IcsEvent& event, CardDB& doc);
    // The event header line; year, month and day of DTSTART by reference.
    static std::string SetCardDB2(std::string_view dtstart, std::string_view rrule, int64_t& year,
                                  int64_t& month, int64_t& day);
    // Places the event's dates within GetPutBoard's reading: the board gets
    // its items when the reading ends.
    void SetBoardDB(const IcsEvent& event, const std::string& text);

    // The repetition of an event as read from DTSTART and RRULE.
    struct Rule {
        int64_t year = 0, month = 0, day = 0;  // day: the day code 32 + n for an n-th weekday
        int64_t weekday = 0, nth = 0, n = 0;
        int64_t repeat = 0;  // 0 none, 1 weekly, 2 fortnightly, 3 monthly, 4 two-monthly, 5 yearly
        int64_t count = -1;  // COUNT, -1 when none
        std::string until;   // UNTIL, raw
        // BYDAY as a list of plain weekdays (no ordinals): bit d for weekday d
        // (0 Sunday to 6 Saturday); 0 for any other BYDAY or none.
        unsigned weekdays = 0;
        int64_t weekStart = 1;  // WKST, the weekday a week begins on (Monday unless given)
        // The rule says more than the repeat code and the fields above:
        // its dates are those RFC 5545 gives (another frequency or interval,
        // other BY-parts, ordinals other than one n-th weekday a month).
        bool full = false;
        // A full rule over a weekday list (weekly, any interval, no other
        // BY-part): the weeks it steps, stepped as a weekly list; else 0.
        int64_t weeks = 0;
        // A part of the rule cannot be read (a value that is no number, a
        // number out of its range, an unknown weekday, an UNTIL that is no
        // date or date-time): the event goes on its start date alone.
        bool unreadable = false;
        // A weekly or fortnightly rule that repeats on its listed weekdays.
        bool onWeekdays() const { return weekdays != 0 && (repeat == 1 || repeat == 2); }
    };
    static Rule i_SetDays(std::string_view dtstart, std::string_view rrule);

    // --- Time zones -------------------------------------------------------
    // Sets gZuru and loads "tzone.txt" (else "tzone") from the data folder,
    // or tells the user that neither exists (the run's tzLoaded then stays
    // false). A row whose offset or shift lies beyond 24 hours either way is
    // damaged and left out.
    void i_LoadTzone();
    // The body: description, or the event's time line, a line end and the
    // description. May move the date by whole days (the hour normalised).
    std::string i_TimeZone(std::string_view dtstart, std::string_view tzid, int64_t& year, int64_t& month,
                           int64_t& day, const std::string& description);
    // Hours to add to a wall-clock time of table entry index on that date to
    // get the machine's time.
    int64_t i_TimeZone2(size_t index, int64_t year, int64_t month, int64_t day);
    // Whether the date lies in the daylight-saving period of table entry
    // index; false for an entry without one or with a damaged one. A
    // damaged one is told at most once per run, when tell is set.
    bool inDstPeriod(size_t index, int64_t year, int64_t month, int64_t day, bool tell = true);

private:
    struct RuleDate;   // the date a repetition steps
    struct When;       // the time an item shows
    struct ExtraDate;  // an extra date (RDATE) and its time
    struct Series;     // one event's dates on a board
    struct Placement;  // what an event's items are made of
    struct Pending;    // a day an event's item goes on, not placed yet
    struct Lasting;    // how long an event's timed dates last
    struct TooManyCards {};  // thrown by the card builder past the page ceiling
    class PageRun;         // one card page's dates
    class PageComparison;  // a card's pages' dates set against the event's
    // A date the series gives while a card's pages are judged: the day its
    // item would go on (after the time line's conversion), as a date key,
    // and the date as the start's clock writes it.
    // Its time of day is that of the date's own stamp: DTSTART's, or an
    // extra date's, or a rule's time (as the start's clock writes it).
    struct Collected {
        int64_t key;
        int64_t year, month, day;
        int64_t second = -1;  // the time of day; -1 for a date without a time
        bool utc = false;     // a UTC time (a start in UTC)
        int64_t length = -1;  // how long it lasts (an extra date's period); -1 for the event's own length
    };

    // One event page on a date as the start's clock writes it, its time
    // line showing the time of `at` (its time of day and UTC mark); the page
    // goes on the day the time line's conversion moves the date to, or,
    // with dayKept, on the day given. The page's date, when it got one.
    std::optional<std::array<int64_t, 3>> addEventPage(const IcsEvent& event, const ics::Stamp& start,
                                                       const ics::Stamp& at, size_t zone, int64_t repeat,
                                                       int64_t year, int64_t month, int64_t day, CardDB& doc,
                                                       bool dayKept = false);
    // A collected date's stamp: its date, and its own time of day.
    static ics::Stamp stampOf(const ics::Stamp& start, const Collected& date);
    // The days (day numbers, first and last) one date of the event covers
    // (at: its date and time as the start's clock writes them; length: how
    // long it lasts, -1 for the event's own length), as the options read
    // days: a timed date's from its start to its end (an end at midnight
    // covering no part of that day), both in the machine's time when the
    // time line is converted; an all-day date's as written. None (first >
    // last) for a day that does not exist.
    std::pair<int64_t, int64_t> daysCovered(const IcsEvent& event, const ics::Stamp& start, size_t zone,
                                            const ics::Stamp& at, int64_t length = -1);
    // The days (first and last) a timed date covers, from its first day's
    // midnight (day number first, the date year, month, day) at second
    // startSecond to second end: in the machine's time when converted, its
    // start's offset shift (hours) when known.
    std::pair<int64_t, int64_t> timedDays(const When& at, int64_t first, int64_t year, int64_t month, int64_t day,
                                          int64_t startSecond, int64_t end, bool converted,
                                          const int64_t* shift = nullptr);
    // Whether a moved meeting (a changed instance) of the event has a day
    // in the years a document holds; answered once for its UID.
    bool movedIntoTheYears(const IcsEvent& event);
    // How long a timed event lasts, in seconds as its start's clock counts
    // them: to its DTEND (read in its own zone and turned into the start's)
    // or by its DURATION; 0 for an end no later than the start or one that
    // is no time. at: the date it runs from, as the start's clock writes
    // it; the start when none.
    // A DURATION's days keep the wall clock and its hours, minutes and
    // seconds elapse; a date other than the start lasts the time its
    // DTEND's first date elapses. So across a change of the zone's offset
    // the clock counts an hour more or less (not where the time line is
    // converted without summer time: its clock keeps one offset).
    int64_t timedLength(const IcsEvent& event, const ics::Stamp& start, const ics::Stamp* at = nullptr);
    // The same, read once for an event and asked for each of its dates.
    Lasting lastingOf(const IcsEvent& event, const ics::Stamp& start);
    // The seconds elapsed from the start to its DTEND, through UTC.
    int64_t elapsedToEnd(const IcsEvent& event, const ics::Stamp& start);
    // The seconds as the start's clock counts them from at (as that clock
    // writes it) to the end of duration: its nominal seconds on the wall
    // clock, then its exact seconds elapsed.
    int64_t clockLength(const IcsEvent& event, const ics::Stamp& at, std::string_view duration);
    // The seconds from a time of the event (from, as its start's clock
    // writes it) to an end value of zone endZone; 0 as timedLength says.
    int64_t lengthTo(const IcsEvent& event, const ics::Stamp& from, std::string_view end, std::string_view endZone);
    // A value of the event as its start's clock writes it: a UTC time
    // turned into the start's zone, a time of another zone (valueZone)
    // through UTC (RFC 5545 compares them as instants); a zone nobody
    // knows is read as the start's (zoneGuessed then set).
    ics::Stamp asStartWrites(const IcsEvent& event, const ics::Stamp& start, std::string_view value,
                             std::string_view valueZone = {});
    // The most days after its own that one date of the event covers (its
    // span, and a day more for the time line's conversion), at most
    // kMostYearsBack years: how far back dates are stepped that may last
    // into a day. lasting: the event's lengths, when read already.
    int64_t daysReached(const IcsEvent& event, const ics::Stamp& start, size_t zone,
                        const Lasting* lasting = nullptr);
    // Whether a date the event leaves out (EXDATE, a changed or cancelled
    // instance) is a date of one of its pages, so that the pages cannot
    // give its dates: answered for a rule of one date a day at the start's
    // time with no extra dates, on the day the time line's conversion moves
    // the date to, where no other date of the event goes; false otherwise
    // (and when none is).
    bool leftOutOnPages(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone,
                        const std::vector<std::array<int64_t, 4>>& pages);
    // Whether leftOutOnPages can answer for the event.
    bool leftOutJudgedAlone(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone) const;
    // A repeat's last date before the years a card holds, when it lasts
    // into them (as the options read days).
    std::optional<Collected> lastingIntoTheYears(const IcsEvent& event, const Rule& rule, const ics::Stamp& start,
                                                 size_t zone);
    // Whether the event's pages (their dates as added, each repeating by
    // its repeat code, the fourth value) give the event's own dates.
    bool pagesCarry(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone,
                    const std::vector<std::array<int64_t, 4>>& pages);
    // Whether a plain repeat code from the start answers pagesCarry without
    // stepping (no date the time line's conversion may move).
    bool carriedByCode(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone) const;
    // Whether the time line's conversion moves the event's dates.
    bool datesMove(const ics::Stamp& start, size_t zone) const;
    // The event's dates stepped over the years a card holds beside the
    // pages' up to the first that differs: whether they are the same.
    bool stepBeside(PageComparison& comparison, const IcsEvent& event, const Rule& rule, const ics::Stamp& start,
                    size_t zone);
    // The event's first dates (at most most) whose items would go on days
    // of the years a card holds, in order.
    std::vector<Collected> datesInCardYears(const IcsEvent& event, const Rule& rule, const ics::Stamp& start,
                                            size_t zone, size_t most);
    // The series' dates on the days firstDay to lastDay (day numbers), at
    // most most of them, as placeSeries gives them.
    std::vector<Collected> collect(const Series& series, const IcsEvent& event, size_t zone, int64_t firstDay,
                                   int64_t lastDay, size_t most);
    // An event's dates from a series, placed on the days firstDay to
    // lastDay (day numbers). lasting: the event's lengths, when read
    // already.
    void placeSeries(const Series& series, const IcsEvent& event, const std::string& text, size_t zone,
                     int64_t firstDay, int64_t lastDay, const Lasting* lasting = nullptr);

    // The table entry of a zone name, letter case ignored; npos for none
    // (and for every name in a run without a table).
    size_t findZone(std::string_view tzid);
    // i_TimeZone for a start already read and a zone already looked up.
    std::string timeLineBody(const ics::Stamp& start, std::string_view tzid, size_t zone, int64_t& year,
                             int64_t& month, int64_t& day, const std::string& description);
    // The caution that a date without a time gets no time line (until the
    // user asks not to see it again).
    void cautionNoTime();
    // The hour a time line shows for a stamp with a time (its hour moved by
    // localOffset), the date moved with it.
    int64_t timeLineHour(const ics::Stamp& stamp, std::string_view tzid, size_t zone, int64_t& year, int64_t& month,
                         int64_t& day);
    // The hours the time line adds to a time of the stamp's zone on that
    // date to show it in the machine's time: 0 unless the options convert
    // it. Ends the run on a zone the table lacks (Abandon).
    int64_t localOffset(const ics::Stamp& stamp, std::string_view tzid, size_t zone, int64_t year, int64_t month,
                        int64_t day);
    // The clock of a zone as the event's own values read it: the zone's
    // true offset changes where the calendar's VTIMEZONE or the system's
    // zone data knows it (IANA and Windows names), else the table's entry
    // (its summer time over whole days, from the start switch day's
    // midnight to the end switch day's); null for a zone nobody knows and
    // for a floating time (tzid empty). Each reading of it is one: a
    // wall-clock time read into UTC and back is that time again, wherever
    // the clock neither skips nor repeats it.
    const ics::ZoneOffsets* clockOf(std::string_view tzid);
    // The clock the table's entry zone gives, read once for the run.
    const ics::ZoneOffsets& tableClock(size_t zone);
    // A UTC time turned into the wall-clock time of zone tzid; the
    // machine's offset for a zone nobody knows (utcGuessed then set) and
    // for a floating start (tzid empty).
    void utcToZoneTime(std::string_view tzid, ics::Stamp& v);
    // A wall-clock time of zone tzid turned into UTC; false, and the time
    // left as written, for a zone nobody knows (zoneGuessed then set).
    bool zoneTimeToUtc(std::string_view tzid, ics::Stamp& v);
    // Whether the time line is converted to the machine's time without
    // summer time (the options' daylight-saving switch off): the event's
    // lengths are then taken as that conversion reads its clock, one offset
    // all year.
    bool summerTimeOff() const;
    // Starts the zone book of a text, which the reading's passes then hand
    // the lines between its events.
    void startZoneBook(std::string_view text);
    ics::ZoneBook& zoneBook();
    // Tells, once after a document is saved, the events whose UTC values
    // were read with the machine's offset.
    void tellUnzoned();

    // The time an extra date (RDATE value i) shows, and how long it lasts.
    When extraWhen(const IcsEvent& event, const ics::Stamp& start, size_t zone, size_t i);
    // An event's dates in the years firstYear to lastYear.
    Series seriesOf(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone, int64_t firstYear,
                    int64_t lastYear);
    // Places an event on a board: its items, or, with name, the event
    // named when it got none. Answers the items placed.
    int64_t placeOnBoard(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, const std::string& text,
                         bool name);
    // Adds an event's card pages, naming it when they do not give its
    // dates or when it got none (with name).
    void addCardPages(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, CardDB& doc, bool name);
    // The event with its rule read without its parts whose name begins
    // with "X-", named as such where the rest can be read; none for a rule
    // without such parts, or with nothing else.
    std::optional<IcsEvent> withoutExtensions(const IcsEvent& event);
    // Names the event in hand in the notice of zones nobody knows, by the
    // values read so (the run's utcGuessed and zoneGuessed).
    void nameUnzoned(const IcsEvent& event);
    // Sets the run's utcGuessed and zoneGuessed for the values of the event
    // that a zone nobody knows makes guessed, whether or not the document's
    // dates needed them: each event is named as its values are.
    void noteUnknownZones(const IcsEvent& event);
    // Whether the table, the calendar or the system's zone data knows a zone.
    bool zoneKnown(std::string_view tzid);
    // Names an event whose rule cannot be read (or no stepper reads),
    // placed without it: by what it got (placed: it got an item or page).
    // What an event placed without its rule got: an item or page on its
    // start, on one of its extra dates (RDATE).
    struct Placed {
        bool start = false, extra = false;
    };
    void nameUnstepped(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, Placed placed);
    // What the board items of the event placed last went on.
    Placed boardPlaced() const { return {startItems_ > 0, extraItems_ > 0}; }
    // What the card page of an event placed without its rule went on, when
    // pages were added (the page stands on its first date).
    Placed cardPlaced(const IcsEvent& event, const ics::Stamp& start, bool added);
    // Names an event that got no page or item: its start names no date,
    // or none of its dates lies in the years a document holds (allYears)
    // or in those the options choose.
    void leftOut(const IcsEvent& event, const ics::Stamp& start, bool allYears);
    // Names an event that got no page or item on the days firstDay to
    // lastDay (day numbers): one whose dates there were each moved (by a
    // changed instance) is named nowhere, one whose dates there were each
    // cancelled or left out is named with the cancelled events, any other
    // as leftOut says.
    void noDateLeft(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone, bool allYears,
                    int64_t firstDay, int64_t lastDay);
    // Whether an event's start is one of its left-out dates (EXDATE, a
    // changed or cancelled instance).
    bool ownDateLeftOut(const IcsEvent& event, const Rule& rule, const ics::Stamp& start, size_t zone);
    // The years a board's repeats go on, as the options choose them.
    std::pair<int64_t, int64_t> boardYears() const;
    // when: the time the item shows, when not DTSTART's. Answers the hours
    // the time line's conversion moved it by (0 when not converted).
    int64_t placeOn(Placement& item, int64_t year, int64_t month, int64_t day, const When* when = nullptr);
    // One date of the series, after the event's extra dates (RDATE) that
    // come before it; each day once, an event on every day it spans.
    // lastSecond: the time of the day's last date, when a rule's day holds
    // several (a timed event covers the days up to the last one's end).
    void placeDate(Placement& item, int64_t year, int64_t month, int64_t day, const When* when = nullptr,
                   int64_t lastSecond = -1);
    void placeSpan(Placement& item, int64_t year, int64_t month, int64_t day, const When* when = nullptr,
                   int64_t lastSecond = -1);
    // The later days a timed date (day number first) lasts into, its end
    // `end` seconds after its midnight (after the time line's conversion,
    // when on; shift: the hours its start was moved by, when known).
    void placeTimed(Placement& item, int64_t first, int64_t year, int64_t month, int64_t day, const When* when,
                    int64_t end, const int64_t* shift = nullptr);
    // The days from to to (day numbers) that a timed date lasts into,
    // joined to those not placed yet.
    void addLasted(Placement& item, int64_t from, int64_t to);
    // The extra dates not placed yet.
    void placeExtraDates(Placement& item);
    void placeExtra(Placement& item, const ExtraDate& extra);
    // Gives the board (or the dates collected) the days pending before the
    // date key `before`, in order.
    void placePending(Placement& item, int64_t before);
    void placeDay(Placement& item, const Pending& day);
    // The dates of one day of a rule stepped by days, up to (not including)
    // the second `last` after its midnight, each day they go on given its
    // first date that is not left out.
    void placeDayDates(const Series& series, Placement& item, ics::FullRule& rule, const ics::Stamp& date,
                       int64_t last, When& when);
    void expand(const Series& series, Placement& item);
    void expandWeekdays(const Series& series, Placement& item);
    // A rule beyond the repeat codes, stepped as RFC 5545 says; false when
    // the rule cannot be read so.
    bool expandFull(const Series& series, Placement& item);
    // Tells, once after a card document is saved, the events whose dates
    // its pages do not give.
    void tellUncarried();
    // Tells, once after a document is saved, the events whose rule no
    // stepper reads exactly, and those whose rule was read without its
    // extension parts. True when any was told.
    bool tellUnstepped();
    // The first of those alone: true when told.
    bool tellUnreadRules();
    // A notice naming events: each explanation followed by the first few
    // of its events; nothing (false) when no list holds any event.
    bool tellNamed(const std::string& message,
                   const std::vector<std::pair<std::string, const NamedEvents*>>& lists);
    // Tells, once after a document is saved, how many events were left out
    // and why (which: what such an event has or lacks), naming the first
    // few it knows; true when told.
    bool tellLeftOut(const NamedEvents& events, std::string_view which);
    // Tells the events a document left out: for want of a start, cancelled,
    // and with no date in the years it holds; true when any was told.
    bool tellAllLeftOut();
    int64_t skipToWindow(const Series& series, RuleDate& rule);
    int64_t datesPerCycle(const Series& series, int64_t month);

    bool stopped();
    // Whether the user stopped the run (run_.stopped then tells).
    bool userStopped();
    // Whether text holds what, letter case ignored; the run is polled as
    // the text is searched (false once it stops).
    bool mentions(std::string_view text, std::string_view what);
    // The size check and the save of the document read.
    Outcome checkAndSave(const PolledStep& fits, const PolledStep& save);
    // Every event of the text to judge, in order, until the user stops the
    // run (run_.stopped then tells).
    void scanEvents(std::string_view text, const std::function<void(IcsEvent&)>& judge);
    // Reads one event after its BEGIN:VEVENT line; true when the line that
    // ended it began the next event (line then holds it).
    bool readEvent(IcsLineStream& stream, IcsContentLine& line, IcsEvent& event);
    // The usable events to judge: those with a start, an untitled one
    // titled "（タイトルなし）".
    ReadResult readEvents(std::string_view text, const std::function<void(IcsEvent&)>& judge);

    platform::WindowRef pMain_ = nullptr;
    RunControl control_;
    IcsRun run_;
    // The days of the board GetPutBoard reads into, while it reads.
    BoardDays* boardDays_ = nullptr;
    // While a card's pages are judged: the dates placed, up to how many.
    std::vector<Collected>* collected_ = nullptr;
    size_t collectMost_ = 0;
    // While a card's pages are compared with the event's dates: the
    // comparison the dates go to instead.
    PageComparison* comparing_ = nullptr;
    bool comparisonDecided() const;
    // The last series placed had a rule that could not be stepped (placed
    // on its first date only).
    bool ruleUnread_ = false;
    // Board items the event in hand has been given, and of them those on
    // its own dates and those on its extra dates (a day an earlier date
    // lasts into counts as its own).
    int64_t itemsPlaced_ = 0;
    int64_t startItems_ = 0, extraItems_ = 0;
    // While the rules of an event of several RRULEs are placed one by
    // one: nameUnzoned keeps what it would name here, to name it once.
    bool holdUnzoned_ = false;
    bool heldUtc_ = false, heldZone_ = false;
    // An event of several RRULEs, each readable: on a board the dates of
    // every rule; on a card its pages from the rule whose dates come first.
    void setBoardRules(const IcsEvent& event, const ics::Stamp& start, const std::string& text);
    void setCardRules(const IcsEvent& event, const ics::Stamp& start, CardDB& doc);
    // The dates the changed instances of the event's UID leave out, read
    // once for each kind of start.
    std::shared_ptr<const LeftOutDates> changedDates(const IcsEvent& event, const ics::Stamp& start);
    // The event with one of its rules, its extra dates kept (with extra).
    static IcsEvent withRule(const IcsEvent& event, const std::string& rrule, bool extra);
    // The first rule of the event's rules that cannot be read, if any.
    std::optional<std::string> unreadableOf(const IcsEvent& event, const ics::Stamp& start) const;
};

} // namespace importer
