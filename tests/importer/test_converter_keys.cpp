// The converter window driven from the keyboard and while it converts:
// Escape stops only a conversion that is running, and stops it with nothing
// written while the window goes on handling its events, in every phase of
// the conversion, and says so; another conversion, a close and a quit asked
// for meanwhile are refused with the reason;
// a line break typed with Shift+Return is a line end for the readers; a
// text of more cards than a document holds, or of a document whose text
// would be too large to show, is refused.
#include "support/converterfixture.h"

#include "carddoc/carddb.h"
#include "chrome/cocoatoolbar2.h"
#include "chrome/toolbar.h"
#include "foundation/attributedstring.h"
#include "shell/app.h"
#include "support/loweredceiling.h"
#include "support/savedialogkeys.h"
#include "support/widgetcheck.h"

#include <QClipboard>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace fs = std::filesystem;
using convtest::ConverterTest;
using importer::Window2;
using Result = Window2::PutBinResult;

namespace {

constexpr const char* kBoardText = "2024\t3\t3\nひな祭り。\n\n";
constexpr const char* kICalEvent =
    "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240503\r\nSUMMARY:会議\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
constexpr const char* kNoTimeZones = "タイムゾーンファイルが見つかりませんでした。";
constexpr const char* kBusy = "書類に変換している途中のため、変換できません。";
constexpr const char* kNoClose = "書類に変換している途中のため、ウインドウを閉じられません。";
constexpr const char* kStopHint = "変換を中止するには、変換中のウインドウでescキーを押して下さい。";
constexpr const char* kStopped = "変換を中止しました。";
constexpr const char* kNothingWritten = "書類は書き出していません。";

// A caution as the user met it: over which window, saying what.
struct Caution {
    QWidget* parent;
    std::string text, explanation;
    friend bool operator==(const Caution&, const Caution&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Caution& c) {
        return os << c.parent << " " << c.text << " / " << c.explanation;
    }
};

// The cautions shown from index `from` on, less the missing time-zone
// table's (every calendar conversion here runs without one).
std::vector<Caution> cautionsSince(const convtest::RecordingPrompts& prompts, size_t from) {
    std::vector<Caution> out;
    for (size_t i = from; i < prompts.shown.size(); ++i) {
        const auto& s = prompts.shown[i];
        if (s.kind == platform::ScriptedPrompts::Kind::Dialog && s.text != kNoTimeZones)
            out.push_back({static_cast<QWidget*>(s.parent), s.text, s.explanation});
    }
    return out;
}

// The window's one toolbar button, clicked.
void clickConvert(Window2& w) {
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&w);
    ASSERT_TRUE(toolbar && !toolbar->items().isEmpty());
    auto* button = qobject_cast<chrome::SegmentedControl*>(toolbar->items().first()->view());
    ASSERT_NE(button, nullptr);
    button->click();
}

} // namespace

TEST_F(ConverterTest, EscapeWithNothingRunningLeavesTheNextConversionsAlone) {
    home_.notebookPrefFolder(true);  // where the scratch file goes
    Window2& w = open("calendar.ics", kICalEvent);
    w.showWindow();
    w.EditField1()->setFocus();
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));  // "実行" on the stored kind
    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 1;

    // Escape to dismiss nothing, then the toolbar button.
    QTest::keyClick(w.EditField1(), Qt::Key_Escape);
    prompts_.answerSave(target("after.qmbs"));
    clickConvert(w);
    EXPECT_GT(fs::file_size(target("after.qmbs")), 0u);

    // Again, then the close question's "保存" converts as well.
    QTest::keyClick(w.EditField1(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w.EditField1(), "X-NOTE:typed");
    QTest::keyClick(w.EditField1(), Qt::Key_Escape);
    ASSERT_TRUE(w.pChanged);
    prompts_.answerDialog(platform::DialogResult::Action);
    prompts_.answerSave(target("closing.qmbs"));
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_GT(fs::file_size(target("closing.qmbs")), 0u);
    for (const std::string& c : prompts_.cautions())
        EXPECT_NE(c, "イベントが見つからないので、ボードを生成できません。");
    EXPECT_TRUE(prompts_.messageBoxes().empty());
}

