// Text files opened for editing: the open panel's encoding choice, the
// reading of the file line by line, and the converter window it opens.
#include "support/converterfixture.h"

#include "chrome/toolbar.h"
#include "foundation/textenco.h"
#include "support/encodingcases.h"
#include "support/savedialogkeys.h"
#include "platformui/qtprompts.h"

#include <sys/stat.h>

#include <cerrno>

#include <QRadioButton>

namespace fs = std::filesystem;
using convtest::ConverterTest;

namespace {

constexpr const char* kText = "日本語のテキスト\r\n二行目は「かな」と漢字\n最後の行";
constexpr const char* kRead = "日本語のテキスト\n二行目は「かな」と漢字\n最後の行\n";
constexpr const char* kNotOpened = "File not Opened. = ";

// How the question's buttons name an encoding.
std::string buttonName(const std::string& encoding) { return encoding == "Shift-JIS" ? "Shift JIS" : encoding; }

bool validUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())).toStdString() == s; }

} // namespace

class OpenTextTest : public ConverterTest {
protected:
    std::string writeText(const std::string& name, const std::string& bytes) {
        const fs::path p = out_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Answers the open panel with path and row, runs the command and lets
    // the panel's answer arrive.
    void openThroughPanel(const std::string& path, int row) {
        prompts_.answerFile(platform::FileChoice{path, row});
        main().OpenFileText2();
        QApplication::processEvents();
    }
    static size_t windowCount() { return shell::ConverterWindows().size(); }
    static importer::Window2& last() { return *static_cast<importer::Window2*>(shell::ConverterWindows().back()); }
};

// Each text read through each row of the panel: its own row, or one that
// reads it the same, opens it at once; any other row is told with the
// encoding the text looks like, and the answer decides: opened in that one,
// in the row's (readable or replacement characters), or not at all.
TEST_F(OpenTextTest, ATextReadThroughARowItsBytesDoNotFitIsToldAndTheAnswerDecides) {
    using Answer = platform::DialogResult;
    int n = 0;
    for (const testsupport::EncodingCase& c : testsupport::EncodingCases(kText)) {
        for (const Answer answer : {Answer::Action, Answer::Alternate, Answer::Cancel}) {
            if (!c.told && answer != Answer::Action) continue;
            SCOPED_TRACE(c.label + " answered " + std::to_string(int(answer)));
            const std::string path = writeText("text" + std::to_string(n++) + ".txt", c.bytes);
            const size_t before = windowCount();
            prompts_.shown.clear();
            prompts_.answerFile(platform::FileChoice{path, c.row});
            if (c.told) prompts_.answerDialog(answer);
            main().OpenFileText2();
            QApplication::processEvents();
            EXPECT_TRUE(prompts_.answers.empty());
            const std::vector<std::string> asked = prompts_.cautions();
            if (!c.told) {
                EXPECT_TRUE(asked.empty());
            } else {
                ASSERT_EQ(asked, std::vector<std::string>{testsupport::EncodingQuestion(c)});
                const platform::ScriptedPrompts::Shown& q = prompts_.shown.back();
                const std::string keep = buttonName(testsupport::kPanelRowEncodings[size_t(c.row)]) + "で開く";
                if (c.likely.empty()) EXPECT_EQ(q.buttons, (std::vector<std::string>{"キャンセル", keep}));
                else EXPECT_EQ(q.buttons, (std::vector<std::string>{keep, "キャンセル", buttonName(c.likely) + "で開く"}));
                EXPECT_FALSE(q.cancelIsDefault);  // Return opens it as it looks
                EXPECT_EQ(q.parent, &main());
            }
            if (answer == Answer::Cancel) {
                EXPECT_EQ(windowCount(), before);
                continue;
            }
            ASSERT_EQ(windowCount(), before + 1);
            EXPECT_EQ(last().title(), "text" + std::to_string(n - 1));
            EXPECT_FALSE(last().pChanged);
            const std::string text = last().text();
            EXPECT_TRUE(validUtf8(text));
            // Opened in its own encoding, or the one it looks like: the text
            // as written; kept in another row's: something else.
            const std::string written = TextEnco::gEncText(c.bytes, c.likely.empty() ? testsupport::kPanelRowEncodings[size_t(c.row)] : c.likely, "UTF-8");
            if (answer == Answer::Action && !c.label.starts_with("damaged")) {
                EXPECT_EQ(text, c.label.starts_with("ASCII") ? written : kRead);
            }
            if (answer == Answer::Alternate) EXPECT_NE(text, kRead);
        }
    }
    EXPECT_TRUE(prompts_.messageBoxes().empty());
}

// The same as a user meets it: the row picked in the panel's pop-up, the
// file named, Return; the question, where one comes, answered with Return.
// What opens is the text as written, or the row's reading where that is a
// text too; every other reading that is a text has a button of its own.
TEST_F(OpenTextTest, ReturnOpensEachTextAsWrittenThroughEveryRow) {
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    ASSERT_TRUE(testsupport::showActive(&main()));
    int n = 0;
    for (const testsupport::ReturnCase& c : testsupport::ReturnCases("会議室の予定です。\n")) {
        SCOPED_TRACE(c.label);
        const std::string path = writeText("memo" + std::to_string(n++) + ".txt", c.bytes);
        const size_t before = windowCount();
        main().OpenFileText2();
        const testsupport::OpenPanelKeys met =
            testsupport::openThroughPanelByKeys(&main(), c.row, QString::fromStdString(path));
        ASSERT_TRUE(met.panelShown);
        EXPECT_EQ(!met.question.isEmpty(), c.asked) << met.question.toStdString();
        if (c.asked) {
            EXPECT_EQ(met.defaultButton.toStdString(), buttonName(c.byDefault) + "で開く");
            for (const std::string& other : c.otherButtons)
                EXPECT_TRUE(met.buttons.contains(QString::fromStdString(buttonName(other) + "で開く"))) << other;
            EXPECT_EQ(met.buttons.size(), qsizetype(c.otherButtons.size() + 2));  // with the default and キャンセル
        }
        ASSERT_EQ(windowCount(), before + 1);
        // The window ends the last line with a line feed as every other.
        EXPECT_EQ(last().text(), c.opened.ends_with('\n') ? c.opened : c.opened + "\n");
    }
    platform::setPrompts(&prompts_);
}

TEST_F(OpenTextTest, LinesEndInOneLineFeedEach) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", "\n"},
        {"\n", "\n"},
        {"a", "a\n"},
        {"a\r\nb\rc\n", "a\nb\nc\n"},
        {"a\n\n", "a\n\n"},
        {"\xEF\xBB\xBF" "bom\n", "bom\n"},
    };
    for (const auto& c : cases) {
        const std::string path = writeText("lines.txt", c.bytes);
        openThroughPanel(path, 0);
        EXPECT_EQ(last().text(), c.text) << c.bytes;  // the window drops the mark
    }
}

