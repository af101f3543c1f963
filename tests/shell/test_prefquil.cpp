/*
 * Tests the notebook preference files "pref3", "pref2" and "pref" through the three loaders, the
 * OpenPrefAdd completion step, and SavePrefQuil2's repointing of the folder entries.
 * NotebookPrefTest installs a path resolver and counts its calls, so tests can tell which slots
 * were resolved. The resolver turns "DATA:" followed by a path, or a plain absolute path, into
 * that path. Loaders fill Globals::gPref, gPrefS and the pair list gPrefS3, and OpenPrefAdd then
 * fills defaults and slash forms. SavePrefQuil2 returns an outcome, the file it examined and an
 * errno; on success it changes only slots 14, 19 and 39 of the newest file.
 */
#include "foundation/abspath.h"
#include "foundation/enigma.h"
#include "foundation/folderitemex.h"
#include "foundation/globals.h"
#include "foundation/textenco.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/filetypes.h"
#include "shell/prefrecords.h"
#include "shell/windows.h"
#include "support/prefwriter.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

using platform::ScopedScriptedPrompts;
using testsupport::NotebookPrefSpec;
using testsupport::PrefFileSpec;

namespace {

// The loader appends the slot number to this prefix, as in the expected texts ending in 18 and 19.
const char* kUnresolved = "必要なファイルの所在が不明なので、処理を続行できません。:";

// Stored path data in these tests is "DATA:" followed by the path it names,
// or a plain POSIX path (as the helper tool takes one); anything else does
// not resolve.
std::string pathData(const std::string& path) { return "DATA:" + path; }

class NotebookPrefTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::_InitFileTypes();
        // Checks extraResolutions first. Otherwise it strips "DATA:", passes an absolute path
        // through unchanged, and answers empty for anything else, which the loaders treat as
        // unresolved.
        Globals::setAbsPathResolver([this](const std::string& data) -> std::string {
            ++resolverCalls;
            if (auto it = extraResolutions.find(data); it != extraResolutions.end()) return it->second;
            if (data.rfind("DATA:", 0) == 0) return data.substr(5);
            if (data.rfind("/", 0) == 0) return data;  // a plain path names itself
            return {};
        });
    }
    // Clears the resolver and the write hook, whose lambdas capture this fixture, so no later test
    // calls into a destroyed object.
    void TearDown() override {
        Globals::setAbsPathResolver(nullptr);
        platform::setWriteFailureHook(nullptr);
    }
    platform::FolderItem folder() { return home.notebookPrefFolder(); }
    std::string read(const std::string& name) {
        return platform::readFile(folder().child(name)).value_or("<none>");
    }
    // Makes a real folder under the temporary home and returns its path, for tests where the copy
    // must exist as a folder.
    std::string makeFolder(const std::string& name) {
        std::filesystem::path p = home.home().path() / name;
        std::filesystem::create_directories(p);
        return p.string();
    }
    // A spec with marks in a few slots so the generations can be told apart.
    PrefFileSpec marked(int64_t mark) {
        PrefFileSpec s = NotebookPrefSpec();
        s.ints[0] = mark;
        s.ints[29] = 1;
        // Opposite marks in slots 0 and 100 show that both ends of the integer array came from the
        // same file.
        s.ints[100] = -mark;
        s.strings[0] = "s0-" + std::to_string(mark);
        s.strings[40] = "s40";
        s.pairs = {"key", "value"};
        return s;
    }

    testsupport::TempHome home;
    ScopedScriptedPrompts prompts;
    // The first-generation test expects 0 calls, because that loader resolves nothing.
    int resolverCalls = 0;
    std::map<std::string, std::string> extraResolutions;
};

} // namespace

