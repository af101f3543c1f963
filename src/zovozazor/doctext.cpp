#include "zovozazor/doctext.h"

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "foundation/attributedstring.h"
#include "platform/yield.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace zovozazor {

namespace {

using Record = CocoaSerialize::Record;
using Value = CocoaSerialize::Value;

constexpr const char* kTab = "\t";
constexpr const char* kEol = "\n";

// Names of the repeat rules 0 to 7. A stored rule outside them is written as
// no repeat, which is also how the card-text reader takes any other name.
constexpr const char* kRepeatNames[] = {"繰り返しなし", "毎週", "毎隔週", "毎月", "毎隔月", "毎年", "毎月末", "毎年末"};

// The value under key, or nullptr when the record has none.
const Value* find(const Record& r, int64_t key) {
    auto it = r.find(key);
    if (it == r.end() || it->second.isNil()) return nullptr;
    return &it->second;
}

std::string textField(const Record& r, int64_t key) {
    const Value* v = find(r, key);
    return v ? v->toText() : std::string();
}

std::string patternField(const Record& r, int64_t key) {
    const Value* v = find(r, key);
    return v ? PatternNumber(v->toDouble()) : std::string();
}

std::string decimalField(const Record& r, int64_t key) {
    const Value* v = find(r, key);
    return v ? std::to_string(v->toInt64()) : std::string();
}

// One of two texts by whether the stored whole number is 0.
std::string switchField(const Record& r, int64_t key, const char* nonZero, const char* zero) {
    const Value* v = find(r, key);
    if (!v) return {};
    return v->toInt64() != 0 ? nonZero : zero;
}

// "繰り上げなし" / "繰り上げ日数3日" and "予告なし" / "予告日数12日".
std::string daysField(const Record& r, int64_t key, const char* none, const char* prefix) {
    const Value* v = find(r, key);
    if (!v) return {};
    const int64_t n = v->toInt64();
    if (n == 0) return none;
    return std::string(prefix) + std::to_string(n) + "日";
}

std::string repeatField(const Record& r) {
    const Value* v = find(r, CardPage::pgRepeat);
    if (!v) return {};
    const int64_t n = v->toInt64();
    return kRepeatNames[n >= 0 && n <= 7 ? n : 0];
}

// The whole number that the "####" / "##" patterns write for a value.
int64_t patternValue(double value) {
    if (!std::isfinite(value)) return 0;
    constexpr double kLimit = 9.0e18;  // well inside the 64-bit range
    return std::llround(std::fmax(-kLimit, std::fmin(kLimit, value)));
}

// The plain characters of a styled text kept under key.
std::string styledTextField(const Record& r, int64_t key) {
    const Value* v = find(r, key);
    if (!v) return {};
    if (v->isAttrText()) return AttributedString::gAttrStringText(v->attrText());
    return v->toText();
}

std::string eventHeader(const Record& p) {
    using namespace CardPage;
    std::string h = "出来事";
    for (const std::string& field : {
             patternField(p, pgYear),
             patternField(p, pgMonth),
             patternField(p, pgDay),
             switchField(p, pgPaused, "一時停止", "一時停止なし"),
             switchField(p, pgDone, "完了", "未完了"),
             repeatField(p),
             daysField(p, pgCarryOver, "繰り上げなし", "繰り上げ日数"),
             daysField(p, pgNoticeDays, "予告なし", "予告日数"),
             decimalField(p, pgEventNumber),
             textField(p, pgCreated),
             textField(p, pgModified),
         }) {
        h += kTab;
        h += field;
    }
    return h;
}

std::string memoHeader(const Record& p) {
    using namespace CardPage;
    return std::string("メモ") + kTab + switchField(p, pgReminder, "リマインダに表示する", "リマインダに表示しない") + kTab +
           textField(p, pgCreated) + kTab + textField(p, pgModified);
}

std::string linkHeader(const Record& p) {
    using namespace CardPage;
    return std::string("リンク") + kTab + textField(p, pgLinkPath) + kTab + textField(p, pgCreated) + kTab +
           textField(p, pgModified);
}

} // namespace

std::string PatternNumber(double value) { return std::to_string(patternValue(value)); }

std::string CardTextOf(const CardDB& doc) {
    using namespace CardPage;
    std::string out;
    // The stored page count decides, but only the pages held are written.
    const int64_t pages = doc.PagesToShow();
    for (int64_t i = 0; i < pages; ++i) {
        const Record& page = doc.pPage[size_t(i)];
        const Value* kind = find(page, pgKind);
        switch (kind ? kind->toInt64() : -1) {
        case kEvent:
            out += eventHeader(page) + kEol + textField(page, pgTitle) + kEol + styledTextField(page, pgAttrText) + kEol +
                   kEol;
            break;
        case kMemo:
            out += memoHeader(page) + kEol + textField(page, pgTitle) + kEol + styledTextField(page, pgAttrText) + kEol +
                   kEol;
            break;
        case kLink:
            out += linkHeader(page) + kEol + textField(page, pgLinkBody) + kEol + kEol;
            break;
        default:
            break;
        }
        platform::Yield();
    }
    return out;
}

std::string BoardTextOf(const BoardDB& doc) {
    using namespace BoardItem;
    std::string out;
    // The items of a repeating event share one text: its characters are
    // converted once for all of them.
    QString lastText;
    std::string lastUtf8;
    auto itemText = [&](const Record& item) -> const std::string& {
        const Value* v = find(item, riAttrText);
        if (!v || !v->isAttrText() || !v->attrText()) {
            lastText = QString();
            lastUtf8 = styledTextField(item, riAttrText);
        } else if (const QString& text = v->attrText()->text();
                   lastText.isEmpty() || text.constData() != lastText.constData() || text.size() != lastText.size()) {
            lastText = text;
            lastUtf8 = text.toStdString();
        }
        return lastUtf8;
    };
    for (int64_t i = 1; i < doc.pRIcnt && i < int64_t(doc.pRItem.size()); ++i) {
        const Record& item = doc.pRItem[size_t(i)];
        const Value* year = find(item, riYear);
        const Value* month = find(item, riMonth);
        const Value* day = find(item, riDay);
        // An item taken off its day (year 0) or with a damaged date is left
        // out: read back, its date line would be no date line and its text
        // would join the day before.
        if (year && month && day && find(item, riAttrText) &&
            BoardDay::InTable(patternValue(year->toDouble()), patternValue(month->toDouble()),
                              patternValue(day->toDouble()))) {
            out += PatternNumber(year->toDouble()) + kTab + PatternNumber(month->toDouble()) + kTab +
                   PatternNumber(day->toDouble()) + kEol;
            out += itemText(item);
            out += kEol;
            out += kEol;
        }
        platform::Yield();
    }
    return out;
}

} // namespace zovozazor
