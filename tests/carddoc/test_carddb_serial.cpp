// The serialized variant: save, load, layouts "ver1" and "ver2", the
// password rule, the cipher mode and the date repair.
#include "carddoc/carddb.h"
#include "docshared/documenttext.h"
#include "docshared/serialresult.h"
#include "foundation/attributedstring.h"
#include "foundation/cocoaserialize.h"
#include "foundation/globals.h"
#include "foundation/styledtext.h"
#include "platform/prompts.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/damagedarchive.h"
#include "support/heapusage.h"
#include "support/hostilecard.h"
#include "support/plainarchiver.h"
#include "support/temphome.h"

#include <gtest/gtest.h>
#include <functional>
#include <random>

using namespace CardPage;
using platform::FolderItem;
using testsupport::CardTextPage;

namespace {

// These are three pages as card text: a header line of tab-separated fields starting with a kind
// word, a title and a body. The first is an event with date fields, the second a memo and the
// third a link. Later tests read values such as carry-over 1 and notice days 4 out of the first
// header.
std::vector<CardTextPage> threePages() {
    return {
        {"出来事\t2021\t5\t3\t一時停止\t完了\t毎週\t繰り上げあり\t予告日数4日\t9\t2021.5.1 / 8:0:0\t2021.5.2 / 9:0:0", "会議",
         testsupport::SampleStyledBody("午前", "十時").toAttributedText()},
        {"メモ\tリマインダーに表示あり\t2021.5.1 / 8:0:0\t", "メモ帳", platform::AttributedText(QStringLiteral("line1\nline2"))},
        {"リンク\t/home/user/plan.txt", "", platform::AttributedText(QStringLiteral("/home/user"))},
    };
}

// file() defaults to doc.qmcs. loadFrom sets only the path and runs InitAppClass without
// CheckPasswd, so a stored password never prompts.
class SerialTest : public ::testing::Test {
protected:
    FolderItem file(const std::string& name = "doc.qmcs") const { return FolderItem(home.path() + "/" + name); }
    CardDB loadFrom(const FolderItem& f) {
        CardDB doc;
        doc.pPath = f.nativePath();
        doc.InitAppClass(true, false);
        return doc;
    }
    // Reads the archive directly. Item 0 is the header, which returns the layout name and
    // password; SaveFileClass always writes the "ver2" layout.
    std::string headerPassword(const FolderItem& f) {
        CocoaSerialize cs;
        auto root = cs.LoadData(f.nativePath());
        std::string name, password;
        cs.RestoreHeader(root, 0, name, password);
        EXPECT_EQ(name, "ver2");
        return password;
    }

    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
};

} // namespace

// The stored count pPref[2] is loaded as written, even 7 or -4. PagesToShow clamps it to the range
// from 0 to the pages actually stored: 7 shows 3, and both 0 and -4 show none.
TEST_F(SerialTest, TheStoredPageCountDecidesInBothVariantsAndStaysAsStored) {
    testsupport::CardTypeFallback types;
    CardDB source;
    testsupport::BuildCardDoc(source, threePages());
    source.pPref[2] = 3;
    const std::string all = testsupport::CardText(source);
    // Pages in card text: lines that start with a kind word.
    auto pagesIn = [](const std::string& text) {
        size_t n = 0;
        for (const auto& page : testsupport::SplitCardText(text)) n += !page.header.empty();
        return int64_t(n);
    };
    struct Case {
        int64_t stored;
        int64_t shown;
    };
    const Case cases[] = {{2, 2}, {1, 1}, {3, 3}, {7, 3}, {0, 0}, {-4, 0}};
    for (const Case& c : cases) {
        // Serialized: the three pages with a stored count of their own.
        std::vector<int64_t> pref(51, 0);
        pref[2] = c.stored;
        CocoaSerialize cs;
        cs.AddHeader("ver2", "");
        cs.AddArrayInteger(pref);
        cs.AddArrayInteger(std::vector<int64_t>(21, 0));
        cs.AddArrayString(std::vector<std::string>(21));
        cs.AddDictionaryCard(source.pPage, 0);
        ASSERT_TRUE(cs.SaveData(file().nativePath(), false, std::nullopt));
        // Container: three stored pages under the same count.
        testsupport::ContainerCardDoc container;
        container.pages.resize(3);
        container.pages[1].kind = 1;
        container.pages[2].kind = 2;
        // This makes the container's stored count differ from its three real pages, in the same
        // way as the serialized file.
        container.pageCountOverride = c.stored;
        ASSERT_TRUE(container.writeTo(file("doc.qmc")));

        for (const char* name : {"doc.qmcs", "doc.qmc"}) {
            const std::string label = std::string(name) + " " + std::to_string(c.stored);
            CardDB doc = loadFrom(file(name));
            EXPECT_EQ(doc.pPref[2], c.stored) << label;
            EXPECT_EQ(doc.PagesToShow(), c.shown) << label;
            const std::string text = testsupport::CardText(doc);
            EXPECT_EQ(pagesIn(text), c.shown) << label;
            // The serialized text is a prefix of the full three-page text. This shows that a
            // smaller count keeps the first pages in order: stored 2 gives the event and memo
            // pages.
            if (std::string(name) == "doc.qmcs") EXPECT_EQ(all.substr(0, text.size()), text) << label;
        }
    }
}

