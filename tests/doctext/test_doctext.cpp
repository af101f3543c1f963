// Card text and board text as the main window writes them, from page and
// item records: the layouts, every header field, and records that lack
// something.
#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "docshared/documenttext.h"
#include "foundation/attributedstring.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "doctext/doctext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <functional>
#include <optional>

using Value = CocoaSerialize::Value;
using Record = CocoaSerialize::Record;

namespace {

// The texts of documents well within the ceiling.
std::string CardTextOf(const CardDB& doc) { return doctext::CardTextOf(doc).value(); }
// value() throws std::bad_optional_access when the text is refused, which fails the test that
// called it.
std::string BoardTextOf(const BoardDB& doc) { return doctext::BoardTextOf(doc).value(); }

// Wraps plain text in an attributed-string value, the form in which page and item bodies are
// stored.
Value attr(const std::string& text) { return Value(AttributedString::gAttrStringGenFromText(text)); }

// An event page (kind 0) whose fields give kEventBlock. The date is stored as doubles, and the
// style data and pgFcard1 keys carry values that appear nowhere in the text.
Record eventPage() {
    using namespace CardPage;
    Record r;
    r[pgKind] = Value(int64_t(0));
    r[pgYear] = Value(2020.0);
    r[pgMonth] = Value(3.0);
    r[pgDay] = Value(7.0);
    r[pgPaused] = Value(int64_t(0));
    r[pgDone] = Value(int64_t(1));
    r[pgRepeat] = Value(int64_t(3));
    r[pgCarryOver] = Value(int64_t(0));
    r[pgNoticeDays] = Value(int64_t(2));
    r[pgEventNumber] = Value(int64_t(15));
    r[pgCreated] = Value("2020.3.1 / 9:5:0");
    r[pgModified] = Value("2020.3.2 / 18:30:12");
    r[pgTitle] = Value("Budget review");
    r[pgAttrText] = attr("Room 2\nBring the figures");
    r[pgStyleData] = Value("style bytes that are never written");
    r[pgFcard1] = Value(int64_t(10));
    return r;
}

// A memo page (kind 1), shown in the reminder, with an empty body.
Record memoPage() {
    using namespace CardPage;
    Record r;
    r[pgKind] = Value(int64_t(1));
    r[pgReminder] = Value(int64_t(1));
    r[pgCreated] = Value("2020.4.1 / 8:0:0");
    r[pgModified] = Value("2020.4.1 / 8:0:0");
    r[pgTitle] = Value("Shopping list");
    r[pgAttrText] = attr("");
    return r;
}

// A link page (kind 2). Its text carries the link path and the link body, never its title or its
// body text.
Record linkPage() {
    using namespace CardPage;
    Record r;
    r[pgKind] = Value(int64_t(2));
    r[pgLinkPath] = Value("/Volumes/Work/plans/agenda.txt");
    r[pgLinkBody] = Value("/Volumes/Work/plans");
    r[pgCreated] = Value("2020.5.9 / 10:0:0");
    r[pgModified] = Value("2020.5.9 / 10:0:0");
    r[pgTitle] = Value("never written for a link");
    r[pgAttrText] = attr("never written either");
    return r;
}

// An event block is a header of twelve tab-separated fields, followed by the title line, the body,
// a line end after the body, and an empty line. The fields are kind word, year, month, day, pause,
// done, repeat (3 as 毎月), carry-over 0, notice days 2, event number, created and modified.
const std::string kEventBlock =
    "出来事\t2020\t3\t7\t一時停止なし\t完了\t毎月\t繰り上げなし\t予告日数2日\t15\t2020.3.1 / 9:5:0\t2020.3.2 / 18:30:12\n"
    "Budget review\nRoom 2\nBring the figures\n\n";
// A memo header has four fields. The empty body still leaves its own empty line before the
// separating one, hence three line ends after the title.
const std::string kMemoBlock = "メモ\tリマインダに表示する\t2020.4.1 / 8:0:0\t2020.4.1 / 8:0:0\nShopping list\n\n\n";
// A link block has a four-field header with the link path second, then the link body line and the
// empty line.
const std::string kLinkBlock =
    "リンク\t/Volumes/Work/plans/agenda.txt\t2020.5.9 / 10:0:0\t2020.5.9 / 10:0:0\n/Volumes/Work/plans\n\n";

// The page count defaults to the number of pages given, but it can be set apart from that to test
// counts above and below it.
CardDB cardOf(std::vector<Record> pages, std::optional<int64_t> count = std::nullopt) {
    CardDB doc;
    doc.pPref[CardDB::pPref_PageCount] = count.value_or(int64_t(pages.size()));
    doc.pPage = std::move(pages);
    return doc;
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "" and "b". A line without a tab
// gives one field.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

// With no line end, find returns npos, so the whole text is the first line.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

} // namespace

TEST(CardText, WorkedExamplesOfTheThreeKindsInPageOrder) {
    EXPECT_EQ(CardTextOf(cardOf({eventPage()})), kEventBlock);
    EXPECT_EQ(CardTextOf(cardOf({memoPage()})), kMemoBlock);
    EXPECT_EQ(CardTextOf(cardOf({linkPage()})), kLinkBlock);

    // A page of another kind between two known pages leaves no trace.
    Record other = eventPage();
    other[CardPage::pgKind] = Value(int64_t(7));
    // The unknown kind 7 is skipped, and the known pages around it still come out in order.
    EXPECT_EQ(CardTextOf(cardOf({eventPage(), other, memoPage(), linkPage()})), kEventBlock + kMemoBlock + kLinkBlock);
}

TEST(CardText, NoPagesGiveNoText) {
    EXPECT_EQ(CardTextOf(cardOf({})), "");
    CardDB fresh;  // one empty slot, page count 0
    EXPECT_EQ(CardTextOf(fresh), "");
}

TEST(CardText, EventHeaderFields) {
    using namespace CardPage;
    // One key to change, its new value, the 0-based field where it shows, and the text expected
    // there. A month of 2.6 shows that the value is rounded to 3.
    struct Case {
        int64_t key;
        Value value;
        size_t field;  // 0-based
        std::string written;
    } cases[] = {
        {pgPaused, Value(int64_t(1)), 4, "一時停止"},
        {pgPaused, Value(int64_t(0)), 4, "一時停止なし"},
        {pgDone, Value(int64_t(0)), 5, "未完了"},
        {pgRepeat, Value(int64_t(0)), 6, "繰り返しなし"},
        {pgRepeat, Value(int64_t(1)), 6, "毎週"},
        {pgRepeat, Value(int64_t(2)), 6, "毎隔週"},
        {pgRepeat, Value(int64_t(4)), 6, "毎隔月"},
        {pgRepeat, Value(int64_t(5)), 6, "毎年"},
        {pgRepeat, Value(int64_t(6)), 6, "毎月末"},
        {pgRepeat, Value(int64_t(7)), 6, "毎年末"},
        {pgRepeat, Value(int64_t(9)), 6, "繰り返しなし"},   // outside the table: no repeat
        {pgRepeat, Value(int64_t(-1)), 6, "繰り返しなし"},
        {pgCarryOver, Value(int64_t(3)), 7, "繰り上げ日数3日"},
        {pgCarryOver, Value(int64_t(-2)), 7, "繰り上げ日数-2日"},
        {pgNoticeDays, Value(int64_t(0)), 8, "予告なし"},
        {pgNoticeDays, Value(int64_t(12)), 8, "予告日数12日"},
        {pgEventNumber, Value(int64_t(0)), 9, "0"},
        {pgCreated, Value(""), 10, ""},
        {pgModified, Value(""), 11, ""},
        {pgDay, Value(35.0), 3, "35"},                 // n-th weekday codes as they are
        {pgYear, Value(1995.0), 1, "1995"},
        {pgYear, Value(int64_t(2024)), 1, "2024"},     // an integer reads the same
        {pgMonth, Value(2.6), 2, "3"},                  // the nearest whole number
        {pgDay, Value(0.0), 3, "0"},
    };
    // Each case changes a single key of the worked event page. Repeat codes 0 to 7 have words, and
    // any other code counts as no repeat. A carry-over or notice of 0 has its own word, and other
    // numbers, negatives included, are written into the phrase.
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " -> " + c.written);
        Record p = eventPage();
        p[c.key] = c.value;
        std::vector<std::string> f = fields(firstLine(CardTextOf(cardOf({p}))));
        // The header keeps all twelve fields whatever value is changed, even with empty created
        // and modified texts.
        ASSERT_EQ(f.size(), 12u);
        EXPECT_EQ(f[0], "出来事");
        EXPECT_EQ(f[c.field], c.written);
    }
}

