// The container variant of card documents: entries "header", "pref",
// "pref2", "prefS", "items", "items2" and "fcard".
#include "carddoc/carddb.h"
#include "carddoc/carddbinternal.h"
#include "docshared/entrystream.h"
#include "docshared/runlineends.h"
#include "foundation/abspath.h"
#include "foundation/attributedstring.h"
#include "foundation/styledtext.h"
#include "platform/prompts.h"
#include "support/carddocbuilder.h"
#include "support/carddocentries.h"
#include "support/heapusage.h"
#include "support/temphome.h"

#include <gtest/gtest.h>
#include <functional>
#include <random>

using namespace CardPage;
using platform::FolderItem;
using testsupport::ContainerCardDoc;
using testsupport::ContainerPage;

namespace {

// Three pages: an event with a styled body and two extra texts, a memo
// shown in the reminder, and a link.
ContainerCardDoc sampleDoc() {
    ContainerCardDoc d;
    // Any nonzero pref[15] is read back as stored; PreferenceListsArePaddedButNeverCut shows that
    // a missing or zero pref[15] loads as 12 instead.
    d.pref[15] = 14;
    d.pref[30] = 77;
    // Only five pref2 values are written, and the loader pads the list with zeros to 21, as the
    // first test checks.
    d.pref2 = {20, 1, 2, 3, 4};
    ContainerPage ev;
    ev.kind = 0;
    ev.eventNumber = 15;
    ev.created = "2020.3.1 / 9:5:0";
    ev.modified = "2020.3.2 / 18:30:12";
    ev.year = "2020";
    ev.month = "3";
    // The date parts are written as text and come back as doubles; a day of 35 is kept as it is
    // and not treated as a calendar date.
    ev.day = "35";
    ev.field14 = 4;
    ev.field15 = 5;
    ev.field16 = 6;
    ev.done = 1;
    ev.repeat = 3;
    ev.carryOver = 2;
    ev.noticeDays = 12;
    // The styled body is stored as gStyleGet bytes, and the loader builds the page's attributed
    // text (pgAttrText) from them, which expectSamplePages compares against the same body.
    ev.styleData = Globals::gStyleGet(testsupport::SampleStyledBody("会議室 2\n", "資料を持参"));
    // The length-taking constructor keeps the embedded NUL, so the test proves that binary field
    // bytes survive the load unchanged.
    ev.field42 = std::string("\x01\x02\x00\x03", 4);
    ev.title = "予算の見直し";
    // Two extra texts give pgExtraCount 2 and keys 62 and 63, with no key 64.
    ev.extras = {"追加一", "extra two"};
    ContainerPage memo;
    memo.kind = 1;
    memo.reminder = 1;
    memo.year = "1995";
    memo.month = "1";
    memo.day = "1";
    memo.title = "買い物";
    memo.styleData = Globals::gStyleGet(testsupport::SampleStyledBody("牛乳", ""));
    ContainerPage link;
    link.kind = 2;
    // Both link payloads pass through the fixture's resolver, which turns "alias-data-1" into
    // "/resolved/alias-data-1".
    link.linkData = "alias-data-1";
    link.linkBodyData = "alias-data-2";
    link.title = "plans";
    d.pages = {ev, memo, link};
    // One paused flag per page, in page order.
    d.paused = {1, 0, 0};
    // Six fcard values per page: page i takes values 6i to 6i+5 as keys 51 to 56. For example, the
    // memo (page 1) gets 222 at key 53, and the link (page 2) gets 4 at key 56.
    d.fcard = {11, 31, 221, 101, 0x123456, 0x654321, 12, 32, 222, 102, 1, 2, 13, 33, 223, 103, 3, 4};
    return d;
}

class ContainerTest : public ::testing::Test {
protected:
    // Each test gets a resolver that counts its calls in resolved and prefixes "/resolved/". The
    // destructor removes it so that no later test inherits it.
    ContainerTest() {
        Globals::setAbsPathResolver([this](const std::string& data) {
            ++resolved;
            return "/resolved/" + data;
        });
    }
    ~ContainerTest() override { Globals::setAbsPathResolver(nullptr); }