// With all three generations present, the || stops at LoadPrefQuil3, and the marks of 3 show that
// "pref3" was the one read.
TEST_F(NotebookPrefTest, NewestGenerationIsTheOneRead) {
    testsupport::WritePrefFile(folder().child("pref3"), marked(3));
    testsupport::WritePrefFile(folder().child("pref2"), marked(2));
    testsupport::WritePrefFile(folder().child("pref"), marked(1));
    auto& app = shell::App();
    EXPECT_TRUE(app.LoadPrefQuil3() || app.LoadPrefQuil2() || app.LoadPrefQuil());
    EXPECT_EQ(Globals::gPref[0], 3);
    EXPECT_EQ(Globals::gPref[100], -3);
    EXPECT_EQ(Globals::gPrefS[0], "s0-3");
}

// Each integer slot gets the distinct value i*3-7 (slot 0 is -7, slot 100 is 293), so a shifted
// record would show. Slot 17 holds bytes including a zero and 0xff; slots 18 and 19 are resolved
// and stored in their gPosixAbs form.
TEST_F(NotebookPrefTest, ThirdGenerationFillsItsSlots) {
    const std::string docs = makeFolder("書類");
    const std::string further = makeFolder("further");
    PrefFileSpec s = marked(3);
    for (int i = 0; i < 101; ++i) s.ints[static_cast<size_t>(i)] = i * 3 - 7;
    s.ints[29] = 2;
    s.strings[9] = "Kagi";
    s.strings[13] = "Data";
    s.strings[17] = std::string("\x00\x01opaque\xff", 9);
    s.strings[18] = pathData(further);
    s.strings[19] = pathData(docs);
    s.strings[22] = "Osaka";
    s.pairs = {"a", "1", "b", "2"};
    testsupport::WritePrefFile(folder().child("pref3"), s);

    ASSERT_TRUE(shell::App().LoadPrefQuil3());
    for (int i = 0; i < 101; ++i) EXPECT_EQ(Globals::gPref[i], s.ints[static_cast<size_t>(i)]);
    EXPECT_EQ(Globals::gPrefS[9], "Kagi");
    EXPECT_EQ(Globals::gPrefS[13], "Data");
    EXPECT_EQ(Globals::gPrefS[17], s.strings[17]);  // kept as path data
    EXPECT_EQ(Globals::gPrefS[18], FolderItemEx::gPosixAbs(further));
    EXPECT_EQ(Globals::gPrefS[19], FolderItemEx::gPosixAbs(docs));
    EXPECT_EQ(Globals::gPrefS[22], "Osaka");
    EXPECT_EQ(Globals::gPrefS[40], "s40");
    EXPECT_EQ(Globals::gPrefS3, (std::vector<std::string>{"a", "1", "b", "2"}));
    EXPECT_TRUE(prompts.shown.empty());

    // Completion turns the colon path back into the folder's POSIX path.
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[39], FolderItemEx::gAbsPosix(Globals::gPrefS[19]));
    EXPECT_EQ(Globals::gPrefS[39], docs + "/");  // the folder again, on the boot volume
}

// Unresolvable data in slots 18 and 19 gives one message for each slot, in slot order, and empties
// both slots.
TEST_F(NotebookPrefTest, UnresolvedFolderIsReportedAndEmptied) {
    PrefFileSpec s = NotebookPrefSpec();
    s.strings[18] = "garbage";
    s.strings[19] = "garbage too";
    testsupport::WritePrefFile(folder().child("pref3"), s);
    ASSERT_TRUE(shell::App().LoadPrefQuil3());
    EXPECT_EQ(prompts.messageBoxes(),
              (std::vector<std::string>{std::string(kUnresolved) + "18", std::string(kUnresolved) + "19"}));
    EXPECT_EQ(Globals::gPrefS[18], "");
    EXPECT_EQ(Globals::gPrefS[19], "");
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[39], "");  // nothing derived from an empty slot 19
}

