/*
 * Drives the extended settings file ("prefEx3", with the older "prefEx" read when it is absent)
 * through LoadPrefEx, SavePrefEx, StartUp and the quit paths, and checks both Globals::gPrefEx and
 * gPrefExS and the bytes on disk. PrefExTest gives each test a temporary home and scripted prompts
 * that record every question and answer it from a queue. It also installs a window factory that
 * hands out a fake main window, so a test can check which window a question was shown over. Read
 * and write hooks make chosen paths fail like a disk error. Tests that request a quit finish with
 * one pass of the event loop, so later modal loops are not ended at once.
 */
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/filetypes.h"
#include "shell/menubar.h"
#include "shell/windows.h"
#include "support/prefwriter.h"
#include "support/temphome.h"
#include "support/widgetcheck.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using platform::DialogResult;
using platform::ScopedScriptedPrompts;
using platform::ScriptedPrompts;
using testsupport::PrefExSpec;
using testsupport::PrefFileSpec;

namespace {

// The exact texts the encoding questions must carry; the tests also compare against them to prove
// that no encoding question was asked.
const char* kInQ = "入力テキストエンコーディングがShift-JISに設定されていますが、UTF-8に変更しますか？";
const char* kOutQ = "出力テキストエンコーディングがShift-JISに設定されていますが、UTF-8に変更しますか？";
const char* kExpl = "特に事情がなければ、UTF-8にしておくことを推奨します。";

// The main window the factory hands out: only its widget matters, as the parent the questions must
// be shown over, and every other member does nothing or answers false.
struct FakeMain : shell::MainWindowIface {
    QWidget w;
    QWidget* widget() override { return &w; }
    bool pMinimize() const override { return false; }
    void showWindow() override {}
    void InitApp() override {}
    bool isSetUp() const override { return false; }
};

class PrefExTest : public ::testing::Test {
protected:
    // Registers file types before any file is written. The factory counts each request and always
    // returns the one FakeMain, so a test can assert through windowsMade that a load needed no
    // window.
    void SetUp() override {
        shell::_InitFileTypes();
        shell::installWindow1Factory([this] {
            ++windowsMade;
            return &main;
        });
    }
    // Tells the shell the window is gone only when the factory was used, then removes the factory
    // so no later test can reach this fixture's destroyed member.
    void TearDown() override {
        if (windowsMade) shell::Window1Destroyed(&main);
        shell::installWindow1Factory(nullptr);
    }
    // Tests call folder() on its own where the settings folder must exist before a load or save;
    // the missing-folder test avoids it and checks with notebookPrefFolder(false).
    platform::FolderItem folder() { return home.notebookPrefFolder(); }
    platform::FolderItem prefEx3() { return folder().child("prefEx3"); }
    std::string read(const platform::FolderItem& f) { return platform::readFile(f).value_or("<none>"); }

    testsupport::TempHome home;
    // Tests that need a clean queue install their own ScriptedPrompts and always set this one back
    // afterwards, because later checks read prompts.shown.
    ScopedScriptedPrompts prompts;
    FakeMain main;
    int windowsMade = 0;
};

} // namespace

// With an empty folder and no file, LoadPrefEx fills defaults without asking: slots 26 and 27
// (input and output encoding) become 1, which is UTF-8, every other integer becomes 0, string 0
// becomes "ttxt" and the others are empty.
TEST_F(PrefExTest, FirstStartTakesTheDefaultsWithoutAQuestion) {
    folder();
    Globals::gPrefEx[5] = 9;  // the defaults overwrite what was there
    EXPECT_TRUE(shell::App().LoadPrefEx());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(windowsMade, 0);
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(Globals::gPrefEx[i], (i == 26 || i == 27) ? 1 : 0) << i;
    EXPECT_EQ(Globals::gPrefExS[0], "ttxt");
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(Globals::gPrefExS[i], "");

    // The first quit creates "prefEx3" with the literal counts.
    EXPECT_FALSE(prefEx3().exists());
    // Event_CancelClose is the quit path that writes the file. The expected bytes are the support
    // writer's default spec with the same three values changed, so any other difference in layout
    // fails.
    shell::App().Event_CancelClose();
    PrefFileSpec expected = PrefExSpec();
    expected.ints[26] = expected.ints[27] = 1;
    expected.strings[0] = "ttxt";
    EXPECT_EQ(read(prefEx3()), testsupport::BuildPrefFile(expected));
    // The creator is checked only where the file reports type "pref".
    if (prefEx3().macType() == "pref") EXPECT_EQ(prefEx3().macCreator(), "vTz8");
}

