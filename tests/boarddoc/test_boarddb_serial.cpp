// Board documents of the serialized variant: written from a built board and
// read back, the header password, other layouts and damaged files.
#include "boarddoc/boarddb.h"
#include "foundation/attributedstring.h"
#include "foundation/cocoaserialize.h"
#include "foundation/enigma.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "docshared/serialresult.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/damagedarchive.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace BoardItem;
using testsupport::PlainBody;

namespace {

std::string textOf(const BoardDB& b, int64_t k) {
    const auto* r = b.item(k);
    if (!r || !r->count(riAttrText)) return "<none>";
    return AttributedString::gAttrStringText(r->at(riAttrText).attrText());
}

// Each test gets its own temporary home and its own prompt script, both undone when the test ends.
class BoardSerial : public ::testing::Test {
protected:
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;

    // Every file lives under the temporary home, and the default name is the one the reader later
    // reports in pDocName.
    platform::FolderItem file(const std::string& name = "board.qmbs") const { return home.home().child(name); }

    // The password check must come before InitAppBclass; if the check fails, the test is marked
    // failed, but the read still runs.
    BoardDB read(const std::string& name = "board.qmbs") {
        BoardDB b;
        b.pIdxPath = file(name).nativePath();
        EXPECT_TRUE(b.CheckPasswd());
        b.InitAppBclass(false);
        return b;
    }

    // Numbers 1-3 come through AddRDB, and number 4 comes through AddRDB2 on the impossible day
    // 2030-2-30 with a tag. One cell carries only high bits, so each kind of item and cell goes
    // through a save.
    BoardDB built() {
        BoardDB b;
        b.InitAppBclassEx();
        b.AddRDB(2024, 3, 5, PlainBody("Meeting"), "");
        platform::AttributedText styled = PlainBody("Shopping\n\nDinner\n");
        styled.modifyAttributes(0, 8, [](platform::TextAttributes& a) {
            a.font->bold = true;
            a.color = platform::TextColor::fromRgb8(200, 0, 0);
        });
        b.AddRDB(2020, 12, 24, styled, "");
        b.AddRDB(2039, 12, 31, PlainBody("最後の日 😀"), "");
        b.AddRDB2(2030, 2, 30, AttributedString::gAttrStringGetPtr(PlainBody("tagged")), "タグ");
        b.pCflg[5][7] = 0xFFFF0000u;  // holiday bits travel with the cells
        return b;
    }
};

} // namespace

