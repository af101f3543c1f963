/*
 * Builds card documents for tests and turns a CardDB back into text. ContainerCardDoc lays out
 * header, pref, items and optional entries in a VolumeWriter. SplitCardText parses the text form
 * into pages, BuildCardDoc and WriteSerialCardDoc feed those pages to CardDB, and CardText prints
 * a document's pages in the same header, title and body layout, with a blank line after each page.
 */
#include "support/carddocbuilder.h"

#include <cmath>

#include "docshared/numbertext.h"
#include "foundation/attributedstring.h"
#include "foundation/enigma.h"
#include "support/carddocentries.h"

namespace testsupport {

Globals::StyledText SampleStyledBody(const std::string& first, const std::string& second) {
    Globals::StyledText st;
    Globals::StyleRun a;
    a.text = first;
    a.font = "Osaka";
    a.size = 12;
    Globals::StyleRun b = a;
    b.text = second;
    b.bold = true;
    b.size = 14;
    b.color = Globals::StyleRun::rgb(0xCC, 0, 0);
    // An empty part adds no run, so an empty first gives a body holding only the bold run.
    if (!first.empty()) st.runs.push_back(a);
    if (!second.empty()) st.runs.push_back(b);
    return st;
}

bool ContainerCardDoc::enigma() const { return docshared::NthField(description, ":", 3) == "enigma"; }

std::string ContainerCardDoc::headerEntry() const { return HeaderEntry(description, password); }

std::string ContainerCardDoc::prefEntry() const {
    std::vector<int64_t> p = pref;
    if (p.size() < 3) p.resize(3, 0);
    // Slot 2 holds the page count, set after the list is padded to at least three entries.
    p[2] = pageCountOverride.value_or(static_cast<int64_t>(pages.size()));
    return EntryWriter().integerList(p).bytes();
}

std::string ContainerCardDoc::pref2Entry() const { return EntryWriter().integerList(pref2).bytes(); }

std::string ContainerCardDoc::itemsEntry() const {
    EntryWriter w;
    const std::string prefKey = Enigma::PrefKey();
    for (const auto& p : pages) {
        w.int32(p.kind).int32(p.eventNumber).pstring(p.created).pstring(p.modified);
        w.encDecimalText(p.year).encDecimalText(p.month).encDecimalText(p.day);
        w.int32(p.field14).int32(p.field15).int32(p.field16);
        w.int32(p.done).int32(p.repeat).int32(p.carryOver).int32(p.noticeDays).int32(p.reminder);
        w.block(p.linkData).block(p.linkBodyData);
        // Style data and title are enciphered with the pref key, not the content key the board
        // builder uses.
        w.block(enigma() ? Enigma::nEncode(p.styleData, prefKey) : p.styleData);
        w.block(p.field42);
        w.block(enigma() ? Enigma::nEncode(p.title, prefKey) : p.title);
        // extraCountOverride lets a page store a count that disagrees with the extras that follow.
        w.int32(p.extraCountOverride.value_or(static_cast<int32_t>(p.extras.size())));
        for (const auto& e : p.extras) w.encPString(e);
    }
    return w.bytes();
}

VolumeWriter ContainerCardDoc::volume() const {
    VolumeWriter v;
    v.addFile("header", headerEntry());
    v.addFile("pref", prefEntry());
    v.addFile("pref2", pref2Entry());
    // When asked for, the prefS entry always holds the same two strings.
    if (withPrefS) v.addFile("prefS", EntryWriter().stringList({"20", "osaka"}).bytes());
    v.addFile("items", itemsEntry());
    // items2 and fcard are written only when they have values, each as a run of 32-bit numbers.
    if (!paused.empty()) {
        EntryWriter w;
        for (int32_t x : paused) w.int32(x);
        v.addFile("items2", w.bytes());
    }
    if (!fcard.empty()) {
        EntryWriter w;
        for (int32_t x : fcard) w.int32(x);
        v.addFile("fcard", w.bytes());
    }
    return v;
}

bool ContainerCardDoc::writeTo(const platform::FolderItem& file) const {
    if (!volume().writeTo(file)) return false;
    file.setMacTypeAndCreator("Crd3", "vTz8");  // may fail where xattrs are not kept
    return true;
}

CardTypeFallback::CardTypeFallback() {
    platform::setTypeFallback([](const std::string& ext) { return ext == "qmc" ? std::string("Crd3") : std::string(); });
}
CardTypeFallback::~CardTypeFallback() { platform::setTypeFallback(nullptr); }

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // A final line end ends the last line; it starts no new one.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

bool isHeaderLine(const std::string& line) {
    std::string f = docshared::NthField(line, "\t", 1);
    return f == "出来事" || f == "メモ" || f == "リンク";
}

std::string numberText(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

std::string textOf(const CardDB::Record& p, int64_t key) {
    auto it = p.find(key);
    return it == p.end() ? std::string() : it->second.toText();
}
int64_t intOf(const CardDB::Record& p, int64_t key) {
    auto it = p.find(key);
    return it == p.end() ? 0 : it->second.toInt64();
}
double numOf(const CardDB::Record& p, int64_t key) {
    auto it = p.find(key);
    return it == p.end() ? 0.0 : it->second.toDouble();
}

} // namespace

std::vector<CardTextPage> SplitCardText(const std::string& text) {
    std::vector<CardTextPage> pages;
    std::vector<std::string> lines = splitLines(text);
    size_t i = 0;
    while (i < lines.size() && !isHeaderLine(lines[i])) ++i;
    while (i < lines.size()) {
        CardTextPage page;
        page.header = lines[i++];
        std::vector<std::string> rest;
        // The line after a header is the title unless it is itself a header; the lines from there
        // to the next header form the body.
        if (i < lines.size() && !isHeaderLine(lines[i])) page.title = lines[i++];
        while (i < lines.size() && !isHeaderLine(lines[i])) rest.push_back(lines[i++]);
        // The last body line is dropped as the blank separator CardText writes:
        // "header\ntitle\nbody\n\n" gives rest {"body", ""} and a body of "body".
        if (!rest.empty()) rest.pop_back();
        std::string body;
        for (size_t k = 0; k < rest.size(); ++k) body += (k ? "\n" : "") + rest[k];
        page.body = platform::AttributedText(QString::fromStdString(body));
        pages.push_back(std::move(page));
    }
    return pages;
}

void BuildCardDoc(CardDB& doc, const std::vector<CardTextPage>& pages) {
    doc.InitAppClassEx();
    // An empty page goes in first, ahead of the parsed pages.
    doc.AddNewPage("", "", platform::AttributedText());
    for (const auto& p : pages) doc.AddNewPage(p.header, p.title, p.body);
}

bool WriteSerialCardDoc(const platform::FolderItem& file, const std::vector<CardTextPage>& pages,
                        const std::string& password, int64_t cipherMode) {
    CardDB doc;
    BuildCardDoc(doc, pages);
    // An empty password leaves the password flag as it was; the cipher mode is set either way.
    if (!password.empty()) {
        doc.pPref[CardDB::pPref_PassFlg] = 1;
        doc.pPass = password;
    }
    doc.pPref[CardDB::pPref_CipherMode] = cipherMode;
    doc.pDoc = file;
    return doc.SaveFileClass();
}

std::string CardText(const CardDB& doc) {
    using namespace CardPage;
    static const char* const kRepeat[] = {"繰り返しなし", "毎週", "毎隔週", "毎月", "毎隔月", "毎年", "毎月末", "毎年末"};
    std::string out;
    const int64_t pages = doc.PagesToShow();
    for (int64_t i = 0; i < pages; ++i) {
        const CardDB::Record* p = doc.page(i);
        if (!p) break;
        // A missing page ends the loop early, while a slot with no kind is only skipped.
        if (!p->count(pgKind)) continue;  // an empty slot shows nothing
        auto body = [&] {
            auto it = p->find(pgAttrText);
            return it == p->end() ? std::string() : AttributedString::gAttrStringText(it->second.attrText());
        };
        switch (intOf(*p, pgKind)) {
        case kEvent: {
            int64_t repeat = intOf(*p, pgRepeat);
            int64_t carry = intOf(*p, pgCarryOver), notice = intOf(*p, pgNoticeDays);
            // Numbers are rounded to integers; a repeat value outside 0 to 7 prints as empty, and
            // carry-over and notice days print as counts only when they are nonzero.
            out += "出来事\t" + numberText(numOf(*p, pgYear)) + "\t" + numberText(numOf(*p, pgMonth)) + "\t" +
                   numberText(numOf(*p, pgDay)) + "\t" + (intOf(*p, pgPaused) ? "一時停止" : "一時停止なし") + "\t" +
                   (intOf(*p, pgDone) ? "完了" : "未完了") + "\t" +
                   (repeat >= 0 && repeat <= 7 ? kRepeat[repeat] : "") + "\t" +
                   (carry ? "繰り上げ日数" + std::to_string(carry) + "日" : std::string("繰り上げなし")) + "\t" +
                   (notice ? "予告日数" + std::to_string(notice) + "日" : std::string("予告なし")) + "\t" +
                   std::to_string(intOf(*p, pgEventNumber)) + "\t" + textOf(*p, pgCreated) + "\t" +
                   textOf(*p, pgModified);
            out += "\n" + textOf(*p, pgTitle) + "\n" + body() + "\n\n";
            break;
        }
        case kMemo:
            out += "メモ\t" + std::string(intOf(*p, pgReminder) ? "リマインダに表示する" : "リマインダに表示しない") +
                   "\t" + textOf(*p, pgCreated) + "\t" + textOf(*p, pgModified);
            out += "\n" + textOf(*p, pgTitle) + "\n" + body() + "\n\n";
            break;
        case kLink:
            out += "リンク\t" + textOf(*p, pgLinkPath) + "\t" + textOf(*p, pgCreated) + "\t" + textOf(*p, pgModified);
            // Link pages print the link body on the line after the header, with no separate title
            // line.
            out += "\n" + textOf(*p, pgLinkBody) + "\n\n";
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace testsupport