// With no settings folder, both calls return false, and the save must not create the folder.
TEST_F(PrefExTest, MissingFolderAnswersFalseAndWritesNothing) {
    EXPECT_FALSE(shell::App().LoadPrefEx());
    EXPECT_FALSE(shell::App().SavePrefEx());
    EXPECT_FALSE(home.notebookPrefFolder(false).exists());
}

// Each case answers the input question, then the output question. Action (the change button) gives
// 1 (UTF-8), Cancel gives 2 (Shift-JIS), and None leaves 0. Worked: Action then Cancel gives slot
// 26 = 1 and slot 27 = 2.
TEST_F(PrefExTest, UnchosenEncodingsAreAskedInputFirst) {
    struct Case {
        DialogResult in, out;
        int64_t inEnc, outEnc;
    } cases[] = {
        {DialogResult::Action, DialogResult::Cancel, 1, 2},
        {DialogResult::Cancel, DialogResult::Action, 2, 1},
        {DialogResult::None, DialogResult::None, 0, 0},  // neither button: stays 0
    };
    for (const auto& c : cases) {
        Globals::Reset();
        PrefFileSpec spec = PrefExSpec();  // 0 in 18, 19, 26 and 27
        testsupport::WritePrefFile(prefEx3(), spec);
        // A fresh ScriptedPrompts for each case, so shown holds only this load's questions; it
        // replaces the fixture's prompts until the restore below.
        ScriptedPrompts p;
        platform::setPrompts(&p);
        p.answerDialog(c.in);
        p.answerDialog(c.out);
        EXPECT_TRUE(shell::App().LoadPrefEx());
        // Exactly two questions, input first; the order of the answerDialog calls above depends on
        // it.
        ASSERT_EQ(p.shown.size(), 2u);
        EXPECT_EQ(p.shown[0].text, kInQ);
        EXPECT_EQ(p.shown[1].text, kOutQ);
        for (const auto& s : p.shown) {
            EXPECT_EQ(s.explanation, kExpl);
            EXPECT_EQ(s.buttons, (std::vector<std::string>{"キャンセル", "変更"}));
            EXPECT_EQ(s.parent, &main.w);  // sheets over the main window
        }
        EXPECT_EQ(Globals::gPrefEx[26], c.inEnc);
        EXPECT_EQ(Globals::gPrefEx[27], c.outEnc);
        platform::setPrompts(&prompts);

        // The answers reach the file at the next quit.
        EXPECT_TRUE(shell::App().SavePrefEx());
        Globals::Reset();
        ScriptedPrompts again;  // a setting still 0 is asked about again
        again.answerDialog(DialogResult::None);
        again.answerDialog(DialogResult::None);
        platform::setPrompts(&again);
        shell::App().LoadPrefEx();
        // In the None case both values are still 0, so both questions come back and their None
        // answers leave 0 again. Otherwise the saved 1 or 2 means no question is asked.
        EXPECT_EQ(again.shown.size(), c.inEnc == 0 ? 2u : 0u);
        EXPECT_EQ(Globals::gPrefEx[26], c.inEnc);
        EXPECT_EQ(Globals::gPrefEx[27], c.outEnc);
        platform::setPrompts(&prompts);
    }
}

// The older switches in slots 18 and 19 settle the encodings without a question or a window.
// Worked: slot 18 = 1 turns input 2 into 1, while slot 19 = 0 leaves output at its chosen 2.
TEST_F(PrefExTest, OlderSwitchesSettleWithoutAQuestion) {
    PrefFileSpec spec = PrefExSpec();
    spec.ints[18] = 1;
    spec.ints[26] = 2;
    spec.ints[19] = 0;
    spec.ints[27] = 2;  // chosen already: kept
    testsupport::WritePrefFile(prefEx3(), spec);
    EXPECT_TRUE(shell::App().LoadPrefEx());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(windowsMade, 0);
    EXPECT_EQ(Globals::gPrefEx[26], 1);
    EXPECT_EQ(Globals::gPrefEx[27], 2);
}

