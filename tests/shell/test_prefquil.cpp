#include "foundation/abspath.h"
#include "foundation/enigma.h"
#include "foundation/folderitemex.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/filetypes.h"
#include "shell/prefrecords.h"
#include "shell/windows.h"
#include "support/prefwriter.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using platform::ScopedScriptedPrompts;
using testsupport::NotebookPrefSpec;
using testsupport::PrefFileSpec;

namespace {

const char* kUnresolved = "必要なファイルの所在が不明なので、処理を続行できません。:";

// Stored path data in these tests is "DATA:" followed by the path it names,
// or a plain POSIX path (as the helper tool takes one); anything else does
// not resolve.
std::string pathData(const std::string& path) { return "DATA:" + path; }

class NotebookPrefTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::_InitFileTypes();
        Globals::setAbsPathResolver([this](const std::string& data) -> std::string {
            ++resolverCalls;
            if (auto it = extraResolutions.find(data); it != extraResolutions.end()) return it->second;
            if (data.rfind("DATA:", 0) == 0) return data.substr(5);
            if (data.rfind("/", 0) == 0) return data;  // a plain path names itself
            return {};
        });
    }
    void TearDown() override {
        Globals::setAbsPathResolver(nullptr);
        platform::setWriteFailureHook(nullptr);
    }
    platform::FolderItem folder() { return home.notebookPrefFolder(); }
    std::string read(const std::string& name) {
        return platform::readFile(folder().child(name)).value_or("<none>");
    }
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
        s.ints[100] = -mark;
        s.strings[0] = "s0-" + std::to_string(mark);
        s.strings[40] = "s40";
        s.pairs = {"key", "value"};
        return s;
    }

    testsupport::TempHome home;
    ScopedScriptedPrompts prompts;
    int resolverCalls = 0;
    std::map<std::string, std::string> extraResolutions;
};

} // namespace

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

TEST_F(NotebookPrefTest, SecondLoaderCreatesAMissingFolder) {
    EXPECT_FALSE(shell::App().LoadPrefQuil3());
    EXPECT_FALSE(home.notebookPrefFolder(false).exists());
    EXPECT_FALSE(shell::App().LoadPrefQuil2());
    EXPECT_TRUE(home.notebookPrefFolder(false).isFolder());
    EXPECT_FALSE(shell::App().LoadPrefQuil());
}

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

TEST_F(NotebookPrefTest, PairCountOfZeroLeavesTheSingleEntry) {
    PrefFileSpec s = NotebookPrefSpec();
    testsupport::WritePrefFile(folder().child("pref2"), s);
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    EXPECT_EQ(Globals::gPrefS3, std::vector<std::string>{""});
}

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

    Globals::Reset();
    Globals::gPrefS[22] = "Osaka";
    Globals::gPrefS[19] = "HD:Users:me:Docs:";
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[22], "Osaka");
    EXPECT_EQ(Globals::gPrefS[39], FolderItemEx::gAbsPosix("HD:Users:me:Docs:"));
}

namespace {
// Fills the arrays as a loaded "pref2" would leave them, slot 19 in the
// colon form that the folder copy stores.
void fillArrays(const std::string& docColon) {
    for (int i = 0; i < 101; ++i) Globals::gPref[i] = 1000 - i * 11;
    Globals::gPref[29] = 2;
    for (int i = 0; i <= 50; ++i) Globals::gPrefS[i] = "slot " + std::to_string(i) + " 設定";
    Globals::gPrefS[17] = std::string("\x00\xff alias", 8);
    Globals::gPrefS[18] = "";
    Globals::gPrefS[19] = docColon;
    Globals::gPrefS3 = {"k0", "v0", "k1", "v1"};
}
} // namespace

TEST_F(NotebookPrefTest, SecondGenerationWriteReadRoundTrip) {
    folder();
    const std::string copy = makeFolder("copy");
    extraResolutions["Macintosh HD:copy:"] = copy;
    fillArrays("Macintosh HD:copy:");
    ASSERT_TRUE(shell::App().SavePrefQuil2());

    // Record by record as the notebook application reads it.
    PrefFileSpec expected = NotebookPrefSpec();
    expected.ints.assign(Globals::gPref.begin(), Globals::gPref.end());
    expected.strings.assign(Globals::gPrefS.begin(), Globals::gPrefS.begin() + 41);
    expected.strings[19] = copy;
    expected.pairs = Globals::gPrefS3;
    EXPECT_EQ(read("pref2"), testsupport::BuildPrefFile(expected));
    if (folder().child("pref2").macType() == "pref") EXPECT_EQ(folder().child("pref2").macCreator(), "vTz8");

    const auto pref = Globals::gPref;
    auto prefS = Globals::gPrefS;
    for (int i = 41; i <= 50; ++i) prefS[i] = "";  // never written
    prefS[19] = copy;
    const auto pairs = Globals::gPrefS3;
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Globals::gPref, pref);
    EXPECT_EQ(Globals::gPrefS, prefS);
    EXPECT_EQ(Globals::gPrefS3, pairs);
}