// Runs once for each cipher mode, pPref[10] equal to 0 and then 1. Saving sets pPref[2] to the
// three pages and pPref[1] to 0 before writing, so the whole-vector compares below also check that
// these changes were stored.
TEST_F(SerialTest, ABuiltDocumentIsWrittenAndReadBack) {
    for (int64_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        CardDB built;
        testsupport::BuildCardDoc(built, threePages());
        built.pPref[1] = 5;  // replaced by pInitPage
        built.pPref[10] = mode;
        built.pPref2[12] = 34;
        built.pPrefS[5] = "五";
        built.pDoc = file();
        ASSERT_TRUE(built.SaveFileClass());
        EXPECT_EQ(built.pPref[2], 3);
        EXPECT_EQ(built.pPref[1], 0);

        CardDB doc = loadFrom(file());
        EXPECT_EQ(doc.pPref, built.pPref);
        EXPECT_EQ(doc.pPref2, built.pPref2);
        EXPECT_EQ(doc.pPrefS, built.pPrefS);
        EXPECT_EQ(doc.pPass, "");
        EXPECT_EQ(doc.pDocName, "doc.qmcs");
        EXPECT_EQ(doc.pDoc, file());
        EXPECT_TRUE(doc.pExtn);
        EXPECT_TRUE(doc.pDateC);
        ASSERT_EQ(doc.pPage.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            for (const auto& [key, value] : built.pPage[i]) {
                ASSERT_TRUE(doc.pPage[i].count(key)) << key;
                const auto& back = doc.pPage[i].at(key);
                // Attributed text is compared with gAttrStringCompare. Style data comes back as a
                // number, and every other value is compared by its kind.
                if (key == pgAttrText) {
                    EXPECT_TRUE(AttributedString::gAttrStringCompare(back.attrText(), value.attrText()));
                } else if (key == pgStyleData) {
                    EXPECT_TRUE(back.isDouble());  // the body travels in key 44
                } else if (value.isText()) {
                    EXPECT_EQ(back.toText(), value.toText()) << key;
                } else {
                    EXPECT_TRUE(back.isDouble()) << key;
                    EXPECT_EQ(back.toDouble(), value.toDouble()) << key;
                }
            }
        }
        // These values were parsed from the first page's header fields when it was built, and they
        // survive the round trip as numbers.
        EXPECT_EQ(doc.pPage[0].at(pgCarryOver).toDouble(), 1.0);
        EXPECT_EQ(doc.pPage[0].at(pgNoticeDays).toDouble(), 4.0);
        EXPECT_EQ(doc.pPage[2].at(pgLinkBody).toText(), "/home/user");
        EXPECT_TRUE(prompts.shown.empty());
    }
}