// The values are chosen for edge cases: a negative integer, and a folder string of more than 600
// bytes of multibyte text. A reload must give back the same arrays, except string 10, which the
// file does not keep and which comes back empty.
TEST_F(PrefExTest, ValuesRoundTripThroughTheFile) {
    std::string longPath = "/home/ユーザー/書類/";
    while (longPath.size() < 600) longPath += "とても長いフォルダの名前/";
    Globals::gPrefEx[0] = -3;
    Globals::gPrefEx[23] = 1024;
    Globals::gPrefEx[24] = 768;
    Globals::gPrefEx[25] = 212;
    Globals::gPrefEx[26] = 2;
    Globals::gPrefEx[27] = 1;
    Globals::gPrefEx[30] = 77;
    Globals::gPrefExS[0] = "ttxt";
    Globals::gPrefExS[1] = longPath;
    Globals::gPrefExS[9] = "nine";
    Globals::gPrefExS[10] = "never stored";
    folder();
    ASSERT_TRUE(shell::App().SavePrefEx());
    const auto savedInts = Globals::gPrefEx;
    auto savedStrings = Globals::gPrefExS;
    savedStrings[10] = "";

    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefEx());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Globals::gPrefEx, savedInts);
    EXPECT_EQ(Globals::gPrefExS, savedStrings);

    // An empty chosen folder is a block of length 0; a second write
    // replaces the first file whole.
    Globals::gPrefExS[1] = "";
    ASSERT_TRUE(shell::App().SavePrefEx());
    PrefFileSpec expected = PrefExSpec();
    // The expected file holds all 31 integers but only strings 0 to 9, the ten strings the save
    // writes.
    expected.ints.assign(savedInts.begin(), savedInts.end());
    expected.strings.assign(savedStrings.begin(), savedStrings.begin() + 10);
    expected.strings[1] = "";
    EXPECT_EQ(read(prefEx3()), testsupport::BuildPrefFile(expected));
}

// A file under the older name "prefEx" is read when "prefEx3" is absent. Saving then writes
// "prefEx3" and leaves the older file unchanged, byte for byte.
TEST_F(PrefExTest, LegacyFileIsReadAndLeftAlone) {
    PrefFileSpec spec = PrefExSpec();
    spec.ints[26] = spec.ints[27] = 2;
    spec.ints[23] = 640;
    spec.strings[1] = "/srv/docs";
    testsupport::WritePrefFile(folder().child("prefEx"), spec);
    const std::string legacy = read(folder().child("prefEx"));
    ASSERT_TRUE(shell::App().LoadPrefEx());
    EXPECT_EQ(Globals::gPrefEx[23], 640);
    EXPECT_EQ(Globals::gPrefExS[1], "/srv/docs");
    ASSERT_TRUE(shell::App().SavePrefEx());
    EXPECT_TRUE(prefEx3().exists());
    EXPECT_EQ(read(folder().child("prefEx")), legacy);

    // Once "prefEx3" exists it is the one read.
    Globals::Reset();
    // The older file now holds 1 in slot 23; reading 640 proves the load took "prefEx3" and
    // ignored "prefEx".
    spec.ints[23] = 1;
    testsupport::WritePrefFile(folder().child("prefEx"), spec);
    shell::App().LoadPrefEx();
    EXPECT_EQ(Globals::gPrefEx[23], 640);
}

