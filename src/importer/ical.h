#pragma once
// The iCalendar reader: the VEVENT components of an iCalendar text become
// the pages of a new card document (one per event) or the items of a new
// board document (one per date of each event's repetition), saved in the
// serialized variant.
//
// One object serves one conversion run: set pMain (the window that owns the
// run's cautions, may be null) and pCancel when wanted, then call Execute.
// Each page's or item's text reaches its document through HandOverText, so
// no widget is needed.
//
// The options are the five iCalendar entries of Globals::gPrefEx (stored by
// the options dialog); Execute reads them through IcsOptions::FromPrefs.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/yield.h"

class CardDB;
class BoardDB;

namespace importer {

// The iCalendar import options as the options dialog stores them.
struct IcsOptions {
    bool timeInBody = false;  // the event's time as the body's first line
    bool localTime = false;   // that time converted to the machine's time
    bool dst = false;         // daylight-saving periods taken into account
    // Repeat expansion on boards: 0 all years (1995-2039), 1 this year only,
    // k >= 2 this year and the k - 1 years after it (never past 2039).
    int64_t years = 0;
    // Entries 3, 4, 5 and 6 of Globals::gPrefEx; each flag is on when its
    // entry is not 0. A years entry below 0 counts as 0, one above 1000 as 1000.
    static IcsOptions FromPrefs();
    // True when entry 9 asks for a board document rather than a card one.
    static bool BoardKindFromPrefs();
};

// One line source over a whole text: lines end at CR LF, LF or CR, and
// are handed over without their line end. A last line without a line end
// is a line; a text ending with a line end has no empty line after it.
class IcsLineStream {
public:
    explicit IcsLineStream(std::string_view text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    // The next line; empty at the end of the text.
    std::string_view next();

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// The fields the reader collects for one VEVENT.
struct IcsEvent {
    std::string dtstart, rrule, tzid, summary, description, dtstamp;
    std::string uid, recurrenceId;
    std::vector<std::string> exdates;        // every EXDATE value, in order
    std::vector<std::string> recurrenceIds;  // RECURRENCE-ID values of other events with this UID
};

class iCal {
public:
    enum class Outcome {
        Saved,       // the document was written to the target
        NoEvents,    // no page or item: the message was shown, nothing written
        Abandoned,   // an unsupported zone ended the run: nothing written
        Unreadable,  // the source could not be read: the message was shown
        WriteFailed  // the target could not be written
    };

    // --- Run state --------------------------------------------------------
    platform::WindowRef pMain = nullptr;  // owner of the time caution
    const platform::CancelToken* pCancel = nullptr;
    bool pMsgFlg02 = false;   // "以後表示しない" chosen for the time caution
    IcsOptions pOptions;      // set by Execute from the preferences
    bool pTzLoaded = false;   // this run loaded a time-zone table
    bool pDstWarned = false;  // a damaged daylight-saving period was reported
    bool pAbandoned = false;  // an unsupported zone ended the run

    // Converts the iCalendar text in source into a card document (isCard) or
    // a board document saved at target. Clears the run state, reads the
    // options from the preferences, loads the time-zone table, reads the
    // events and saves, or shows the no-event message. Leaves source alone:
    // the caller removes its scratch file whatever the outcome.
    Outcome Execute(const platform::FolderItem& source, const platform::FolderItem& target, bool isCard);

    // The reading on a text already in memory, into a document set up with
    // InitAppClassEx or InitAppBclassEx. Neither saves. False when an
    // unsupported zone abandoned the run (pAbandoned is then set).
    bool GetPutCard(std::string_view text, CardDB& doc);
    bool GetPutBoard(std::string_view text, BoardDB& doc);

    // --- Content lines ----------------------------------------------------
    // Joins the continuation lines that follow in stream to value (already
    // holding the text after the property's first ":"); with decode, each
    // piece is unescaped by itself. Answers the first line after them
    // (empty at the end of the text).
    std::string_view GetContLine(IcsLineStream& stream, std::string& value, bool decode = true);
    // text with its escape pairs decoded; unchanged without any.
    static std::string GetContLineEscape(std::string_view text);
    // "\" when text holds one of the eight listed escape pairs, else "".
    static std::string GetContLineEscape2(std::string_view text);

    // --- Cards and boards -------------------------------------------------
    void SetCardDB(const IcsEvent& event, CardDB& doc);
    // The event header line; year, month and day of DTSTART by reference.
    static std::string SetCardDB2(std::string_view dtstart, std::string_view rrule, int64_t& year,
                                  int64_t& month, int64_t& day);
    void SetBoardDB(const IcsEvent& event, const std::string& text, BoardDB& doc);

    // The repetition of an event as read from DTSTART and RRULE.
    struct Rule {
        int64_t year = 0, month = 0, day = 0;  // day: the day code 32 + n for an n-th weekday
        int64_t weekday = 0, nth = 0, n = 0;
        int64_t repeat = 0;  // 0 none, 1 weekly, 2 fortnightly, 3 monthly, 4 two-monthly, 5 yearly
        int64_t count = -1;  // COUNT, -1 when none
        std::string until;   // UNTIL, raw
    };
    static Rule i_SetDays(std::string_view dtstart, std::string_view rrule);

    // --- Time zones -------------------------------------------------------
    // Sets gZuru and loads "tzone.txt" (else "tzone") from the data folder,
    // or tells the user that neither exists (pTzLoaded then stays false).
    void i_LoadTzone();
    // The body: description, or the event's time line, a line end and the
    // description. May move the date by whole days (the hour normalised).
    std::string i_TimeZone(std::string_view dtstart, std::string_view tzid, int64_t& year, int64_t& month,
                           int64_t& day, const std::string& description);
    // Hours to add to a wall-clock time of table entry index on that date to
    // get the machine's time.
    int64_t i_TimeZone2(size_t index, int64_t year, int64_t month, int64_t day);
    // Whether the date lies in the daylight-saving period of table entry
    // index; false for an entry without one or with a damaged one (told at
    // most once per run).
    bool inDstPeriod(size_t index, int64_t year, int64_t month, int64_t day);
    // A UTC date and hour turned into the wall-clock time of the zone: the
    // table's offset plus the zone's daylight-saving shift on that day
    // (whatever the option says); the machine's offset for an empty zone, a
    // zone not in the table or a run without a table.
    void utcToWallClock(std::string_view tzid, int64_t& year, int64_t& month, int64_t& day, int64_t& hour);

private:
    std::string_view readEvent(IcsLineStream& stream, IcsEvent& event);
    // Every event of the text to judge, in order; false when cancelled.
    bool scanEvents(std::string_view text, const std::function<void(IcsEvent&)>& judge);
    // The usable events (with DTSTART and SUMMARY) to judge; false when the
    // run was abandoned.
    bool readEvents(std::string_view text, const std::function<void(IcsEvent&)>& judge);
};

} // namespace importer
