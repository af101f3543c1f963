#include "doctext/doctext.h"

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "docshared/documenttext.h"
#include "foundation/attributedstring.h"
#include "platform/yield.h"

#include <cmath>
#include <cstdint>

namespace doctext {

namespace {

using docshared::DocumentText;
using Record = CocoaSerialize::Record;
using Value = CocoaSerialize::Value;

constexpr char kTab = '\t';
constexpr char kEol = '\n';

// Names of the repeat rules 0 to 7. A stored rule outside them is written as
// no repeat, which is also how the card-text reader takes any other name.
constexpr const char* kRepeatNames[] = {"繰り返しなし", "毎週", "毎隔週", "毎月", "毎隔月", "毎年", "毎月末", "毎年末"};

// The value under key, or nullptr when the record has none.
const Value* find(const Record& r, int64_t key) {
    auto it = r.find(key);
    if (it == r.end() || it->second.isNil()) return nullptr;
    return &it->second;
}

// The fields below write nothing for a key the record lacks.

void textField(DocumentText& out, const Record& r, int64_t key) {
    const Value* v = find(r, key);
    if (!v) return;
    if (const std::string* text = v->textIf()) out << *text;
    else out << v->toText();
}

// The whole number that the "####" / "##" patterns write for a value.
int64_t patternValue(double value) {
    if (!std::isfinite(value)) return 0;
    constexpr double kLimit = 9.0e18;  // well inside the 64-bit range
    return std::llround(std::fmax(-kLimit, std::fmin(kLimit, value)));
}

void patternField(DocumentText& out, const Record& r, int64_t key) {
    if (const Value* v = find(r, key)) out << patternValue(v->toDouble());
}

void decimalField(DocumentText& out, const Record& r, int64_t key) {
    if (const Value* v = find(r, key)) out << v->toInt64();
}

// One of two texts by whether the stored whole number is 0.
void switchField(DocumentText& out, const Record& r, int64_t key, const char* nonZero, const char* zero) {
    if (const Value* v = find(r, key)) out << (v->toInt64() != 0 ? nonZero : zero);
}

// "繰り上げなし" / "繰り上げ日数3日" and "予告なし" / "予告日数12日".
void daysField(DocumentText& out, const Record& r, int64_t key, const char* none, const char* prefix) {
    const Value* v = find(r, key);
    if (!v) return;
    const int64_t n = v->toInt64();
    if (n == 0) out << none;
    else out << prefix << n << "日";
}

void repeatField(DocumentText& out, const Record& r) {
    const Value* v = find(r, CardPage::pgRepeat);
    if (!v) return;
    const int64_t n = v->toInt64();
    out << kRepeatNames[n >= 0 && n <= 7 ? n : 0];
}

// All the bytes of a UTF-8 text: a NUL inside it is a character like any
// other, not its end.
std::string_view bytesOf(const QByteArray& utf8) { return {utf8.constData(), size_t(utf8.size())}; }

// The plain characters of a styled text kept under key.
void styledTextField(DocumentText& out, const Record& r, int64_t key) {
    const Value* v = find(r, key);
    if (!v) return;
    if (!v->isAttrText()) return textField(out, r, key);
    if (const auto& text = v->attrText()) out << bytesOf(text->text().toUtf8());
}

// The tab-led creation and modification stamps that end a page's header.
void createdAndModified(DocumentText& out, const Record& p) {
    out << kTab;
    textField(out, p, CardPage::pgCreated);
    out << kTab;
    textField(out, p, CardPage::pgModified);
}

void eventHeader(DocumentText& out, const Record& p) {
    using namespace CardPage;
    out << "出来事" << kTab;
    patternField(out, p, pgYear);
    out << kTab;
    patternField(out, p, pgMonth);
    out << kTab;
    patternField(out, p, pgDay);
    out << kTab;
    switchField(out, p, pgPaused, "一時停止", "一時停止なし");
    out << kTab;
    switchField(out, p, pgDone, "完了", "未完了");
    out << kTab;
    repeatField(out, p);
    out << kTab;
    daysField(out, p, pgCarryOver, "繰り上げなし", "繰り上げ日数");
    out << kTab;
    daysField(out, p, pgNoticeDays, "予告なし", "予告日数");
    out << kTab;
    decimalField(out, p, pgEventNumber);
    createdAndModified(out, p);
}

void memoHeader(DocumentText& out, const Record& p) {
    using namespace CardPage;
    out << "メモ" << kTab;
    switchField(out, p, pgReminder, "リマインダに表示する", "リマインダに表示しない");
    createdAndModified(out, p);
}

void linkHeader(DocumentText& out, const Record& p) {
    using namespace CardPage;
    out << "リンク" << kTab;
    textField(out, p, pgLinkPath);
    createdAndModified(out, p);
}

// Title, body and the empty line that end an event or memo block.
void titleAndBody(DocumentText& out, const Record& p) {
    using namespace CardPage;
    out << kEol;
    textField(out, p, pgTitle);
    out << kEol;
    styledTextField(out, p, pgAttrText);
    out << kEol << kEol;
}

// The first `pages` pages held.
void writeCardText(const CardDB& doc, int64_t pages, DocumentText& out) {
    using namespace CardPage;
    for (int64_t i = 0; i < pages && !out.passed(); ++i) {
        const Record& page = doc.pPage[size_t(i)];
        const Value* kind = find(page, pgKind);
        switch (kind ? kind->toInt64() : -1) {
        case kEvent:
            eventHeader(out, page);
            titleAndBody(out, page);
            break;
        case kMemo:
            memoHeader(out, page);
            titleAndBody(out, page);
            break;
        case kLink:
            linkHeader(out, page);
            out << kEol;
            textField(out, page, pgLinkBody);
            out << kEol << kEol;
            break;
        default:
            break;
        }
        platform::Yield();
    }
}

void writeBoardText(const BoardDB& doc, DocumentText& out) {
    using namespace BoardItem;
    // The items of a repeating event share one text: its characters are
    // converted once for all of them.
    QString lastText;
    QByteArray lastUtf8;
    auto itemText = [&](const Record& item) {
        const Value* v = find(item, riAttrText);
        if (!v || !v->isAttrText() || !v->attrText()) return textField(out, item, riAttrText);
        if (const QString& text = v->attrText()->text();
            lastText.isEmpty() || text.constData() != lastText.constData() || text.size() != lastText.size()) {
            lastText = text;
            lastUtf8 = text.toUtf8();
        }
        out << bytesOf(lastUtf8);
    };
    for (int64_t i = 1; i < doc.pRIcnt && i < int64_t(doc.pRItem.size()) && !out.passed(); ++i) {
        const Record& item = doc.pRItem[size_t(i)];
        const Value* year = find(item, riYear);
        const Value* month = find(item, riMonth);
        const Value* day = find(item, riDay);
        // An item taken off its day (year 0) or with a damaged date is left
        // out: read back, its date line would be no date line and its text
        // would join the day before.
        if (year && month && day && find(item, riAttrText)) {
            const int64_t y = patternValue(year->toDouble());
            const int64_t m = patternValue(month->toDouble());
            const int64_t d = patternValue(day->toDouble());
            if (BoardDay::InTable(y, m, d)) {
                out << y << kTab << m << kTab << d << kEol;
                itemText(item);
                out << kEol << kEol;
            }
        }
        platform::Yield();
    }
}

// Whether the text a writer makes stays within the ceiling, counted
// without keeping it.
template <typename Write>
bool fits(Write write, const std::function<bool()>& stop) {
    DocumentText count(DocumentText::Keep::SizeOnly, stop);
    write(count);
    return !count.passed();
}

// The text a writer makes, counted first: a text past the ceiling is never
// held, one within it is made at its size in one allocation.
template <typename Write>
std::optional<std::string> made(Write write) {
    DocumentText count(DocumentText::Keep::SizeOnly);
    write(count);
    if (count.passed()) return std::nullopt;
    DocumentText out;
    out.reserve(count.size());
    write(out);
    return std::move(out).take();
}

} // namespace

std::optional<std::string> CardTextOf(const CardDB& doc) {
    // The stored page count decides, but only the pages held are written.
    return made([&](DocumentText& out) { writeCardText(doc, doc.PagesToShow(), out); });
}

std::optional<std::string> BoardTextOf(const BoardDB& doc) {
    return made([&](DocumentText& out) { writeBoardText(doc, out); });
}

bool TextFits(const CardDB& doc, const std::function<bool()>& stop) {
    // Every page held, as a save writes them (its stored count is set then).
    return fits([&](DocumentText& out) { writeCardText(doc, int64_t(doc.pPage.size()), out); }, stop);
}

bool TextFits(const BoardDB& doc, const std::function<bool()>& stop) {
    return fits([&](DocumentText& out) { writeBoardText(doc, out); }, stop);
}

std::string PatternNumber(double value) { return std::to_string(patternValue(value)); }

} // namespace doctext