// A file with only 27 integers and 3 strings. Slots 18 and 19 are 0, so the older switches settle
// nothing; input is already 1, so only the output question comes, and its Action answer makes
// output 1.
TEST_F(PrefExTest, ShortFileLeavesTheRestAtZero) {
    PrefFileSpec spec = PrefExSpec();
    spec.ints.assign(27, 5);
    spec.ints[18] = spec.ints[19] = 0;
    spec.ints[26] = 1;
    spec.strings.resize(3);
    spec.strings[1] = "/x";
    testsupport::WritePrefFile(prefEx3(), spec);
    prompts.answerDialog(DialogResult::Action);
    ASSERT_TRUE(shell::App().LoadPrefEx());
    // Slots 27 to 30 keep 0, so the output question came.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, kOutQ);
    EXPECT_EQ(Globals::gPrefEx[25], 5);
    EXPECT_EQ(Globals::gPrefEx[27], 1);
    EXPECT_EQ(Globals::gPrefEx[28], 0);
    EXPECT_EQ(Globals::gPrefExS[1], "/x");
    EXPECT_EQ(Globals::gPrefExS[0], "");  // no defaults before a read
}

// The file announces more records than the arrays hold: the arrays keep their sizes of 31 and 11,
// and their last slot still takes its record, here "s".
TEST_F(PrefExTest, OversizedAndDamagedFilesDoNotBreakTheArrays) {
    PrefFileSpec spec = PrefExSpec();
    spec.ints.assign(40, 1);      // more than the 31 slots
    spec.strings.assign(14, "s");  // more than the 11 slots
    testsupport::WritePrefFile(prefEx3(), spec);
    ASSERT_TRUE(shell::App().LoadPrefEx());
    EXPECT_EQ(Globals::gPrefEx.size(), 31u);
    EXPECT_EQ(Globals::gPrefExS.size(), 11u);
    EXPECT_EQ(Globals::gPrefExS[10], "s");

}

// Three ways "prefEx3" can fail at start-up, each answered once with quit (Cancel) and once with
// go on (Action). The one question names the file by its native path and takes the place of the
// encoding questions. Going on keeps what a cut file held (slot 23 = 640, input 2), but an
// unreadable file gives defaults (0, input 1). Either way the file or folder is left as it was.
TEST_F(PrefExTest, ADamagedOrUnreadableFileIsNamedAndKeptUntilTheUserAnswers) {
    PrefFileSpec chosen = PrefExSpec();
    chosen.ints[Globals::gPrefEx_InEnc] = 2;  // Shift-JIS, chosen by the user
    chosen.ints[Globals::gPrefEx_OutEnc] = 1;
    chosen.ints[23] = 640;
    PrefFileSpec shortened = chosen;
    shortened.strings.resize(3);  // ends after three of the ten strings it announces
    shortened.stringCount = 10;
    const std::string cut = testsupport::BuildPrefFile(shortened);
    const std::string where = "設定ファイル「" + prefEx3().nativePath() + "」";
    const struct {
        const char* what;
        std::string data;
        std::function<void()> arrange;
        std::string told;
        int64_t slot23, inEnc;  // after going on
    } cases[] = {
        {"cut in the middle of a record", cut, {}, where + "は壊れています。", 640, 2},
        {"the disk cannot read it", testsupport::BuildPrefFile(chosen),
         [this] {
             // Reads fail only for "prefEx3", so the notebook file "pref2" written below still
             // loads.
             platform::setReadFailureHook([this](const std::filesystem::path& p) { return p == prefEx3().path(); });
         },
         where + "を読み込めませんでした（ディスクの読み書きでエラーが起きました）。", 0, 1},
        {"a folder of that name", "", [this] { std::filesystem::create_directories(prefEx3().path()); },
         where + "を読み込めませんでした（ファイルではなくフォルダです）。", 0, 1},
    };
    for (const auto& c : cases) {
        for (const DialogResult answer : {DialogResult::Cancel, DialogResult::Action}) {
            SCOPED_TRACE(std::string(c.what) + (answer == DialogResult::Action ? ", go on" : ", quit"));
            Globals::Reset();
            shell::ResetApp();
            // Each pass starts with nothing at "prefEx3", so a folder made by an earlier case does
            // not carry over; empty data means no file is written.
            std::filesystem::remove_all(prefEx3().path());
            if (!c.data.empty()) testsupport::writeTestFile(prefEx3(), c.data);
            if (c.arrange) c.arrange();
            prompts.shown.clear();
            prompts.answers.clear();
            prompts.answerDialog(answer);
            // A valid notebook preference file, so that start-up gets past that step and its
            // result depends only on the answer.
            testsupport::WritePrefFile(folder().child("pref2"), testsupport::NotebookPrefSpec());

            // StartUp returns true only when the user chooses to go on.
            EXPECT_EQ(shell::StartUp(), answer == DialogResult::Action);
            // Cleared right after start-up, before the checks and the later cases.
            platform::setReadFailureHook(nullptr);
            // One question, naming the file; none about encodings.
            ASSERT_GE(prompts.shown.size(), 1u);
            EXPECT_EQ(prompts.shown[0].text, c.told);
            EXPECT_EQ(prompts.shown[0].buttons, (std::vector<std::string>{"終了", "初期設定で続ける"}));
            for (const auto& s : prompts.shown) EXPECT_TRUE(s.text != kInQ && s.text != kOutQ);
            if (answer == DialogResult::Cancel) {
                // Nothing more is said, and nothing is written, also at quit.
                EXPECT_EQ(prompts.shown.size(), 1u);
                // After quit is chosen, a quit is requested and Event_CancelClose returns false;
                // the check below shows the damaged file is still untouched.
                EXPECT_TRUE(shell::App().quitRequested());
                EXPECT_FALSE(shell::App().Event_CancelClose());
            } else {
                EXPECT_EQ(Globals::gPrefEx[23], c.slot23);
                EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_InEnc], c.inEnc);
                EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_OutEnc], 1);
            }
            // A folder in the way is still a folder afterwards; in the other cases the bytes are
            // unchanged.
            if (c.data.empty()) EXPECT_TRUE(std::filesystem::is_directory(prefEx3().path()));
            else EXPECT_EQ(read(prefEx3()), c.data);
        }
    }
}