// LoadPrefQuil3 answers false when "pref3" is missing. The second loader keeps slots 17 and 18 as
// stored and resolves slot 19 to the plain path, not the gPosixAbs form the third loader stores.
TEST_F(NotebookPrefTest, SecondGenerationWhenTheThirdIsAbsent) {
    const std::string docs = makeFolder("docs");
    PrefFileSpec s = marked(2);
    s.strings[17] = "app data";
    s.strings[18] = "further data";
    s.strings[19] = pathData(docs);
    s.strings[5] = "日本語の設定";
    testsupport::WritePrefFile(folder().child("pref2"), s);
    auto& app = shell::App();
    ASSERT_FALSE(app.LoadPrefQuil3());
    ASSERT_TRUE(app.LoadPrefQuil2());
    EXPECT_EQ(Globals::gPref[0], 2);
    EXPECT_EQ(Globals::gPrefS[5], "日本語の設定");
    EXPECT_EQ(Globals::gPrefS[17], "app data");
    EXPECT_EQ(Globals::gPrefS[18], "further data");
    EXPECT_EQ(Globals::gPrefS[19], docs);  // the native path
    EXPECT_EQ(Globals::gPrefS3, (std::vector<std::string>{"key", "value"}));
    // Slot 19 already holds a POSIX path: slot 39 takes it unchanged.
    app.OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[39], docs);
}

// A first-generation file read through LoadPrefQuil2. Its Shift-JIS strings become UTF-8 while the
// pairs stay raw, and slots 17 to 19 are emptied without calling the resolver. Slot 39 is kept as
// held and survives completion.
TEST_F(NotebookPrefTest, FirstGenerationThroughTheSecondLoader) {
    // Shift-JIS bytes of "書類フォルダ" and of "メモ".
    const std::string sjisDocs = "\x8f\x91\x97\xde\x83\x74\x83\x48\x83\x8b\x83\x5f";
    const std::string sjisMemo = "\x83\x81\x83\x82";
    PrefFileSpec s = marked(1);
    s.strings[3] = sjisDocs;
    s.strings[17] = pathData("/should/not/appear");
    s.strings[18] = "x";
    s.strings[19] = pathData("/nor/this");
    s.strings[39] = "/kept/as/held";
    s.pairs = {sjisMemo, "v"};
    testsupport::WritePrefFile(folder().child("pref"), s);
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    EXPECT_EQ(Globals::gPref[0], 1);
    EXPECT_EQ(Globals::gPrefS[3], "書類フォルダ");
    EXPECT_EQ(Globals::gPrefS[17], "");
    EXPECT_EQ(Globals::gPrefS[18], "");
    EXPECT_EQ(Globals::gPrefS[19], "");
    EXPECT_EQ(Globals::gPrefS3[0], sjisMemo);  // pairs are not converted
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(resolverCalls, 0);
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[39], "/kept/as/held");
}

// Only the second loader creates a missing settings folder. The third leaves it absent, and once
// the second has made it, the first still finds no file.
TEST_F(NotebookPrefTest, SecondLoaderCreatesAMissingFolder) {
    EXPECT_FALSE(shell::App().LoadPrefQuil3());
    EXPECT_FALSE(home.notebookPrefFolder(false).exists());
    EXPECT_FALSE(shell::App().LoadPrefQuil2());
    EXPECT_TRUE(home.notebookPrefFolder(false).isFolder());
    EXPECT_FALSE(shell::App().LoadPrefQuil());
}

// Worked cases: good data in both slots gives "/a" and "/d" and no message. Bad data with slot 16
// = 1 gives two messages and empties both slots. Bad app data with slot 16 = 0 gives no message,
// though slot 17 still ends up empty.
TEST_F(NotebookPrefTest, FirstLoaderResolvesAppAndDocumentFolders) {
    struct Case {
        std::string app, doc;
        int64_t appFlag;
        std::vector<std::string> messages;
    } cases[] = {
        {pathData("/a"), pathData("/d"), 1, {}},
        {"bad", "bad", 1, {"Quilmeretフォルダがみつかりません。", "Quilmeret書類フォルダがみつかりません。"}},
        {"bad", pathData("/d"), 0, {}},
    };
    for (const auto& c : cases) {
        Globals::Reset();
        platform::ScriptedPrompts p;
        platform::setPrompts(&p);
        PrefFileSpec s = NotebookPrefSpec();
        s.ints[16] = c.appFlag;
        s.strings[17] = c.app;
        s.strings[19] = c.doc;
        testsupport::WritePrefFile(folder().child("pref"), s);
        ASSERT_TRUE(shell::App().LoadPrefQuil());
        EXPECT_EQ(p.messageBoxes(), c.messages);
        EXPECT_EQ(Globals::gPrefS[17], c.app == "bad" ? "" : "/a");
        EXPECT_EQ(Globals::gPrefS[19], c.doc == "bad" ? "" : "/d");
        platform::setPrompts(&prompts);
    }
}