// Another archiver may write every key, number and text of every page as an
// object of its own (and every page's text archive likewise): the document
// reads the same.
TEST_F(SerialTest, ADocumentWrittenWithoutUniquingReadsTheSame) {
    // Six pages: the three, then the same three again. Equal values recur, so a uniquing archiver
    // would share them.
    std::vector<CardTextPage> pages = threePages();
    // threePages() builds a new vector, so moving its pages out leaves the source list unchanged.
    for (CardTextPage& page : threePages()) pages.push_back(std::move(page));
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(file(), pages));
    const std::string bytes = *platform::readFile(file());
    const std::optional<QByteArray> plain =
        testsupport::RewriteWithoutUniquing(QByteArray(bytes.data(), qsizetype(bytes.size())));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(platform::writeFileAtomic(file("plain.qmcs"), std::string(plain->constData(), size_t(plain->size()))));

    // Each page's keys are objects of their own.
    const auto objects = [](const QByteArray& archive) {
        return platform::readPlist(archive)->find(u"$objects")->arrayItems().size();
    };
    // The lower bound is six pages times 20 objects. The rewritten archive must hold at least that
    // many more objects than the uniqued one.
    EXPECT_GT(objects(*plain), objects(QByteArray(bytes.data(), qsizetype(bytes.size()))) + 6 * 20);

    const CardDB want = loadFrom(file());
    const CardDB got = loadFrom(file("plain.qmcs"));
    ASSERT_EQ(want.pPage.size(), 6u);
    // Both archives must load to equal pages and equal preference sets.
    EXPECT_EQ(got.pPage, want.pPage);
    EXPECT_EQ(got.pPref, want.pPref);
    EXPECT_EQ(got.pPref2, want.pPref2);
    EXPECT_EQ(got.pPrefS, want.pPrefS);
}

// pPref[9] is the password switch. With 1 and an own password, that password is stored; with 1 and
// an empty one, the global start-up password is stored. With 0 or -1, nothing is stored even when
// pPass is set. Loading gives the stored value back.
TEST_F(SerialTest, ThePasswordRuleOfTheWriter) {
    Globals::gPrefS[Globals::gPrefS_StartPass] = "start";
    struct Case {
        int64_t flag;
        std::string pass;
        std::string stored;
    } cases[] = {{1, "own", "own"}, {1, "", "start"}, {0, "own", ""}, {-1, "own", ""}};
    for (const auto& c : cases) {
        CardDB doc;
        testsupport::BuildCardDoc(doc, threePages());
        doc.pPref[9] = c.flag;
        doc.pPass = c.pass;
        doc.pDoc = file();
        ASSERT_TRUE(doc.SaveFileClass());
        EXPECT_EQ(headerPassword(file()), c.stored) << c.flag << " " << c.pass;
        CardDB back = loadFrom(file());
        EXPECT_EQ(back.pPass, c.stored);
    }
}

// The ver1 layout has no pPref2, so the loaded pPref2 is 21 zeros. The other fields take the slots
// they have in ver2.
TEST_F(SerialTest, Version1AndUnknownVersions) {
    // "ver1": header, pPref, pPrefS, pages; no pPref2.
    CardDB source;
    testsupport::BuildCardDoc(source, threePages());
    std::vector<int64_t> pref(51, 0);
    pref[2] = 3;
    pref[7] = 70;
    std::vector<std::string> prefS(21);
    prefS[1] = "Osaka";
    CocoaSerialize cs;
    cs.AddHeader("ver1", "");
    cs.AddArrayInteger(pref);
    cs.AddArrayString(prefS);
    cs.AddDictionaryCard(source.pPage, 0);
    ASSERT_TRUE(cs.SaveData(file("one.qmcs").nativePath(), false, std::nullopt));
    CardDB one = loadFrom(file("one.qmcs"));
    EXPECT_EQ(one.pPref[7], 70);
    // pPref2 comes back as 21 zeros because the ver1 layout does not hold it.
    EXPECT_EQ(one.pPref2, std::vector<int64_t>(21, 0));
    EXPECT_EQ(one.pPrefS[1], "Osaka");
    ASSERT_EQ(one.pPage.size(), 3u);
    EXPECT_EQ(one.pPage[1].at(pgTitle).toText(), "メモ帳");
    EXPECT_EQ(one.pPref[2], 3);

    // Another version name: only the file facts and the password are read.
    CocoaSerialize other;
    other.AddHeader("ver9", "pw");
    other.AddArrayInteger(pref);
    ASSERT_TRUE(other.SaveData(file("nine.qmcs").nativePath(), false, std::nullopt));
    CardDB nine = loadFrom(file("nine.qmcs"));
    EXPECT_EQ(nine.pPass, "pw");
    EXPECT_EQ(nine.pDocName, "nine.qmcs");
    EXPECT_EQ(nine.pPref, std::vector<int64_t>(51, 0));
    EXPECT_EQ(nine.pPage.size(), 1u);

    // No pages stored: the page list stays, and nothing is rendered.
    CocoaSerialize empty;
    empty.AddHeader("ver2", "");
    // The preferences say three pages but the page array is empty. pPage keeps one record and
    // pPref[2] stays 3, yet PagesToShow renders nothing. pPref2[20] equal to 1 shows the
    // preference sets were still read.
    empty.AddArrayInteger(pref);  // claims three pages
    empty.AddArrayInteger(std::vector<int64_t>(21, 1));
    empty.AddArrayString(prefS);
    empty.AddDictionaryCard({}, 0);
    ASSERT_TRUE(empty.SaveData(file("empty.qmcs").nativePath(), false, std::nullopt));
    CardDB none = loadFrom(file("empty.qmcs"));
    EXPECT_EQ(none.pPage.size(), 1u);
    EXPECT_EQ(none.pPref[2], 3);  // never rewritten
    EXPECT_EQ(testsupport::CardText(none), "");
    EXPECT_EQ(none.pPref2[20], 1);

    // A file that is no archive reads nothing.
    testsupport::writeTestFile(file("junk.qmcs"), "junk");
    CardDB junk = loadFrom(file("junk.qmcs"));
    EXPECT_EQ(junk.pPref, std::vector<int64_t>(51, 0));
    EXPECT_EQ(junk.pDocName, "junk.qmcs");
    EXPECT_EQ(junk.LoadContentSerial(file("absent.qmcs").nativePath(), true), docshared::kSerialNoArchive);
}

