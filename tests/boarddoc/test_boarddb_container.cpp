// Board documents of the container variant: the password gate, the reader
// and damaged files.
#include "boarddoc/boarddb.h"
#include "docshared/entrystream.h"
#include "foundation/attributedstring.h"
#include "foundation/enigma.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "support/boarddocbuilder.h"
#include "support/carddocentries.h"
#include "support/heapusage.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

using namespace BoardItem;
using testsupport::BoardStyleBytes;
using testsupport::ContainerBoardDoc;
using testsupport::ContainerBoardItem;
using testsupport::EntryWriter;
using testsupport::PlainRun;

namespace {

// The refusal that follows the third wrong password; it is shown as a dialog with an empty
// explanation.
constexpr const char* kRefused = "パスワードが一致しないため、書類を開けませんでした。";
// The text every password prompt carries, compared against the first prompt of the second-try
// case.
constexpr const char* kPrompt = "パスワードを入力して下さい。\n（３回までトライできます。）";

// Style bytes of one plain run holding the text: the form a stored body takes, so riStyleData can
// be compared byte for byte.
std::string body(const std::string& text) {
    Globals::StyledText t;
    t.runs.push_back(PlainRun(text));
    return BoardStyleBytes(t);
}

std::string textOf(const BoardDB& b, int64_t k) {
    const auto* r = b.item(k);
    if (!r || !r->count(riAttrText)) return "<none>";
    return AttributedString::gAttrStringText(r->at(riAttrText).attrText());
}

// Each test gets its own temporary home, scripted prompts that record every prompt shown (answers
// are queued with answerPassword), and the board type fallback.
class BoardContainer : public ::testing::Test {
protected:
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    testsupport::BoardTypeFallback fallback;

    // Documents live directly in the temporary home; the default name carries the qmb extension.
    platform::FolderItem file(const std::string& name = "board.qmb") const { return home.home().child(name); }

    // Writes the document and reads it the way the main window does.
    BoardDB load(const ContainerBoardDoc& doc, const std::string& name = "board.qmb") {
        // The password check must pass before InitAppBclass reads the content; a failing write or
        // check is recorded but still returns the document so later checks report too.
        EXPECT_TRUE(doc.writeTo(file(name)));
        BoardDB b;
        b.pIdxPath = file(name).nativePath();
        EXPECT_TRUE(b.CheckPasswd());
        b.InitAppBclass(false);
        return b;
    }

    // The kinds of the prompts shown so far, in the order they appeared.
    std::vector<platform::ScriptedPrompts::Kind> kinds() const {
        std::vector<platform::ScriptedPrompts::Kind> out;
        for (const auto& s : prompts.shown) out.push_back(s.kind);
        return out;
    }
};

// Three dated items (numbered 1 to 3 in the order added) and two holiday rows; pref3 holds 51
// values, well past the 13 the reader needs.
ContainerBoardDoc sampleDoc() {
    ContainerBoardDoc doc;
    doc.pref[9] = 0;
    doc.pref[31] = 0xFF0000;
    doc.prefS[0] = "osaka";
    doc.prefS[1] = "ヒラギノ角ゴ ProN W3";
    doc.pref2[0] = 20;
    doc.prefS2[1] = "140,1*,0,0,0";
    doc.pref3 = std::vector<int64_t>(51, 7);
    doc.prefS3[1] = "Hiragino Kaku Gothic Pro";
    doc.hday = {{"元日", "x", "0000010100"}, {"成人の日", "y", "0000013510"}};
    doc.addItem(2005, 4, 29, "昭和の日\nメモ", "tagA");
    doc.addItem(1995, 1, 1, "first", "");
    doc.addItem(2020, 12, 31, "大晦日", "");
    return doc;
}

} // namespace