// The default spec stores no pairs, and the pair list then holds one empty entry rather than none.
TEST_F(NotebookPrefTest, PairCountOfZeroLeavesTheSingleEntry) {
    PrefFileSpec s = NotebookPrefSpec();
    testsupport::WritePrefFile(folder().child("pref2"), s);
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    EXPECT_EQ(Globals::gPrefS3, std::vector<std::string>{""});
}

// From a fresh state, completion fills slots 91, 93 and 94 from 0 to 4, 1 and 2, and keeps the set
// values -1 and 8. It gives an empty font name a default and turns the colon paths in 12 and 13
// into slash forms: 32 without the trailing slash, 33 with it. It copies 14 to 34 and 15 to 35,
// keeps 36 when already set, and leaves 39 empty while 19 is empty.
TEST_F(NotebookPrefTest, CompletionFillsDefaultsAndSlashForms) {
    auto& p = Globals::gPref;
    auto& s = Globals::gPrefS;
    p[90] = -1;
    p[92] = 8;
    s[12] = "HD:Users:me:";
    s[13] = "HD:Users:me:";
    s[14] = "Board";
    s[16] = "a:b";
    s[15] = "";
    s[36] = "already";
    shell::App().OpenPrefAdd();
    EXPECT_EQ(p[90], -1);
    EXPECT_EQ(p[91], 4);
    EXPECT_EQ(p[92], 8);
    EXPECT_EQ(p[93], 1);
    EXPECT_EQ(p[94], 2);
    EXPECT_EQ(s[22], "ヒラギノ角ゴ ProN W3");
    EXPECT_EQ(s[32], "HD/Users/me");
    EXPECT_EQ(s[33], "HD/Users/me/");
    EXPECT_EQ(s[34], "Board");
    EXPECT_EQ(s[35], "");
    EXPECT_EQ(s[36], "already");
    EXPECT_EQ(s[39], "");

    // With slot 19 set, slot 39 becomes gAbsPosix of it, and a font name already set is kept.
    Globals::Reset();
    Globals::gPrefS[22] = "Osaka";
    Globals::gPrefS[19] = "HD:Users:me:Docs:";
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[22], "Osaka");
    EXPECT_EQ(Globals::gPrefS[39], FolderItemEx::gAbsPosix("HD:Users:me:Docs:"));
}