TEST_F(ConverterTest, AShiftReturnTypedInTheTextIsALineEnd) {
    Window2& w = open("typed.txt", "メモ\tリマインダに表示しない");
    w.showWindow();
    w.EditField1()->setFocus();
    QTest::keyClick(w.EditField1(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.EditField1(), Qt::Key_Return, Qt::ShiftModifier);
    for (const char* line : {"shopping", "milk", ""}) {
        QTest::keyClicks(w.EditField1(), line);
        QTest::keyClick(w.EditField1(), Qt::Key_Return, Qt::ShiftModifier);
    }
    QTest::keyClicks(w.EditField1(), "eggs");
    QTest::keyClick(w.EditField1(), Qt::Key_Return);  // an ordinary one
    QTest::keyClick(w.EditField1(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.text(), "メモ\tリマインダに表示しない\nshopping\nmilk\n\neggs\n\n");

    prompts_.answerSave(target("typed.qmcs"));
    clickConvert(w);
    CardDB doc;
    doc.pPath = target("typed.qmcs");
    ASSERT_TRUE(doc.CheckPasswd());
    doc.InitAppClass(true, false);
    ASSERT_EQ(doc.PagesToShow(), 1);
    EXPECT_EQ(doc.pPage[0].at(CardPage::pgTitle).toText(), "shopping");
    EXPECT_EQ(AttributedString::gAttrStringText(doc.pPage[0].at(CardPage::pgAttrText).attrText()), "milk\n\neggs");
}

// Only line breaks become line ends: the noncharacters U+FDD0 and U+FDD1,
// which Qt's text document would take for frame marks and break the line
// at, pass unchanged: into the window, through typing beside them, a
// deletion and its undo, a copy and paste, and into the document written.
TEST_F(ConverterTest, OnlyLineBreaksBecomeLineEndsNoncharactersPassUnchanged) {
    const std::string header = "メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t";
    Window2& w = open("odd.txt", header + "\r\n題\u2028本文\uFDD0一\uFDD1二\u2029三\r四");
    const std::string unified = header + "\n題\n本文\uFDD0一\uFDD1二\n三\n四";
    EXPECT_EQ(w.text(), unified);
    ASSERT_TRUE(testsupport::showActive(&w));
    QPlainTextEdit* area = w.EditField1();
    area->setFocus();
    const auto after = [area](const QString& what) {
        QTextCursor c = area->document()->find(what);
        ASSERT_FALSE(c.isNull()) << what.toStdString();
        c.clearSelection();
        area->setTextCursor(c);
    };

    // Typed right after a noncharacter, and before one.
    after(QStringLiteral("本文"));
    QTest::keyClick(area, Qt::Key_Right);  // past U+FDD0
    QTest::keyClicks(area, "x");
    QTest::keyClick(area, Qt::Key_Left);
    QTest::keyClick(area, Qt::Key_Left);
    QTest::keyClicks(area, "y");
    EXPECT_EQ(w.text(), header + "\n題\n本文y\uFDD0x一\uFDD1二\n三\n四");
    // Deleted with the keys, then back with Ctrl+Z.
    QTest::keyClick(area, Qt::Key_Delete);
    EXPECT_EQ(w.text(), header + "\n題\n本文yx一\uFDD1二\n三\n四");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.text(), header + "\n題\n本文y\uFDD0x一\uFDD1二\n三\n四");

    // The line copied (Shift+End, Ctrl+C) and pasted at the end (Ctrl+End, Ctrl+V).
    after(QStringLiteral("題"));
    QTest::keyClick(area, Qt::Key_Down);
    QTest::keyClick(area, Qt::Key_Home);
    QTest::keyClick(area, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "本文y\uFDD0x一\uFDD1二");
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    const std::string edited = header + "\n題\n本文y\uFDD0x一\uFDD1二\n三\n四\n本文y\uFDD0x一\uFDD1二";
    EXPECT_EQ(w.text(), edited);

    // The document written holds them in its page's text.
    prompts_.answerSave(target("odd.qmcs"));
    clickConvert(w);
    CardDB doc;
    doc.pPath = target("odd.qmcs");
    ASSERT_TRUE(doc.CheckPasswd());
    doc.InitAppClass(true, false);
    ASSERT_EQ(doc.PagesToShow(), 1);
    EXPECT_EQ(doc.pPage[0].at(CardPage::pgTitle).toText(), "題");
    EXPECT_EQ(AttributedString::gAttrStringText(doc.pPage[0].at(CardPage::pgAttrText).attrText()),
              "本文y\uFDD0x一\uFDD1二\n三\n四\n本文y\uFDD0x一\uFDD1二");
}

namespace {

// Counts the paints a widget gets while a conversion runs.
class PaintsDuringConversion : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && Window2::conversionRunning()) ++count;
        return false;
    }
};

} // namespace