TEST(CardText, MemoReminderAndLinkHeader) {
    Record memo = memoPage();
    // With the reminder off, the second field takes the negative phrase; the link header has four
    // fields as well.
    memo[CardPage::pgReminder] = Value(int64_t(0));
    EXPECT_EQ(fields(firstLine(CardTextOf(cardOf({memo})))),
              (std::vector<std::string>{"メモ", "リマインダに表示しない", "2020.4.1 / 8:0:0", "2020.4.1 / 8:0:0"}));
    EXPECT_EQ(fields(firstLine(CardTextOf(cardOf({linkPage()})))).size(), 4u);
}

TEST(CardText, BodiesAreWrittenAsStored) {
    // Each body is written exactly as stored, then followed by a line end and the empty line. A
    // body that ends in a line end therefore leaves three in a row, and a body shaped like a
    // header is not escaped.
    struct Case {
        std::string body, block;
    } cases[] = {
        {"", "T\n\n\n"},
        {"one line", "T\none line\n\n"},
        {"ends with a line end\n", "T\nends with a line end\n\n\n"},
        {"a\n\nb", "T\na\n\nb\n\n"},
        {"メモ\tlooks like a header", "T\nメモ\tlooks like a header\n\n"},
        // A NUL is one character of the body: what follows it is kept.
        {std::string("before\0after\nsecond line", 24), std::string("T\nbefore\0after\nsecond line\n\n", 28)},
    };
    for (const Case& c : cases) {
        Record p = memoPage();
        p[CardPage::pgTitle] = Value("T");
        p[CardPage::pgAttrText] = attr(c.body);
        const std::string text = CardTextOf(cardOf({p}));
        // Skipping the header line leaves the block from the title "T" onward. The NUL case builds
        // its strings with explicit lengths, 24 and 28, because a plain C string would end at the
        // NUL.
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.block) << c.body;
    }
}