// Day cells are read as: low 16 bits the item number, bit 16 the category mark, bit 18 a holiday
// mark, bits 20 to 28 the holiday row.
TEST_F(BoardContainer, LoadsEveryEntryIntoTheDocument) {
    // The day table calls 8 January 2024 and 1 January 2020 category 1; the
    // board switches category 1 on. A stored 2019 holiday bit stays.
    Globals::gDflg[29][7] = 1 << 11;
    // The day table's indices read as row = year − 1995 and column = (month − 1) × 31 + day − 1:
    // row 29 column 7 is 8 January 2024, row 25 column 0 is 1 January 2020.
    Globals::gDflg[25][0] = 1 << 11;
    ContainerBoardDoc doc = sampleDoc();
    doc.pref[21] = 1;
    // Row 24 column 40 is 10 February 2019, a stored bit that must survive; row 25 column 1 is 2
    // January 2020, whose stored bit must be cleared by the recomputation.
    doc.cells[{24, 40}] = 0x10000;
    doc.cells[{25, 1}] = 0x10000;  // stored bits of 2020 are recomputed
    BoardDB b = load(doc);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(b.pDocName, "board.qmb");
    EXPECT_EQ(b.pDoc, file());
    ASSERT_EQ(b.pPref.size(), 101u);
    EXPECT_EQ(b.pPref[31], 0xFF0000);
    EXPECT_EQ(b.pPrefS[1], "ヒラギノ角ゴ ProN W3");
    EXPECT_EQ(b.pPrefS2[1], "140,1*,0,0,0");
    EXPECT_EQ(b.pPref3, std::vector<int64_t>(51, 7));
    EXPECT_EQ(b.pPrefS3[1], "Hiragino Kaku Gothic Pro");
    // pHmax counts the holiday rows read, here the sample's two.
    EXPECT_EQ(b.pHmax, 2);
    EXPECT_EQ(b.pHday[1][0], "成人の日");
    EXPECT_EQ(b.pHday[1][2], "0000013510");

    // The count is one more than the stored items: three items give 4, and item numbers start at
    // 1.
    ASSERT_EQ(b.pRIcnt, 4);
    const auto& r = *b.item(1);
    EXPECT_TRUE(r.at(riYear).isDouble());
    EXPECT_EQ(r.at(riYear).toDouble(), 2005.0);
    EXPECT_EQ(r.at(riMonth).toDouble(), 4.0);
    EXPECT_EQ(r.at(riDay).toDouble(), 29.0);
    EXPECT_EQ(r.at(riField1).toDouble(), 0.0);
    // A line without field 15 gets 0xFFFFFF, an integer rather than a double.
    EXPECT_EQ(r.at(riField15).toInt64(), 0xFFFFFF);
    EXPECT_EQ(r.at(riTag).toText(), "tagA");
    EXPECT_EQ(r.at(riStyleData).toText(), body("昭和の日\nメモ"));
    EXPECT_EQ(r.at(riField22).toText(), "");
    EXPECT_EQ(textOf(b, 1), "昭和の日\nメモ");
    EXPECT_EQ(textOf(b, 2), "first");
    EXPECT_EQ(textOf(b, 3), "大晦日");
    // The run's Japanese font name is mapped to its English name.
    EXPECT_EQ(b.pRItem[1].at(riAttrText).attrText()->attributesAt(0).font->name, QStringLiteral("osaka"));

    // Day cells: stored items, and the holiday marks of the table.
    EXPECT_EQ(b.cell(2005, 4, 29) & 0xFFFF, 1u);
    EXPECT_EQ(b.cell(1995, 1, 1) & 0xFFFF, 2u);
    EXPECT_EQ(b.cell(2020, 12, 31) & 0xFFFF, 3u);
    // Row 0 (元日) marks 1 January of any year, here 2030.
    EXPECT_EQ((b.cell(2030, 1, 1) >> 18) & 1, 1u);          // 1 January, every year
    EXPECT_EQ((b.cell(2030, 1, 1) >> 20) & 0x1FF, 0u);
    // Row 1 (成人の日) lands on the second Monday, 8 January in 2024.
    EXPECT_EQ((b.cell(2024, 1, 8) >> 20) & 0x1FF, 1u);       // second Monday of January 2024
    EXPECT_EQ((b.cell(2024, 1, 8) >> 18) & 1, 1u);
    EXPECT_EQ((b.cell(2024, 1, 8) >> 16) & 1, 1u);
    EXPECT_EQ((b.cell(2020, 1, 1) >> 16) & 1, 1u);
    EXPECT_EQ((b.cell(2020, 1, 2) >> 16) & 1, 0u);
    EXPECT_EQ(b.pCflg[24][40], 0x10000u);
    EXPECT_EQ((b.cell(2024, 1, 9) >> 16) & 1, 0u);
    // Rows 26 to 44 are 2021 to 2039; no sample item falls there, so every item-number part must
    // be zero, which catches items written into the wrong row.
    for (int row = 26; row < 45; ++row)
        for (int col = 0; col < 372; ++col) ASSERT_EQ(b.pCflg[row][col] & 0xFFFF, 0u);
}