TEST_F(BoardSerial, NewBoardWithoutItems) {
    BoardDB b;
    b.InitAppBclassEx();
    b.pDoc = file();
    ASSERT_TRUE(b.SaveBDBclass());
    CocoaSerialize cs;
    const platform::ArchiveValue root = cs.LoadData(file().nativePath());
    // The root has nine elements: the header at 0, pPref at 1 with its 101 entries, the day cells
    // at 7 (45 rows of 12*31 columns, 16740) and the items at 8, empty here.
    ASSERT_EQ(root.count(), 9);
    EXPECT_EQ(root.at(8).count(), 0);
    EXPECT_EQ(root.at(7).count(), 16740);
    EXPECT_EQ(root.at(1).count(), 101);
    std::string name, password;
    cs.RestoreHeader(root, 0, name, password);
    EXPECT_EQ(name, "ver1");
    EXPECT_EQ(password, "");

    // Reading cuts pPref to its first 51 entries, and no prompt is shown for a file without a
    // password.
    BoardDB r = read();
    EXPECT_EQ(r.pRIcnt, 1);
    EXPECT_EQ(r.pRItem.size(), 1u);
    EXPECT_EQ(r.pPref.size(), 51u);
    EXPECT_EQ(r.pPref[50], 9);
    EXPECT_EQ(r.pPrefS[0], "osaka");
    EXPECT_EQ(r.pPrefS2[1], "140,1*,0,0,0");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BoardSerial, BuiltItemsSurviveWritingAndReading) {
    for (int64_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        BoardDB b = built();
        b.pPref[BoardDB::pPref_CipherMode] = mode;
        // Entries 51 to 100 get distinct values to show that reading drops them.
        for (size_t i = 51; i < 101; ++i) b.pPref[i] = static_cast<int64_t>(i);
        b.pDoc = file();
        ASSERT_TRUE(b.SaveBDBclass());

        BoardDB r = read();
        ASSERT_EQ(r.pRIcnt, 5);
        for (int64_t k = 1; k <= 4; ++k) {
            const auto& w = b.pRItem[static_cast<size_t>(k)];
            const auto& g = r.pRItem[static_cast<size_t>(k)];
            for (int64_t key : {riField1, riYear, riMonth, riDay, riField14, riField15}) {
                ASSERT_TRUE(g.count(key)) << k << ":" << key;
                // Numbers come back from the archive as doubles but with the same integer values,
                // in either cipher mode.
                EXPECT_TRUE(g.at(key).isDouble());
                EXPECT_EQ(g.at(key).toInt64(), w.at(key).toInt64()) << k << ":" << key;
            }
            EXPECT_EQ(g.at(riTag).toText(), w.at(riTag).toText());
            // the whole attributed text, styles included
            EXPECT_EQ(*g.at(riAttrText).attrText(), *w.at(riAttrText).attrText());
        }
        EXPECT_EQ(textOf(r, 2), "Shopping\n\nDinner\n");
        EXPECT_EQ(textOf(r, 3), "最後の日 😀");
        EXPECT_EQ(r.pRItem[4].at(riTag).toText(), "タグ");
        EXPECT_EQ(r.pCflg, b.pCflg);
        EXPECT_EQ(r.cell(2030, 2, 30) & 0xFFFF, 4u);
        // pPref comes back with its first 51 values
        ASSERT_EQ(r.pPref.size(), 51u);
        // std::equal compares the 51 values read with the first 51 written.
        EXPECT_TRUE(std::equal(r.pPref.begin(), r.pPref.end(), b.pPref.begin()));
        EXPECT_EQ(r.pPref3, b.pPref3);
        EXPECT_EQ(r.pPrefS, b.pPrefS);
        EXPECT_EQ(r.pPrefS2, b.pPrefS2);
        EXPECT_EQ(r.pPrefS3, b.pPrefS3);
        EXPECT_EQ(r.pHmax, 0);
        // pDocName, pDoc, pExtn and pDateC are all set from the file that was read.
        EXPECT_EQ(r.pDocName, "board.qmbs");
        EXPECT_EQ(r.pDoc, file());
        EXPECT_TRUE(r.pExtn);
        EXPECT_TRUE(r.pDateC);
    }
}

TEST_F(BoardSerial, CipherModeOneHidesNumbersAndBodies) {
    BoardDB b = built();
    b.pPref[BoardDB::pPref_CipherMode] = 1;
    b.pDoc = file();
    ASSERT_TRUE(b.SaveBDBclass());
    CocoaSerialize cs;
    // Element 8, record 0 is item 1, dated 2024.
    const platform::ArchiveValue item = cs.LoadData(file().nativePath()).at(8).at(0);
    // In mode 1 the year under key "11" is stored encoded, and only Enigma::nDecode with the
    // content key gives back "2024". The body under "24" no longer unarchives as attributed text.
    EXPECT_NE(item.value(u"11").toStdString(), "2024");
    EXPECT_EQ(Enigma::nDecode(item.value(u"11").toStdString(), Enigma::ContentKey()), "2024");
    EXPECT_FALSE(platform::unarchiveAttributedText(item.value(u"24").toData()));
    EXPECT_EQ(item.value(u"31").toStdString(), "");

    // With the cipher mode left at its default, the same board stores the year and the body
    // readable.
    BoardDB clear = built();
    clear.pDoc = file("clear.qmbs");
    ASSERT_TRUE(clear.SaveBDBclass());
    const platform::ArchiveValue plain = cs.LoadData(file("clear.qmbs").nativePath()).at(8).at(0);
    EXPECT_EQ(plain.value(u"11").toStdString(), "2024");
    EXPECT_TRUE(platform::unarchiveAttributedText(plain.value(u"24").toData()));
}