TEST(CardText, OnlyThePagesPresentAreWrittenAndMissingKeysGiveEmptyFields) {
    // A page count beyond the pages present (a container whose page entry is
    // missing) stops at the last page.
    EXPECT_EQ(CardTextOf(cardOf({eventPage(), memoPage()}, 5)), kEventBlock + kMemoBlock);
    EXPECT_EQ(CardTextOf(cardOf({}, 3)), "");
    // A page count below the pages present writes only that many.
    EXPECT_EQ(CardTextOf(cardOf({eventPage(), memoPage()}, 1)), kEventBlock);
    // An empty slot has no kind: nothing.
    EXPECT_EQ(CardTextOf(cardOf({Record{}, memoPage()})), kMemoBlock);

    Record bare;
    bare[CardPage::pgKind] = Value(int64_t(0));
    // A bare event page writes the kind word and eleven empty fields, then an empty title, an
    // empty body and the separating line: four line ends in all.
    EXPECT_EQ(CardTextOf(cardOf({bare})), "出来事\t\t\t\t\t\t\t\t\t\t\t\n\n\n\n");
    Record link;
    link[CardPage::pgKind] = Value(int64_t(2));
    // A bare link page gives four header fields and an empty link body line before the separator.
    EXPECT_EQ(CardTextOf(cardOf({link})), "リンク\t\t\t\n\n\n");
    // A null text handle is an empty body.
    Record memo = memoPage();
    memo[CardPage::pgAttrText] = Value(AttributedString::Handle());
    EXPECT_EQ(CardTextOf(cardOf({memo})), kMemoBlock);
}