// InitAppClass returns kSerialRead for ver2, with or without pages, and for ver1. It returns
// kSerialOtherLayout for an unknown version name and for a board archive. It returns
// kSerialNoArchive for an empty, cut, plain-text or missing file.
TEST_F(SerialTest, TheReaderTellsWhetherTheFileReadAsACardDocument) {
    CardDB good;
    testsupport::BuildCardDoc(good, threePages());
    good.pDoc = file("good.qmcs");
    ASSERT_TRUE(good.SaveFileClass());
    CardDB none;
    testsupport::BuildCardDoc(none, {});
    none.pDoc = file("none.qmcs");
    ASSERT_TRUE(none.SaveFileClass());
    CocoaSerialize one;  // the older layout
    one.AddHeader("ver1", "");
    one.AddArrayInteger(good.pPref);
    one.AddArrayString(good.pPrefS);
    one.AddDictionaryCard(good.pPage, 0);
    ASSERT_TRUE(one.SaveData(file("one.qmcs").nativePath(), false, std::nullopt));
    CocoaSerialize nine;
    nine.AddHeader("ver9", "");
    ASSERT_TRUE(nine.SaveData(file("nine.qmcs").nativePath(), false, std::nullopt));
    const std::string bytes = platform::readFile(file("good.qmcs")).value_or("");
    testsupport::writeTestFile(file("empty.qmcs"), "");
    // Keeps the first half of a good archive, which no longer unarchives.
    testsupport::writeTestFile(file("cut.qmcs"), bytes.substr(0, bytes.size() / 2));
    testsupport::writeTestFile(file("text.qmcs"), "メモ\tリマインダに表示しない\n");
    ASSERT_TRUE(testsupport::WriteSerialBoard(file("board.qmcs"), {{2022, 1, 2, "新年会"}}));

    const struct {
        const char* name;
        int64_t read;
    } cases[] = {
        {"good.qmcs", docshared::kSerialRead},         {"none.qmcs", docshared::kSerialRead},
        {"one.qmcs", docshared::kSerialRead},          {"nine.qmcs", docshared::kSerialOtherLayout},
        {"empty.qmcs", docshared::kSerialNoArchive},   {"cut.qmcs", docshared::kSerialNoArchive},
        {"text.qmcs", docshared::kSerialNoArchive},    {"board.qmcs", docshared::kSerialOtherLayout},
        {"absent.qmcs", docshared::kSerialNoArchive},
    };
    for (const auto& c : cases) {
        CardDB doc;
        doc.pPath = file(c.name).nativePath();
        EXPECT_EQ(doc.InitAppClass(true, false), c.read) << c.name;
    }
}

// An empty document is saved with a count of 0 and reads back as 0 with no text.
TEST_F(SerialTest, ADocumentWithoutPagesIsWrittenWithNone) {
    CardDB built;
    testsupport::BuildCardDoc(built, {});
    built.pDoc = file();
    ASSERT_TRUE(built.SaveFileClass());
    EXPECT_EQ(built.pPref[2], 0);
    CardDB back = loadFrom(file());
    EXPECT_EQ(back.pPref[2], 0);
    EXPECT_EQ(testsupport::CardText(back), "");
}