TEST_F(BoardSerial, HeaderPasswordFollowsTheSwitch) {
    Globals::gPrefS[Globals::gPrefS_StartPass] = "start";
    struct Case {
        int64_t flag;
        const char* pass;
        const char* expected;
    };
    // Flag 0 writes no password whatever pPass holds. Flag 1 writes pPass, or the start-up
    // password from Globals when pPass is empty. Flag 2 writes pPass.
    for (const Case& c : {Case{0, "own", ""}, Case{0, "", ""}, Case{1, "", "start"}, Case{1, "own", "own"},
                          Case{2, "own", "own"}}) {
        BoardDB b;
        b.InitAppBclassEx();
        b.pPref[BoardDB::pPref_PassFlg] = c.flag;
        b.pPass = c.pass;
        b.pDoc = file();
        ASSERT_TRUE(b.SaveBDBclass());
        CocoaSerialize cs;
        std::string name, password;
        cs.RestoreHeader(cs.LoadData(file().nativePath()), 0, name, password);
        EXPECT_EQ(password, c.expected) << c.flag << " " << c.pass;
    }
    // A short pPref reads the switch as 0.
    BoardDB shortPref;
    shortPref.InitAppBclassEx();
    // With pPref cut to three entries, the flag reads as 0 and no password is written.
    shortPref.pPref.resize(3);
    shortPref.pPass = "own";
    shortPref.pDoc = file();
    ASSERT_TRUE(shortPref.SaveBDBclass());
    CocoaSerialize cs;
    std::string name, password;
    cs.RestoreHeader(cs.LoadData(file().nativePath()), 0, name, password);
    EXPECT_EQ(password, "");
}

TEST_F(BoardSerial, PasswordsOfSerializedBoards) {
    ASSERT_TRUE(testsupport::WriteSerialBoard(file(), {{2024, 1, 2, "x"}}, 0, 1, "Pw"));
    // wrong three times
    for (int i = 0; i < 3; ++i) prompts.answerPassword("Pw ");
    BoardDB b;
    b.pIdxPath = file().nativePath();
    EXPECT_FALSE(b.CheckPasswd());
    ASSERT_EQ(prompts.shown.size(), 4u);
    EXPECT_EQ(prompts.shown[3].text, "パスワードが一致しないため、書類を開けませんでした。");

    // right at once, letter case aside
    prompts.shown.clear();
    // The answer is compared without letter case, and a right first answer costs one prompt; pPass
    // keeps the stored spelling "Pw".
    prompts.answerPassword("pW");
    EXPECT_TRUE(b.CheckPasswd());
    EXPECT_EQ(prompts.shown.size(), 1u);
    b.InitAppBclass(false);
    EXPECT_EQ(b.pPass, "Pw");
    EXPECT_EQ(textOf(b, 1), "x");

    // the start-up password, switched on
    prompts.shown.clear();
    // With the start-up password switched on and equal to the file's password, CheckPasswd passes
    // without asking.
    Globals::gPrefS[Globals::gPrefS_StartPass] = "Pw";
    Globals::gPref[Globals::gPref_StartPassFlg] = 1;
    EXPECT_TRUE(b.CheckPasswd());
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BoardSerial, OtherLayoutsReadOnlyTheFileFactsAndThePassword) {
    CocoaSerialize cs;
    cs.AddHeader("ver2", "");
    cs.AddArrayInteger(std::vector<int64_t>(101, 3));
    // A "ver2" header is another layout. Its integer array is not taken, so pPref stays at 101
    // zeros and only the file facts are set.
    ASSERT_TRUE(cs.SaveData(file().nativePath(), false, std::nullopt));
    BoardDB b = read();
    EXPECT_EQ(b.pRIcnt, 1);
    EXPECT_EQ(b.pPref, std::vector<int64_t>(101, 0));
    EXPECT_EQ(b.pDocName, "board.qmbs");
    EXPECT_EQ(b.pDoc, file());
    EXPECT_TRUE(b.pDateC);

    // The header password of another layout is still asked for and kept in pPass.
    cs.AddHeader("ver2", "secret");
    ASSERT_TRUE(cs.SaveData(file().nativePath(), false, std::nullopt));
    prompts.answerPassword("secret");
    BoardDB p = read();
    EXPECT_EQ(p.pPass, "secret");
    EXPECT_EQ(p.pRIcnt, 1);
}

