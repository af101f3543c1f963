// The event reader: VEVENT components into event fields, each usable event
// handed to the card or board builder, and the run around it.
#include "importer/ical.h"

#include <algorithm>
#include <map>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "foundation/globals.h"
#include "importer/icaltext.h"
#include "importer/textreaders.h"

namespace importer {

namespace {

constexpr const char* kNoCardEvents = "イベントが見つからないので、カードを生成できません。";
constexpr const char* kNoBoardEvents = "イベントが見つからないので、ボードを生成できません。";
constexpr const char* kUnreadable = "入力ファイルを取得できませんでした。";

int64_t prefEx(int index) {
    return size_t(index) < Globals::gPrefEx.size() ? Globals::gPrefEx[size_t(index)] : 0;
}

// A property's name for the lines that may carry parameters: the text
// before the first ";" or ":".
std::string_view baseName(std::string_view line) { return line.substr(0, line.find_first_of(";:")); }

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
void readStartLine(std::string_view line, IcsEvent& event) {
    if (ics::EqualsNoCase(ics::NameOf(line), "DTSTART")) {
        event.dtstart = std::string(ics::ValueOf(line));
        event.tzid.clear();
        return;
    }
    const size_t semi = line.find(';');
    std::string_view param = line.substr(semi + 1);
    param = param.substr(0, param.find(';'));
    const size_t eq = param.find('=');
    std::string_view zone = eq == std::string_view::npos ? std::string_view() : param.substr(eq + 1);
    zone = zone.substr(0, zone.find('='));
    zone = zone.substr(0, zone.find(':'));
    event.tzid = std::string(zone);
    const std::string_view name = param.substr(0, eq);
    if (ics::EqualsNoCase(name, "VALUE")) {
        event.dtstart = std::string(ics::ValueOf(line));
        event.tzid.clear();
    } else if (ics::EqualsNoCase(name, "TZID")) {
        event.dtstart = std::string(ics::ValueOf(line));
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

// Reads one event after its BEGIN:VEVENT line. Lines of a component nested
// in the event (an alarm) are passed over. Answers the line that started
// the next event when one began before this one's END:VEVENT, else empty:
// the event ended, the text ended or the user cancelled.
std::string_view iCal::readEvent(IcsLineStream& stream, IcsEvent& event) {
    int depth = 0;
    std::string_view line;
    bool pending = false;  // line holds a line handed back by the unfolding
    for (;;) {
        if (!pending) {
            if (stream.atEnd()) return {};
            line = stream.next();
        }
        pending = false;
        if (ics::EqualsNoCase(line, "END:VEVENT")) return {};
        if (ics::EqualsNoCase(line, "BEGIN:VEVENT")) return line;
        const std::string_view name = ics::NameOf(line);
        if (ics::StartsWithNoCase(line, "BEGIN:")) {
            ++depth;
        } else if (ics::StartsWithNoCase(line, "END:")) {
            if (depth > 0) --depth;
        } else if (depth == 0) {
            std::string* unfolded = nullptr;
            if (ics::EqualsNoCase(name, "SUMMARY")) unfolded = &event.summary;
            else if (ics::EqualsNoCase(name, "DESCRIPTION")) unfolded = &event.description;
            if (unfolded) {
                *unfolded = std::string(ics::ValueOf(line));
                line = GetContLine(stream, *unfolded);
                pending = !line.empty() || !stream.atEnd();
            } else if (ics::EqualsNoCase(name, "DTSTAMP")) {
                event.dtstamp = std::string(ics::ValueOf(line));
            } else if (ics::EqualsNoCase(name, "RRULE")) {
                event.rrule = std::string(ics::ValueOf(line));
            } else if (ics::EqualsNoCase(name, "UID")) {
                event.uid = std::string(ics::ValueOf(line));
            } else if (ics::EqualsNoCase(baseName(line), "RECURRENCE-ID")) {
                event.recurrenceId = std::string(ics::ValueOf(line));
            } else if (ics::EqualsNoCase(baseName(line), "EXDATE")) {
                std::string list(ics::ValueOf(line));
                line = GetContLine(stream, list, false);
                pending = !line.empty() || !stream.atEnd();
                appendValues(event.exdates, list);
            } else if (ics::EqualsNoCase(baseName(line), "DTSTART")) {
                readStartLine(line, event);
            }
        }
        if (pCancel && pCancel->cancelled()) return {};
        platform::Yield();
    }
}

bool iCal::scanEvents(std::string_view text, const std::function<void(IcsEvent&)>& judge) {
    IcsLineStream stream(text);
    while (!stream.atEnd()) {
        std::string_view line = stream.next();
        while (ics::EqualsNoCase(line, "BEGIN:VEVENT")) {
            IcsEvent event;
            line = readEvent(stream, event);
            judge(event);
            if (pCancel && pCancel->cancelled()) return false;
        }
        if (pCancel && pCancel->cancelled()) return false;
        platform::Yield();
    }
    return true;
}

bool iCal::readEvents(std::string_view text, const std::function<void(IcsEvent&)>& judge) {
    // A changed instance of a series (an event with RECURRENCE-ID) stands
    // for the series' own occurrence on that date, which is left out as if
    // an EXDATE named it; overrides may come before or after their series.
    std::map<std::string, std::vector<std::string>> overridden;
    if (ics::FindNoCase(text, "RECURRENCE-ID") != std::string_view::npos) {
        scanEvents(text, [&](IcsEvent& e) {
            if (!e.recurrenceId.empty() && !e.uid.empty()) overridden[e.uid].push_back(e.recurrenceId);
        });
    }
    try {
        scanEvents(text, [&](IcsEvent& e) {
            if (e.recurrenceId.empty() && !e.uid.empty()) {
                const auto it = overridden.find(e.uid);
                if (it != overridden.end()) e.recurrenceIds = it->second;
            }
            if (!e.dtstart.empty() && !e.summary.empty()) judge(e);
        });
    } catch (const ics::Abandon&) {
        pAbandoned = true;
        return false;
    }
    return true;
}

bool iCal::GetPutCard(std::string_view text, CardDB& doc) {
    return readEvents(text, [&](IcsEvent& e) { SetCardDB(e, doc); });
}

bool iCal::GetPutBoard(std::string_view text, BoardDB& doc) {
    const std::string eol = LineEnd();
    return readEvents(text, [&](IcsEvent& e) {
        const std::string itemText = e.description.empty() ? e.summary : e.summary + eol + eol + e.description;
        SetBoardDB(e, itemText, doc);
    });
}

iCal::Outcome iCal::Execute(const platform::FolderItem& source, const platform::FolderItem& target, bool isCard) {
    pMsgFlg02 = false;
    pDstWarned = false;
    pAbandoned = false;
    pOptions = IcsOptions::FromPrefs();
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
        if (!GetPutCard(*text, doc)) return Outcome::Abandoned;
        if (doc.pMxPage <= 0) {
            platform::prompts().messageBox(kNoCardEvents);
            return Outcome::NoEvents;
        }
        doc.pDoc = target;
        return doc.SaveFileClass() ? Outcome::Saved : Outcome::WriteFailed;
    }
    BoardDB doc;
    doc.pIdxPath = target.nativePath();
    doc.InitAppBclassEx();
    if (!GetPutBoard(*text, doc)) return Outcome::Abandoned;
    if (doc.pRIcnt <= 1) {
        platform::prompts().messageBox(kNoBoardEvents);
        return Outcome::NoEvents;
    }
    doc.pDoc = target;
    return doc.SaveBDBclass() ? Outcome::Saved : Outcome::WriteFailed;
}

} // namespace importer