TEST(CardText, TitlesAndBodiesComeBackThroughTheCardTextBuilder) {
    Record event = eventPage();
    event[CardPage::pgAttrText] = attr("first\n\nthird\n");
    Record memo = memoPage();
    memo[CardPage::pgTitle] = Value("買い物");
    memo[CardPage::pgAttrText] = attr("\n牛乳\nパン");
    const std::string text = CardTextOf(cardOf({event, memo}));

    CardDB back;
    // The card text is split back into pages and built into a new document. Blank lines inside a
    // body and a body's final line end survive, as do the event's year and repeat code.
    testsupport::BuildCardDoc(back, testsupport::SplitCardText(text));
    // Stops here if fewer than two pages came back, before the indexes below are used.
    ASSERT_GE(back.pPage.size(), 2u);
    auto bodyOf = [&](size_t i) {
        return AttributedString::gAttrStringText(back.pPage[i].at(CardPage::pgAttrText).attrText());
    };
    EXPECT_EQ(back.pPage[0].at(CardPage::pgTitle).toText(), "Budget review");
    EXPECT_EQ(bodyOf(0), "first\n\nthird\n");
    EXPECT_EQ(back.pPage[1].at(CardPage::pgTitle).toText(), "買い物");
    EXPECT_EQ(bodyOf(1), "\n牛乳\nパン");
    EXPECT_EQ(back.pPage[0].at(CardPage::pgYear).toInt64(), 2020);
    EXPECT_EQ(back.pPage[0].at(CardPage::pgRepeat).toInt64(), 3);
}

namespace {

// Builds a board item whose tag is set only to show that tags are not written.
Record boardItem(Value year, Value month, Value day, const std::string& text) {
    Record r;
    r[BoardItem::riYear] = std::move(year);
    r[BoardItem::riMonth] = std::move(month);
    r[BoardItem::riDay] = std::move(day);
    r[BoardItem::riAttrText] = attr(text);
    r[BoardItem::riTag] = Value("tag is never written");
    return r;
}

BoardDB boardOf(std::vector<Record> items, std::optional<int64_t> count = std::nullopt) {
    BoardDB doc;
    // Slot 0 holds an empty record, so real items start at index 1 and the default pRIcnt counts
    // that slot too: two items give a count of 3.
    doc.pRItem = {Record{}};
    for (auto& r : items) doc.pRItem.push_back(std::move(r));
    doc.pRIcnt = count.value_or(int64_t(doc.pRItem.size()));
    return doc;
}

} // namespace

TEST(BoardText, WorkedExampleInItemOrder) {
    BoardDB doc = boardOf({boardItem(Value(int64_t(2021)), Value(int64_t(3)), Value(int64_t(5)), "Meeting"),
                           boardItem(Value(2020.0), Value(12.0), Value(24.0), "Shopping\nDinner")});
    // Each item writes "year\tmonth\tday", its body, a line end and an empty line; integer and
    // double dates print the same.
    EXPECT_EQ(BoardTextOf(doc), "2021\t3\t5\nMeeting\n\n2020\t12\t24\nShopping\nDinner\n\n");
}

