#include "importer/targetholdings.h"

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "docshared/passwordcheck.h"
#include "docshared/serialresult.h"

#include <utility>
#include <vector>

namespace importer {

namespace {

constexpr const char* kPasswordHeld = "この書類にはパスワードがあります。変換した書類にはパスワードがありません。";
constexpr const char* kReplace = "置き換える";
constexpr const char* kCancel = "キャンセル";

constexpr const char* kStyles = "文字の書式";
constexpr const char* kTags = "タグ";
constexpr const char* kHolidays = "休日の表";
constexpr const char* kDayFlags = "日付フラグ";

// Alignments a converted text has too: natural (4) and left (0).
constexpr int64_t kNaturalAlignment = 4;
constexpr int64_t kLeftAlignment = 0;

// The bits of a day cell that the holiday table sets (its mark, kind and
// index), and the other marks beyond the item number.
constexpr uint32_t kHolidayTableBits = ((uint32_t(1) << (1 + 1 + BoardDay::kHdayIdxBits)) - 1)
                                       << BoardDay::pCflg_HdayMark;
constexpr uint32_t kMarkBits = ~((uint32_t(1) << BoardDay::kItemIdxBits) - 1);
constexpr uint32_t kOtherFlagBits = kMarkBits & ~kHolidayTableBits;

// A run's own style beyond what a converted text carries (one font, black,
// nothing else). A link is the look a board item's markers get back from
// the text; it is not counted.
bool styledRun(const platform::TextAttributes& a) {
    if (a.link) return false;
    if (a.font && (a.font->bold || a.font->italic)) return true;
    if (a.underline && *a.underline != 0) return true;
    if (a.color && *a.color != platform::TextColor::blackColor()) return true;
    return a.paragraphStyle && a.paragraphStyle->alignment != kNaturalAlignment &&
           a.paragraphStyle->alignment != kLeftAlignment;
}

bool styledText(const platform::AttributedText& text) {
    std::optional<std::pair<QString, double>> font;
    for (const platform::TextRun& run : text.runs()) {
        if (styledRun(run.attributes)) return true;
        if (run.attributes.link || !run.attributes.font) continue;
        const std::pair<QString, double> here{run.attributes.font->name, run.attributes.font->size};
        if (font && *font != here) return true;  // mixed fonts or sizes
        font = here;
    }
    return false;
}

bool styledValue(const CocoaSerialize::Record& record, int64_t key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->second.isAttrText()) return false;
    const AttributedString::Handle text = it->second.attrText();
    return text && styledText(*text);
}

// The password from the document's header, asked for by nobody; the
// contents, loaded with `load` and looked at with `look`, only when it has
// none. Nothing when a document without a password does not read.
template <class Doc>
std::optional<TargetHoldings> holdingsOf(Doc& doc, int64_t (*load)(Doc&), void (*look)(const Doc&, TargetHoldings&)) {
    TargetHoldings held;
    held.password = doc.HoldsPassword();
    if (held.password) return held;
    if (load(doc) != docshared::kSerialRead) return std::nullopt;
    held.looked = true;
    look(doc, held);
    return held;
}

void lookAtCard(const CardDB& doc, TargetHoldings& held) {
    for (const CardDB::Record& page : doc.pPage)
        if ((held.styles = styledValue(page, CardPage::pgAttrText))) return;
}

void lookAtBoard(const BoardDB& doc, TargetHoldings& held) {
    for (size_t i = 1; i < doc.pRItem.size(); ++i) {
        const BoardDB::Record& item = doc.pRItem[i];
        held.styles = held.styles || styledValue(item, BoardItem::riAttrText);
        const auto tag = item.find(BoardItem::riTag);
        held.tags = held.tags || (tag != item.end() && !tag->second.toText().empty());
    }
    for (const auto& row : doc.pCflg) {
        for (uint32_t cell : row) {
            held.holidays = held.holidays || (cell & (uint32_t(1) << BoardDay::pCflg_HdayMark)) != 0;
            held.dayFlags = held.dayFlags || (cell & kOtherFlagBits) != 0;
        }
    }
}

std::optional<TargetHoldings> cardHoldings(const platform::FolderItem& target) {
    CardDB doc;
    doc.pPath = target.nativePath();
    return holdingsOf<CardDB>(doc, [](CardDB& d) { return d.InitAppClass(true, false); }, lookAtCard);
}

std::optional<TargetHoldings> boardHoldings(const platform::FolderItem& target) {
    BoardDB doc;
    doc.pIdxPath = target.nativePath();
    return holdingsOf<BoardDB>(doc, [](BoardDB& d) { return d.InitAppBclass(false); }, lookAtBoard);
}

// "A", "AとB", "A、BとC".
std::string listed(const std::vector<const char*>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? "と" : "、";
        out += names[i];
    }
    return out;
}

std::string heldLines(const TargetHoldings& held, bool card) {
    std::string out = held.password ? kPasswordHeld : "";
    std::vector<const char*> names;
    if (!held.looked) {
        // Not read past its header: what no converted document has.
        names = card ? std::vector<const char*>{kStyles} : std::vector<const char*>{kStyles, kTags, kHolidays, kDayFlags};
        return out + "\n変換した書類には" + listed(names) + "もありません。";
    }
    for (const auto& [has, name] : {std::pair{held.styles, kStyles}, std::pair{held.tags, kTags},
                                    std::pair{held.holidays, kHolidays}, std::pair{held.dayFlags, kDayFlags}})
        if (has) names.push_back(name);
    if (names.empty()) return out;
    if (!out.empty()) out += "\n";
    return out + "この書類には" + listed(names) + "があります。変換した書類にはありません。";
}

} // namespace

std::optional<TargetHoldings> WhatTargetHolds(const platform::FolderItem& target, bool card) {
    // Only the serialized variant: the container reader tells its failures.
    if (target.isNull() || !target.isRegularFile() ||
        !docshared::IsSerialFile(target, card ? docshared::kCardKind : docshared::kBoardKind))
        return std::nullopt;
    return card ? cardHoldings(target) : boardHoldings(target);
}

std::optional<platform::DialogSpec> ReplaceQuestion(const platform::FolderItem& target, bool card) {
    const std::optional<TargetHoldings> held = WhatTargetHolds(target, card);
    if (!held || !held->any()) return std::nullopt;
    platform::DialogSpec spec;
    spec.message = heldLines(*held, card);
    spec.explanation = "「" + target.name() + "」を、変換した書類で置き換えますか？";
    spec.cancelButton = kCancel;
    spec.actionButton = kReplace;
    spec.cancelIsDefault = true;
    return spec;
}

} // namespace importer