namespace {
// A settings file as the notebook keeps it: values that start-up completes
// with defaults (0 in integer slots 90 to 94, an empty font name), strings
// past slot 40, pairs, a folder reference and its native path, a board name.
PrefFileSpec notebookFile(const std::string& docRef, const std::string& docPosix, const std::string& board) {
    PrefFileSpec s = NotebookPrefSpec();
    // Each slot gets the distinct value 1000 - 11*i (slot 0 is 1000, slot 100 is -100), so a
    // record shifted by a rewrite shows in the comparison.
    for (int i = 0; i < 101; ++i) s.ints[i] = 1000 - i * 11;
    for (int i = 90; i <= 94; ++i) s.ints[i] = 0;
    s.ints[29] = 2;
    s.strings.resize(51);
    for (int i = 0; i <= 50; ++i) s.strings[i] = "slot " + std::to_string(i) + " 設定";
    // Slot 17 holds a zero byte and 0xff, so after a rewrite the strings compare equal only if
    // that block's bytes were copied exactly.
    s.strings[17] = std::string("\x00\xff alias", 8);
    s.strings[18] = "";
    s.strings[19] = docRef;
    s.strings[22] = "";
    s.strings[14] = board;
    s.strings[39] = docPosix;
    s.pairs = {"k0", "v0", "k1", "v1"};
    return s;
}

// Decodes a notebook file with 17, 18 and 19 as its folder-entry slots; decoded and trailing then
// tell whether it parsed and which bytes followed the records.
testsupport::DecodedPrefFile decodeNotebook(const std::string& data) {
    return testsupport::DecodePrefFile(data, {17, 18, 19}, true);
}

// The board-name mapping given to the rewrite: only "Plan" gains the extension, so the "Diary"
// case can show that other names are kept.
std::string withBoardExtension(const std::string& name) { return name == "Plan" ? "Plan.qmb" : name; }

using Outcome = shell::PrefQuilRewrite::Outcome;
} // namespace

// The file carries bytes after its records, which the rewrite must keep. The copy replaces only
// slots 19 and 39, and the board name in slot 14 gains its extension.
TEST_F(NotebookPrefTest, PointingAtACopyChangesOnlyTheFolderEntries) {
    const std::string copy = makeFolder("copy");
    const PrefFileSpec before = notebookFile(pathData("/old/docs"), "/old/docs", "Plan");
    std::string data = testsupport::BuildPrefFile(before) + "tail the notebook keeps";
    testsupport::writeTestFile(folder().child("pref2"), data);
    // Start-up has completed the values in memory; none of that goes back.
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    shell::App().OpenPrefAdd();
    // Completion changed slot 90 from 0 to 5 in memory, so a rewrite taken from memory would show
    // in the integer comparison below.
    ASSERT_EQ(Globals::gPref[90], 5);

    // r.file names the generation rewritten, here "pref2", because there is no "pref3".
    const shell::PrefQuilRewrite r = shell::App().SavePrefQuil2(copy, withBoardExtension);
    ASSERT_EQ(r.outcome, Outcome::Written);
    EXPECT_EQ(r.file, folder().child("pref2").nativePath());

    const testsupport::DecodedPrefFile after = decodeNotebook(read("pref2"));
    ASSERT_TRUE(after.decoded);
    PrefFileSpec expected = before;
    expected.strings[19] = copy;
    expected.strings[39] = copy;
    expected.strings[14] = "Plan.qmb";
    EXPECT_EQ(after.spec.header, expected.header);
    EXPECT_EQ(after.spec.ints, expected.ints);  // 0 in slots 90 to 94
    EXPECT_EQ(after.spec.strings, expected.strings);  // 51 strings, the font name empty
    EXPECT_EQ(after.spec.pairs, expected.pairs);
    EXPECT_EQ(after.trailing, "tail the notebook keeps");
    if (folder().child("pref2").macType() == "pref") EXPECT_EQ(folder().child("pref2").macCreator(), "vTz8");

    // Read back as start-up reads it, the notebook now uses the copy.
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[19], copy);
    EXPECT_EQ(Globals::gPrefS[39], copy);
    EXPECT_TRUE(prompts.shown.empty());
}

// With empty folder entries and a board other than "Plan", the rewrite still reports Written, yet
// every byte stays the same.
TEST_F(NotebookPrefTest, EmptyFolderEntriesStayEmptyAndOtherBoardsKeepTheirName) {
    const std::string copy = makeFolder("copy");
    const PrefFileSpec before = notebookFile("", "", "Diary");
    const std::string data = testsupport::BuildPrefFile(before);
    testsupport::writeTestFile(folder().child("pref2"), data);
    EXPECT_EQ(shell::App().SavePrefQuil2(copy, withBoardExtension).outcome, Outcome::Written);
    EXPECT_EQ(read("pref2"), data);
}

