#include "importer/textreaders.h"

#include <vector>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "docshared/numbertext.h"
#include "foundation/globals.h"
#include "importer/boarddays.h"
#include "platform/yield.h"

namespace importer {

namespace {

using Lines = std::vector<std::string_view>;

// Calls read(line) for every line of the text, in order, until read
// answers false: every piece that a line end follows, then the piece after
// the last line end unless it is empty (a last line typed without a line
// end is a line all the same). False when read stopped the walk.
template <typename Read>
bool forEachLine(std::string_view text, std::string_view eol, Read read) {
    size_t start = 0;
    for (size_t end = text.find(eol); end != std::string_view::npos; end = text.find(eol, start)) {
        if (!read(text.substr(start, end - start))) return false;
        start = end + eol.size();
    }
    return start >= text.size() || read(text.substr(start));
}

// The lines of a block less its closing line: the last line when it is
// empty, as the writers end every block. A last line with text is kept:
// the user ended the block without its blank line.
size_t linesBeforeClosing(const Lines& lines) {
    return !lines.empty() && lines.back().empty() ? lines.size() - 1 : lines.size();
}

// Lines [first, last) joined with eol between them, none after the last.
// Sized once, so a long block costs no more than its length.
std::string joinLines(const Lines& lines, size_t first, size_t last, std::string_view eol) {
    if (first >= last) return {};
    size_t size = (last - first - 1) * eol.size();
    for (size_t i = first; i < last; ++i) size += lines[i].size();
    std::string out;
    out.reserve(size);
    for (size_t i = first; i < last; ++i) {
        if (i > first) out += eol;
        out += lines[i];
    }
    return out;
}

// The date in the first three TAB fields of a line, each field read as its
// leading number cut toward zero (0 for a missing field or one that does
// not start with a number).
struct DayFields {
    int64_t year = 0, month = 0, day = 0;

    explicit DayFields(std::string_view line)
        : year(field(line, 1)), month(field(line, 2)), day(field(line, 3)) {}

    // Only the ranges count: 30 February is a day line, and it has a cell.
    bool isDayLine() const { return BoardDay::InTable(year, month, day); }

private:
    static int64_t field(std::string_view line, int n) {
        return docshared::TextToInteger(docshared::NthField(line, "\t", n));
    }
};

} // namespace

std::string LineEnd() { return Globals::gCR.empty() ? std::string("\n") : Globals::gCR; }

platform::AttributedText HandOverText(const std::string& text) {
    platform::TextAttributes style;
    platform::TextFont font;
    font.name = QStringLiteral("System");
    font.size = 12.0;
    style.font = font;
    style.color = platform::TextColor::blackColor();
    return platform::AttributedText(QString::fromStdString(text), style);
}

namespace {
std::string_view labelOf(std::string_view line) { return line.substr(0, line.find('\t')); }
bool isLinkHeaderLine(std::string_view line) { return labelOf(line) == "リンク"; }
} // namespace

bool IsCardHeaderLine(std::string_view line) {
    const std::string_view label = labelOf(line);
    return label == "出来事" || label == "メモ" || label == "リンク";
}

CardTextResult PutCardText(std::string_view text, CardDB& doc, const RunControl& control) {
    const std::string eol = LineEnd();
    // Counted first, so a text that asks for too many pages costs no page.
    int64_t headers = 0;
    forEachLine(text, eol, [&](std::string_view line) {
        headers += IsCardHeaderLine(line);
        return headers <= CardDB::kMaxPages;
    });
    if (headers > CardDB::kMaxPages) return CardTextResult::TooManyPages;

    std::string_view header;  // empty until the first header line
    Lines collected;
    // Bodies that repeat (empty ones above all) share one hand-over text.
    std::string lastBody;
    platform::AttributedText area = HandOverText(lastBody);

    // The lines after a header, less the closing line: the title and then
    // the body. A link's lines are its link body as well, every one of them.
    auto finishCard = [&] {
        if (header.empty()) return;  // lines before the first header line
        const size_t n = linesBeforeClosing(collected);
        const std::string title = n >= 1 ? std::string(collected[0]) : std::string();
        std::string body = joinLines(collected, 1, n, eol);
        if (body != lastBody) {
            area = HandOverText(body);
            lastBody = std::move(body);
        }
        if (isLinkHeaderLine(header)) doc.AddNewPage(std::string(header), title, area, joinLines(collected, 0, n, eol));
        else doc.AddNewPage(std::string(header), title, area);
    };

    const bool whole = forEachLine(text, eol, [&](std::string_view line) {
        if (control.stopped()) return false;
        if (IsCardHeaderLine(line)) {
            finishCard();
            header = line;
            collected.clear();
        } else {
            collected.push_back(line);
        }
        return true;
    });
    if (!whole) return CardTextResult::Stopped;
    finishCard();
    return CardTextResult::Read;
}

BoardTextResult PutBoardText(std::string_view text, BoardDB& board, const RunControl& control) {
    const std::string eol = LineEnd();
    BoardDays days(eol);
    DayFields previous{std::string_view()};  // 0, 0, 0 until a day line is met
    Lines collected;

    // The lines after a day line, less the closing line, are the day's text;
    // the days ignore 0, 0, 0 and an empty text.
    auto finishDay = [&] {
        const std::string block = joinLines(collected, 0, linesBeforeClosing(collected), eol);
        return days.add(previous.year, previous.month, previous.day, days.textOf(block));
    };

    bool tooLarge = false;
    const bool finished = forEachLine(text, eol, [&](std::string_view line) {
        if (control.stopped()) return false;
        const DayFields day(line);
        if (day.isDayLine()) {
            // Lines before the first day line never reach the board.
            if (previous.isDayLine() && !finishDay()) {
                tooLarge = true;
                return false;
            }
            previous = day;
            collected.clear();
        } else {
            collected.push_back(line);
        }
        return true;
    });
    if (tooLarge || (finished && !finishDay())) return BoardTextResult::TooLarge;
    if (!finished || !days.putOn(board, control)) return BoardTextResult::Stopped;
    return BoardTextResult::Read;
}

} // namespace importer