    // EXPECT_TRUE rather than ASSERT, so a failed write marks the test but still returns the path
    // for the load that follows.
    FolderItem write(const ContainerCardDoc& d, const std::string& name = "doc.qmc") {
        FolderItem f(home.path() + "/" + name);
        EXPECT_TRUE(d.writeTo(f));
        return f;
    }
    FolderItem write(const testsupport::VolumeWriter& v, const std::string& name = "doc.qmc") {
        FolderItem f(home.path() + "/" + name);
        EXPECT_TRUE(v.writeTo(f));
        return f;
    }
    // Returns the raw LoadContent result: 0 means the load succeeded and 1 means it failed, as the
    // failure table uses them.
    int64_t load(CardDB& doc, const FolderItem& f, bool withPages = true) {
        return doc.LoadContent(f.nativePath(), withPages);
    }

    // prompts records every prompt shown and supplies scripted answers, so no dialog blocks a
    // test; resolved counts how many link payloads were resolved.
    testsupport::TempHome home;
    testsupport::CardTypeFallback types;
    platform::ScopedScriptedPrompts prompts;
    int resolved = 0;
};

// Checks how each ContainerPage field of sampleDoc lands under its page key after a load. Several
// tests reuse it to confirm that a full, undamaged read took place.
void expectSamplePages(const CardDB& doc) {
    ASSERT_EQ(doc.pPage.size(), 3u);
    EXPECT_EQ(doc.pPref[2], 3);
    const auto& ev = doc.pPage[0];
    EXPECT_EQ(ev.at(pgKind).toInt64(), 0);
    EXPECT_EQ(ev.at(pgEventNumber).toInt64(), 15);
    EXPECT_EQ(ev.at(pgCreated).toText(), "2020.3.1 / 9:5:0");
    EXPECT_EQ(ev.at(pgModified).toText(), "2020.3.2 / 18:30:12");
    // The year is held as a double while the kind is an integer, so the test checks the value type
    // as well as the value.
    EXPECT_TRUE(ev.at(pgYear).isDouble());
    EXPECT_EQ(ev.at(pgYear).toDouble(), 2020.0);
    EXPECT_EQ(ev.at(pgMonth).toDouble(), 3.0);
    EXPECT_EQ(ev.at(pgDay).toDouble(), 35.0);
    EXPECT_TRUE(ev.at(pgKind).isInteger());
    // Pairs of key and expected integer. Keys 14 to 20 come from field14 to noticeDays in
    // sampleDoc, and keys such as 21 and 31 with no field set read as 0.
    const int64_t ints[][2] = {{14, 4}, {15, 5}, {16, 6}, {17, 1}, {18, 3}, {19, 2}, {20, 12}, {21, 0}, {22, 1}, {23, 1}, {31, 0}};
    for (const auto& kv : ints) EXPECT_EQ(ev.at(kv[0]).toInt64(), kv[1]) << "key " << kv[0];
    EXPECT_EQ(ev.at(pgStyleData).toText(), Globals::gStyleGet(testsupport::SampleStyledBody("会議室 2\n", "資料を持参")));
    EXPECT_EQ(ev.at(pgField42).toText(), std::string("\x01\x02\x00\x03", 4));
    EXPECT_EQ(ev.at(pgTitle).toText(), "予算の見直し");
    EXPECT_EQ(AttributedString::gAttrStringText(ev.at(pgAttrText).attrText()), "会議室 2\n資料を持参");
    // The whole attributed text must equal the direct conversion of the same styled body, styles
    // included, and not only its plain characters.
    EXPECT_EQ(*ev.at(pgAttrText).attrText(),
              testsupport::SampleStyledBody("会議室 2\n", "資料を持参").toAttributedText());
    EXPECT_EQ(ev.at(pgExtraCount).toInt64(), 2);
    EXPECT_EQ(ev.at(62).toText(), "追加一");
    EXPECT_EQ(ev.at(63).toText(), "extra two");
    // Extra texts stop at the stored count: nothing is read past the second one.
    EXPECT_FALSE(ev.count(64));
    // An event page still carries a link path key, empty here.
    EXPECT_EQ(ev.at(pgLinkPath).toText(), "");
    // The first page's fcard keys must match the first six values of d.fcard.
    const int64_t fc[] = {11, 31, 221, 101, 0x123456, 0x654321};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ev.at(51 + k).toInt64(), fc[k]);
    // Keys 1 to 4, 11 to 23, 31, 35, 36, 41 to 44, 51 to 56, 61 and two extras.
    EXPECT_EQ(ev.size(), 4u + 13 + 1 + 2 + 4 + 6 + 1 + 2);