TEST_F(NotebookPrefTest, SecondGenerationWithNoPairsEndsWithTheCount) {
    folder();
    const std::string copy = makeFolder("copy");
    Globals::gPrefS[19] = pathData(copy);
    Globals::gPref[29] = 0;
    Globals::gPrefS3 = {"unused"};
    ASSERT_TRUE(shell::App().SavePrefQuil2());
    const std::string data = read("pref2");
    const std::string tail = testsupport::NumberBytes(0);
    ASSERT_GE(data.size(), tail.size());
    EXPECT_EQ(data.substr(data.size() - tail.size()), tail);
}

TEST_F(NotebookPrefTest, MissingPairsAreWrittenEmpty) {
    folder();
    const std::string copy = makeFolder("copy");
    Globals::gPrefS[19] = pathData(copy);
    Globals::gPref[29] = 3;  // asks for six entries; the array holds one
    Globals::gPrefS3 = {"only"};
    ASSERT_TRUE(shell::App().SavePrefQuil2());
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    EXPECT_EQ(Globals::gPrefS3, (std::vector<std::string>{"only", "", "", "", "", ""}));
}

TEST_F(NotebookPrefTest, RefusedRewritesLeaveTheOldFileIntact) {
    const std::string copy = makeFolder("copy");
    testsupport::WritePrefFile(folder().child("pref2"), marked(2));
    const std::string old = read("pref2");

    std::string longJapanese = "/Users/me/";
    while (longJapanese.size() <= 127) longJapanese += "書類フォルダ";
    const std::string notAFolder = copy + "/missing";

    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"item over 127 bytes", [&] { Globals::gPrefS[39] = longJapanese; }},
        {"reference that does not resolve", [&] { Globals::gPrefS[19] = "garbage"; }},
        {"reference to no folder", [&] { Globals::gPrefS[19] = pathData(notAFolder); }},
        {"reference with a line end", [&] { Globals::gPrefS[19] = pathData(copy + "\n/x"); }},
        {"relative reference", [&] { Globals::gPrefS[19] = pathData("copy"); }},
        {"absurd pair count", [&] { Globals::gPref[29] = 1'000'000'000'000; }},
        {"disk refuses",
         [&] { platform::setWriteFailureHook([](const std::filesystem::path&) { return true; }); }},
    };
    for (const auto& c : cases) {
        Globals::Reset();
        Globals::gPrefS[19] = pathData(copy);
        c.arrange();
        EXPECT_FALSE(shell::App().SavePrefQuil2()) << c.what;
        platform::setWriteFailureHook(nullptr);
        EXPECT_EQ(read("pref2"), old) << c.what;
    }
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(NotebookPrefTest, EmptyDocumentsFolderReferenceIsWrittenAsAnEmptyBlock) {
    folder();
    fillArrays("");
    Globals::gPrefS[14] = "Plan.qmb";
    Globals::gPrefS[39] = "/copy/of/docs";
    ASSERT_TRUE(shell::App().SavePrefQuil2());

    PrefFileSpec expected = NotebookPrefSpec();
    expected.ints.assign(Globals::gPref.begin(), Globals::gPref.end());
    expected.strings.assign(Globals::gPrefS.begin(), Globals::gPrefS.begin() + 41);
    expected.pairs = Globals::gPrefS3;
    EXPECT_EQ(read("pref2"), testsupport::BuildPrefFile(expected));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(NotebookPrefTest, NoRewriteWithoutThePreferenceFolder) {
    Globals::gPrefS[19] = pathData(makeFolder("copy"));
    EXPECT_FALSE(shell::App().SavePrefQuil2());
    EXPECT_FALSE(home.notebookPrefFolder(false).exists());
}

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

    // Cut short: the loader still answers True with what it got.
    Globals::Reset();
    testsupport::writeTestFile(folder().child("pref3"), data.substr(0, 40));
    EXPECT_TRUE(shell::App().LoadPrefQuil3());
    EXPECT_EQ(Globals::gPrefS[0], "");
}