// The converter's save lets the pages go as it writes them: the file is
// the one SaveFileClass writes, byte for byte, with empty slots among the
// pages, pages that share one text, a password and either cipher mode;
// the document holds no page afterwards.
TEST_F(SerialTest, SavingAndDiscardingWritesWhatSavingWrites) {
    struct Case {
        const char* name;
        std::function<void(CardDB&)> change;
    };
    const Case cases[] = {
        {"as built", [](CardDB&) {}},
        {"empty slots among the pages",
         [](CardDB& doc) {
             // Adds empty records at index 1 and at the end; both files must write them the same
             // way.
             doc.pPage.insert(doc.pPage.begin() + 1, CardDB::Record());
             doc.pPage.push_back(CardDB::Record());
         }},
        {"pages sharing one text and equal texts of their own",
         [](CardDB& doc) {
             // Copying a record copies its text handle, so pages 3 and 5 share page 0's text. Page
             // 4 gets an equal text held in an object of its own.
             doc.pPage.push_back(doc.pPage[0]);
             doc.pPage.push_back(doc.pPage[1]);
             doc.pPage.back()[pgAttrText] =
                 std::make_shared<platform::AttributedText>(*doc.pPage[0].at(pgAttrText).attrText());
             doc.pPage.push_back(doc.pPage[0]);
         }},
        {"a password and cipher mode 1",
         [](CardDB& doc) {
             doc.pPref[CardDB::pPref_PassFlg] = 1;
             doc.pPass = "秘密";
             doc.pPref[CardDB::pPref_CipherMode] = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One document saved both ways (a page built without a date takes
        // the time it was built).
        CardDB built;
        testsupport::BuildCardDoc(built, threePages());
        c.change(built);
        // Each save copies built, so both start from the same pages. Only SaveAndDiscard must
        // leave pPage empty.
        const auto save = [&](const char* name, bool discard) {
            CardDB doc = built;
            doc.pDoc = file(name);
            EXPECT_TRUE(discard ? doc.SaveAndDiscard() : doc.SaveFileClass());
            EXPECT_EQ(doc.pPage.empty(), discard);
            return platform::readFile(file(name));
        };
        const auto kept = save("kept.qmcs", false);
        ASSERT_TRUE(kept);
        // The two optional strings compare byte for byte.
        EXPECT_TRUE(save("discarded.qmcs", true) == kept) << "the two files differ";
    }
}

// A stopped save writes nothing, whether it was stopped among the pages or
// as the file was written: the file there stays as it was.
TEST_F(SerialTest, AStoppedSaveAndDiscardLeavesTheTargetAsItWas) {
    CardDB first;
    testsupport::BuildCardDoc(first, threePages());
    first.pDoc = file();
    ASSERT_TRUE(first.SaveFileClass());
    const auto before = platform::readFile(file());
    ASSERT_TRUE(before);
    const auto pages = [] {
        CardDB doc;
        testsupport::BuildCardDoc(doc, {threePages()[1], threePages()[2], threePages()[0], threePages()[1]});
        return doc;
    };
    // The polls of a save that goes through: 95 for the header and the
    // three preference sets, one per page (96 to 99), then the write's.
    CardDB counted = pages();
    counted.pDoc = file("counted.qmcs");
    int polls = 0;
    // The stop callback returns false to keep going. Here it only counts the polls of a full save.
    ASSERT_TRUE(counted.SaveAndDiscard([&] { return ++polls, false; }));
    ASSERT_GT(polls, 100);
    // The stop points are 1 (the header), 97 (among the pages), 100 (in the write) and the very
    // last poll.
    for (const int stopAt : {1, 97, 100, polls}) {
        SCOPED_TRACE(stopAt);
        CardDB doc = pages();
        doc.pDoc = file();
        int asked = 0;
        EXPECT_FALSE(doc.SaveAndDiscard([&] { return ++asked >= stopAt; }));
        // The save stops at the first true answer and asks no further.
        EXPECT_EQ(asked, stopAt);
        // The pages are dropped even when the save is stopped.
        EXPECT_TRUE(doc.pPage.empty());
        EXPECT_TRUE(platform::readFile(file()) == before) << "the file there changed";
    }
}

// The failure hook makes every file write fail. Both SaveFileClass and SaveFile2 must return false
// and leave the earlier file byte for byte.
TEST_F(SerialTest, SavingReportsFailureAndKeepsTheOldFile) {
    CardDB first;
    testsupport::BuildCardDoc(first, threePages());
    first.pDoc = file();
    ASSERT_TRUE(first.SaveFileClass());
    auto before = platform::readFile(file());
    ASSERT_TRUE(before);

    CardDB second;
    testsupport::BuildCardDoc(second, {threePages()[1]});
    second.pDoc = file();
    platform::setWriteFailureHook([](const std::filesystem::path&) { return true; });
    EXPECT_FALSE(second.SaveFileClass());
    EXPECT_FALSE(second.SaveFile2("ignored"));
    platform::setWriteFailureHook(nullptr);
    EXPECT_EQ(platform::readFile(file()), before);

    CardDB none;
    // A CardDB with no pDoc has no target, so saving fails.
    EXPECT_FALSE(none.SaveFileClass());  // no target file

    // SaveFile2 writes to pDoc, never to the name it is given.
    EXPECT_TRUE(second.SaveFile2(home.path() + "/other.qmcs"));
    EXPECT_FALSE(FolderItem(home.path() + "/other.qmcs").exists());
    // The count of 1 is the second document's single page, written to pDoc.
    EXPECT_EQ(loadFrom(file()).pPref[2], 1);
}

// The year is parsed from the notation: 2.018e+3 is 2.018 × 1000, which gives 2018, and the rest
// become "-" placeholders. Unreadable notation such as "abce+3" gives year 0. Numbers, ordinary
// dates and empty pages are left alone, and no modified date is added.
TEST_F(SerialTest, RepairDayInfoRewritesYearsInFloatingPointNotation) {
    CardDB doc;
    doc.pPage.resize(4);
    doc.pPage[0][pgCreated] = CardDB::Value("2.018e+3");
    doc.pPage[0][pgModified] = CardDB::Value("2021.5.3 / 9:5:0");
    doc.pPage[1][pgCreated] = CardDB::Value("abce+3");
    doc.pPage[2][pgCreated] = CardDB::Value(2018.0);  // a number converts to "2018": no notation
    doc.pPage[2][pgTitle] = CardDB::Value("t");
    doc.RepairDayInfo();
    EXPECT_EQ(doc.pPage[0].at(pgCreated).toText(), "2018.-.- / -:-:-");
    EXPECT_EQ(doc.pPage[0].at(pgModified).toText(), "2021.5.3 / 9:5:0");
    EXPECT_EQ(doc.pPage[1].at(pgCreated).toText(), "0.-.- / -:-:-");
    EXPECT_FALSE(doc.pPage[1].count(pgModified));
    EXPECT_TRUE(doc.pPage[2].at(pgCreated).isDouble());
    EXPECT_TRUE(doc.pPage[3].empty());
}

// The pages are written with cipher mode 1. RestoreDictionaryCard with mode 0 leaves the numbers
// enciphered but the texts plain. A full load takes the mode from the preferences and deciphers
// them.
TEST_F(SerialTest, EncipheredPagesNeedTheirMode) {
    CardDB built;
    testsupport::BuildCardDoc(built, threePages());
    built.pPref[10] = 1;
    built.pDoc = file();
    ASSERT_TRUE(built.SaveFileClass());
    // Read in the wrong mode, the numbers stay enciphered.
    CocoaSerialize cs;
    auto root = cs.LoadData(file().nativePath());
    std::vector<CocoaSerialize::Record> pages;
    // Root item 4 is the page array, after the header, pPref, pPref2 and pPrefS, which is why the
    // root count is 5.
    cs.RestoreDictionaryCard(root, 4, pages, 0);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].at(pgTitle).toText(), "メモ帳");  // texts are never enciphered
    EXPECT_NE(pages[0].at(pgYear).toDouble(), 2021.0);
    CardDB doc = loadFrom(file());
    EXPECT_EQ(doc.pPage[0].at(pgYear).toDouble(), 2021.0);
    EXPECT_EQ(doc.pPage[1].at(pgReminder).toDouble(), 1.0);
}

// A single page with a 4,000-character body is rebuilt into an archive whose page list names that
// same object 3 times, and then 20,000 times.
TEST_F(SerialTest, PagesThatAllNameOneSharedPageAreRefusedNotRepeated) {
    CardDB built;
    testsupport::BuildCardDoc(built, {{"メモ\t\t2021.5.1 / 8:0:0\t", "長い本文", platform::AttributedText(QString(4000, u'本'))}});
    built.pDoc = file();
    ASSERT_TRUE(built.SaveFileClass());
    CocoaSerialize cs;
    const platform::ArchiveValue root = cs.LoadData(file().nativePath());
    ASSERT_EQ(root.count(), 5);
    const platform::ArchiveValue page = root.at(4).at(0);
    for (const size_t references : {size_t(3), size_t(20000)}) {
        SCOPED_TRACE(references);
        const auto bytes = platform::archivedData(platform::ArchiveValue::mutableArray(
            {root.at(0), root.at(1), root.at(2), root.at(3),
             platform::ArchiveValue::mutableArray(platform::ArchiveValue::Items(references, page))}));
        ASSERT_TRUE(bytes);
        testsupport::writeTestFile(file("shared.qmcs"), std::string(bytes->constData(), size_t(bytes->size())));
        CardDB doc = loadFrom(file("shared.qmcs"));
        const std::string text = testsupport::CardText(doc);
        if (references == 3) {
            // With 3 references, three pages load, each with the whole body, so the text exceeds
            // 12,000 bytes.
            EXPECT_EQ(doc.pPage.size(), 3u);
            EXPECT_GT(text.size(), 3 * 4000u);
        } else {
            // Read as a damaged document: nothing of the 20,000 copies is made.
            EXPECT_LE(doc.pPage.size(), 1u);
            // The text stays shorter than the archive, so the body was not expanded once per
            // reference.
            EXPECT_LT(text.size(), size_t(bytes->size()));
        }
    }
}

// Cards whose pages all name one long title, or whose list names one page
// over and over beside bytes that nothing names: what is read is shown
// whole, the pages sharing the one title; pages whose texts would pass
// the document-text ceiling are not read at all, and the reader says they
// are too large, whatever lies beside them.
TEST_F(SerialTest, PagesNamingOneTitleShareItAndTooMuchTextIsToldTooLarge) {
    // Lowers the document-text ceiling to 1 MiB and resets it when the scope ends, even if an
    // ASSERT returns early.
    struct Ceiling {
        Ceiling() { docshared::setDocumentTextCeilingOverride(size_t(1) << 20); }
        ~Ceiling() { docshared::setDocumentTextCeilingOverride(0); }
    } ceiling;
    const std::string path = file("hostile.qmcs").nativePath();
    struct {
        const char* what;
        std::function<bool()> write;
        int64_t result;
        size_t pages;
    } cases[] = {
        {"20 pages naming one title of 3,000 characters",
         [&] { return testsupport::WriteSharedTitleCard(path, 20, 3000); }, docshared::kSerialRead, 20},
        {"1,000 pages naming it", [&] { return testsupport::WriteSharedTitleCard(path, 1000, 3000); },
         docshared::kSerialTooLarge, 0},
        {"one such page named 20 times beside 8 MB nothing names",
         [&] { return testsupport::WriteRepeatedPageCard(path, 20, 3000, int64_t(8) << 20); }, docshared::kSerialRead, 20},
        {"one such page named 1,000 times beside 8 MB nothing names",
         [&] { return testsupport::WriteRepeatedPageCard(path, 1000, 3000, int64_t(8) << 20); },
         docshared::kSerialTooLarge, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.write());
        const size_t before = testsupport::HeapBytesInUse();
        CardDB doc;
        doc.pPath = path;
        ASSERT_TRUE(doc.CheckPasswd());
        EXPECT_EQ(doc.InitAppClass(true, false), c.result);
        // Copies of the title for every page read would take 9 MB.
        EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(2) << 20);
        if (c.pages == 0) continue;
        ASSERT_EQ(doc.PagesToShow(), int64_t(c.pages));
        // The first pages' own (read before the title was known to be
        // shared), the one that every later page shares.
        const std::string* first = doc.pPage[0].at(pgTitle).textIf();
        const std::string* shared = doc.pPage[2].at(pgTitle).textIf();
        ASSERT_TRUE(first && shared);
        EXPECT_EQ(QString::fromStdString(*first), QString(3000, u'題'));
        EXPECT_EQ(*shared, *first);
        // The pointers are equal, so the last page holds the very same string object as page 2.
        EXPECT_EQ(doc.pPage[c.pages - 1].at(pgTitle).textIf(), shared);
        const std::string text = testsupport::CardText(doc);
        size_t titles = 0;
        // The title must appear in the rendered text exactly once for each page.
        for (size_t at = text.find(*first); at != std::string::npos; at = text.find(*first, at + 1)) ++titles;
        EXPECT_EQ(titles, c.pages);
    }
}

