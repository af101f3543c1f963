// Card text back into card pages: which lines are header lines, how the
// lines after a header split into title, body and the closing blank line,
// and the style every body takes.
#include "carddoc/carddb.h"
#include "foundation/attributedstring.h"
#include "foundation/styledtext.h"
#include "importer/textreaders.h"
#include "support/heapusage.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using namespace CardPage;

namespace {

struct Page {
    std::string created;  // the header's third field names the header in these tests
    std::string title;
    std::string body;
    friend bool operator==(const Page&, const Page&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Page& p) {
        return os << "{" << p.created << " | " << p.title << " | " << p.body << "}";
    }
};

// A memo header line whose created field is `id`.
std::string memo(const std::string& id) { return "メモ\tリマインダに表示しない\t" + id + "\t"; }

std::vector<Page> pagesOf(const CardDB& doc) {
    std::vector<Page> out;
    for (int64_t i = 0; i < doc.pMxPage; ++i) {
        const CardDB::Record& p = doc.pPage[size_t(i)];
        out.push_back({p.at(pgCreated).toText(), p.at(pgTitle).toText(),
                       AttributedString::gAttrStringText(p.at(pgAttrText).attrText())});
    }
    return out;
}

std::vector<Page> read(const std::string& text) {
    CardDB doc;
    doc.InitAppClassEx();
    importer::PutCardText(text, doc);
    return pagesOf(doc);
}

} // namespace

TEST(CardTextReaderTest, HeaderLinesAreTheThreeLabelsBeforeTheFirstTab) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"出来事\t2024\t5\t3", true},   {"メモ\tリマインダに表示する", true}, {"リンク\t/tmp/a", true},
        {"メモ", true},                 {"リンク\t", true},                   {" メモ\tx", false},
        {"メモ \tx", false},            {"メモX\tx", false},                  {"\tメモ", false},
        {"", false},                    {"2024\t5\t3", false},                {"メモ\n\tx", false},
        {"出来事出来事", false},
    };
    for (const auto& [line, header] : cases) EXPECT_EQ(importer::IsCardHeaderLine(line), header) << line;
}

TEST(CardTextReaderTest, LinesAfterAHeaderGiveTitleBodyAndAClosingBlankLine) {
    const std::string h1 = memo("H1"), h2 = memo("H2");
    const std::vector<std::pair<std::string, std::vector<Page>>> cases = {
        // As the writer writes it: each card closed by a blank line.
        {h1 + "\nT1\nB1a\nB1b\n\n" + h2 + "\nT2\n\n", {{"H1", "T1", "B1a\nB1b"}, {"H2", "T2", ""}}},
        // A card whose blank line was left out keeps its last line, in the
        // middle and at the end, with or without a line end after it.
        {h1 + "\nT1\nB1\n" + h2 + "\nT2\n\n", {{"H1", "T1", "B1"}, {"H2", "T2", ""}}},
        {h1 + "\nT1\n" + h2 + "\nT2\n\n", {{"H1", "T1", ""}, {"H2", "T2", ""}}},
        {h1 + "\nT1\nB1\n\n" + h2 + "\nT2\nB2\n", {{"H1", "T1", "B1"}, {"H2", "T2", "B2"}}},
        {h1 + "\nT1\nB1\n\n" + h2 + "\nT2\nB2", {{"H1", "T1", "B1"}, {"H2", "T2", "B2"}}},
        {h1 + "\nT1", {{"H1", "T1", ""}}},
        // Header after header.
        {h1 + "\n" + h2 + "\nT2\n\n", {{"H1", "", ""}, {"H2", "T2", ""}}},
        {h1, {{"H1", "", ""}}},
        {h1 + "\n", {{"H1", "", ""}}},
        {"", {}},
        {"\n\n\n", {}},
        // Lines before the first header never reach a page.
        {"intro\nmore\n" + h1 + "\nT1\n\n", {{"H1", "T1", ""}}},
        // Empty lines inside a body and line ends at its end survive.
        {h1 + "\nT1\na\n\nb\n\n\n", {{"H1", "T1", "a\n\nb\n"}}},
        // The label alone is a header; near-labels are ordinary lines.
        {h1 + "\nT1\n メモ\tx\nメモX\ty\n\n", {{"H1", "T1", " メモ\tx\nメモX\ty"}}},
        // A label run together with its fields is no header line (here: before the first one).
        {"出来事2024 5 3\n" + h1 + "\nT1\n\n", {{"H1", "T1", ""}}},
        // Pages come in the order of their header lines.
        {memo("3") + "\nc\n\n" + memo("1") + "\na\n\n" + memo("2") + "\nb\n\n",
         {{"3", "c", ""}, {"1", "a", ""}, {"2", "b", ""}}},
    };
    testsupport::TempHome home;
    for (const auto& [text, pages] : cases) EXPECT_EQ(read(text), pages) << text;

    // Labels alone and damaged fields still make pages; the builder reads fields by position.
    for (const std::string header : {"メモ", "出来事", "リンク", "出来事\t99999999999999999999\t-5\tabc\t\t\t\t\t\t\t\t\t\t"}) {
        const std::vector<Page> alone = read(header + "\nT1\nB1\n\n");
        ASSERT_EQ(alone.size(), 1u) << header;
        EXPECT_EQ(alone[0].title, "T1");
        EXPECT_EQ(alone[0].body, "B1");
    }
}