TEST_F(BoardContainer, ItemLineFieldsAndBlocks) {
    ContainerBoardDoc doc;
    // An item line is tab-separated: field 1, year, month, day, field 14, field 15, tag. The third
    // element is block 2, kept as stored.
    doc.items.push_back({"3\t2005\t4\t29\t0\t\tタグ", body("a"), "raw\r\nblock"});
    // A line cut after the month: day and field 14 read 0, field 15 reads 0xFFFFFF and the tag
    // reads empty.
    doc.items.push_back({"1\t2006\t5", body("b"), ""});
    // A fractional field 1 stays 2.5; an explicit field 15 is kept as the double 42; the CR LF and
    // lone CR in block 1 both become LF.
    doc.items.push_back({"2.5\t2007\t6\t7\t8\t42\t", body("x\r\ny\rz"), ""});
    BoardDB b = load(doc);
    ASSERT_EQ(b.pRIcnt, 4);
    const auto& r1 = *b.item(1);
    EXPECT_EQ(r1.at(riField1).toDouble(), 3.0);
    EXPECT_EQ(r1.at(riYear).toDouble(), 2005.0);
    EXPECT_EQ(r1.at(riDay).toDouble(), 29.0);
    EXPECT_EQ(r1.at(riField14).toDouble(), 0.0);
    EXPECT_EQ(r1.at(riField15).toInt64(), 0xFFFFFF);
    EXPECT_EQ(r1.at(riTag).toText(), "タグ");
    EXPECT_EQ(r1.at(riField22).toText(), "raw\r\nblock");  // block 2 as stored
    const auto& r2 = *b.item(2);
    EXPECT_EQ(r2.at(riDay).toDouble(), 0.0);
    EXPECT_EQ(r2.at(riField14).toDouble(), 0.0);
    EXPECT_EQ(r2.at(riField15).toInt64(), 0xFFFFFF);
    EXPECT_EQ(r2.at(riTag).toText(), "");
    const auto& r3 = *b.item(3);
    EXPECT_EQ(r3.at(riField1).toDouble(), 2.5);
    EXPECT_TRUE(r3.at(riField15).isDouble());
    EXPECT_EQ(r3.at(riField15).toDouble(), 42.0);
    EXPECT_EQ(r3.at(riStyleData).toText(), body("x\ny\nz"));
    EXPECT_EQ(textOf(b, 3), "x\ny\nz");
}