TEST(BoardText, EmptyBoardsTextsAndHandles) {
    EXPECT_EQ(BoardTextOf(boardOf({})), "");
    BoardDB fresh;
    EXPECT_EQ(BoardTextOf(fresh), "");
    EXPECT_EQ(BoardTextOf(boardOf({boardItem(Value(2021.0), Value(3.0), Value(5.0), "")})), "2021\t3\t5\n\n\n");
    Record nullText = boardItem(Value(2021.0), Value(3.0), Value(5.0), "");
    nullText[BoardItem::riAttrText] = Value(AttributedString::Handle());
    // A null text handle writes the same as an empty body.
    EXPECT_EQ(BoardTextOf(boardOf({nullText})), "2021\t3\t5\n\n\n");
    // A body that looks like a date line is written unchanged, and a NUL inside a body keeps what
    // follows it.
    EXPECT_EQ(BoardTextOf(boardOf({boardItem(Value(2019.0), Value(4.0), Value(1.0), "2019\t4\t1\nends\n")})),
              "2019\t4\t1\n2019\t4\t1\nends\n\n\n");
    const std::string nul("before\0after\nsecond line", 24);
    EXPECT_EQ(BoardTextOf(boardOf({boardItem(Value(2019.0), Value(4.0), Value(1.0), nul)})),
              "2019\t4\t1\n" + nul + "\n\n");
}

TEST(BoardText, ItemsThatLackTheirDateOrTextAreLeftOutWhole) {
    const Record good = boardItem(Value(2022.0), Value(1.0), Value(2.0), "kept");
    // Dropping any one of the four keys leaves the damaged item out entirely, while the good item
    // after it is still written.
    for (int64_t key : {BoardItem::riYear, BoardItem::riMonth, BoardItem::riDay, BoardItem::riAttrText}) {
        Record damaged = boardItem(Value(2022.0), Value(6.0), Value(7.0), "dropped");
        damaged.erase(key);
        EXPECT_EQ(BoardTextOf(boardOf({damaged, good})), "2022\t1\t2\nkept\n\n") << key;
    }
    // An empty slot, and a count beyond the items present.
    EXPECT_EQ(BoardTextOf(boardOf({Record{}, good}, 9)), "2022\t1\t2\nkept\n\n");
    // With slot 0 counted, a count of 2 covers slot 0 and the first item only, so the second good
    // item is not written.
    EXPECT_EQ(BoardTextOf(boardOf({good, good}, 2)), "2022\t1\t2\nkept\n\n");
}

TEST(BoardText, ItemsWithoutAValidDateAreLeftOut) {
    // Every date line written is one the board text reader takes (1995 to
    // 2039, months 1 to 12, days 1 to 31): an item taken off its day (year
    // 0) would otherwise come back glued to the day before.
    struct Case {
        double year, month, day;
        bool written;
    } cases[] = {
        {0, 3, 6, false},     {0, 0, 0, false},     {1994, 12, 31, false}, {2040, 1, 1, false},
        {2021, 0, 5, false},  {2021, 13, 5, false}, {2021, 5, 0, false},   {2021, 5, 32, false},
        {-2021, 5, 5, false}, {2039.6, 5, 5, false}, {1995, 1, 1, true},   {2039, 12, 31, true},
        {2021, 2, 30, true},  {2020.4, 5.2, 6, true},
    };
    const Record before = boardItem(Value(2021.0), Value(1.0), Value(2.0), "before");
    const Record after = boardItem(Value(2021.0), Value(1.0), Value(3.0), "after");
    // Each case puts one item between two valid ones. 2039.6 is out of range and left out, while
    // 2020.4/5.2/6 is written. 2021/2/30 is written because days are only held to 1 through 31.
    for (const Case& c : cases) {
        const Record item = boardItem(Value(c.year), Value(c.month), Value(c.day), "text");
        const std::string text = BoardTextOf(boardOf({before, item, after}));
        // The expected middle block is built with PatternNumber so that it matches the rounding
        // used in the written text.
        const std::string middle = doctext::PatternNumber(c.year) + "\t" + doctext::PatternNumber(c.month) +
                                   "\t" + doctext::PatternNumber(c.day) + "\ntext\n\n";
        EXPECT_EQ(text, "2021\t1\t2\nbefore\n\n" + (c.written ? middle : "") + "2021\t1\t3\nafter\n\n")
            << c.year << "/" << c.month << "/" << c.day;
    }
}