TEST_F(SerialTest, DamagedArchivesLoadWhatTheyCan) {
    CardDB built;
    testsupport::BuildCardDoc(built, threePages());
    built.pDoc = file();
    ASSERT_TRUE(built.SaveFileClass());
    const std::string good = *platform::readFile(file());
    // The fixed seed makes all 150 rounds repeat the same way on every run. Every third round
    // truncates the file; the others overwrite four random bytes.
    std::mt19937 rng(77);
    for (int round = 0; round < 150; ++round) {
        std::string bad = good;
        if (round % 3 == 0) {
            bad.resize(rng() % bad.size());
        } else {
            for (int i = 0; i < 4; ++i) bad[rng() % bad.size()] = static_cast<char>(rng());
        }
        testsupport::writeTestFile(file("bad.qmcs"), bad);
        CardDB doc;
        doc.pPath = file("bad.qmcs").nativePath();
        prompts.answers.clear();
        // Answers are cleared, so a password found in a damaged file reads as dismissed. A refused
        // file is skipped.
        if (!doc.CheckPasswd()) continue;
        doc.InitAppClass(true, false);
        ASSERT_GE(doc.pPref.size(), 51u);
        // Whatever the damage, at least 51 preferences remain and the pages shown never exceed the
        // pages held. Rendering must not fail either.
        ASSERT_LE(doc.PagesToShow(), static_cast<int64_t>(doc.pPage.size()));
        testsupport::CardText(doc);
    }
}