// The size 13 equals 0x0D and the colour holds the bytes 0D 0D 0A, so a replacement over the whole
// style data would corrupt them; only the run texts may change.
TEST_F(BoardContainer, LineEndsAreUnifiedInsideRunTextsOnly) {
    // A 13-point run (0x0D in the size) in a colour holding 0x0D bytes.
    Globals::StyledText t;
    t.runs.push_back(PlainRun("one\r\ntwo\rthree"));
    t.runs[0].size = 13;
    t.runs[0].color = 0x0D0D0A;
    t.runs.push_back(PlainRun("\r"));
    ContainerBoardDoc doc;
    doc.items.push_back(ContainerBoardItem::Dated(2010, 1, 2, BoardStyleBytes(t)));
    BoardDB b = load(doc);
    const auto runs = Globals::gStyleSetAlt(b.item(1)->at(riStyleData).toText(), "").runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "one\ntwo\nthree");
    EXPECT_EQ(runs[0].size, 13.0f);
    EXPECT_EQ(runs[0].color, 0x0D0D0Au);
    EXPECT_EQ(runs[1].text, "\n");
}

TEST_F(BoardContainer, EncipheredBodiesAreDeciphered) {
    ContainerBoardDoc doc = sampleDoc();
    // The description ending in ":enigma" marks enciphered bodies: block 1 is deciphered and its
    // line ends unified, while block 2 keeps its CR.
    doc.description = "board:1:enigma";
    doc.items[0].block2 = "kept\ras stored";
    doc.items[0].block1 = body("line\r\nnext");
    BoardDB b = load(doc);
    EXPECT_EQ(textOf(b, 1), "line\nnext");
    EXPECT_EQ(b.item(1)->at(riStyleData).toText(), body("line\nnext"));
    EXPECT_EQ(b.item(1)->at(riField22).toText(), "kept\ras stored");
    EXPECT_EQ(textOf(b, 2), "first");

    // LoadContentHead reports the mark.
    auto volume = platform::VirtualVolume::open(file());
    ASSERT_TRUE(volume);
    bool enigma = false;
    EXPECT_TRUE(b.LoadContentHead(volume->root().child("header"), enigma));
    EXPECT_TRUE(enigma);
    // enigma is preset to true each time, so the check proves LoadContentHead writes false for
    // every other description, including a longer suffix.
    for (const char* d : {"board:1:plain", "board:1", "board", "board:1:enigma2"}) {
        ContainerBoardDoc other;
        other.description = d;
        ASSERT_TRUE(other.writeTo(file("o.qmb")));
        auto v = platform::VirtualVolume::open(file("o.qmb"));
        enigma = true;
        EXPECT_TRUE(b.LoadContentHead(v->root().child("header"), enigma)) << d;
        EXPECT_FALSE(enigma) << d;
    }
}

TEST_F(BoardContainer, Pref3IsOptionalAndNeedsThirteenIntegers) {
    ContainerBoardDoc doc = sampleDoc();
    // Without pref3, the defaults are 51 zeros and 21 empty strings; the load still succeeds.
    doc.pref3.reset();
    BoardDB none = load(doc);
    EXPECT_EQ(none.pRIcnt, 4);
    EXPECT_EQ(none.pDocName, "board.qmb");
    EXPECT_EQ(none.pPref3, std::vector<int64_t>(51, 0));
    EXPECT_EQ(none.pPrefS3, std::vector<std::string>(21));

    // Twelve values are too few: both arrays fall back to their defaults, so the one stored string
    // is dropped as well.
    doc.pref3 = std::vector<int64_t>(12, 5);
    doc.prefS3 = {"a"};
    BoardDB twelve = load(doc);
    EXPECT_EQ(twelve.pPref3, std::vector<int64_t>(51, 0));
    EXPECT_EQ(twelve.pPrefS3.size(), 21u);

    // With 13 values the stored arrays are kept at their stored sizes, not padded to 51 or 21.
    doc.pref3 = std::vector<int64_t>(13, 5);
    BoardDB thirteen = load(doc);
    EXPECT_EQ(thirteen.pPref3, std::vector<int64_t>(13, 5));
    EXPECT_EQ(thirteen.pPrefS3, std::vector<std::string>{"a"});
}