    // The memo's key 53 holds 222, the third value of the second block of six, which proves the
    // fcard values are split by page.
    const auto& memo = doc.pPage[1];
    EXPECT_EQ(memo.at(pgKind).toInt64(), 1);
    EXPECT_EQ(memo.at(pgReminder).toInt64(), 1);
    EXPECT_EQ(memo.at(pgPaused).toInt64(), 0);
    EXPECT_EQ(memo.at(pgExtraCount).toInt64(), 0);
    EXPECT_EQ(AttributedString::gAttrStringText(memo.at(pgAttrText).attrText()), "牛乳");
    EXPECT_EQ(memo.at(53).toInt64(), 222);

    // The link page's paths come through the resolver, and its attributed text is an empty object
    // rather than a null one.
    const auto& link = doc.pPage[2];
    EXPECT_EQ(link.at(pgKind).toInt64(), 2);
    EXPECT_EQ(link.at(pgLinkPath).toText(), "/resolved/alias-data-1");
    EXPECT_EQ(link.at(pgLinkBody).toText(), "/resolved/alias-data-2");
    ASSERT_TRUE(link.at(pgAttrText).attrText());
    EXPECT_TRUE(link.at(pgAttrText).attrText()->isEmpty());
    EXPECT_EQ(link.at(56).toInt64(), 4);
}

} // namespace