TEST_F(BoardSerial, TheReaderTellsWhetherTheFileReadAsABoardDocument) {
    BoardDB good = built();
    good.pDoc = file("good.qmbs");
    ASSERT_TRUE(good.SaveBDBclass());
    // A board with no items still reads as kSerialRead.
    BoardDB none;
    none.InitAppBclassEx();
    none.pDoc = file("none.qmbs");
    ASSERT_TRUE(none.SaveBDBclass());
    CocoaSerialize nine;
    nine.AddHeader("ver9", "");
    ASSERT_TRUE(nine.SaveData(file("nine.qmbs").nativePath(), false, std::nullopt));
    const std::string bytes = platform::readFile(file("good.qmbs")).value_or("");
    testsupport::writeTestFile(file("empty.qmbs"), "");
    testsupport::writeTestFile(file("cut.qmbs"), bytes.substr(0, bytes.size() - 10));
    testsupport::writeTestFile(file("text.qmbs"), "2022\t1\t2\n新年会\n");
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(
        file("card.qmbs"), {{"メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t", "覚え書き", PlainBody("本文")}}));

    // The empty file, the file cut short by ten bytes, the plain text file and a missing file are
    // no archive. A card document and a "ver9" header are archives of another layout.
    const struct {
        const char* name;
        int64_t read;
    } cases[] = {
        {"good.qmbs", docshared::kSerialRead},        {"none.qmbs", docshared::kSerialRead},
        {"nine.qmbs", docshared::kSerialOtherLayout}, {"empty.qmbs", docshared::kSerialNoArchive},
        {"cut.qmbs", docshared::kSerialNoArchive},    {"text.qmbs", docshared::kSerialNoArchive},
        {"card.qmbs", docshared::kSerialOtherLayout}, {"absent.qmbs", docshared::kSerialNoArchive},
    };
    for (const auto& c : cases) {
        BoardDB b;
        b.pIdxPath = file(c.name).nativePath();
        EXPECT_EQ(b.InitAppBclass(false), c.read) << c.name;
    }
}

TEST_F(BoardSerial, TheLayoutNameIsComparedLetterCaseAside) {
    // "ver1", "VER1" and "Ver1" all select the board layout, so each reads the 101 threes back as
    // 51.
    for (const char* name : {"ver1", "VER1", "Ver1"}) {
        CocoaSerialize cs;
        cs.AddHeader(name, "");
        cs.AddArrayInteger(std::vector<int64_t>(101, 3));
        ASSERT_TRUE(cs.SaveData(file().nativePath(), false, std::nullopt));
        EXPECT_EQ(read().pPref, std::vector<int64_t>(51, 3)) << name;
    }
}

TEST_F(BoardSerial, RemovedItemsTravelToo) {
    BoardDB b;
    b.InitAppBclassEx();
    b.AddRDB(2001, 2, 3, PlainBody("gone"), "");
    // The empty body removes item 1, but its record stays, so the save writes it and pRIcnt reads
    // back as 3.
    b.AddRDB(2001, 2, 3, PlainBody(""), "");
    b.AddRDB(2001, 2, 4, PlainBody("kept"), "");
    b.pDoc = file();
    ASSERT_TRUE(b.SaveBDBclass());
    BoardDB r = read();
    ASSERT_EQ(r.pRIcnt, 3);
    // The removed record keeps its body and its year of 0, and its day cell reads back as 0.
    EXPECT_EQ(r.item(1)->at(riYear).toInt64(), 0);
    EXPECT_EQ(textOf(r, 1), "gone");
    EXPECT_EQ(r.cell(2001, 2, 3), 0u);
    EXPECT_EQ(r.cell(2001, 2, 4), 2u);
}

TEST_F(BoardSerial, SavingReportsFailureAndKeepsTheOldFile) {
    ASSERT_TRUE(testsupport::WriteSerialBoard(file(), {{2024, 1, 2, "old"}}));
    const auto before = platform::readFile(file());
    // The hook makes every write fail, so SaveBDBclass returns false, and the file on disk keeps
    // its earlier bytes and still reads.
    platform::setWriteFailureHook([](const std::filesystem::path&) { return true; });
    BoardDB b = built();
    b.pDoc = file();
    EXPECT_FALSE(b.SaveBDBclass());
    platform::setWriteFailureHook(nullptr);
    EXPECT_EQ(platform::readFile(file()), before);
    EXPECT_EQ(textOf(read(), 1), "old");

    BoardDB noTarget = built();
    // A board whose pDoc was never set has nowhere to write, and the save returns false.
    EXPECT_FALSE(noTarget.SaveBDBclass());
}