// One damaged value in the second page leaves out that value; a second page
// that cannot be read at all reads as an empty page in its place. The
// other pages read as they were written.
TEST_F(SerialTest, ADamagedPageNeverHidesTheOthers) {
    CardDB built;
    testsupport::BuildCardDoc(built, threePages());
    built.pDoc = file();
    ASSERT_TRUE(built.SaveFileClass());
    const std::string good = *platform::readFile(file());
    const CardDB want = loadFrom(file());
    ASSERT_EQ(want.pPage.size(), 3u);
    ASSERT_EQ(want.pPage[1].at(pgTitle).toText(), "メモ帳");
    CardDB::Record withoutTitle = want.pPage[1];
    withoutTitle.erase(pgTitle);

    for (const testsupport::RecordDamage damage : testsupport::kEveryRecordDamage) {
        SCOPED_TRACE(testsupport::DamageName(damage));
        // Damages the value under key "43" of page 1 in root item 4; loading shows that key is the
        // title. Each kind of damage is tried in turn.
        const std::string bad = testsupport::DamageRecord(good, 4, 1, QStringLiteral("43"), damage);
        ASSERT_FALSE(bad.empty());
        testsupport::writeTestFile(file("bad.qmcs"), bad);
        CardDB doc;
        doc.pPath = file("bad.qmcs").nativePath();
        ASSERT_TRUE(doc.CheckPasswd());
        EXPECT_EQ(doc.InitAppClass(true, false), docshared::kSerialRead);
        ASSERT_EQ(doc.pPage.size(), 3u);
        EXPECT_EQ(doc.pPage[0], want.pPage[0]);
        // Depending on the damage, page 1 either loses only its title or becomes an empty record.
        // Pages 0 and 2 stay equal to a clean load.
        EXPECT_EQ(doc.pPage[1], testsupport::DamagesOneValue(damage) ? withoutTitle : CardDB::Record());
        EXPECT_EQ(doc.pPage[2], want.pPage[2]);
        const std::string text = testsupport::CardText(doc);
        EXPECT_NE(text.find("会議"), std::string::npos);
        EXPECT_NE(text.find("/home/user"), std::string::npos);
        EXPECT_EQ(text.find("メモ帳"), std::string::npos);
        // The memo title is gone in every case. Its body text remains only when just the one value
        // was damaged.
        EXPECT_EQ(text.find("line1") != std::string::npos, testsupport::DamagesOneValue(damage));
    }
}
