/*
 * Checks three platform helpers: runProcess passes each argument straight to the program and
 * reports whether it started and its exit code; ScopedScriptedPrompts answers prompts() calls from
 * queued answers in order and records what each call showed; EqualsCI and ContainsCI compare text
 * ignoring case and Unicode normalisation.
 */
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(RunProcess, PassesArgumentsUntouchedByAnyShell) {
    // Each argument carries shell syntax; echo joins them with single spaces, so any quoting,
    // substitution or splitting would change the output.
    ProcessResult r = runProcess("/bin/echo", {"a b", "$(touch /nonexistent)", ";", "'q'"});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.stdOut, "a b $(touch /nonexistent) ; 'q'\n");
}

TEST(RunProcess, ReportsMissingProgramsAndExitCodes) {
    // A program that cannot be found leaves started false, which tells it apart from one that ran
    // and failed.
    EXPECT_FALSE(runProcess("/nonexistent/tool", {}).started);
    ProcessResult r = runProcess("/bin/false", {});
    EXPECT_TRUE(r.started);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.ok());
}

TEST(ScriptedPrompts, RecordsAndAnswersInOrder) {
    ScopedScriptedPrompts p;
    p.answerDialog(DialogResult::Alternate);
    p.answerPassword("secret");
    p.answerFile(FileChoice{"/tmp/x.txt", 2});
    DialogSpec spec;
    spec.message = "保存しますか？";
    spec.actionButton = "保存";
    spec.cancelButton = "キャンセル";
    spec.alternateButton = "保存しない";
    EXPECT_EQ(prompts().showDialog(nullptr, spec), DialogResult::Alternate);
    EXPECT_EQ(prompts().askPassword(nullptr, "?"), "secret");
    auto f = prompts().openFile(nullptr, {});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->accessorySelection, 2);
    prompts().messageBox("File Not Found.");
    // Each of the four calls above is recorded, the message box included.
    ASSERT_EQ(p.shown.size(), 4u);
    // Buttons are recorded in the order alternate, cancel, action.
    EXPECT_EQ(p.shown[0].buttons, (std::vector<std::string>{"保存しない", "キャンセル", "保存"}));
    EXPECT_EQ(p.messageBoxes(), std::vector<std::string>{"File Not Found."});
    // An empty queue answers with the cancel button.
    EXPECT_EQ(prompts().showDialog(nullptr, spec), DialogResult::Cancel);
}

TEST(TextEquality, IgnoresCaseAndNormalisation) {
    EXPECT_TRUE(EqualsCI("Crd3", "CRD3"));
    EXPECT_TRUE(EqualsCI("qmcs", "QMCS"));
    EXPECT_TRUE(EqualsCI("Ｑ", "ｑ"));                       // full-width letters fold too
    EXPECT_TRUE(EqualsCI("e\xCC\x81", "\xC3\x89"));        // e + combining acute == É
    EXPECT_FALSE(EqualsCI("Crd3", "Crd4"));
    EXPECT_FALSE(EqualsCI("qmc", "qmcs"));
    EXPECT_TRUE(EqualsCI("\xE2\x84\xAA", "k"));              // the Kelvin sign folds to an ASCII letter
    EXPECT_TRUE(ContainsCI("Hello World", "WORLD"));
}
