// Page bodies from stored style runs, and the mixed-style check.
#include "carddoc/carddb.h"
#include "foundation/attributedstring.h"
#include "foundation/styledtext.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using namespace CardPage;
using Globals::StyledText;
using Globals::StyleRun;

namespace {

// Builds a run with the given text in a fixed font and size, all other fields at their defaults,
// so two runs made here differ only in text, which the mixed-style check counts as uniform.
StyleRun run(const std::string& text) {
    StyleRun r;
    r.text = text;
    r.font = "Osaka";
    r.size = 12;
    return r;
}

// Serializes the runs with gStyleGet into the byte string a page keeps under pgStyleData;
// gStyleSet turns such bytes back into runs.
std::string bytes(std::vector<StyleRun> runs) {
    StyledText st;
    st.runs = std::move(runs);
    return Globals::gStyleGet(st);
}

// Gives the document one page per string, each record holding only pgStyleData; the file name's
// extension decides whether StyleWarning scans the pages, as the cases below show.
CardDB docWith(const std::vector<std::string>& styleData, const std::string& fileName = "doc.qmc") {
    CardDB doc;
    doc.pDoc = platform::FolderItem("/nowhere/" + fileName);
    // Cleared first so the page count equals the number of strings given; with none, pPage stays
    // empty.
    doc.pPage.clear();
    for (const auto& s : styleData) {
        CardDB::Record p;
        p[pgStyleData] = CardDB::Value(s);
        doc.pPage.push_back(p);
    }
    return doc;
}

} // namespace

// LoadContentItemAttr fills pgAttrText for every page that has style data, even an empty string,
// and leaves a record without pgStyleData as it is.
TEST(CardStyles, AttributedTextOfEachPageFromItsStyleRuns) {
    testsupport::TempHome home;
    StyleRun bold = run("太字");
    bold.bold = true;
    const std::string twoRuns = bytes({run("plain "), bold});
    CardDB doc = docWith({twoRuns, ""});
    doc.pPage.push_back({});  // an empty slot gets nothing
    doc.LoadContentItemAttr();
    auto first = doc.pPage[0].at(pgAttrText).attrText();
    ASSERT_TRUE(first);
    // Compared against the direct conversion of the same bytes, so both take one conversion path.
    EXPECT_EQ(*first, Globals::gStyleSet(twoRuns).toAttributedText());
    EXPECT_EQ(AttributedString::gAttrStringText(first), "plain 太字");
    ASSERT_EQ(first->runs().size(), 2u);
    // The second run's bold flag must reach the font attributes of the second attributed run.
    EXPECT_TRUE(first->runs()[1].attributes.font->bold);
    auto empty = doc.pPage[1].at(pgAttrText).attrText();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(doc.pPage[2].empty());
    // Each page holds its own copy.
    EXPECT_NE(first.get(), empty.get());

    // With no pages, both calls must do nothing: no page appears and the stored mark stays 0.
    CardDB none = docWith({});
    none.pPref[4] = 0;
    none.LoadContentItemAttr();
    none.StyleWarning();
    EXPECT_TRUE(none.pPage.empty());
    EXPECT_EQ(none.pPref[4], 0);
}

TEST(CardStyles, TheMixedStyleCheckMarksTheDocument) {
    testsupport::TempHome home;
    StyleRun red = run("b");
    red.color = StyleRun::rgb(255, 0, 0);
    const std::string uniform = bytes({run("a"), run("b")});
    const std::string single = bytes({run("only")});
    const std::string colourOnly = bytes({run("a"), red});

    // pPref[4] holds the mark: 0 scans and becomes 1 if any page mixes styles; 1 is kept without a
    // scan; 2 drops to 1 on a mixed page and stays 2 otherwise; a ".qmcs" name or no file leaves 0
    // untouched.
    struct Case {
        const char* what;
        std::vector<std::string> pages;
        int64_t stored;
        std::string file;
        int64_t result;
    } cases[] = {
        {"uniform pages", {uniform, single, ""}, 0, "doc.qmc", 0},
        {"colour alone differs", {uniform, colourOnly}, 0, "doc.qmc", 1},
        {"mixed page first", {colourOnly, uniform}, 0, "doc.qmc", 1},
        {"stored 1 is not scanned", {uniform}, 1, "doc.qmc", 1},
        {"stored 2 and uniform", {uniform}, 2, "doc.qmc", 2},
        {"stored 2 and one mixed page", {uniform, colourOnly}, 2, "doc.qmc", 1},
        {"serialized file: no scan", {colourOnly}, 0, "doc.qmcs", 0},
        {"no file: no scan", {colourOnly}, 0, "", 0},
    };
    for (const auto& c : cases) {
        CardDB doc = docWith(c.pages, c.file);
        // docWith always sets a path, so this case swaps in a null item.
        if (c.file.empty()) doc.pDoc = platform::FolderItem();
        doc.pPref[4] = c.stored;
        doc.StyleWarning();
        EXPECT_EQ(doc.pPref[4], c.result) << c.what;
    }
}

// StyleWrnRemove flattens each mixed page into a single run of the whole text, in a lowercase font
// name at the size from pPref[15], plain and black; uniform pages, pgAttrText and pPref[4] are
// left alone.
TEST(CardStyles, StyleWrnRemoveRewritesMixedPagesInTheDocumentStyle) {
    testsupport::TempHome home;
    StyleRun big = run("大きい");
    big.size = 24;
    big.italic = true;
    big.underline = true;
    big.color = StyleRun::rgb(0, 0, 200);
    const std::string mixed = bytes({run("小さい"), big});
    const std::string uniform = bytes({run("a"), run("b")});
    CardDB doc = docWith({mixed, uniform});
    doc.InitAppClassEx();
    doc.InitPrefS();
    // Set after both initializers, so the expected size 16 on the rewritten run comes from this
    // line.
    doc.pPref[15] = 16;
    doc.pPref[4] = 0;
    // Replaced by different text to show the rewrite touches only the stored style bytes and does
    // not rebuild the attributed text.
    doc.pPage[0][pgAttrText] = CardDB::Value(AttributedString::gAttrStringGenFromText("kept"));
    doc.StyleWrnRemove();

    StyledText after = Globals::gStyleSet(doc.pPage[0].at(pgStyleData).toText());
    ASSERT_EQ(after.runs.size(), 1u);
    EXPECT_EQ(after.runs[0].text, "小さい大きい");
    EXPECT_EQ(after.runs[0].font, "osaka");
    EXPECT_EQ(after.runs[0].size, 16.0f);
    EXPECT_FALSE(after.runs[0].bold || after.runs[0].italic || after.runs[0].underline);
    // Only the low 24 colour bits are compared; 0 there is black.
    EXPECT_EQ(after.runs[0].color & 0xFFFFFF, 0u);
    EXPECT_EQ(doc.pPage[1].at(pgStyleData).toText(), uniform);
    EXPECT_EQ(AttributedString::gAttrStringText(doc.pPage[0].at(pgAttrText).attrText()), "kept");
    EXPECT_EQ(doc.pPref[4], 0);
}
