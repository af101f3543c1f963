// Short memos opened through the open panel's encoding rows, as a user
// opens them: the row picked, the file named, Return; the encoding question,
// where one comes, answered with Return and with each other button.
#include "chrome/openpanel.h"
#include "chrome/textchoice.h"
#include "foundation/textenco.h"
#include "platform/prompts.h"
#include "platformui/qtprompts.h"
#include "support/encodingcases.h"
#include "support/savedialogkeys.h"
#include "support/temphome.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace ts = testsupport;

namespace {

// What one memo opened through one row came to.
struct Opened {
    bool asked = false;
    std::string defaultButton;         // the question's, which Return pressed
    std::vector<std::string> buttons;  // all the question's buttons
    std::string text;                  // in UTF-8; empty when nothing opened
};

// The panel over `window`, and what its callers do with the chosen file:
// read it, confirm its encoding, convert it. With the program's Qt prompts
// the user drives the real panel and question from the keyboard, answering
// with Return; with scripted prompts the panel answers the row and path and
// the question `answer`.
Opened openThroughRow(QWidget* window, int row, const std::string& path, platform::ScriptedPrompts* scripted,
                      platform::DialogResult answer = platform::DialogResult::Action) {
    Opened result;
    bool done = false;
    if (scripted) {
        scripted->shown.clear();
        scripted->answers.clear();
        scripted->answerFile(platform::FileChoice{path, row});
        scripted->answerDialog(answer);
    }
    chrome::AccessoryPanel(chrome::kPanelTextFile, window, [&](int64_t position, const std::string& chosen) {
        if (const auto bytes = chrome::ReadChosenText(window, platform::FolderItem(chosen)))
            if (const auto enc = chrome::ConfirmTextEncoding(window, *bytes, chrome::EncodingOfRow(position)))
                result.text = TextEnco::gEncText(*bytes, *enc, "UTF-8");
        done = true;
    });
    if (scripted) {
        for (int turn = 0; turn < 1000 && !done; ++turn) QApplication::processEvents();
        for (const platform::ScriptedPrompts::Shown& s : scripted->shown) {
            if (s.kind != platform::ScriptedPrompts::Kind::Dialog) continue;
            result.asked = true;
            result.defaultButton = s.cancelIsDefault ? "キャンセル" : s.buttons.back();
            result.buttons = s.buttons;
        }
    } else {
        const ts::OpenPanelKeys met = ts::openThroughPanelByKeys(window, row, QString::fromStdString(path));
        EXPECT_TRUE(met.panelShown);
        for (int turn = 0; turn < 1000 && !done; ++turn) QApplication::processEvents();
        result.asked = !met.question.isEmpty();
        result.defaultButton = met.defaultButton.toStdString();
        for (const QString& b : met.buttons) result.buttons.push_back(b.toStdString());
    }
    EXPECT_TRUE(done);
    return result;
}

// Opens each memo through each row, the question answered with Return and,
// with scripted prompts, again with each other button. Through its own row:
// the memo as written, at once or by the question's default. Through
// another row: the memo as written where nothing is asked; where the
// question comes, a button of it opens the memo as written (through the
// real question: a button names the memo's encoding). Gives the counts of
// the outcomes.
ts::MemoTally openEach(const std::vector<ts::Memo>& memos, const std::string& folder,
                       platform::ScriptedPrompts* scripted) {
    QWidget window;
    EXPECT_TRUE(ts::showActive(&window));
    ts::MemoTally tally;
    const std::string path = folder + "/m.txt";
    for (const ts::Memo& m : memos) {
        ts::writeTestFile(platform::FolderItem(path), m.bytes);
        const std::string own = chrome::EncodingShortName(m.encoding) + "で開く";
        for (int row = 0; row < 4; ++row) {
            const std::string& rowEncoding = ts::kPanelRowEncodings[size_t(row)];
            const Opened got = openThroughRow(&window, row, path, scripted);
            const bool right = got.text == m.text;
            bool buttonRight = right;
            if (got.asked && scripted)
                for (const auto other : {platform::DialogResult::Alternate, platform::DialogResult::SecondAlternate})
                    buttonRight = buttonRight || openThroughRow(&window, row, path, scripted, other).text == m.text;
            if (got.asked && !scripted)
                buttonRight = std::find(got.buttons.begin(), got.buttons.end(), own) != got.buttons.end();
            tally.add(m, row,
                      !got.asked     ? (right ? ts::MemoOutcome::RightAtOnce : ts::MemoOutcome::WrongAtOnce)
                      : right        ? ts::MemoOutcome::AskedRightDefault
                      : buttonRight  ? ts::MemoOutcome::AskedWrongDefault
                                     : ts::MemoOutcome::AskedNoButtonRight);
            const std::string seen = m.kind + " " + m.text + " in " + m.encoding + " through " + rowEncoding +
                                     ": asked " + std::to_string(got.asked) + ", default " + got.defaultButton +
                                     ", opened " + got.text;
            if (rowEncoding == m.encoding)
                EXPECT_TRUE(right && (!got.asked || got.defaultButton == own)) << seen;
            else
                EXPECT_TRUE(got.asked ? buttonRight : right) << seen;
        }
    }
    return tally;
}

} // namespace

// Every memo of the fixture (two-kanji words, Japanese words, names and
// ASCII with Japanese in EUC-JP and Shift JIS, half-width katakana, Latin,
// Greek and Cyrillic words in two-byte UTF-8, Japanese in UTF-8), each
// through the four rows, each button of the question tried.
TEST(TextChoiceMemos, ReturnOpensEveryShortMemoAsWrittenThroughEveryRow) {
    ts::TempHome home;
    platform::ScriptedPrompts scripted;
    platform::setPrompts(&scripted);
    const std::vector<ts::Memo> memos = ts::Memos();
    ASSERT_GT(memos.size(), 900u);
    for (const ts::Memo& m : memos) ASSERT_EQ(TextEnco::gEncText(m.bytes, m.encoding, "UTF-8"), m.text) << m.text;
    const ts::MemoTally tally = openEach(memos, home.path(), &scripted);
    std::cout << tally.table();
    // A memo is asked about through its own row only where another reading
    // is about as plausible: seldom, and never a UTF-8 memo through the
    // UTF-8 row, where more than one letter or sign tells the readings apart.
    EXPECT_LE(tally.ownLongerAsked() * 40, tally.ownLonger());
    EXPECT_EQ(tally.utf8LongerAsked(), 0);
    platform::setPrompts(nullptr);
}

// The memos whose bytes read cleanly both as UTF-8 and in a Japanese
// encoding, as a user opens them: the row picked in the real panel's pop-up,
// the file named, Return; the real question answered with Return.
TEST(TextChoiceMemos, ReturnOpensTheMemosThatAlsoReadAsUtf8AsWrittenThroughTheRealPanel) {
    ts::TempHome home;
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    std::vector<ts::Memo> memos;
    for (const ts::Memo& m : ts::Memos())
        if (TextEnco::ReadsCleanly(m.bytes, "UTF-8") &&
            (TextEnco::ReadsCleanly(m.bytes, "Shift-JIS") || TextEnco::ReadsCleanly(m.bytes, "EUC")))
            memos.push_back(m);
    ASSERT_GT(memos.size(), 50u);
    const ts::MemoTally tally = openEach(memos, home.path(), nullptr);
    std::cout << tally.table();
    platform::setPrompts(nullptr);
}