TEST_F(OpenTextTest, ACancelledPanelOrAnUnreadableFileOpensNoWindow) {
    prompts_.answerFile(std::nullopt);
    main().OpenFileText2();
    QApplication::processEvents();
    EXPECT_EQ(windowCount(), 0u);
    EXPECT_TRUE(prompts_.messageBoxes().empty()) << prompts_.messageBoxes().front();

    // Nothing there: the message box with the path.
    const std::string missing = (out_ / "gone.txt").string();
    openThroughPanel(missing, 0);
    EXPECT_EQ(windowCount(), 0u);
    EXPECT_EQ(prompts_.messageBoxes(), std::vector<std::string>{kNotOpened + missing});

    // Something there that does not read: told over the window with its
    // cause, in the user's words.
    const std::string folder = (out_ / "folder.txt").string();
    fs::create_directories(folder);
    const std::string locked = writeText("locked.txt", "秘密\n");
    const std::string pipe = (out_ / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // never opened: reading it would wait
    platform::setReadErrorHook([locked](const fs::path& p) { return p.string() == locked ? EACCES : 0; });
    const struct {
        std::string path, name, cause;
    } cases[] = {
        {locked, "locked.txt", "アクセス権がありません。"},
        {folder, "folder.txt", "ファイルではなくフォルダです。"},
        {pipe, "pipe.txt", "装置やパイプなど、通常のファイルではない項目です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.shown.clear();
        openThroughPanel(c.path, 0);
        EXPECT_EQ(windowCount(), 0u);
        ASSERT_EQ(prompts_.cautions(), std::vector<std::string>{"「" + c.name + "」を読み込めませんでした。"});
        EXPECT_EQ(prompts_.shown.back().explanation, c.cause);
        EXPECT_EQ(prompts_.shown.back().parent, &main());
    }
    platform::setReadErrorHook(nullptr);
    EXPECT_TRUE(prompts_.messageBoxes().empty());
}

TEST_F(OpenTextTest, TheMenuCommandAndTheToolbarItemOpenThePanel) {
    const std::string path = writeText("memo.txt", "メモ\n");
    prompts_.answerFile(platform::FileChoice{path, 0});
    EXPECT_TRUE(shell::MenuBar1::Instance().Dispatch("FileOpenText", &main()));
    QApplication::processEvents();
    ASSERT_EQ(windowCount(), 1u);
    EXPECT_EQ(last().title(), "memo");
    EXPECT_EQ(shell::Win()->Item(8)->Text(), "memo");

    main().show();
    QApplication::processEvents();
    chrome::SegmentedControl* button = main().ToolbarItemGetButton(zovozazor::Window1::kTagOpenText);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabledForSegment(0));
    prompts_.answerFile(platform::FileChoice{path, 0});
    button->click();
    QApplication::processEvents();
    EXPECT_EQ(windowCount(), 2u);
    EXPECT_TRUE(main().pEnabled[1]);
    EXPECT_TRUE(main().pEnabled[2]);
}

// ---- iCalendar files ----------------------------------------------------------------------

namespace {

std::string icalFixture(const std::string& name) { return std::string(QM_TEST_DATA_DIR) + "/ical/" + name; }

size_t occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

} // namespace

TEST_F(OpenTextTest, AFoldInsideACharacterReachesTheWindowWhole) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"SUMMARY:\xE7\x87\x83\xE3\x81\r\n \x88\xE3\x82\x8B\r\n", "SUMMARY:燃える\n"},
        {"SUMMARY:\xE6\r\n \x97\xA5\xE6\x9C\xAC\n", "SUMMARY:日本\n"},
        {"SUMMARY:\xE6\x97\n \xA5\n", "SUMMARY:日\n"},
        {"A:ab\r\n cd\r\n", "A:ab\n cd\n"},  // a fold between whole characters stays
    };
    for (const auto& c : cases) {
        openThroughPanel(writeText("split.ics", c.bytes), 0);
        EXPECT_EQ(last().text(), c.text) << c.bytes;
    }
}