// A link keeps every line as its link body, while its title and body are
// split as on every other page.
TEST(CardTextReaderTest, ALinksLinesAreItsLinkBodyEveryOne) {
    testsupport::TempHome home;
    CardDB doc;
    doc.InitAppClassEx();
    importer::PutCardText("リンク\t/a\nfirst line\nsecond line\n\nリンク\t/b\nonly line\n\nリンク\t/c\n\n"
                          "リンク\t/d\nno\nblank line\nリンク\t/e\n\nafter an empty first\n\n",
                          doc);
    struct Want {
        std::string linkBody, title, body;
    };
    const std::vector<Want> want = {{"first line\nsecond line", "first line", "second line"},
                                    {"only line", "only line", ""},
                                    {"", "", ""},
                                    {"no\nblank line", "no", "blank line"},
                                    {"\nafter an empty first", "", "after an empty first"}};
    ASSERT_EQ(doc.pMxPage, int64_t(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const CardDB::Record& p = doc.pPage[i];
        EXPECT_EQ(p.at(pgLinkBody).toText(), want[i].linkBody) << i;
        EXPECT_EQ(p.at(pgTitle).toText(), want[i].title) << i;
        EXPECT_EQ(AttributedString::gAttrStringText(p.at(pgAttrText).attrText()), want[i].body) << i;
        EXPECT_EQ(p.at(pgStyleData).toText(), Globals::gStyleGet(importer::HandOverText(want[i].body))) << i;
    }
    EXPECT_EQ(doc.pPage[0].at(pgLinkPath).toText(), "/a");
}

TEST(CardTextReaderTest, EveryBodyTakesTheHandOverStyle) {
    testsupport::TempHome home;
    CardDB doc;
    doc.InitAppClassEx();
    importer::PutCardText(memo("a") + "\nT\nfirst line\nsecond line\n\n" + memo("b") + "\nT\n\n", doc);
    ASSERT_EQ(doc.pMxPage, 2);
    for (const std::string body : {"first line\nsecond line", ""}) {
        const CardDB::Record& p = doc.pPage[body.empty() ? 1 : 0];
        const platform::AttributedText& attr = *p.at(pgAttrText).attrText();
        EXPECT_EQ(attr, importer::HandOverText(body));
        EXPECT_EQ(p.at(pgStyleData).toText(), Globals::gStyleGet(importer::HandOverText(body)));
    }
    const platform::AttributedText area = importer::HandOverText("x");
    ASSERT_EQ(area.runs().size(), 1u);
    const platform::TextAttributes& a = area.runs()[0].attributes;
    ASSERT_TRUE(a.font && a.color);
    EXPECT_EQ(a.font->name, "System");
    EXPECT_EQ(a.font->size, 12.0);
    EXPECT_FALSE(a.font->bold || a.font->italic || a.underline.value_or(0));
    EXPECT_EQ(*a.color, platform::TextColor::blackColor());
}

TEST(CardTextReaderTest, TheLineEndIsThePlatformLineEnd) {
    testsupport::TempHome home;
    Globals::gCR = "\r";
    EXPECT_EQ(read(memo("H") + "\rT\ra\rb\r\r"), (std::vector<Page>{{"H", "T", "a\rb"}}));
    // An LF is then text like any other: one header line holds it.
    EXPECT_EQ(read(memo("H") + "\nT\n\n"), (std::vector<Page>{{"H", "", ""}}));
}

TEST(CardTextReaderTest, ATextOfMoreCardsThanADocumentHoldsAddsNoneAndEmptyCardsCostLittle) {
    testsupport::TempHome home;
    struct Case {
        int64_t headers;
        importer::CardTextResult result;
        int64_t pages;
        size_t mostBytesPerHeader;
    };
    const Case cases[] = {
        // Refused before any page is made.
        {CardDB::kMaxPages + 1, importer::CardTextResult::TooManyPages, 0, 16},
        // Cards with no title and no body share one hand-over text.
        {4000, importer::CardTextResult::Read, 4000, 2048},
    };
    for (const Case& c : cases) {
        std::string text;
        for (int64_t i = 0; i < c.headers; ++i) text += "メモ\n";
        const size_t before = testsupport::HeapBytesInUse();
        CardDB doc;
        doc.InitAppClassEx();
        EXPECT_EQ(importer::PutCardText(text, doc), c.result) << c.headers;
        EXPECT_EQ(doc.pMxPage, c.pages);
        const size_t after = testsupport::HeapBytesInUse();
        EXPECT_LT(after > before ? after - before : 0, size_t(c.headers) * c.mostBytesPerHeader + 65536) << c.headers;
    }
}