// Saves a good file first, then tries saves that must fail and checks that each one leaves the old
// bytes. The failing saves are a 128-byte string in slot 2, a 3840-byte string in slot 1, and a
// write the disk refuses. SavePrefEx itself shows no prompt.
TEST_F(PrefExTest, AFailedWriteKeepsTheOldFile) {
    folder();
    shell::App().InitPref();
    ASSERT_TRUE(shell::App().SavePrefEx());
    const std::string old = read(prefEx3());

    // A value its record cannot hold is refused, never written wrapped.
    Globals::gPrefExS[2] = std::string(128, 'a');
    EXPECT_FALSE(shell::App().SavePrefEx());
    EXPECT_EQ(read(prefEx3()), old);
    Globals::gPrefExS[2] = "";
    Globals::gPrefExS[1] = std::string(3840, 'b');  // beyond a block
    EXPECT_FALSE(shell::App().SavePrefEx());
    EXPECT_EQ(read(prefEx3()), old);
    Globals::gPrefExS[1] = "";

    // The disk refuses the write.
    Globals::gPrefEx[23] = 999;
    // Every write fails, so the changed slot 23 must not reach the file.
    platform::setWriteFailureHook([](const std::filesystem::path&) { return true; });
    EXPECT_FALSE(shell::App().SavePrefEx());
    platform::setWriteFailureHook(nullptr);
    EXPECT_EQ(read(prefEx3()), old);
    EXPECT_TRUE(prompts.shown.empty());
}

