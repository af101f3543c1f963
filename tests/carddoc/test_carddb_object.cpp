// The card document object: its initial state, defaults and template page.
#include "carddoc/carddb.h"
#include "foundation/attributedstring.h"
#include "support/temphome.h"

#include <gtest/gtest.h>
#include <regex>

using namespace CardPage;

// A new CardDB has one empty page and zeroed lists. InitAppClassEx fills the listed defaults but
// leaves pPref 21 to 50, pPref2 8 to 19 and pPrefS alone, and only InitPrefS fills the strings.
TEST(CardDBObject, NewAndInitAppClassExGiveTheDefaults) {
    testsupport::TempHome home;
    CardDB doc;
    ASSERT_EQ(doc.pPage.size(), 1u);
    EXPECT_TRUE(doc.pPage[0].empty());
    EXPECT_EQ(doc.pPref, std::vector<int64_t>(51, 0));
    EXPECT_EQ(doc.pPref2, std::vector<int64_t>(21, 0));
    EXPECT_EQ(doc.pPrefS, std::vector<std::string>(21));
    EXPECT_FALSE(doc.pDateC);
    EXPECT_TRUE(doc.pDoc.isNull());

    doc.pPref[30] = 7;
    doc.pPref2[10] = 9;
    doc.InitAppClassEx();
    std::vector<int64_t> pref(51, 0);
    pref[1] = pref[2] = pref[3] = pref[4] = 1;
    pref[15] = 12;
    pref[16] = 0xFFCC00;
    pref[17] = 0xFFFF99;
    pref[30] = 7;  // 21 to 50 are left alone
    EXPECT_EQ(doc.pPref, pref);
    EXPECT_EQ(doc.pPref2[0], 20);
    EXPECT_EQ(doc.pPref2[10], 9);  // 8 to 19 are left alone
    EXPECT_EQ(doc.pPrefS, std::vector<std::string>(21));
    EXPECT_EQ(doc.pMxPage, 0);
    EXPECT_EQ(doc.pPage.size(), 1u);
    EXPECT_FALSE(doc.pDateC);

    doc.InitPrefS();
    EXPECT_EQ(doc.pPrefS[0], "20");
    EXPECT_EQ(doc.pPrefS[1], "osaka");
    for (size_t i = 2; i < 21; ++i) EXPECT_EQ(doc.pPrefS[i], "");
}

// InitPage rebuilds page 0 only, leaving the other pages and the stored page count as they were.
TEST(CardDBObject, InitPageReplacesPageZeroWithTheTemplate) {
    testsupport::TempHome home;
    CardDB doc;
    doc.InitAppClassEx();
    doc.InitPrefS();
    doc.pPage.resize(3);
    doc.pPage[1][pgTitle] = CardDB::Value("second");
    doc.pPage[2][pgTitle] = CardDB::Value("third");
    doc.pPref[2] = 3;
    doc.InitPage(2021, 3, 14);

    ASSERT_EQ(doc.pPage.size(), 3u);
    EXPECT_EQ(doc.pPage[1].at(pgTitle).toText(), "second");
    EXPECT_EQ(doc.pPref[2], 3);
    const auto& p = doc.pPage[0];
    EXPECT_EQ(p.at(pgYear).toInt64(), 2021);
    EXPECT_EQ(p.at(pgMonth).toInt64(), 3);
    EXPECT_EQ(p.at(pgDay).toInt64(), 14);
    EXPECT_EQ(p.at(pgExtraCount).toInt64(), 0);
    EXPECT_EQ(p.at(pgFcard6).toInt64(), 0xFFFF99);
    // The page's fcard keys take their colors from pref[17] and pref[16].
    EXPECT_EQ(p.at(55).toInt64(), 0xFFCC00);
    EXPECT_EQ(p.at(51).toInt64(), 10);
    EXPECT_FALSE(p.count(62));
    // The creation stamp has the form year.month.day / h:m:s, with no leading zero on month or
    // day.
    EXPECT_TRUE(std::regex_match(p.at(pgCreated).toText(),
                                 std::regex(R"(\d{4}\.[1-9]\d?\.[1-9]\d? / \d{1,2}:\d{1,2}:\d{1,2})")))
        << p.at(pgCreated).toText();
    for (int64_t k : {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 31}) EXPECT_EQ(p.at(k).toInt64(), 0) << k;
    for (int64_t k : {4, 35, 36, 41, 42, 43}) EXPECT_EQ(p.at(k).toText(), "") << k;
    // Every key of the table but 62 on.
    EXPECT_EQ(p.size(), 32u);
    auto body = p.at(pgAttrText).attrText();
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->isEmpty());

    // Marking the document changed and then unchanged leaves the pages as they are.
    doc.wChanged(true);
    doc.wChanged(false);
    EXPECT_EQ(doc.pPage.size(), 3u);
}