TEST_F(ConverterTest, EscapeStopsARunningConversionWhileTheWindowKeepsHandlingItsEvents) {
    home_.notebookPrefFolder(true);
    std::string calendar = "BEGIN:VCALENDAR\r\n", board, cards;
    for (int i = 0; i < 200; ++i) {
        calendar += "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:199501" + std::to_string(10 + i % 18) +
                    "\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:s\r\nEND:VEVENT\r\n";
        board += "2024\t5\t" + std::to_string(1 + i % 28) + "\nitem\n\n";
        cards += "メモ\tリマインダに表示しない\ntitle\nbody\n\n";
    }
    calendar += "END:VCALENDAR\r\n";
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));
    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 1;
    Window2& other = open("other.txt", kBoardText);
    const struct {
        const std::string& text;
        const char* file;
    } conversions[] = {{calendar, "calendar.qmbs"}, {board, "board.qmbs"}, {cards, "cards.qmcs"}};
    for (const auto& c : conversions) {
        Window2& w = open("long.txt", c.text);
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(testsupport::showActive(&w));
        w.EditField1()->setFocus();
        PaintsDuringConversion paints;
        w.EditField1()->viewport()->installEventFilter(&paints);
        w.EditField1()->viewport()->update();
        const size_t savesBefore = prompts_.saveSpecs.size();
        const size_t shownBefore = prompts_.shown.size();
        // What a user does while it runs: the other window's button, this
        // window's close box and Ctrl+W, then Escape.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(Window2::conversionRunning());
            clickConvert(other);
            w.close();
            QTest::keyClick(w.EditField1(), Qt::Key_W, Qt::ControlModifier);
            QTest::keyClick(w.EditField1(), Qt::Key_Escape);
        });
        const std::string file = target(c.file);
        prompts_.answerSave(file);
        clickConvert(w);
        EXPECT_FALSE(Window2::conversionRunning());
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(prompts_.saveSpecs.size(), savesBefore + 1);  // the other button converted nothing
        EXPECT_TRUE(w.isVisible());                             // nor did the close box close
        EXPECT_GT(paints.count, 0);
        EXPECT_TRUE(prompts_.messageBoxes().empty());
        // Each refusal said why, and the stop said that nothing was written.
        EXPECT_EQ(cautionsSince(prompts_, shownBefore), (std::vector<Caution>{
                                                             {&other, kBusy, kStopHint},
                                                             {&w, kNoClose, kStopHint},
                                                             {&w, kNoClose, kStopHint},
                                                             {&w, kStopped, kNothingWritten},
                                                         }));

        // The next conversion runs whole, without a word.
        const size_t wholeFrom = prompts_.shown.size();
        prompts_.answerSave(file);
        clickConvert(w);
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(cautionsSince(prompts_, wholeFrom).empty());
    }
}