// The converter's save lets the items go as it writes them: the file is the
// one SaveBDBclass writes, byte for byte, for items that share one text and
// in either cipher mode; a stopped one leaves the file there as it was.
TEST_F(BoardSerial, SavingAndDiscardingWritesWhatSavingWrites) {
    for (const int64_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Each board holds 24 items: the four of built() and twenty in January 2025. Three days in
        // four share one text handle, and every fourth day gets its own copy of it.
        const auto board = [&] {
            BoardDB b = built();
            b.pPref[BoardDB::pPref_CipherMode] = mode;
            const AttributedString::Handle shared = b.pRItem[2].at(riAttrText).attrText();
            for (int64_t day = 1; day <= 20; ++day)
                b.AddRDB2(2025, 1, day, day % 4 ? shared : std::make_shared<platform::AttributedText>(*shared), "");
            return b;
        };
        BoardDB kept = board(), discarded = board();
        kept.pDoc = file("kept.qmbs");
        discarded.pDoc = file("discarded.qmbs");
        ASSERT_TRUE(kept.SaveBDBclass());
        // SaveAndDiscard leaves pRItem empty, both here and when a save is stopped.
        ASSERT_TRUE(discarded.SaveAndDiscard());
        EXPECT_TRUE(discarded.pRItem.empty());
        const auto written = platform::readFile(file("kept.qmbs"));
        ASSERT_TRUE(written);
        // The two files must match byte for byte, shared handles and ciphering included.
        EXPECT_TRUE(platform::readFile(file("discarded.qmbs")) == written) << "the two files differ";

        // The polls of a save that goes through: the items (24) come last
        // before the write.
        BoardDB counted = board();
        counted.pDoc = file("counted.qmbs");
        int polls = 0;
        // A poll that never asks to stop counts how often a full save polls.
        ASSERT_TRUE(counted.SaveAndDiscard([&] { return ++polls, false; }));
        int elements = 0;
        {
            CocoaSerialize cs;
            const platform::ArchiveValue root = cs.LoadData(file("counted.qmbs").nativePath());
            // elements sums the entries of every root element of the written file; together with
            // polls it gives stop points spread over the save, the last poll included.
            for (qsizetype k = 0; k < root.count(); ++k) elements += int(root.at(k).count());
        }
        for (const int stopAt : {1, elements - 10, elements + 1, polls}) {
            SCOPED_TRACE(stopAt);
            BoardDB stopped = board();
            stopped.pDoc = file("kept.qmbs");
            int asked = 0;
            // A poll returns true to stop. The save stops at the very poll that asked and returns
            // false, and the file already there keeps its bytes.
            EXPECT_FALSE(stopped.SaveAndDiscard([&] { return ++asked >= stopAt; }));
            EXPECT_EQ(asked, stopAt);
            EXPECT_TRUE(stopped.pRItem.empty());
            EXPECT_TRUE(platform::readFile(file("kept.qmbs")) == written) << "the file there changed";
        }
    }
}

TEST_F(BoardSerial, SerializedFilesAreReadByExtensionWhateverTheirType) {
    ASSERT_TRUE(testsupport::WriteSerialBoard(file(), {{2024, 1, 2, "serial"}}));
    testsupport::MarkBoardContainer(file());
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(5);
    // The modification time is set five hours back to show that reading does not touch the file.
    std::filesystem::last_write_time(file().path(), old);
    BoardDB b = read();
    EXPECT_EQ(textOf(b, 1), "serial");
    EXPECT_EQ(std::filesystem::last_write_time(file().path()), old);
}

TEST_F(BoardSerial, DamagedArchivesReadAsNothing) {
    // A fixed seed gives the same damaged inputs on every run.
    std::mt19937 rng(5);
    ASSERT_TRUE(testsupport::WriteSerialBoard(file("good.qmbs"), {{2024, 1, 2, "a"}, {2024, 1, 3, "b"}}));
    const std::string good = *platform::readFile(file("good.qmbs"));
    // The inputs are an empty file, the binary plist signature alone, and the good file cut at
    // half its size and cut by one byte.
    std::vector<std::string> inputs = {"", "bplist00", good.substr(0, good.size() / 2), good.substr(0, good.size() - 1)};
    for (int i = 0; i < 20; ++i) {
        std::string s = good;
        // Each of twenty copies of the good file has ten random bytes overwritten.
        for (int j = 0; j < 10; ++j) s[rng() % s.size()] = static_cast<char>(rng());
        inputs.push_back(s);
    }
    std::string junk(4000, '\0');
    for (auto& c : junk) c = static_cast<char>(rng());
    inputs.push_back(junk);
    for (const auto& input : inputs) {
        testsupport::writeTestFile(file(), input);
        BoardDB b;
        b.pIdxPath = file().nativePath();
        if (!b.CheckPasswd()) continue;  // a damaged header may ask for a password
        b.InitAppBclass(false);
        // Whatever the input, the reader keeps at least record 0, and pRIcnt never goes beyond the
        // records held.
        ASSERT_GE(b.pRIcnt, 1);
        ASSERT_LE(static_cast<size_t>(b.pRIcnt), b.pRItem.size());
    }

    // Elements that are shorter than the arrays keep the rest as they were.
    CocoaSerialize cs;
    cs.AddHeader("ver1", "");
    // A pPref element of only three values sets those three, and the remaining entries of the 51
    // read as 0.
    cs.AddArrayInteger({1, 2, 3});
    ASSERT_TRUE(cs.SaveData(file().nativePath(), false, std::nullopt));
    BoardDB s = read();
    EXPECT_EQ(s.pPref.size(), 51u);
    EXPECT_EQ(s.pPref[2], 3);
    EXPECT_EQ(s.pPref[3], 0);
    EXPECT_EQ(s.pRIcnt, 1);
}