// A Shift JIS calendar under the panel's first row (UTF-8) is told before it
// opens; taken in Shift JIS, its titles reach the document whole.
TEST_F(OpenTextTest, AShiftJisCalendarUnderTheUtf8RowIsToldAndItsTitlesComeWhole) {
    const std::string calendar = TextEnco::gEncText(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240503\r\nSUMMARY:定例会議（東京本社）\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n",
        "UTF-8", "Shift-JIS");
    prompts_.answerFile(platform::FileChoice{writeText("予定.ics", calendar), 0});
    prompts_.answerDialog(platform::DialogResult::Action);
    main().OpenFileText2();
    QApplication::processEvents();
    EXPECT_EQ(prompts_.cautions(), std::vector<std::string>{"このテキストは「日本語（Shift JIS）」で書かれているようです。"});
    EXPECT_EQ(prompts_.shown.back().explanation, "選んだ「Unicode（UTF-8）」では読めない文字があります。");
    ASSERT_EQ(windowCount(), 1u);
    home_.notebookPrefFolder(true);  // where the scratch file goes
    answerICalDlg([](importer::iCalDlg& d) {
        d.RadioButton1()->click();
        d.PushButton2()->click();
    });
    prompts_.answerSave(target("予定.qmcs"));
    ASSERT_EQ(last().PutBin(last().text()), importer::Window2::PutBinResult::Written);
    const std::string cards = zovozazor::Window1::GetBin_Card(platform::FolderItem(target("予定.qmcs")));
    EXPECT_NE(cards.find("\n定例会議（東京本社）\n"), std::string::npos) << cards;
    EXPECT_EQ(cards.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(OpenTextTest, AnOpenedICalendarFileBecomesADocumentOfEitherKindThatTheMainWindowShows) {
    struct Title {
        std::string text;
        size_t pages, items;  // how often the card text and the board text hold it
    };
    const struct {
        const char* file;
        std::vector<Title> titles;
    } files[] = {
        {"webcal_allday_weekly_alarm.ics", {{"プール教室", 1, 8}, {"燃えるごみの日（地域の集積所へ朝８時までに出す）", 1, 1}}},
        {"desktop_zoned_weekly_count.ics", {{"Team sync", 1, 4}}},
        {"server_monthly_nth_until.ics", {{"Board meeting", 1, 6}}},
        // A birthday from 1980: a card's page on its first date from 1995 on,
        // a board's item on every one; one on 29 February only in the 11
        // leap years.
        {"birthdays_lf.ics", {{"山田 花子の誕生日", 1, 45}, {"閏 太郎の誕生日", 1, 11}, {"Alexの誕生日", 1, 39}}},
        {"recurrence_id_exdate.ics", {{"ヨガ\n", 1, 3}, {"ヨガ（火曜に変更）", 1, 1}}},
    };
    home_.notebookPrefFolder(true);  // where the scratch file goes
    int saved = 0;
    for (const auto& f : files) {
        openThroughPanel(icalFixture(f.file), 0);
        importer::Window2& w = last();
        for (const bool board : {false, true}) {
            SCOPED_TRACE(std::string(f.file) + (board ? " as a board" : " as cards"));
            answerICalDlg([board](importer::iCalDlg& d) {
                (board ? d.RadioButton2() : d.RadioButton1())->click();
                d.PushButton2()->click();
            });
            const std::string path = target("doc" + std::to_string(++saved) + (board ? ".qmbs" : ".qmcs"));
            prompts_.answerSave(path);
            ASSERT_EQ(w.PutBin(w.text()), importer::Window2::PutBinResult::Written);
            main().CngBinToText(path, zovozazor::Window1::MakeListKind(platform::FolderItem(path)));
            const std::string shown = main().EditField1()->toPlainText().toStdString();
            EXPECT_EQ(occurrences(shown, "\xEF\xBF\xBD"), 0u);  // no character lost to a fold
            for (const Title& t : f.titles) EXPECT_EQ(occurrences(shown, t.text), board ? t.items : t.pages) << t.text;
        }
    }
}