TEST_F(ConverterTest, CardTextOfMoreCardsThanADocumentHoldsIsRefusedWithAMessage) {
    std::string text;
    for (int64_t i = 0; i <= CardDB::kMaxPages; ++i) text += "メモ\t\n";
    Window2& w = open("many.txt", text);
    prompts_.answerSave(target("many.qmcs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Refused);
    EXPECT_EQ(prompts_.cautions(), std::vector<std::string>{"カードが多すぎるため、変換できません。"});
    EXPECT_EQ(prompts_.shown.back().explanation, "1つの書類に入るカードは65535枚までです。テキストを分けて変換して下さい。");
    EXPECT_FALSE(fs::exists(target("many.qmcs")));
}

// A document whose text the main window could not show (past the ceiling,
// lowered here) is refused with a caution, nothing written: for iCalendar
// items that share one description as for plain card and board text. The
// same conversions are written once the ceiling is back.
TEST_F(ConverterTest, ADocumentWhoseTextWouldBeTooLargeToShowIsNotWritten) {
    home_.notebookPrefFolder(true);  // where the scratch file goes
    const std::string weekly =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240503\r\nRRULE:FREQ=WEEKLY;COUNT=20\r\n"
        "SUMMARY:会議\r\nDESCRIPTION:" + std::string(1000, 'x') + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::string cardText, boardText;
    for (int day = 1; day <= 20; ++day) {
        cardText += "メモ\t\n題 " + std::to_string(day) + "\n" + std::string(100, 'y') + "\n\n";
        boardText += "2024\t3\t" + std::to_string(day) + "\n" + std::string(100, 'z') + "\n\n";
    }
    const struct {
        const char* file;
        std::string text;
        int icsKind;  // the stored iCalendar kind: 0 card, 1 board
    } cases[] = {
        {"weekly-board.qmbs", weekly, 1},
        {"weekly-card.qmcs", weekly, 0},
        {"cards.qmcs", cardText, 0},
        {"board.qmbs", boardText, 0},
    };
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));  // "実行" on the stored kind
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Globals::gPrefEx[Globals::gPrefEx_IcsKind] = c.icsKind;
        Window2& w = open("source.txt", c.text);
        {
            const testsupport::LoweredCeiling lowered(1000);
            prompts_.answerSave(target(c.file));
            EXPECT_EQ(w.PutBin(w.text()), Result::Refused);
            EXPECT_EQ(prompts_.cautions().back(), "書類のテキストが64MBを超えるため、書類を作りませんでした。");
            EXPECT_EQ(prompts_.shown.back().explanation, kNothingWritten);
            EXPECT_FALSE(fs::exists(target(c.file)));
        }
        {
            // A file at the target is left as it was, and the caution says so.
            const testsupport::LoweredCeiling lowered(1000);
            ASSERT_TRUE(platform::writeFileAtomic(platform::FolderItem(target(c.file)), "earlier"));
            prompts_.answerSave(target(c.file));
            EXPECT_EQ(w.PutBin(w.text()), Result::Refused);
            EXPECT_EQ(prompts_.shown.back().explanation, std::string("「") + c.file + "」は元のままです。");
            EXPECT_EQ(platform::readFile(platform::FolderItem(target(c.file))), "earlier");
            fs::remove(target(c.file));
        }
        prompts_.answerSave(target(c.file));
        EXPECT_EQ(w.PutBin(w.text()), Result::Written);
        EXPECT_TRUE(fs::exists(target(c.file)));
    }
}

