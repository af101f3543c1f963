// Pages from card text: one header line of TAB-separated fields, a title
// and the styled body.
//
// The header forms that the card text writer produces are read as well as
// the builder's own labels, so that a document written as text and read
// back keeps its values:
//   carry-over   "繰り上げあり" (1) and "繰り上げ日数N日" (N days)
//   notice days  "予告なし" (0), "予告日数N日" (all of N), otherwise the
//                fifth character of the field read as a number
//   reminder     "リマインダーに表示あり" and "リマインダに表示する"
//   link body    the link body the caller gives; else the body's plain
//                text, or, when the body is empty, the title line (where
//                the writer puts the link body)
#include "carddoc/carddb.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

#include "carddoc/carddbinternal.h"
#include "docshared/numbertext.h"
#include "foundation/attributedstring.h"
#include "foundation/styledtext.h"

namespace {

using docshared::TextToInteger;
using docshared::TextToNumber;

constexpr std::string_view kNoticePrefix = "予告日数";
// The keys a page built here holds: an event page's; a memo's or a
// link's, which have no pause; a page of another kind, its extra count.
constexpr size_t kEventKeys = 22, kUndatedKeys = 21;
// The header fields a page is built from (an event's header has 12).
constexpr size_t kFields = 12;
constexpr std::string_view kCarryPrefix = "繰り上げ日数";

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

int64_t repeatCode(std::string_view name) {
    static const char* const kNames[] = {"毎週", "毎隔週", "毎月", "毎隔月", "毎年", "毎月末", "毎年末"};
    for (int i = 0; i < 7; ++i)
        if (name == kNames[i]) return i + 1;
    return 0;
}

int64_t carryOver(std::string_view f) {
    if (f == "繰り上げあり") return 1;
    if (startsWith(f, kCarryPrefix)) return TextToInteger(f.substr(kCarryPrefix.size()));
    return 0;
}

int64_t noticeDays(std::string_view f) {
    if (f == "予告なし") return 0;
    if (startsWith(f, kNoticePrefix)) return TextToInteger(f.substr(kNoticePrefix.size()));
    // The fifth character (not byte) alone.
    QString chars = QString::fromUtf8(f.data(), qsizetype(f.size()));
    qsizetype at = 0;
    for (int c = 0; c < 4 && at < chars.size(); ++c) at += chars[at].isHighSurrogate() ? 2 : 1;
    if (at >= chars.size()) return 0;
    qsizetype len = chars[at].isHighSurrogate() ? 2 : 1;
    return TextToInteger(chars.mid(at, len).toStdString());
}

// The same characters in the same runs, each run's attributes equal and
// its colour the very same: what the style bytes are made of is the same.
bool sameStyledText(const platform::AttributedText& a, const platform::AttributedText& b) {
    if (!(a == b)) return false;
    for (size_t i = 0; i < a.runs().size(); ++i) {
        const std::optional<platform::TextColor>& x = a.runs()[i].attributes.color;
        const std::optional<platform::TextColor>& y = b.runs()[i].attributes.color;
        if (x && (x->red != y->red || x->green != y->green || x->blue != y->blue || x->alpha != y->alpha))
            return false;
    }
    return true;
}

bool reminder(std::string_view f) { return f == "リマインダーに表示あり" || f == "リマインダに表示する"; }

std::string orNow(std::string_view f) { return f.empty() ? carddoc::NowDateText() : std::string(f); }

} // namespace

void CardDB::AddNewPage(const std::string& header, const std::string& title,
                        platform::AttributedText area, const std::optional<std::string>& linkBody) {
    using namespace CardPage;
    if (header.empty()) return;
    if (!styleBytes_ || !sameStyledText(area, styledArea_)) {
        styleBytes_ = std::make_shared<const std::string>(Globals::gStyleGet(area));
        styledArea_ = area;
    }

    pPage.resize(static_cast<size_t>(pMxPage) + 1);
    Record& p = pPage[static_cast<size_t>(pMxPage)];
    p = Record();
    pKmax = 0;

    // The header's fields, split once: field(n) is the n-th (from 1 to
    // kFields), "" past the last.
    std::array<std::string_view, kFields + 1> fields;  // the last: what follows field kFields
    size_t count = 0;
    for (std::string_view rest = header; count < fields.size();) {
        const size_t tab = count + 1 < fields.size() ? rest.find('\t') : std::string_view::npos;
        fields[count++] = rest.substr(0, tab);
        if (tab == std::string_view::npos) break;
        rest.remove_prefix(tab + 1);
    }
    auto field = [&](size_t n) { return n <= count ? fields[n - 1] : std::string_view(); };

    // The keys are set in ascending order, each added at the record's end.
    const std::string_view kind = field(1);
    const bool event = kind == "出来事", memo = kind == "メモ", link = kind == "リンク";
    p.reserve(event ? kEventKeys : memo || link ? kUndatedKeys : 1);  // no room left over in each of many pages
    if (event || memo || link) {
        p[pgKind] = Value(event ? kEvent : memo ? kMemo : kLink);
        if (event) {
            p[pgEventNumber] = Value(TextToNumber(field(10)));
            p[pgCreated] = Value(orNow(field(11)));
            p[pgModified] = Value(std::string(field(12)));
            p[pgYear] = Value(TextToNumber(field(2)));
            p[pgMonth] = Value(TextToNumber(field(3)));
            p[pgDay] = Value(TextToNumber(field(4)));
        } else {
            p[pgEventNumber] = Value(int64_t(0));
            p[pgCreated] = Value(orNow(field(3)));
            p[pgModified] = Value(std::string(field(4)));
            p[pgYear] = Value(int64_t(1995));
            p[pgMonth] = Value(int64_t(1));
            p[pgDay] = Value(int64_t(1));
        }
        for (int64_t k = pgField14; k <= pgField16; ++k) p[k] = Value(int64_t(0));
        if (event) {
            p[pgDone] = Value(int64_t(field(6) == "完了" ? 1 : 0));
            p[pgRepeat] = Value(repeatCode(field(7)));
            p[pgCarryOver] = Value(carryOver(field(8)));
            p[pgNoticeDays] = Value(noticeDays(field(9)));
            p[pgPaused] = Value(int64_t(field(5) == "一時停止" ? 1 : 0));
        } else {
            for (int64_t k = pgDone; k <= pgNoticeDays; ++k) p[k] = Value(int64_t(0));
        }
        p[pgReminder] = Value(int64_t(memo && reminder(field(2)) ? 1 : 0));
        if (link) {
            p[pgLinkPath] = Value(std::string(field(2)));
            std::string body = linkBody ? *linkBody : area.text().toStdString();
            p[pgLinkBody] = Value(linkBody || !body.empty() ? body : title);
        } else {
            p[pgLinkPath] = Value(std::string());
            p[pgLinkBody] = Value(std::string());
        }
        p[pgStyleData] = Value(styleBytes_);
        p[pgTitle] = Value(title);
        // The page's own copy: the caller's, taken over.
        p[pgAttrText] = Value(std::make_shared<platform::AttributedText>(std::move(area)));
    }
    p[pgExtraCount] = Value(int64_t(0));
    ++pMxPage;
}
