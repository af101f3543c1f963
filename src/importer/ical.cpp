// The event reader: VEVENT components into event fields, each usable event
// handed to the card or board builder, and the run around it.
#include "importer/ical.h"

#include <algorithm>
#include <map>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "doctext/doctext.h"
#include "foundation/globals.h"
#include "importer/boarddays.h"
#include "importer/ical_zones.h"
#include "importer/icaltext.h"
#include "importer/textreaders.h"

namespace importer {

namespace {

constexpr const char* kNoCardEvents = "イベントが見つからないので、カードを生成できません。";
constexpr const char* kNoBoardEvents = "イベントが見つからないので、ボードを生成できません。";
constexpr const char* kUnreadable = "入力ファイルを取得できませんでした。";
constexpr const char* kUntitled = "（タイトルなし）";
// Why events were left out of a document.
constexpr const char* kWithoutStart = "開始日時（DTSTART）のない";
constexpr const char* kCancelled = "中止になった（STATUS:CANCELLED）";
constexpr const char* kOutsideYears = "日付が1995年〜2039年にない";
constexpr const char* kNoSuchDate = "開始日（DTSTART）が存在しない日付の";

// Whether a STATUS value says the event (or the instance) is cancelled.
bool isCancelled(std::string_view status) {
    const size_t first = status.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    status = status.substr(first, status.find_last_not_of(" \t") - first + 1);
    return ics::EqualsNoCase(status, "CANCELLED");
}

int64_t prefEx(int index) {
    return size_t(index) < Globals::gPrefEx.size() ? Globals::gPrefEx[size_t(index)] : 0;
}

void appendValues(std::vector<std::string>& to, std::string_view list) {
    for (size_t start = 0;;) {
        const size_t comma = list.find(',', start);
        const std::string_view v = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (!v.empty()) to.emplace_back(v);
        if (comma == std::string_view::npos) return;
        start = comma + 1;
    }
}

// The start line: only its first parameter counts; a line without
// parameters is a floating or UTC start without a zone.
void readStartLine(const ics::Property& p, IcsEvent& event) {
    if (!p.hasParams) {
        event.dtstart = std::string(p.value);
        event.tzid.clear();
        return;
    }
    event.tzid = std::string(p.firstParamValue);
    if (ics::EqualsNoCase(p.firstParamName, "VALUE")) {
        event.dtstart = std::string(p.value);
        event.tzid.clear();
    } else if (ics::EqualsNoCase(p.firstParamName, "TZID")) {
        event.dtstart = std::string(p.value);
    }
}

// The properties whose value an event keeps as one text: the text values
// unescaped, the others as written.
struct Field {
    const char* name;
    std::string IcsEvent::*member;
    bool unescaped;
};
constexpr Field kFields[] = {
    {"SUMMARY", &IcsEvent::summary, true}, {"DESCRIPTION", &IcsEvent::description, true},
    {"DTSTAMP", &IcsEvent::dtstamp, false}, {"RRULE", &IcsEvent::rrule, false},
    {"UID", &IcsEvent::uid, false},         {"STATUS", &IcsEvent::status, false},
    {"DTEND", &IcsEvent::dtend, false},     {"DURATION", &IcsEvent::duration, false},
};

void readProperty(const IcsContentLine& line, IcsEvent& event) {
    const ics::Property p = ics::Property::Parse(line.text());
    if (p.valueAt == std::string_view::npos) return;
    if (ics::EqualsNoCase(p.name, "DTEND")) event.dtendZone = std::string(p.tzid);
    // Every RRULE counts: the first is the event's rule, the others follow it.
    if (ics::EqualsNoCase(p.name, "RRULE") && !event.rrule.empty()) {
        event.moreRules.emplace_back(p.value);
        return;
    }
    for (const Field& f : kFields) {
        if (ics::EqualsNoCase(p.name, f.name)) {
            event.*f.member = f.unescaped ? iCal::GetContLine(line, p.valueAt) : std::string(p.value);
            return;
        }
    }
    if (ics::EqualsNoCase(p.name, "EXDATE")) {
        appendValues(event.exdates, p.value);
        event.exdateZones.resize(event.exdates.size(), std::string(p.tzid));
    } else if (ics::EqualsNoCase(p.name, "RDATE")) {
        appendValues(event.rdates, p.value);
        event.rdateZones.resize(event.rdates.size(), std::string(p.tzid));
    } else if (ics::EqualsNoCase(p.name, "RECURRENCE-ID")) {
        event.recurrenceId = std::string(p.value);
        event.recurrenceIdZone = std::string(p.tzid);
    } else if (ics::EqualsNoCase(p.name, "DTSTART")) {
        readStartLine(p, event);
    }
}

} // namespace

IcsOptions IcsOptions::FromPrefs() {
    IcsOptions o;
    o.timeInBody = prefEx(Globals::gPrefEx_IcsTimeInBody) != 0;
    o.localTime = prefEx(Globals::gPrefEx_IcsLocalTime) != 0;
    o.dst = prefEx(Globals::gPrefEx_IcsDst) != 0;
    // Beyond the dialog's 25 only an edited file goes; any such span reaches
    // 2039 all the same.
    o.years = std::clamp<int64_t>(prefEx(Globals::gPrefEx_IcsYears), 0, 1000);
    return o;
}

bool IcsOptions::BoardKindFromPrefs() { return prefEx(Globals::gPrefEx_IcsKind) != 0; }

bool iCal::stopped() {
    // A board whose text passed the ceiling takes nothing more: the
    // reading ends there.
    if (boardDays_ && boardDays_->passed()) return true;
    // Enough dates to judge a card's repeat by.
    if (collected_ && collected_->size() > collectMost_) return true;
    // A card's pages judged at the first date that differs.
    if (comparing_ && comparisonDecided()) return true;
    return userStopped();
}

bool iCal::userStopped() {
    if (!run_.stopped && control_.stopped()) run_.stopped = true;
    return run_.stopped;
}

// Lines of a component nested in the event (an alarm) are passed over. The
// event also ends at the end of the text or when the user stops the run.
bool iCal::readEvent(IcsLineStream& stream, IcsContentLine& line, IcsEvent& event) {
    int depth = 0;
    while (stream.next(line)) {
        const std::string_view text = line.text();
        if (ics::EqualsNoCase(text, "END:VEVENT")) return false;
        if (ics::EqualsNoCase(text, "BEGIN:VEVENT")) return true;
        if (ics::StartsWithNoCase(text, "BEGIN:")) ++depth;
        else if (ics::StartsWithNoCase(text, "END:")) depth = std::max(0, depth - 1);
        else if (depth == 0) readProperty(line, event);
        if (stopped()) return false;
    }
    return false;
}

bool iCal::mentions(std::string_view text, std::string_view what) {
    // Pieces small enough that the window's events are handled in time.
    constexpr size_t kPiece = size_t(16) << 10;
    for (size_t at = 0; at < text.size(); at += kPiece) {
        if (stopped()) return false;
        if (ics::FindNoCase(text.substr(at, kPiece + what.size() - 1), what) != std::string_view::npos) return true;
    }
    return false;
}

void iCal::scanEvents(std::string_view text, const std::function<void(IcsEvent&)>& judge) {
    IcsLineStream stream(text);
    stream.setStopPoll([this] { return stopped(); });
    IcsContentLine line;
    for (size_t at = 0; stream.next(line); at = stream.position()) {
        bool another = ics::EqualsNoCase(line.text(), "BEGIN:VEVENT");
        // The calendar's zones are gathered from the lines between events.
        if (!another && run_.zoneBook) run_.zoneBook->take(line.text(), at, stream.position());
        while (another) {
            IcsEvent event;
            another = readEvent(stream, line, event);
            if (stopped()) return;
            judge(event);
        }
        if (stopped()) return;
    }
}

iCal::ReadResult iCal::readEvents(std::string_view text, const std::function<void(IcsEvent&)>& judge) {
    // A changed instance of a series (an event with RECURRENCE-ID) stands
    // for the series' own occurrence on that date, which is left out as if
    // an EXDATE named it; overrides may come before or after their series.
    struct Instances {
        std::shared_ptr<ChangedInstances> changed = std::make_shared<ChangedInstances>();
        std::shared_ptr<MovedMeetings> moved;
    };
    std::map<std::string, Instances> overridden;
    startZoneBook(text);
    if (mentions(text, "RECURRENCE-ID")) {
        scanEvents(text, [&](IcsEvent& e) {
            if (e.recurrenceId.empty() || e.uid.empty()) return;
            Instances& instances = overridden[e.uid];
            instances.changed->values.push_back(e.recurrenceId);
            instances.changed->zones.push_back(e.recurrenceIdZone);
            instances.changed->cancelled.push_back(isCancelled(e.status));
            const ics::Stamp at = ics::Stamp::Parse(e.recurrenceId);
            if (at.hasTime && at.utc) instances.changed->anyUtc = true;
            else if (at.hasTime && !e.recurrenceIdZone.empty()) instances.changed->timeZones.insert(e.recurrenceIdZone);
            if (!isCancelled(e.status)) {
                instances.changed->anyMoved = true;
                // Where the meeting went: its start and its end.
                IcsEvent moved;
                moved.dtstart = std::move(e.dtstart);
                moved.tzid = std::move(e.tzid);
                moved.dtend = std::move(e.dtend);
                moved.dtendZone = std::move(e.dtendZone);
                moved.duration = std::move(e.duration);
                if (!instances.moved) instances.moved = std::make_shared<MovedMeetings>();
                instances.moved->meetings.push_back(std::move(moved));
            }
        });
    }
    if (run_.stopped) return ReadResult::Stopped;
    try {
        scanEvents(text, [&](IcsEvent& e) {
            if (e.recurrenceId.empty() && !e.uid.empty()) {
                const auto it = overridden.find(e.uid);
                if (it != overridden.end()) {
                    e.changed = it->second.changed;
                    e.moved = it->second.moved;
                }
            }
            if (isCancelled(e.status)) {
                // A cancelled instance of a series only leaves its date
                // out; a whole cancelled event is no appointment: it is
                // counted and told after the save.
                if (e.recurrenceId.empty()) run_.cancelled.add(e.summary.empty() ? kUntitled : e.summary);
                return;
            }
            // An event without a start has no date to go on: it is counted
            // and told after the save. An untitled one keeps its place.
            if (e.dtstart.empty()) {
                ++run_.withoutStart;
                return;
            }
            if (e.summary.empty()) e.summary = kUntitled;
            judge(e);
        });
    } catch (const ics::Abandon&) {
        run_.zoneBook.reset();
        return ReadResult::Abandoned;
    }
    run_.zoneBook.reset();  // it holds parts of the text
    return run_.stopped ? ReadResult::Stopped : ReadResult::Read;
}

void iCal::BeginRun(const IcsOptions& options) {
    run_ = IcsRun();
    run_.options = options;
}

iCal::ReadResult iCal::GetPutCard(std::string_view text, CardDB& doc) {
    try {
        return readEvents(text, [&](IcsEvent& e) { SetCardDB(e, doc); });
    } catch (const TooManyCards&) {
        return ReadResult::TooManyCards;
    }
}

iCal::ReadResult iCal::GetPutBoard(std::string_view text, BoardDB& doc) {
    const std::string eol = LineEnd();
    // The texts of one day are kept apart by an empty line (two line ends),
    // as the summary and the description are.
    BoardDays days(eol);
    boardDays_ = &days;
    const ReadResult read = readEvents(text, [&](IcsEvent& e) {
        const std::string itemText = e.description.empty() ? e.summary : e.summary + eol + eol + e.description;
        SetBoardDB(e, itemText);
    });
    boardDays_ = nullptr;
    if (days.passed()) return ReadResult::TooLarge;
    if (read != ReadResult::Read) return read;
    return days.putOn(doc, control_) ? ReadResult::Read : ReadResult::Stopped;
}

namespace {

iCal::Outcome outcomeOf(iCal::ReadResult read) {
    switch (read) {
    case iCal::ReadResult::Abandoned: return iCal::Outcome::Abandoned;
    case iCal::ReadResult::TooManyCards: return iCal::Outcome::TooManyCards;
    case iCal::ReadResult::TooLarge: return iCal::Outcome::TooLarge;
    default: return iCal::Outcome::Stopped;
    }
}

} // namespace

iCal::Outcome iCal::Execute(const platform::FolderItem& source, const platform::FolderItem& target, bool isCard) {
    BeginRun(IcsOptions::FromPrefs());
    i_LoadTzone();

    const std::optional<std::string> text = platform::readFile(source);
    if (!text) {
        platform::prompts().messageBox(kUnreadable);
        return Outcome::Unreadable;
    }
    if (isCard) {
        CardDB doc;
        doc.pPath = target.nativePath();
        doc.InitAppClassEx();
        if (const ReadResult read = GetPutCard(*text, doc); read != ReadResult::Read) return outcomeOf(read);
        if (doc.pMxPage <= 0) {
            control_.enter(RunPhase::Ended);
            // Events that were read but left out are named as such.
            const bool unread = tellUnreadRules();
            if (!tellAllLeftOut() && !unread) platform::prompts().messageBox(kNoCardEvents);
            return Outcome::NoEvents;
        }
        doc.pDoc = target;
        const Outcome saved = checkAndSave(
            [&](const std::function<bool()>& stop) { return doctext::TextFits(doc, stop); },
            [&](const std::function<bool()>& stop) { return doc.SaveAndDiscard(stop); });
        if (saved == Outcome::Saved) {
            control_.enter(RunPhase::Ended);
            tellUncarried();
            tellUnstepped();
            tellUnzoned();
            tellAllLeftOut();
        }
        return saved;
    }
    BoardDB doc;
    doc.pIdxPath = target.nativePath();
    doc.InitAppBclassEx();
    if (const ReadResult read = GetPutBoard(*text, doc); read != ReadResult::Read) return outcomeOf(read);
    if (doc.pRIcnt <= 1) {
        control_.enter(RunPhase::Ended);
        const bool unread = tellUnreadRules();
        if (!tellAllLeftOut() && !unread) platform::prompts().messageBox(kNoBoardEvents);
        return Outcome::NoEvents;
    }
    doc.pDoc = target;
    const Outcome saved =
        checkAndSave([&](const std::function<bool()>& stop) { return doctext::TextFits(doc, stop); },
                     [&](const std::function<bool()>& stop) { return doc.SaveAndDiscard(stop); });
    if (saved == Outcome::Saved) {
        control_.enter(RunPhase::Ended);
        tellUnstepped();
        tellUnzoned();
        tellAllLeftOut();
    }
    return saved;
}

bool iCal::tellLeftOut(const NamedEvents& events, std::string_view which) {
    return tellNamed(std::string(which) + "イベントが" + std::to_string(events.count) + "件あったため、書類に入れませんでした。",
              {{"", &events}});
}

bool iCal::tellAllLeftOut() {
    bool told = tellLeftOut(NamedEvents{{}, run_.withoutStart}, kWithoutStart);
    told |= tellLeftOut(run_.cancelled, kCancelled);
    told |= tellLeftOut(run_.noSuchDate, kNoSuchDate);
    told |= tellLeftOut(run_.outsideYears, kOutsideYears);
    // A board's repeats go on the years its options choose.
    const auto [first, last] = boardYears();
    const std::string years =
        first < last ? std::to_string(first) + "年〜" + std::to_string(last) + "年" : std::to_string(first) + "年";
    told |= tellLeftOut(run_.outsideChosenYears, "日付が" + years + "にない繰り返しの");
    return told;
}

iCal::Outcome iCal::checkAndSave(const PolledStep& fits, const PolledStep& save) {
    switch (CheckAndSave(control_, fits, save)) {
    case SaveOutcome::Saved: return Outcome::Saved;
    case SaveOutcome::TooLarge: return Outcome::TooLarge;
    case SaveOutcome::Stopped: run_.stopped = true; return Outcome::Stopped;
    case SaveOutcome::WriteFailed: break;
    }
    return Outcome::WriteFailed;
}

} // namespace importer