// While writes to "prefEx3" fail, a quit asks whether to quit without saving, naming the file and
// the error; Cancel keeps the program and its window, and the file stays as it was. The same
// question guards a framework Quit event once InstallQuitQuestion is in place. When writes work
// again, the quit saves without a word, which the reload of 999 proves.
TEST_F(PrefExTest, AQuitThatCannotSaveTheSettingsSaysSoAndMayBeCalledOff) {
    folder();
    shell::App().InitPref();
    ASSERT_TRUE(shell::App().SavePrefEx());
    const std::string old = read(prefEx3());
    Globals::gPrefEx[23] = 999;  // changed since start-up
    QWidget window;
    window.show();
    platform::setWriteFailureHook([this](const std::filesystem::path& p) { return p == prefEx3().path(); });

    // Called off: the program and its window stay.
    prompts.answerDialog(DialogResult::Cancel);
    shell::QuitApplication();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "設定ファイル「" + prefEx3().nativePath() +
                                         "」に設定を保存できませんでした。\nディスクの読み書きでエラーが起きました。");
    EXPECT_EQ(prompts.shown[0].explanation, "このまま終了すると、今回変えた設定は失われます。");
    EXPECT_EQ(prompts.shown[0].buttons, (std::vector<std::string>{"キャンセル", "保存せずに終了"}));
    EXPECT_FALSE(shell::App().quitRequested());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(read(prefEx3()), old);

    // A quit the framework starts (the last window closed) asks the same
    // and is called off the same way.
    QObject* question = shell::InstallQuitQuestion(*static_cast<QApplication*>(QCoreApplication::instance()));
    prompts.answerDialog(DialogResult::Cancel);
    QEvent quit(QEvent::Quit);
    EXPECT_TRUE(QCoreApplication::sendEvent(qApp, &quit));
    // sendEvent returns true, but the event is left unaccepted, which is how the quit is called
    // off; a second question has been recorded.
    EXPECT_FALSE(quit.isAccepted());
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_FALSE(shell::App().quitRequested());
    delete question;

    // Once the disk takes it again, the quit saves and goes on without a word.
    platform::setWriteFailureHook(nullptr);
    shell::QuitApplication();
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_TRUE(shell::App().quitRequested());
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefEx());
    EXPECT_EQ(Globals::gPrefEx[23], 999);
    // No event loop was running to end: leave none of later tests' loops ending.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Answering Action (quit without saving) lets the quit go on, while the failing write leaves the
// old file in place.
TEST_F(PrefExTest, AQuitWithoutSavingLeavesTheOldFile) {
    folder();
    shell::App().InitPref();
    ASSERT_TRUE(shell::App().SavePrefEx());
    const std::string old = read(prefEx3());
    Globals::gPrefEx[23] = 999;
    platform::setWriteFailureHook([](const std::filesystem::path&) { return true; });
    prompts.answerDialog(DialogResult::Action);  // 保存せずに終了
    shell::QuitApplication();
    platform::setWriteFailureHook(nullptr);
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(shell::App().quitRequested());
    EXPECT_EQ(read(prefEx3()), old);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(PrefExTest, StartUpQuitsKeepTheEncodingAnswers) {
    // Each start-up quit after the encoding questions: no notebook
    // preference file (the second message), then one whose start-up
    // password is refused three times.
    struct Case {
        const char* what;
        bool notebookPrefs;
    } cases[] = {{"no notebook preferences", false}, {"start-up password refused", true}};
    for (const auto& c : cases) {
        Globals::Reset();
        shell::ResetApp();
        testsupport::WritePrefFile(prefEx3(), PrefExSpec());  // neither encoding chosen
        platform::FolderItem nbPref = folder().child("pref2");
        if (c.notebookPrefs) {
            PrefFileSpec nb = testsupport::NotebookPrefSpec();
            nb.ints[Globals::gPref_StartPassFlg] = 1;
            nb.strings[Globals::gPrefS_StartPass] = "Kagi";
            testsupport::WritePrefFile(nbPref, nb);
        }
        ScriptedPrompts p;
        platform::setPrompts(&p);
        p.answerDialog(DialogResult::Action);  // input: UTF-8
        p.answerDialog(DialogResult::Cancel);  // output: Shift-JIS
        for (const char* wrong : {"x", "y", "z"}) p.answerPassword(wrong);
        // StartUp returns false and a quit is requested in both cases, yet the encoding answers
        // given before must already be in the file.
        EXPECT_FALSE(shell::StartUp()) << c.what;
        EXPECT_TRUE(shell::App().quitRequested()) << c.what;
        platform::setPrompts(&prompts);

        Globals::Reset();
        // Reloads with the fixture's empty queue: no question means both encodings were stored as
        // answered, input 1 and output 2.
        ASSERT_TRUE(shell::App().LoadPrefEx()) << c.what;
        EXPECT_TRUE(prompts.shown.empty()) << c.what;  // nothing left to ask
        EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_InEnc], 1) << c.what;
        EXPECT_EQ(Globals::gPrefEx[Globals::gPrefEx_OutEnc], 2) << c.what;
    }
    // Ends the quit that start-up requested, so later tests' modal loops are not ended at once.
    testsupport::clearPendingQuit();
}