// With "pref3" and "pref2" both present, only "pref3" is rewritten and "pref2" keeps every byte.
// After a reload, slot 19 holds the gPosixAbs form and slot 39 the copy's plain path.
TEST_F(NotebookPrefTest, TheNewestGenerationIsTheOneRepointed) {
    const std::string copy = makeFolder("copy");
    const PrefFileSpec third = notebookFile(pathData("/old/docs"), "/old/docs", "Plan");
    testsupport::WritePrefFile(folder().child("pref3"), third);
    testsupport::WritePrefFile(folder().child("pref2"), notebookFile(pathData("/older"), "/older", "Plan"));
    const std::string second = read("pref2");

    const shell::PrefQuilRewrite r = shell::App().SavePrefQuil2(copy, withBoardExtension);
    ASSERT_EQ(r.outcome, Outcome::Written);
    EXPECT_EQ(r.file, folder().child("pref3").nativePath());
    EXPECT_EQ(read("pref2"), second);
    const testsupport::DecodedPrefFile after = decodeNotebook(read("pref3"));
    PrefFileSpec expected = third;
    expected.strings[19] = copy;
    expected.strings[39] = copy;
    expected.strings[14] = "Plan.qmb";
    EXPECT_EQ(after.spec.ints, expected.ints);
    EXPECT_EQ(after.spec.strings, expected.strings);

    // Start-up reads "pref3" first and finds the copy there.
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefQuil3());
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[19], FolderItemEx::gPosixAbs(copy));
    EXPECT_EQ(Globals::gPrefS[39], copy);
    EXPECT_TRUE(prompts.shown.empty());
}

// The first generation keeps its texts in Shift-JIS, so slot 39 and the board name are written
// converted, while slot 19 takes the copy's path as it is. No "pref2" is created.
TEST_F(NotebookPrefTest, TheFirstGenerationKeepsItsShiftJisTexts) {
    const std::string copy = makeFolder("コピー");
    auto sjis = [](const std::string& s) { return TextEnco::gEncText(s, "UTF-8", "Shift-JIS"); };
    PrefFileSpec first = notebookFile(pathData("/old"), sjis("/古い/書類"), sjis("計画"));
    for (int i : {0, 1, 40, 50}) first.strings[i] = sjis("設定 " + std::to_string(i));
    testsupport::WritePrefFile(folder().child("pref"), first);

    auto board = [](const std::string& n) { return n == "計画" ? n + ".qmb" : n; };
    ASSERT_EQ(shell::App().SavePrefQuil2(copy, board).outcome, Outcome::Written);
    EXPECT_FALSE(folder().child("pref2").exists());
    const testsupport::DecodedPrefFile after = decodeNotebook(read("pref"));
    PrefFileSpec expected = first;
    expected.strings[19] = copy;  // path data, not a text of the file
    expected.strings[39] = sjis(copy);
    expected.strings[14] = sjis("計画.qmb");
    EXPECT_EQ(after.spec.strings, expected.strings);
    EXPECT_EQ(after.spec.ints, expected.ints);
}