// A block the user ends without its blank line keeps its last line: lines
// typed at the end of the text (with or without a last Return) and a blank
// line deleted between two blocks. The text as the program writes it
// converts back unchanged. Each document is read back as the main window
// shows it.
TEST_F(ConverterTest, ABlockWithoutItsBlankLineKeepsItsLastLine) {
    const std::string memo = "メモ\tリマインダに表示しない\t2024.6.1 / 7:0:0\t2024.6.1 / 7:0:0\n";
    const std::string board = "2024\t3\t3\nひな祭り。\n\n2024\t5\t5\nこどもの日\n\n";
    const std::string cards = memo + "買い物\n牛乳\n\n" + memo + "宿題\n算数\n\n";
    using Keys = std::function<void(QPlainTextEdit*)>;
    const Keys none = [](QPlainTextEdit*) {};
    // Backspace at the end takes the closing blank line; then a line typed.
    auto typedAtEnd = [](const char* line, bool returnAfter) {
        return [=](QPlainTextEdit* e) {
            QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, line);
            if (returnAfter) QTest::keyClick(e, Qt::Key_Return);
        };
    };
    // A new day typed after the last item, its one line closed by Return.
    const Keys newDay = [](QPlainTextEdit* e) {
        QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
        for (const char* field : {"2024", "6"}) {
            QTest::keyClicks(e, field);
            QTest::keyClick(e, Qt::Key_Tab);
        }
        QTest::keyClicks(e, "6");
        QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClicks(e, "added");
        QTest::keyClick(e, Qt::Key_Return);
    };
    // The blank line after the first block, deleted with Backspace from the
    // start of the line below it.
    auto blankLineDeleted = [](int blankLine) {
        return [=](QPlainTextEdit* e) {
            QTest::keyClick(e, Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < blankLine; ++i) QTest::keyClick(e, Qt::Key_Down);
            QTest::keyClick(e, Qt::Key_Backspace);
        };
    };
    const struct {
        const char* file;
        const std::string& text;
        Keys keys;
        std::string readBack;
    } cases[] = {
        {"board.qmbs", board, none, board},
        {"board-end.qmbs", board, typedAtEnd("added", true), "2024\t3\t3\nひな祭り。\n\n2024\t5\t5\nこどもの日\nadded\n\n"},
        {"board-middle.qmbs", board, blankLineDeleted(3), board},
        {"board-new-day.qmbs", board, newDay, board + "2024\t6\t6\nadded\n\n"},
        {"cards.qmcs", cards, none, cards},
        {"cards-end.qmcs", cards, typedAtEnd("eggs", false), memo + "買い物\n牛乳\n\n" + memo + "宿題\n算数\neggs\n\n"},
        {"cards-middle.qmcs", cards, blankLineDeleted(4), cards},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Window2& w = open("typed.txt", c.text);
        w.showWindow();
        w.EditField1()->setFocus();
        c.keys(w.EditField1());
        prompts_.answerSave(target(c.file));
        clickConvert(w);
        const platform::FolderItem file(target(c.file));
        const bool card = std::string(c.file).ends_with(".qmcs");
        EXPECT_EQ(card ? zovozazor::Window1::GetBin_Card(file) : zovozazor::Window1::GetBin_Board(file), c.readBack);
    }
    EXPECT_TRUE(prompts_.cautions().empty());
    EXPECT_TRUE(prompts_.messageBoxes().empty());
}