TEST_F(BoardContainer, PreferenceArraysKeepTheirStoredSizes) {
    ContainerBoardDoc doc = sampleDoc();
    doc.pref = {1, 2, 3, 4, 5};
    doc.prefS = {"x", "y"};
    doc.pref2 = {};
    doc.prefS2 = {};
    BoardDB b = load(doc);
    EXPECT_EQ(b.pPref, (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(b.pPrefS, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(b.pPref2.empty());
    EXPECT_TRUE(b.pPrefS2.empty());
    // every read of a missing element gives 0 or ""
    EXPECT_EQ(BoardDB::PrefAt(b.pPref, 10), 0);
    EXPECT_EQ(BoardDB::PrefAt(b.pPrefS, 1), "y");
    EXPECT_EQ(textOf(b, 1), "昭和の日\nメモ");
}

TEST_F(BoardContainer, MissingEntriesStopTheLoadAtTheirStep) {
    // The hday entry is removed, so the load stops after pref and pref2. LoadContent returns 1 on
    // a stopped load and 0 on success.
    ContainerBoardDoc doc = sampleDoc();
    auto v = doc.volume();
    v.remove("hday");
    ASSERT_TRUE(v.writeTo(file()));
    testsupport::MarkBoardContainer(file());
    BoardDB b;
    b.pIdxPath = file().nativePath();
    EXPECT_TRUE(b.CheckPasswd());
    // pRIcnt is preset to 1 so the check shows that a stopped load leaves the count as it was.
    b.pRIcnt = 1;
    EXPECT_EQ(b.LoadContent(true), 1);
    EXPECT_EQ(b.pPref[31], 0xFF0000);   // pref loaded
    EXPECT_EQ(b.pPrefS2[1], "140,1*,0,0,0");
    EXPECT_EQ(b.pRIcnt, 1);             // no items read
    EXPECT_EQ(b.pDocName, "");
    EXPECT_EQ(b.cell(2005, 4, 29), 0u);
    EXPECT_TRUE(prompts.shown.empty());

    // Each entry in turn is removed from a fresh copy; every one stops the load before the name is
    // set. The last file written lacks only items.
    for (const char* entry : {"header", "pref", "pref2", "items"}) {
        auto w = doc.volume();
        w.remove(entry);
        ASSERT_TRUE(w.writeTo(file()));
        BoardDB m;
        m.pIdxPath = file().nativePath();
        m.pRIcnt = 1;
        EXPECT_EQ(m.LoadContent(true), 1) << entry;
        EXPECT_EQ(m.pDocName, "") << entry;
        EXPECT_EQ(m.pRIcnt, 1) << entry;
    }
    // without items requested, the items entry is not needed
    BoardDB noItems;
    noItems.pIdxPath = file().nativePath();
    EXPECT_EQ(noItems.LoadContent(false), 0);
    EXPECT_EQ(noItems.pDocName, "board.qmb");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BoardContainer, ItemCounts) {
    ContainerBoardDoc doc;
    BoardDB zero = load(doc);
    // An empty document still has the count 1 and one element in pRItem.
    EXPECT_EQ(zero.pRIcnt, 1);
    EXPECT_EQ(zero.pRItem.size(), 1u);
    doc.addItem(2000, 1, 1, "a").addItem(2000, 1, 2, "b").addItem(2000, 1, 3, "c");
    BoardDB three = load(doc);
    EXPECT_EQ(three.pRIcnt, 4);
    EXPECT_EQ(three.pRItem.size(), 4u);
    // A negative stored count reads as no items.
    doc.itemCountOverride = -5;
    BoardDB negative = load(doc);
    EXPECT_EQ(negative.pRIcnt, 1);
}

TEST_F(BoardContainer, PasswordsOfContainerBoards) {
    ContainerBoardDoc doc = sampleDoc();
    // "no": no prompt.
    ASSERT_TRUE(doc.writeTo(file()));
    BoardDB b;
    b.pIdxPath = file().nativePath();
    EXPECT_TRUE(b.CheckPasswd());
    EXPECT_TRUE(prompts.shown.empty());

    // Right on the second try: two prompts, no message.
    doc.password = "Secret";
    ASSERT_TRUE(doc.writeTo(file()));
    prompts.answerPassword("Secre");
    // The comparison ignores letter case: "secret" opens a document whose password is "Secret".
    prompts.answerPassword("secret");  // letter case aside
    EXPECT_TRUE(b.CheckPasswd());
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].kind, platform::ScriptedPrompts::Kind::Password);
    EXPECT_EQ(prompts.shown[0].text, kPrompt);

    // Wrong three times: three prompts, then the refusal.
    prompts.shown.clear();
    // Three wrong answers give three password prompts followed by the refusal dialog, four prompts
    // in all.
    for (int i = 0; i < 3; ++i) prompts.answerPassword("wrong");
    EXPECT_FALSE(b.CheckPasswd());
    ASSERT_EQ(prompts.shown.size(), 4u);
    EXPECT_EQ(prompts.shown[3].kind, platform::ScriptedPrompts::Kind::Dialog);
    EXPECT_EQ(prompts.shown[3].text, kRefused);
    EXPECT_EQ(prompts.shown[3].explanation, "");

    // The start-up password opens it without a prompt only while it is switched on.
    prompts.shown.clear();
    // The start-up password skips the prompt only while gPref_StartPassFlg is 1; with the flag at
    // 0 the same password has to be typed.
    Globals::gPrefS[Globals::gPrefS_StartPass] = "Secret";
    Globals::gPref[Globals::gPref_StartPassFlg] = 1;
    EXPECT_TRUE(b.CheckPasswd());
    EXPECT_TRUE(prompts.shown.empty());
    Globals::gPref[Globals::gPref_StartPassFlg] = 0;
    prompts.answerPassword("Secret");
    EXPECT_TRUE(b.CheckPasswd());
    EXPECT_EQ(prompts.shown.size(), 1u);

    // An empty stored password opens without a prompt.
    prompts.shown.clear();
    Globals::gPrefS[Globals::gPrefS_StartPass] = "";
    doc.password = "";
    ASSERT_TRUE(doc.writeTo(file()));
    EXPECT_TRUE(b.CheckPasswd());
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BoardContainer, HeadersOfAnotherKind) {
    // A card description on a board path fails the check with "(B2)", shown without a parent
    // window and before any password prompt.
    ContainerBoardDoc doc = sampleDoc();
    doc.description = "card:1:plain";
    doc.password = "pw";
    ASSERT_TRUE(doc.writeTo(file()));
    BoardDB b;
    b.pIdxPath = file().nativePath();
    EXPECT_FALSE(b.CheckPasswd());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "(B2)");
    EXPECT_EQ(prompts.shown[0].parent, nullptr);

    // The load's own header check.
    prompts.shown.clear();
    // LoadContent checks the header itself and reports BDB4 when it fails.
    b.pRIcnt = 1;
    EXPECT_EQ(b.LoadContent(true), 1);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "ヘッダーが一致しません。(BDB4)");
    EXPECT_EQ(b.pDocName, "");

    // A container without a header: the check lets it through, the load
    // stops at once without a message.
    prompts.shown.clear();
    // Without a header, the check lets the container through but the load returns 1 at once.
    auto v = sampleDoc().volume();
    v.remove("header");
    ASSERT_TRUE(v.writeTo(file()));
    EXPECT_TRUE(b.CheckPasswd());
    EXPECT_EQ(b.LoadContent(true), 1);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BoardContainer, TheVariantFollowsTheExtensionThenTheType) {
    // Not "qmbs" and not of type "Brd3": refused without a word.
    testsupport::writeTestFile(file("notes.txt"), "hello");
    BoardDB b;
    b.pIdxPath = file("notes.txt").nativePath();
    EXPECT_FALSE(b.CheckPasswd());
    b.pIdxPath = "";
    EXPECT_FALSE(b.CheckPasswd());
    EXPECT_TRUE(prompts.shown.empty());

    // Type "Brd3" under any name is a container.
    ASSERT_TRUE(sampleDoc().writeTo(file("board.data")));
    // The type is checked only where the file system kept it; elsewhere this part is skipped.
    if (file("board.data").macType() == "Brd3") {
        b.pIdxPath = file("board.data").nativePath();
        EXPECT_TRUE(b.CheckPasswd());
        b.InitAppBclass(false);
        EXPECT_EQ(b.pRIcnt, 4);
    }
    // "qmbs" is checked as serialized whatever its type: a container there
    // does not unarchive, so it counts as unprotected and reads nothing.
    ASSERT_TRUE(sampleDoc().writeTo(file("board.qmbs")));
    BoardDB s;
    s.pIdxPath = file("board.qmbs").nativePath();
    EXPECT_TRUE(s.CheckPasswd());
    s.InitAppBclass(false);
    EXPECT_EQ(s.pRIcnt, 1);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BoardContainer, ModificationDateStaysAfterCheckAndLoad) {
    ContainerBoardDoc doc = sampleDoc();
    ASSERT_TRUE(doc.writeTo(file()));
    // The file is dated 48 hours back, so any rewrite by the check or the load would show as a
    // changed modification date.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(file().path(), old);
    BoardDB b;
    b.pIdxPath = file().nativePath();
    EXPECT_TRUE(b.CheckPasswd());
    b.InitAppBclass(false);
    EXPECT_EQ(b.pRIcnt, 4);
    EXPECT_EQ(std::filesystem::last_write_time(file().path()), old);
}