// The same document is loaded once clear and once enciphered, through CheckPasswd and
// InitAppClass, and both must give identical pages and preferences.
TEST_F(ContainerTest, ClearAndEncipheredDocumentsLoadIntoThePageRecords) {
    for (const char* description : {"card:1:plain", "card:1:enigma"}) {
        ContainerCardDoc d = sampleDoc();
        d.description = description;
        FolderItem f = write(d);
        CardDB doc;
        doc.pPath = f.nativePath();
        ASSERT_TRUE(doc.CheckPasswd());
        doc.InitAppClass(true, false);
        SCOPED_TRACE(description);
        expectSamplePages(doc);
        // "no" is what the sample header stores as its password field.
        EXPECT_EQ(doc.pPass, "no");
        EXPECT_EQ(doc.pDocName, "doc.qmc");
        EXPECT_EQ(doc.pDoc, f);
        EXPECT_EQ(doc.pPref[15], 14);
        EXPECT_EQ(doc.pPref[30], 77);
        // pref2 comes back padded to 21 entries, the five stored values first.
        EXPECT_EQ(doc.pPref2, (std::vector<int64_t>{20, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(doc.pPrefS, std::vector<std::string>(21));  // "prefS" present: not read
        EXPECT_EQ(doc.pInitPage, 0);
        EXPECT_EQ(doc.pPref[4], 1);  // the event page mixes styles
        // A good load must show no prompt at all.
        EXPECT_TRUE(prompts.shown.empty());
    }
    // With the enigma mark the texts are stored enciphered: reading them
    // without it gives other bytes.
    ContainerCardDoc d = sampleDoc();
    // The texts are enciphered under the enigma mark, but the header is swapped for a plain one
    // with password "pw", so the loader reads the enciphered bytes without deciphering them.
    d.description = "card:1:enigma";
    auto v = d.volume();
    v.addFile("header", testsupport::HeaderEntry("card:1:plain", "pw"));
    CardDB doc;
    EXPECT_EQ(load(doc, write(v)), 0);
    EXPECT_NE(doc.pPage[0].at(pgTitle).toText(), "予算の見直し");
    EXPECT_EQ(doc.pPage[0].at(62).toText(), "追加一");  // always the content key
    // The password is taken from the header that was actually read.
    EXPECT_EQ(doc.pPass, "pw");
}

// Each case damages one entry of the sample volume and gives the expected LoadContent result;
// missing prefS, items2 or fcard entries are tolerated.
TEST_F(ContainerTest, TheFailureTableOfTheLoader) {
    struct Case {
        const char* what;
        std::function<void(testsupport::VolumeWriter&)> change;
        int64_t result;
    };
    const std::vector<Case> cases = {
        {"header of a board", [](auto& v) { v.addFile("header", testsupport::HeaderEntry("board:1:x", "no")); }, 1},
        {"no header", [](auto& v) { v.remove("header"); }, 1},
        {"no pref", [](auto& v) { v.remove("pref"); }, 1},
        {"no pref2", [](auto& v) { v.remove("pref2"); }, 1},
        {"no prefS", [](auto& v) { v.remove("prefS"); }, 0},
        {"no items", [](auto& v) { v.remove("items"); }, 1},
        {"no items2", [](auto& v) { v.remove("items2"); }, 0},
        {"items2 unreadable", [](auto& v) { v.remove("items2"); v.addFolder("items2"); }, 1},
        {"no fcard", [](auto& v) { v.remove("fcard"); }, 0},
        {"fcard unreadable", [](auto& v) { v.remove("fcard"); v.addFolder("fcard"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh volume for each case, so damage from one case never carries into the next.
        auto v = sampleDoc().volume();
        c.change(v);
        CardDB doc;
        EXPECT_EQ(load(doc, write(v)), c.result);
        const std::string what = c.what;
        // For each failure, check what state the load left behind: how far it got before stopping.
        if (what == "header of a board" || what == "no header") {
            // A rejected header leaves the preference lists at their construction defaults and
            // sets no document name.
            EXPECT_EQ(doc.pPref, std::vector<int64_t>(51, 0));
            EXPECT_EQ(doc.pDocName, "");
        } else if (what == "no pref") {
            EXPECT_EQ(doc.pPref, std::vector<int64_t>(51, 0));
            EXPECT_EQ(doc.pPref2, std::vector<int64_t>(21, 0));
        } else if (what == "no pref2") {
            // pref was read before the missing pref2 stopped the load, so pref[30] is kept while
            // no page text was read and only the single empty page remains.
            EXPECT_EQ(doc.pPref[30], 77);
            EXPECT_EQ(testsupport::CardText(doc), "");  // no page was read
            EXPECT_EQ(doc.pPref2, std::vector<int64_t>(21, 0));
            EXPECT_EQ(doc.pPage.size(), 1u);
        } else if (what == "no prefS") {
            // Without prefS the string preferences take the InitPrefS defaults, and the pages
            // still load in full.
            EXPECT_EQ(doc.pPrefS[0], "20");
            EXPECT_EQ(doc.pPrefS[1], "osaka");
            expectSamplePages(doc);
        } else if (what == "no items") {
            // Nothing read: nothing may be rendered; the stored count stays.
            EXPECT_EQ(doc.pPref[2], 3);
            EXPECT_EQ(testsupport::CardText(doc), "");
            EXPECT_EQ(doc.pPage.size(), 1u);
            // The document name stays empty on every failing case checked here, while the fcard
            // cases show it being set on success.
            EXPECT_EQ(doc.pDocName, "");
        } else if (what == "no items2") {
            // A missing items2 only leaves paused at 0; fcard is still applied afterwards.
            for (const auto& p : doc.pPage) EXPECT_EQ(p.at(pgPaused).toInt64(), 0);
            EXPECT_EQ(doc.pPage[0].at(51).toInt64(), 11);
        } else if (what == "items2 unreadable") {
            // An items2 that exists but cannot be read fails the load before fcard is applied, so
            // key 51 is absent.
            for (const auto& p : doc.pPage) EXPECT_EQ(p.at(pgPaused).toInt64(), 0);
            EXPECT_FALSE(doc.pPage[0].count(51));
            EXPECT_EQ(doc.pDocName, "");
        } else if (what == "no fcard" || what == "fcard unreadable") {
            // Without a readable fcard every page takes the six kFcardDefaults values, and the
            // load still succeeds.
            for (const auto& p : doc.pPage)
                for (int k = 0; k < 6; ++k) EXPECT_EQ(p.at(51 + k).toInt64(), kFcardDefaults[k]);
            EXPECT_EQ(doc.pDocName, "doc.qmc");
        }
    }
    // Only the header's kind was told to the user.
    ASSERT_EQ(prompts.shown.size(), 1u);
    // Only the board-header case shows a prompt; its text ends in the code (4).
    EXPECT_EQ(prompts.shown[0].text, "書類の形式が正しくないので、開けません。(4)");

    // Not a volume at all, and no file.
    CardDB doc;
    // Bytes that are no volume, a path that does not exist, and an empty path all give 1.
    FolderItem junk(home.path() + "/junk.qmc");
    testsupport::writeTestFile(junk, "not a volume");
    EXPECT_EQ(load(doc, junk), 1);
    EXPECT_EQ(load(doc, FolderItem(home.path() + "/absent.qmc")), 1);
    EXPECT_EQ(doc.LoadContent("", true), 1);
}

// Each case writes pref and pref2 lists of a given length, filled with 3 and 4, and gives the
// sizes expected after loading: short lists are padded to 51 and 21, and longer ones keep their
// length.
TEST_F(ContainerTest, PreferenceListsArePaddedButNeverCut) {
    struct Case {
        size_t prefCount, pref2Count, prefSize, pref2Size;
    } cases[] = {{0, 0, 51, 21}, {10, 5, 51, 21}, {60, 30, 60, 30}};
    for (const auto& c : cases) {
        testsupport::VolumeWriter v = sampleDoc().volume();
        std::vector<int64_t> pref(c.prefCount, 3), pref2(c.pref2Count, 4);
        v.addFile("pref", testsupport::EntryWriter().integerList(pref).bytes());
        v.addFile("pref2", testsupport::EntryWriter().integerList(pref2).bytes());
        CardDB doc;
        EXPECT_EQ(load(doc, write(v)), 0);
        ASSERT_EQ(doc.pPref.size(), c.prefSize);
        ASSERT_EQ(doc.pPref2.size(), c.pref2Size);
        // pref[15] is 12 whenever the stored list is too short to reach it.
        EXPECT_EQ(doc.pPref[15], c.prefCount > 15 ? 3 : 12);
        for (size_t i = c.prefCount; i < 51; ++i)
            if (i != 15) EXPECT_EQ(doc.pPref[i], 0) << i;
        for (size_t i = c.pref2Count; i < 21; ++i) EXPECT_EQ(doc.pPref2[i], 0);
        // The page count comes from "pref": none with fewer than 3 values.
        EXPECT_EQ(doc.pPref[2], c.prefCount > 2 ? 3 : 0);
        // The number of pages built always matches the count read from pref[2].
        EXPECT_EQ(doc.pPage.size(), static_cast<size_t>(doc.pPref[2]));
    }
    // A stored 0 in pref[15] is also replaced by 12.
    ContainerCardDoc zero = sampleDoc();
    zero.pref[15] = 0;
    CardDB doc;
    EXPECT_EQ(load(doc, write(zero)), 0);
    EXPECT_EQ(doc.pPref[15], 12);
}

// With withPages false, only the header and preferences are read: the page count is known, but
// pages stay as the single empty slot, and the resolver is never called.
TEST_F(ContainerTest, HeaderAndPreferencesOnlyWhenNoPagesAreWanted) {
    FolderItem f = write(sampleDoc());
    CardDB doc;
    EXPECT_EQ(load(doc, f, false), 0);
    EXPECT_EQ(doc.pDocName, "doc.qmc");
    EXPECT_EQ(doc.pPref[2], 3);
    EXPECT_EQ(doc.pPage.size(), 1u);
    EXPECT_TRUE(doc.pPage[0].empty());
    EXPECT_EQ(resolved, 0);
}

TEST_F(ContainerTest, ItemsEntryEdgeCases) {
    // No pages: the entry is opened and nothing read.
    {
        // A document with no pages and an empty items2 entry still loads successfully.
        ContainerCardDoc d = sampleDoc();
        d.pages.clear();
        d.paused.clear();
        auto v = d.volume();
        v.addFile("items2", "");
        CardDB doc;
        EXPECT_EQ(load(doc, write(v)), 0);
        EXPECT_TRUE(doc.pPage.empty());
        EXPECT_EQ(doc.pPref[2], 0);
    }
    // An entry that does not open leaves pages filled before.
    {
        // LoadContentItem is called directly. A child that does not open returns false and leaves
        // pages already filled untouched, while a count of 0 on a real entry clears the pages.
        FolderItem f = write(sampleDoc());
        auto vol = platform::VirtualVolume::open(f);
        CardDB doc;
        doc.pPage.resize(2);
        doc.pPage[1][pgTitle] = CardDB::Value("kept");
        EXPECT_FALSE(doc.LoadContentItem(vol->root().child("nothing"), 3, false));
        EXPECT_EQ(doc.pPage.size(), 2u);
        EXPECT_EQ(doc.pPage[1].at(pgTitle).toText(), "kept");
        EXPECT_TRUE(doc.LoadContentItem(vol->root().child("items"), 0, false));
        EXPECT_TRUE(doc.pPage.empty());
    }
    // Empty blocks run no helper; an empty page takes 69 bytes.
    {
        // Pages with every text cleared are written at their minimum size, kMinStoredPageBytes
        // each.
        ContainerCardDoc d;
        ContainerPage empty;
        empty.created.clear();
        empty.year.clear();
        empty.month.clear();
        empty.day.clear();
        d.pages = {empty, empty};
        EXPECT_EQ(d.itemsEntry().size(), 2 * CardDB::kMinStoredPageBytes);
        CardDB doc;
        EXPECT_EQ(load(doc, write(d)), 0);
        ASSERT_EQ(doc.pPage.size(), 2u);
        // Empty link data never reaches the resolver.
        EXPECT_EQ(resolved, 0);
        EXPECT_EQ(doc.pPage[1].at(pgLinkPath).toText(), "");
        EXPECT_EQ(doc.pPage[1].at(pgYear).toDouble(), 0.0);
    }
    // Extra counts: n texts, none for 0, and a negative n reads as 0.
    for (int32_t n : {2, 0, -4}) {
        ContainerCardDoc d;
        ContainerPage p;
        if (n > 0) p.extras = {"a", "b"};
        p.extraCountOverride = n;
        ContainerPage next;
        next.title = "next";
        d.pages = {p, next};
        CardDB doc;
        EXPECT_EQ(load(doc, write(d)), 0);
        ASSERT_EQ(doc.pPage.size(), 2u);
        EXPECT_EQ(doc.pPage[0].at(pgExtraCount).toInt64(), n > 0 ? n : 0);
        EXPECT_EQ(doc.pPage[0].count(62), n > 0 ? 1u : 0u);
        EXPECT_EQ(doc.pPage[1].at(pgTitle).toText(), "next");
    }
}

// The run's size 13 and color components 13 and 10 put CR and LF bytes into the binary fields, so
// only the text inside each run may be rewritten.
TEST_F(ContainerTest, LineEndsAreUnifiedInsideRunTextsOnly) {
    Globals::StyledText st;
    Globals::StyleRun r;
    r.font = "Osaka";
    r.size = 13;                              // 0x0D: the byte of CR
    r.color = Globals::StyleRun::rgb(13, 10, 13);
    r.text = "one\r\ntwo\rthree\n";
    st.runs.push_back(r);
    Globals::StyleRun r2 = r;
    r2.bold = true;
    r2.text = "\r";
    st.runs.push_back(r2);
    // The expected record after unifying: CRLF and lone CR both become LF, and other bytes are
    // unchanged.
    Globals::StyledText unified = st;
    unified.runs[0].text = "one\ntwo\nthree\n";
    unified.runs[1].text = "\n";

    ContainerCardDoc d;
    ContainerPage crlf;
    crlf.styleData = Globals::gStyleGet(st);
    ContainerPage lf;
    lf.styleData = Globals::gStyleGet(unified);
    d.pages = {crlf, lf};
    for (const char* description : {"card:1:plain", "card:1:enigma"}) {
        d.description = description;
        CardDB doc;
        EXPECT_EQ(load(doc, write(d)), 0);
        ASSERT_EQ(doc.pPage.size(), 2u);
        EXPECT_EQ(doc.pPage[0].at(pgStyleData).toText(), Globals::gStyleGet(unified));
        // Decoding the stored record shows the size field still holds 13, so the CR-valued byte
        // was not touched.
        EXPECT_EQ(Globals::gStyleSet(doc.pPage[0].at(pgStyleData).toText()).runs[0].size, 13.0f);
        // A record that already uses LF is returned byte for byte.
        EXPECT_EQ(doc.pPage[1].at(pgStyleData).toText(), lf.styleData);
        // The attributed text joins both runs, the second run's CR having become the final LF.
        EXPECT_EQ(AttributedString::gAttrStringText(doc.pPage[0].at(pgAttrText).attrText()), "one\ntwo\nthree\n\n");
    }
    // changed starts true so the check proves that an empty input clears it.
    bool changed = true;
    EXPECT_EQ(docshared::UnifyRunLineEnds("", changed), "");
    EXPECT_FALSE(changed);
    // Cut-short records are kept as they are, their text still unified.
    std::string cut = Globals::gStyleGet(st);
    cut.resize(cut.size() - 3);
    std::string out = docshared::UnifyRunLineEnds(cut, changed);
    EXPECT_TRUE(changed);
    const std::string whole = Globals::gStyleGet(unified);
    EXPECT_EQ(out, whole.substr(0, whole.size() - 3));
}

TEST_F(ContainerTest, PausedFlagsAndFcardValuesByPage) {
    ContainerCardDoc d = sampleDoc();
    d.paused = {0, 7};           // the third page is past the end
    d.fcard.resize(6 * 2 + 3);  // the third page's values are cut short
    CardDB doc;
    EXPECT_EQ(load(doc, write(d)), 0);
    // wCheckVal23 gives 1 for the stored paused value 7 and 0 for a page with no flag or an empty
    // record.
    EXPECT_EQ(doc.wCheckVal23(doc.pPage[0]), 0);
    EXPECT_EQ(doc.wCheckVal23(doc.pPage[1]), 1);
    EXPECT_EQ(doc.wCheckVal23(doc.pPage[2]), 0);
    EXPECT_EQ(doc.pPage[1].at(pgPaused).toInt64(), 7);
    EXPECT_EQ(doc.pPage[1].at(51).toInt64(), 12);
    EXPECT_EQ(doc.pPage[1].at(56).toInt64(), 2);
    // A page whose block of six fcard values is incomplete takes all six defaults, not a mix of
    // stored values and defaults.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(doc.pPage[2].at(51 + k).toInt64(), kFcardDefaults[k]);
    EXPECT_EQ(doc.wCheckVal23(CardDB::Record{}), 0);
}

TEST_F(ContainerTest, ALinkFailureIsToldOncePerLoad) {
    // With no resolver and the bundle contents pointed at a missing folder, every link resolution
    // fails.
    Globals::setAbsPathResolver(nullptr);
    platform::setBundleContentsOverride(home.path() + "/Nowhere.app/Contents");
    ContainerCardDoc d = sampleDoc();
    d.pages[0].linkData = "other-data";
    FolderItem f = write(d);
    for (int round = 1; round <= 2; ++round) {
        CardDB doc;
        EXPECT_EQ(load(doc, f), 0);
        EXPECT_EQ(doc.pPage[2].at(pgLinkPath).toText(), "");
        // After round r there are exactly r "not found." boxes: one per load, though two pages
        // carry link data.
        EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>(round, "not found."));
    }
    // Restores the bundle path for later tests.
    platform::setBundleContentsOverride("");
}

// A stored page count of a billion or 4 still builds only the three stored pages, and a negative
// count builds none. pPref[2] keeps the stored value either way.
TEST_F(ContainerTest, APageCountBeyondTheStoredPagesBuildsOnlyThoseStored) {
    for (int64_t count : {int64_t(1000000000), int64_t(4), int64_t(-5)}) {
        ContainerCardDoc d = sampleDoc();
        d.pageCountOverride = count;
        CardDB doc;
        EXPECT_EQ(load(doc, write(d)), 0);
        size_t expected = count < 0 ? 0 : 3;
        EXPECT_EQ(doc.pPage.size(), expected);
        EXPECT_EQ(doc.PagesToShow(), static_cast<int64_t>(expected));
        EXPECT_EQ(doc.pPref[2], count);  // as stored
    }
}

TEST_F(ContainerTest, DamagedContainersLoadWhatTheyCanWithoutCrashOrHang) {
    // A fixed seed makes every damaged volume repeat from run to run.
    std::mt19937 rng(20240601);
    const ContainerCardDoc base = sampleDoc();
    const std::vector<std::string> entries = {"header", "pref", "pref2", "items", "items2", "fcard"};
    // Runs the full open path and then requires that every page PagesToShow admits exists and is
    // either fully read or the empty slot.
    auto check = [&](const testsupport::VolumeWriter& v) {
        CardDB doc;
        FolderItem f = write(v);
        doc.pPath = f.nativePath();
        if (doc.CheckPasswd()) doc.InitAppClass(true, false);
        // Whatever was read, every page the count admits exists.
        ASSERT_GE(doc.pPref.size(), 51u);
        for (int64_t i = 0; i < doc.PagesToShow(); ++i) {
            ASSERT_TRUE(doc.page(i));
            // A page read, or the empty slot of a load that read none.
            ASSERT_TRUE(doc.page(i)->count(pgExtraCount) || doc.page(i)->empty());
        }
    };
    for (int round = 0; round < 300; ++round) {
        // Clears prompt records and answers so one round's dialogs do not affect the next.
        prompts.shown.clear();
        prompts.answers.clear();
        testsupport::VolumeWriter v = base.volume();
        // One entry is chosen per round and replaced with one of four kinds of damaged bytes.
        const std::string& name = entries[rng() % entries.size()];
        std::string bytes;
        switch (rng() % 4) {
        case 0: {  // random bytes
            bytes.resize(rng() % 400);
            for (char& c : bytes) c = static_cast<char>(rng());
            break;
        }
        case 1: {  // truncated
            // pref2, items2 and fcard have no helper of their own, so for them the truncated bytes
            // come from the header entry.
            std::string whole = name == "items" ? base.itemsEntry() : name == "pref" ? base.prefEntry() : base.headerEntry();
            bytes = whole.substr(0, whole.empty() ? 0 : rng() % whole.size());
            break;
        }
        case 2: {  // huge counts and lengths
            testsupport::EntryWriter w;
            // Thirty near-maximum int32 values and a huge decimal, as counts and lengths a reader
            // might trust.
            for (int i = 0; i < 30; ++i) w.int32(static_cast<int32_t>(0x7FFFFFF0 - (rng() % 16)));
            w.encDecimal(2000000000);
            bytes = w.bytes();
            break;
        }
        default: {  // flipped bytes
            std::string whole = base.itemsEntry();
            // itemsEntry of the sample is never empty, so the modulo is defined.
            for (int i = 0; i < 5; ++i) whole[rng() % whole.size()] = static_cast<char>(rng());
            bytes = whole;
            break;
        }
        }
        // For header damage, half the time the bytes are written as items instead.
        v.addFile(name == "header" && rng() % 2 ? "items" : name, bytes);
        check(v);
    }
    // A huge page count with a large entry of damaged pages stays linear.
    ContainerCardDoc big = base;
    // A huge page count next to 2 MB of 0xFF bytes checks that loading stays linear in the entry
    // size.
    big.pageCountOverride = 0x7FFFFFFF;
    auto v = big.volume();
    std::string items(2000000, '\xFF');
    v.addFile("items", items);
    check(v);
}

TEST_F(ContainerTest, DamagedCountsOfAnEightMegabyteEntryLoadInBoundedMemory) {
    // Each count claims 2^31 - 1 and is followed by 8 MB of zeros: every
    // zero byte could be one more empty record.
    const std::string zeros(8 << 20, '\0');
    // mostBytes is the heap growth a load may hold while the CardDB is alive.
    struct Case {
        const char* what;
        std::function<ContainerCardDoc()> make;
        std::function<void(const CardDB&)> check;
        size_t mostBytes;
    };
    const Case cases[] = {
        {"extra-text count",
         [&] {
             ContainerCardDoc d;
             d.pages.resize(1);
             // The extra count is capped at kMaxExtraTexts: the texts run to key pgExtraCount plus
             // that cap and stop there.
             d.pages[0].extraCountOverride = INT32_MAX;
             return d;
         },
         [](const CardDB& doc) {
             ASSERT_EQ(doc.pPage.size(), 1u);
             EXPECT_EQ(doc.pPage[0].at(pgExtraCount).toInt64(), CardDB::kMaxExtraTexts);
             EXPECT_TRUE(doc.pPage[0].count(pgExtraCount + CardDB::kMaxExtraTexts));
             EXPECT_FALSE(doc.pPage[0].count(pgExtraCount + CardDB::kMaxExtraTexts + 1));
         },
         size_t(16) << 20},
        {"preference list count",
         [&] {
             ContainerCardDoc d;
             d.pages.resize(1);
             return d;
         },
         [](const CardDB& doc) { EXPECT_EQ(int64_t(doc.pPref.size()), docshared::kMaxListValues); },
         size_t(16) << 20},
        {"page count",
         [&] {
             ContainerCardDoc d;
             // The page count is capped at kMaxPages, and each empty page is allowed about 4 KB.
             d.pageCountOverride = INT32_MAX;
             return d;
         },
         [](const CardDB& doc) { EXPECT_EQ(int64_t(doc.pPage.size()), CardDB::kMaxPages); },
         // Empty pages as such cost their records (about 3 KB each).
         size_t(CardDB::kMaxPages) * 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ContainerCardDoc d = c.make();
        auto v = d.volume();
        // The pref case replaces pref with a huge decimal count followed by zeros, and the others
        // append the zeros to the items entry.
        if (std::string(c.what) == "preference list count")
            v.addFile("pref", testsupport::EntryWriter().encDecimal(INT32_MAX).bytes() + zeros);
        else
            v.addFile("items", d.itemsEntry() + zeros);
        const FolderItem f = write(v);
        // The heap is measured before the CardDB exists, and again while it is alive, so held
        // counts only what the load keeps.
        const size_t before = testsupport::HeapBytesInUse();
        {
            CardDB doc;
            EXPECT_EQ(load(doc, f), 0);
            const size_t held = testsupport::HeapBytesInUse() - before;
            EXPECT_LT(held, c.mostBytes);
            c.check(doc);
        }
    }
}