TEST(BoardText, AnItemTakenOffItsDayStaysOutOfTheText) {
    BoardDB doc;
    doc.InitAppBclassEx();
    doc.AddRDB(2001, 2, 3, testsupport::PlainBody("gone"), "");
    doc.AddRDB(2001, 2, 4, testsupport::PlainBody("kept"), "");
    doc.AddRDB(2001, 2, 3, testsupport::PlainBody(""), "");  // takes the first off its day
    ASSERT_EQ(doc.pRIcnt, 3);
    // Neither the item taken off its day nor the empty third call appears; only the item on the
    // 4th is written.
    EXPECT_EQ(BoardTextOf(doc), "2001\t2\t4\nkept\n\n");
}

TEST(PatternNumber, WholeNumbersWithoutLeadingZeros) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{2021.0, "2021"}, {3.0, "3"}, {35.0, "35"}, {0.0, "0"}, {-5.0, "-5"}, {2.5, "3"}, {2.4, "2"},
                 {std::numeric_limits<double>::quiet_NaN(), "0"}, {1e300, "9000000000000000000"}};
    // Values are rounded to the nearest whole number, with 2.5 going up to 3. NaN gives "0", and
    // even 1e300 comes out as plain digits, never with an exponent.
    for (const Case& c : cases) EXPECT_EQ(doctext::PatternNumber(c.v), c.text) << c.v;
}

namespace {

// A lower document-text ceiling while it lives.
struct LoweredCeiling {
    // Sets the override for the object's lifetime. The destructor passes 0, which the last check
    // of DocText shows restores the built-in ceiling.
    explicit LoweredCeiling(size_t bytes) { docshared::setDocumentTextCeilingOverride(bytes); }
    ~LoweredCeiling() { docshared::setDocumentTextCeilingOverride(0); }
};

} // namespace

// A text that fits the ceiling exactly is made whole (and is told to fit);
// one byte more and no part of it is made. Records that share one long text reach the ceiling
// with a few records.
TEST(DocText, ATextPastTheCeilingIsRefusedWhole) {
    // One 1000-character text shared by three items makes a long board text from only a few
    // records.
    const Value shared = attr(std::string(1000, 'x'));
    std::vector<Record> items;
    for (int day = 1; day <= 3; ++day) items.push_back(boardItem(Value(2021.0), Value(1.0), Value(double(day)), ""));
    for (Record& item : items) item[BoardItem::riAttrText] = shared;
    const BoardDB board = boardOf(items);
    const CardDB card = cardOf({eventPage(), memoPage(), linkPage()});

    const struct {
        const char* what;
        std::function<std::optional<std::string>()> text;
        std::function<bool()> fits;
    } cases[] = {
        {"card", [&] { return doctext::CardTextOf(card); }, [&] { return doctext::TextFits(card); }},
        {"board", [&] { return doctext::BoardTextOf(board); }, [&] { return doctext::TextFits(board); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole text is taken first under the normal ceiling, and its length then sets both
        // ceilings below.
        const std::string whole = c.text().value();
        {
            // The inner scope ends this ceiling before the next one is set.
            LoweredCeiling ceiling(whole.size());
            EXPECT_EQ(c.text(), whole);
            EXPECT_TRUE(c.fits());
        }
        LoweredCeiling ceiling(whole.size() - 1);
        // One byte under the text's size, the text is refused as a whole with nullopt rather than
        // cut short, and TextFits agrees.
        EXPECT_EQ(c.text(), std::nullopt);
        EXPECT_FALSE(c.fits());
    }
    // Both LoweredCeiling objects are gone by this point, so the built-in ceiling is back.
    EXPECT_EQ(docshared::DocumentTextCeiling(), docshared::kDocumentTextCeiling);
}