// The calendar's events ask for more cards than a card document holds (a
// weekly event on every weekday is a card per weekday): refused with the
// card text's message, nothing written. A board takes them.
TEST_F(ConverterTest, ACalendarOfMoreEventsThanACardHoldsIsRefusedForACard) {
    home_.notebookPrefFolder(true);  // where the scratch file goes
    std::string calendar = "BEGIN:VCALENDAR\r\n";
    const std::string event = "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240503\r\n"
                              "RRULE:FREQ=WEEKLY;COUNT=7;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\nSUMMARY:s\r\nEND:VEVENT\r\n";
    for (int64_t i = 0; i <= CardDB::kMaxPages / 7; ++i) calendar += event;
    calendar += "END:VCALENDAR\r\n";
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));  // "実行" on the stored kind
    Window2& w = open("many.ics", calendar);

    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 0;
    prompts_.answerSave(target("many.qmcs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Refused);
    EXPECT_EQ(prompts_.cautions().back(), "カードが多すぎるため、変換できません。");
    EXPECT_EQ(prompts_.shown.back().explanation, "1つの書類に入るカードは65535枚までです。テキストを分けて変換して下さい。");
    EXPECT_FALSE(fs::exists(target("many.qmcs")));

    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 1;
    prompts_.answerSave(target("many.qmbs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Written);
    EXPECT_TRUE(fs::exists(target("many.qmbs")));
}

namespace {

// Presses Escape in the window once its conversion reaches a phase: a timer
// without delay runs each time the window handles its events.
class EscapeInPhase {
public:
    EscapeInPhase(Window2& w, importer::RunPhase phase) {
        QObject::connect(&timer_, &QTimer::timeout, [this, &w, phase] {
            if (w.runningPhase() != phase) return;
            seen = true;
            timer_.stop();
            QTest::keyClick(w.EditField1(), Qt::Key_Escape);
        });
        timer_.start(0);
    }
    bool seen = false;

private:
    QTimer timer_;
};

} // namespace

// The size check of the new document's text and its save handle the
// window's events as the reading does: Escape in either stops the
// conversion, the earlier file at the target stays as it was and the
// caution says so.
TEST_F(ConverterTest, EscapeInTheSizeCheckOrTheSaveStopsWithTheOldFileKept) {
    home_.notebookPrefFolder(true);  // where the scratch file goes
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));
    const struct {
        const char* file;
        std::string text;
        int icsKind;  // the stored iCalendar kind: 0 card, 1 board
    } kinds[] = {
        {"cards.qmcs", "メモ\t\ntitle\nbody\n\n", 0},
        {"board.qmbs", kBoardText, 0},
        {"ical-card.qmcs", kICalEvent, 0},
        {"ical-board.qmbs", kICalEvent, 1},
    };
    for (const auto& k : kinds) {
        for (const importer::RunPhase phase : {importer::RunPhase::Checking, importer::RunPhase::Saving}) {
            SCOPED_TRACE(std::string(k.file) + (phase == importer::RunPhase::Checking ? " checking" : " saving"));
            Globals::gPrefEx[Globals::gPrefEx_IcsKind] = k.icsKind;
            Window2& w = open("source.txt", k.text);
            w.showWindow();
            const std::string file = target(k.file);
            convtest::writeOld(file);
            EscapeInPhase escape(w, phase);
            const size_t shownBefore = prompts_.shown.size();
            prompts_.answerSave(file);
            clickConvert(w);
            EXPECT_TRUE(escape.seen);
            EXPECT_FALSE(Window2::conversionRunning());
            EXPECT_EQ(convtest::readAll(file), "old");
            EXPECT_TRUE(prompts_.messageBoxes().empty());
            EXPECT_EQ(cautionsSince(prompts_, shownBefore),
                      (std::vector<Caution>{{&w, kStopped, "「" + std::string(k.file) + "」は元のままです。"}}));
        }
    }
    for (const fs::directory_entry& e : fs::directory_iterator(out_))  // no temporary file left beside
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// Ctrl+Q in the main window while another window converts: the quit stops
// before any window closes or asks, the converting window comes forward
// with the reason, and Escape there stops the conversion. Once nothing
// runs, the same keys quit the ordinary way.
TEST_F(ConverterTest, AQuitWhileAConversionRunsStopsBeforeAnyWindowClosesAndSaysWhy) {
    shell::ResetApp();
    QWidget* mainWindow = main().widget();
    Window2& edited = open("edited.txt", kBoardText);
    ASSERT_TRUE(testsupport::showActive(&edited));
    QTest::keyClicks(edited.EditField1(), "x");
    ASSERT_TRUE(edited.pChanged);
    Window2& w = open("long.txt", kBoardText);
    w.show();
    ASSERT_TRUE(testsupport::showActive(mainWindow));
    prompts_.shown.clear();

    bool quitTried = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(w.converting());
        QTest::keyClick(mainWindow, Qt::Key_Q, Qt::ControlModifier);
        quitTried = true;
        EXPECT_FALSE(shell::App().quitRequested());
        for (QWidget* window : {mainWindow, static_cast<QWidget*>(&edited), static_cast<QWidget*>(&w)})
            EXPECT_TRUE(window->isVisible());
        // No window was asked about its edits.
        EXPECT_EQ(prompts_.cautions(), std::vector<std::string>{"書類に変換している途中のため、終了できません。"});
        EXPECT_EQ(prompts_.shown.back().explanation, "変換を中止するには、変換中のウインドウでescキーを押して下さい。");
        EXPECT_EQ(prompts_.shown.back().parent, &w);
        QTest::keyClick(w.EditField1(), Qt::Key_Escape);
    });
    const std::string file = target("board.qmbs");
    prompts_.answerSave(file);
    clickConvert(w);
    EXPECT_TRUE(quitTried);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(w.converting());
    EXPECT_TRUE(edited.isVisible() && w.isVisible() && mainWindow->isVisible());

    // Nothing runs now: the edited window asks ("保存しない") and the program quits.
    ASSERT_TRUE(testsupport::showActive(mainWindow));
    prompts_.answerDialog(platform::DialogResult::Alternate);
    QTest::keyClick(mainWindow, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(prompts_.answers.empty());
    EXPECT_TRUE(shell::App().quitRequested());
    EXPECT_FALSE(edited.isVisible() || w.isVisible());
    testsupport::clearPendingQuit();
    shell::ResetApp();
}