TEST_F(BoardContainer, FilesThatAreNoVolumeEndInOrder) {
    // A fixed seed makes the junk bytes the same on every run.
    std::mt19937 rng(11);
    std::string junk(5000, '\0');
    for (auto& c : junk) c = static_cast<char>(rng());
    testsupport::writeTestFile(file(), junk);
    BoardDB b;
    b.pIdxPath = file().nativePath();
    EXPECT_FALSE(b.CheckPasswd());
    ASSERT_EQ(prompts.shown.size(), 1u);
    // The check shows exactly one message; the load that follows adds none and leaves the count at
    // 1.
    EXPECT_EQ(prompts.shown[0].text, "この書類は読み込めません。");
    b.pRIcnt = 1;
    EXPECT_EQ(b.LoadContent(true), 1);
    EXPECT_EQ(b.pRIcnt, 1);
}

TEST_F(BoardContainer, DamagedEntriesLoadWhatTheyCanQuickly) {
    const ContainerBoardDoc good = sampleDoc();
    const std::string items = good.itemsEntry();
    struct Damage {
        const char* name;
        std::function<void(testsupport::VolumeWriter&)> apply;
    };
    std::mt19937 rng(3);
    auto random = [&rng](size_t n) {
        std::string s(n, '\0');
        for (auto& c : s) c = static_cast<char>(rng());
        return s;
    };
    const std::vector<Damage> damages = {
        {"huge item count", [&](auto& v) {
             // 26 × 372 × 4 = 38688 bytes is the cell table (26 rows of 372 four-byte cells) that
             // opens the items entry. A count of two billion is followed by a single record.
             v.addFile("items", items.substr(0, 26 * 372 * 4) + EntryWriter().encDecimal(2000000000).bytes() +
                                    EntryWriter().encPString("0\t2001\t1\t1").block("xx").block("").bytes());
         }},
        {"huge hday count", [&](auto& v) { v.addFile("hday", EntryWriter().encDecimal(1000000000).bytes()); }},
        {"negative hday count", [&](auto& v) { v.addFile("hday", EntryWriter().encDecimal(-7).bytes()); }},
        {"huge pref counts", [&](auto& v) {
             v.addFile("pref", EntryWriter().encDecimalText("1e18").encDecimal(1).bytes());
             v.addFile("pref2", EntryWriter().encDecimal(-4).encDecimal(99999999).bytes());
             v.addFile("pref3", EntryWriter().encDecimal(99999999).bytes());
         }},
        {"truncated items", [&](auto& v) { v.addFile("items", items.substr(0, items.size() - 7)); }},
        {"items cut inside the cells", [&](auto& v) { v.addFile("items", items.substr(0, 1000)); }},
        {"huge block length", [&](auto& v) {
             // The block claims 0x7FFFFFFF bytes but only three follow.
             v.addFile("items", items.substr(0, 26 * 372 * 4) + EntryWriter().encDecimal(1).bytes() +
                                    EntryWriter().encPString("0\t2001\t1\t1").int32(0x7FFFFFFF).raw("abc").bytes());
         }},
        {"random entries", [&](auto& v) {
             for (const char* e : {"pref", "pref2", "hday", "items", "pref3"}) v.addFile(e, random(3000));
         }},
        {"empty entries", [&](auto& v) {
             for (const char* e : {"pref", "pref2", "hday", "items", "pref3"}) v.addFile(e, "");
         }},
        {"entries that are folders", [&](auto& v) {
             v.remove("items");
             v.addFolder("items");
         }},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        // Each case damages a fresh copy of the good volume, so no case sees another's damage.
        auto v = good.volume();
        d.apply(v);
        ASSERT_TRUE(v.writeTo(file()));
        testsupport::MarkBoardContainer(file());
        BoardDB b;
        b.pIdxPath = file().nativePath();
        EXPECT_TRUE(b.CheckPasswd());
        b.InitAppBclass(false);
        // Whatever was read, every item the caller walks exists.
        ASSERT_GE(b.pRIcnt, 1);
        ASSERT_LE(static_cast<size_t>(b.pRIcnt), b.pRItem.size());
        for (int64_t i = 1; i < b.pRIcnt; ++i) ASSERT_TRUE(b.item(i)->count(riAttrText));
    }
}