// Each case puts one file in a fresh folder, forces one failure, and expects the outcome, the
// file's native path, an errno only for disk errors (EIO), and the file unchanged. Unfit covers a
// path over 127 bytes, a path with no Shift-JIS form, a folder that does not exist, and a relative
// path.
TEST_F(NotebookPrefTest, ARefusedRepointingTellsWhyAndLeavesTheFileAlone) {
    const std::string copy = makeFolder("copy");
    const std::string good = testsupport::BuildPrefFile(notebookFile(pathData("/old"), "/old", "Plan"));
    std::string longPath = copy;
    while (longPath.size() <= 127) longPath += "/書類フォルダ";
    std::filesystem::create_directories(longPath);
    const std::string notInShiftJis = makeFolder("copy 😀");

    struct Case {
        const char* what;
        const char* name;  // the file present
        std::string data;
        std::string docFolder;
        Outcome outcome;
        int error;
        std::function<void()> arrange;
    } cases[] = {
        {"damaged", "pref2", good.substr(0, good.size() - 3), copy, Outcome::Damaged, 0, {}},
        {"damaged inside a folder block", "pref3", good.substr(0, 900), copy, Outcome::Damaged, 0, {}},
        {"unreadable", "pref3", good, copy, Outcome::Unreadable, EIO,
         [] { platform::setReadFailureHook([](const std::filesystem::path&) { return true; }); }},
        {"disk refuses the write", "pref2", good, copy, Outcome::WriteFailed, EIO,
         [] { platform::setWriteFailureHook([](const std::filesystem::path&) { return true; }); }},
        {"native path over 127 bytes", "pref2", good, longPath, Outcome::Unfit, 0, {}},
        {"no Shift-JIS for the path", "pref", good, notInShiftJis, Outcome::Unfit, 0, {}},
        {"the copy is no folder", "pref2", good, copy + "/missing", Outcome::Unfit, 0, {}},
        {"a relative copy", "pref2", good, "copy", Outcome::Unfit, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the whole folder leaves c.name as the only generation, so it is the one
        // examined.
        std::filesystem::remove_all(folder().path());
        testsupport::writeTestFile(folder().child(c.name), c.data);
        if (c.arrange) c.arrange();
        const shell::PrefQuilRewrite r = shell::App().SavePrefQuil2(c.docFolder, withBoardExtension);
        // Cleared before read(c.name) below, which must see the real bytes, and before the later
        // cases.
        platform::setReadFailureHook(nullptr);
        platform::setWriteFailureHook(nullptr);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.file, folder().child(c.name).nativePath());
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(read(c.name), c.data);
    }

    // An existing folder with no file gives NoFile and names the folder. With no folder at all the
    // result is NoFolder, and unlike LoadPrefQuil2 the rewrite does not create the folder.
    std::filesystem::remove_all(folder().path());
    folder();
    shell::PrefQuilRewrite r = shell::App().SavePrefQuil2(copy, withBoardExtension);
    EXPECT_EQ(r.outcome, Outcome::NoFile);
    EXPECT_EQ(r.file, folder().nativePath());
    std::filesystem::remove_all(folder().path());
    r = shell::App().SavePrefQuil2(copy, withBoardExtension);
    EXPECT_EQ(r.outcome, Outcome::NoFolder);
    EXPECT_FALSE(home.notebookPrefFolder(false).exists());
    EXPECT_TRUE(prompts.shown.empty());
}

// A file with 120 integers and 60 strings loads into arrays that keep their 101 and 51 slots; the
// last string slot takes "extra", and the pairs are still read after the extra records.
TEST_F(NotebookPrefTest, DamagedFilesReadWhatTheyHold) {
    PrefFileSpec s = marked(3);
    s.ints.resize(120, 4);  // more integers than gPref holds
    s.strings.resize(60, "extra");
    std::string data = testsupport::BuildPrefFile(s);
    testsupport::writeTestFile(folder().child("pref3"), data);
    ASSERT_TRUE(shell::App().LoadPrefQuil3());
    EXPECT_EQ(Globals::gPref.size(), 101u);
    EXPECT_EQ(Globals::gPrefS.size(), 51u);
    EXPECT_EQ(Globals::gPrefS[50], "extra");
    EXPECT_EQ(Globals::gPrefS3, (std::vector<std::string>{"key", "value"}));

    EXPECT_TRUE(prompts.shown.empty());

    // Cut short: the loader still answers True with what it got, and says
    // which file is damaged.
    Globals::Reset();
    // The first 40 bytes only: string 0 is not reached and stays empty, while the loader still
    // returns true.
    testsupport::writeTestFile(folder().child("pref3"), data.substr(0, 40));
    EXPECT_TRUE(shell::App().LoadPrefQuil3());
    EXPECT_EQ(Globals::gPrefS[0], "");
    EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{"Quilmeret初期設定ファイル「" +
                                                               folder().child("pref3").nativePath() +
                                                               "」は壊れています。読み込めた設定だけを使います。"});
}