TEST_F(BoardSerial, BoardTextRoundTripKeepsDatesAndTexts) {
    // Days as the converter gives them, with texts that end in line ends,
    // hold empty lines or are empty.
    const std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>> days = {
        {2021, 3, 5, "Meeting"}, {2020, 12, 24, "Shopping\nDinner"}, {2022, 1, 1, "a\n\n\nb\n\n"},
        {2022, 1, 2, ""},        {2039, 12, 31, "\n"},              {1995, 1, 1, "タブ\tと 😀"},
    };
    ASSERT_TRUE(testsupport::WriteSerialBoard(file(), days));
    BoardDB r = read();
    // The empty day made no item.
    ASSERT_EQ(r.pRIcnt, 6);
    size_t k = 1;
    for (const auto& [y, m, d, text] : days) {
        if (text.empty()) continue;
        const auto& rec = *r.item(static_cast<int64_t>(k));
        EXPECT_EQ(rec.at(riYear).toInt64(), y);
        EXPECT_EQ(rec.at(riMonth).toInt64(), m);
        EXPECT_EQ(rec.at(riDay).toInt64(), d);
        EXPECT_EQ(textOf(r, static_cast<int64_t>(k)), text);
        // These cells carry no high bits, so the whole cell equals the item number.
        EXPECT_EQ(r.cell(y, m, d), k);
        ++k;
    }
}

// One damaged value in the second item leaves out that value; a second item
// that cannot be read at all reads as an empty item in its place, so that
// the items after it keep their numbers and the day cells still name them.
TEST_F(BoardSerial, ADamagedItemNeverHidesTheOthers) {
    BoardDB b = built();
    b.pDoc = file();
    ASSERT_TRUE(b.SaveBDBclass());
    const std::string good = *platform::readFile(file());
    const BoardDB want = read();
    ASSERT_EQ(want.pRItem.size(), 5u);
    // This is the second item expected when only its text value is damaged: the record with
    // riAttrText taken out.
    CocoaSerialize::Record withoutText = want.pRItem[2];
    withoutText.erase(riAttrText);

    for (const testsupport::RecordDamage damage : testsupport::kEveryRecordDamage) {
        SCOPED_TRACE(testsupport::DamageName(damage));
        // DamageRecord damages key "24" of record 1 in element 8 (the second item) in the way
        // named by damage.
        const std::string bad = testsupport::DamageRecord(good, 8, 1, QStringLiteral("24"), damage);
        ASSERT_FALSE(bad.empty());
        testsupport::writeTestFile(file("bad.qmbs"), bad);
        BoardDB r;
        r.pIdxPath = file("bad.qmbs").nativePath();
        ASSERT_TRUE(r.CheckPasswd());
        EXPECT_EQ(r.InitAppBclass(false), docshared::kSerialRead);
        ASSERT_EQ(r.pRItem.size(), 5u);
        EXPECT_EQ(r.pRIcnt, 5);
        for (size_t k : {1, 3, 4}) EXPECT_EQ(r.pRItem[k], want.pRItem[k]) << k;
        // Damage to one value drops just that key; any other damage leaves an empty record in
        // place of item 2.
        EXPECT_EQ(r.pRItem[2], testsupport::DamagesOneValue(damage) ? withoutText : CocoaSerialize::Record());
        EXPECT_EQ(textOf(r, 2), "<none>");
        EXPECT_EQ(textOf(r, 3), "最後の日 😀");
        // Item 3 keeps its number, so the cell of 2039-12-31 still names it.
        EXPECT_EQ(r.cell(2039, 12, 31) & 0xFFFF, 3u);
        EXPECT_EQ(r.pCflg, want.pCflg);
    }
}