TEST_F(BoardContainer, DamagedCountsOfAnEightMegabyteEntryLoadInBoundedMemory) {
    // Each count claims 2^31 - 1 and is followed by 8 MB of zeros: every few
    // zero bytes could be one more empty record.
    const std::string zeros(8 << 20, '\0');
    // Each count claims INT32_MAX records, and the 8 MiB of zeros behind it could parse as many
    // empty records.
    const std::string count = EntryWriter().encDecimal(INT32_MAX).bytes();
    struct Case {
        const char* entry;
        std::string bytes;
        std::function<void(const BoardDB&)> check;
        size_t mostBytes;
    };
    const Case cases[] = {
        {"items", std::string(26 * 372 * 4, '\0') + count + zeros,
         // Item numbers are 16 bits in a day cell.
         [](const BoardDB& b) { EXPECT_EQ(b.pRIcnt, BoardDay::kMaxItemNumber + 1); },
         // Empty items as such cost their records.
         size_t(BoardDay::kMaxItemNumber) * 2048},
        {"hday", count + zeros,
         // A day cell names at most 512 rows.
         [](const BoardDB& b) {
             EXPECT_EQ(b.pHmax, BoardDay::kMaxHolidayIndex + 1);
             EXPECT_EQ(int64_t(b.pHday.size()), b.pHmax);
         },
         size_t(4) << 20},
        {"pref", EntryWriter().encDecimal(0).bytes() + count + zeros,
         [](const BoardDB& b) { EXPECT_EQ(int64_t(b.pPrefS.size()), docshared::kMaxListValues); },
         size_t(16) << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto v = sampleDoc().volume();
        v.addFile(c.entry, c.bytes);
        ASSERT_TRUE(v.writeTo(file()));
        const size_t before = testsupport::HeapBytesInUse();
        {
            BoardDB b;
            b.pIdxPath = file().nativePath();
            b.pRIcnt = 1;
            // The load succeeds despite the capped counts, and the heap growth is measured while
            // the document is still alive.
            EXPECT_EQ(b.LoadContent(true), 0);
            EXPECT_LT(testsupport::HeapBytesInUse() - before, c.mostBytes);
            c.check(b);
        }
    }
}
