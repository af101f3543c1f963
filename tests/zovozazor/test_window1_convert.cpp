// Documents of both kinds and both variants turned into text by selecting
// them in the list; the export of the shown text; the text handed on by a
// double click and by the open-document command.
#include "window1_fixture.h"

#include "boarddoc/boarddb.h"
#include "chrome/toolbar.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/heapusage.h"
#include "support/killedsave.h"
#include "support/otheruser.h"
#include "support/savedialogkeys.h"
#include "support/widgetcheck.h"
#include "platformui/qtprompts.h"
#include "shell/passdlg.h"

#include <QAbstractEventDispatcher>
#include <QDate>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTextDocumentFragment>
#include <QTextBlock>
#include <QTranslator>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

using w1test::RecordingWindow1;
using w1test::Window1Test;
namespace fs = std::filesystem;

namespace {

const std::string kNoInput = "入力ファイルを取得できませんでした。";
const std::string kRefused = "パスワードが一致しないため、書類を開けませんでした。";

const std::string kSerialCardText =
    "出来事\t2021\t5\t3\t一時停止なし\t未完了\t毎年\t繰り上げなし\t予告日数3日\t7\t2021.5.1 / 9:0:0\t2021.5.2 / 9:0:0\n"
    "会議\n議題:\n予算\n\n"
    "メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t\n覚え書き\n\n\n";

const std::string kContainerCardText =
    "出来事\t2021\t5\t3\t一時停止なし\t完了\t毎年\t繰り上げ日数2日\t予告日数12日\t4\t2021.5.3 / 9:5:0\t2021.5.4 / 10:0:0\n"
    "タイトル\n本文です。\n太字\n\n";

const std::string kContainerBoardText = "2021\t3\t5\nMeeting\n\n2020\t12\t24\nShopping\nDinner\n\n";
const std::string kSerialBoardText = "2022\t1\t2\n新年会\n\n2021\t12\t31\n大掃除\n\n終わり\n\n";

class ConvertTest : public Window1Test {
protected:
    void SetUp() override {
        Window1Test::SetUp();
        using testsupport::CardTextPage;
        ASSERT_TRUE(testsupport::WriteSerialCardDoc(
            platform::FolderItem(root_ / "card.qmcs"),
            {CardTextPage{"出来事\t2021\t5\t3\t一時停止なし\t未完了\t毎年\t繰り上げなし\t予告日数3日\t7\t2021.5.1 / "
                          "9:0:0\t2021.5.2 / 9:0:0",
                          "会議", platform::AttributedText(QStringLiteral("議題:\n予算"))},
             CardTextPage{"メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t", "覚え書き", platform::AttributedText()}}));
        ASSERT_TRUE(testsupport::WriteSerialCardDoc(
            platform::FolderItem(root_ / "locked.qmcs"),
            {CardTextPage{"メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t", "秘密", platform::AttributedText(QStringLiteral("中身"))}},
            "kagi"));

        testsupport::ContainerCardDoc card;
        testsupport::ContainerPage page;
        page.eventNumber = 4;
        page.modified = "2021.5.4 / 10:0:0";
        page.done = 1;
        page.repeat = 5;
        page.carryOver = 2;
        page.noticeDays = 12;
        page.title = "タイトル";
        page.styleData = Globals::gStyleGet(testsupport::SampleStyledBody("本文です。\n", "太字"));
        card.pages.push_back(page);
        ASSERT_TRUE(card.writeTo(platform::FolderItem(root_ / "card.qmc")));

        testsupport::ContainerBoardDoc board;
        board.addItem(2021, 3, 5, "Meeting").addItem(2020, 12, 24, "Shopping\nDinner");
        ASSERT_TRUE(board.writeTo(platform::FolderItem(root_ / "board.qmb")));
        ASSERT_TRUE(testsupport::WriteSerialBoard(platform::FolderItem(root_ / "board.qmbs"),
                                                  {{2022, 1, 2, "新年会"}, {2021, 12, 31, "大掃除\n\n終わり"}}));
        fs::create_directories(root_ / "folder");
        listFolder(root_);
    }

    // Clicks the row's name, as the user picks a document.
    void clickRow(RecordingWindow1& w, const std::string& name) {
        const int64_t r = rowNamed(w, name);
        ASSERT_GE(r, 0) << name;
        QTreeWidgetItem* item = w.Listbox1()->rowItem(r);
        w.Listbox1()->scrollToItem(item);
        QWidget* view = w.Listbox1()->viewport();
        const QPointF at = w.Listbox1()->visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }

    // Presses and releases the button at a point of the list's viewport.
    static void clickAt(RecordingWindow1& w, QPoint at) {
        QTest::mouseClick(w.Listbox1()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void select(RecordingWindow1& w, const std::string& name) {
        const int64_t r = rowNamed(w, name);
        ASSERT_GE(r, 0) << name;
        w.Listbox1()->setListIndex(r);
    }
};

// Every timer the window and its widgets have running fires now, as if
// its delay had passed: what they would do later shows without waiting.
void fireTimersOf(QWidget& window) {
    QList<QObject*> objects = window.findChildren<QObject*>();
    objects.push_back(&window);
    for (QObject* o : objects)
        for (const QAbstractEventDispatcher::TimerInfo& t : QAbstractEventDispatcher::instance()->registeredTimers(o)) {
            QTimerEvent e(t.timerId);
            QApplication::sendEvent(o, &e);
        }
}

// The widgets of one window that paint, by name, while it is alive.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == &window_)
            painted.push_back(QString::fromLatin1(o->metaObject()->className()) + "/" + o->objectName());
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

TEST_F(ConvertTest, AClickedRowLeavesTheWindowIdleOnceItsTextShows) {
    RecordingWindow1& w = openShown();
    clickRow(w, "card.qmcs");
    ASSERT_EQ(shownText(w), kSerialCardText);
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();

    PaintLog log(w);
    fireTimersOf(w);
    for (int turn = 0; turn < 10; ++turn) QApplication::processEvents();
    EXPECT_EQ(log.painted, QStringList());
}

TEST_F(ConvertTest, AClickedRowThatTheListCutsIsScrolledIntoView) {
    RecordingWindow1& w = openShown();
    zovozazor::DocList* list = w.Listbox1();
    // Room for a row and a half below the header.
    const int rowHeight = list->visualItemRect(list->rowItem(0)).height();
    list->resize(list->width(), list->header()->height() + 2 * list->frameWidth() + 3 * rowHeight / 2);
    QApplication::processEvents();
    const QRect view = list->viewport()->rect();
    const QRect cut = list->visualItemRect(list->rowItem(1));
    ASSERT_TRUE(view.intersects(cut));
    ASSERT_FALSE(view.contains(cut));

    clickAt(w, QPoint(cut.center().x(), cut.top() + 2));
    fireTimersOf(w);
    QApplication::processEvents();
    EXPECT_GT(view.intersected(list->visualItemRect(list->rowItem(1))).height(), view.intersected(cut).height());
}

TEST_F(ConvertTest, SelectingADocumentShowsItsTextAndEnablesExport) {
    RecordingWindow1& w = openShown();
    struct Case {
        const char* name;
        const std::string& text;
    } cases[] = {{"card.qmcs", kSerialCardText},
                 {"card.qmc", kContainerCardText},
                 {"board.qmb", kContainerBoardText},
                 {"board.qmbs", kSerialBoardText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.ToolbarItemEnabled(false, false, false, false);
        select(w, c.name);
        EXPECT_EQ(shownText(w), c.text);
        EXPECT_TRUE(w.pEnabled[1] && w.pEnabled[2] && w.pEnabled[5] && w.pEnabled[8]);
        EXPECT_TRUE(w.ToolbarItemGetButton(105)->isEnabledForSegment(0));
        EXPECT_TRUE(w.FileSaveText()->Enabled());
    }
    EXPECT_TRUE(prompts_.shown.empty());

    // The first row and folder rows empty the view and disable only export.
    for (const char* name : {"docs", "folder"}) {
        select(w, "card.qmcs");
        select(w, name);
        EXPECT_EQ(shownText(w), "") << name;
        EXPECT_TRUE(w.pEnabled[1] && w.pEnabled[2] && !w.pEnabled[5] && w.pEnabled[8]) << name;
        EXPECT_FALSE(w.FileSaveText()->Enabled());
    }
    // No selection: the same.
    select(w, "board.qmb");
    w.Listbox1()->setListIndex(-1);
    EXPECT_EQ(shownText(w), "");
    EXPECT_FALSE(w.pEnabled[5]);
}

// The view holds a block of lines to a paragraph: it draws them as a view
// holding a paragraph for each line draws them, and a triple click selects
// the line clicked with its break (a wrapped line whole) as it does there.
TEST_F(ConvertTest, TheViewDrawsAndSelectsLinesAsAParagraphForEachLineWould) {
    RecordingWindow1& w = openShown();
    select(w, "card.qmcs");
    QPlainTextEdit* view = w.EditField1();
    QPlainTextEdit lines;
    lines.setFont(view->font());
    lines.setPalette(view->palette());
    lines.setHorizontalScrollBarPolicy(view->horizontalScrollBarPolicy());
    lines.setVerticalScrollBarPolicy(view->verticalScrollBarPolicy());
    lines.setReadOnly(true);
    lines.resize(view->size());
    lines.setPlainText(QString::fromStdString(kSerialCardText));
    lines.show();
    QApplication::processEvents();
    ASSERT_GT(view->document()->lineCount() - view->document()->blockCount(), 0);  // lines share paragraphs
    EXPECT_EQ(view->viewport()->grab().toImage(), lines.viewport()->grab().toImage());

    // The header (wrapped over two rows of the view), the title, a line of
    // the body and the empty line that ends the page.
    for (int line : {0, 1, 2, 4}) {
        QTextCursor at(lines.document()->findBlockByNumber(line));
        const QPoint point = lines.cursorRect(at).center() + QPoint(4, 0);
        for (QPlainTextEdit* edit : {view, &lines}) {
            QTest::mouseDClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QTest::mousePress(edit->viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseRelease(edit->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        }
        EXPECT_EQ(view->textCursor().selection().toPlainText(), lines.textCursor().selection().toPlainText()) << line;
        EXPECT_EQ(view->textCursor().selection().toPlainText(), at.block().text() + u'\n') << line;
    }
    // A double click alone still selects a word.
    const QPoint word = lines.cursorRect(QTextCursor(lines.document()->findBlockByNumber(1))).center() + QPoint(4, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, word + QPoint(0, 40));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, word);
    EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("会議"));
}

TEST_F(ConvertTest, EveryConversionReadsTheDocumentAfresh) {
    RecordingWindow1& w = open();
    select(w, "board.qmbs");
    EXPECT_EQ(shownText(w), kSerialBoardText);
    ASSERT_TRUE(testsupport::WriteSerialBoard(platform::FolderItem(root_ / "board.qmbs"), {{2023, 4, 1, "changed"}}));
    select(w, "docs");
    select(w, "board.qmbs");
    EXPECT_EQ(shownText(w), "2023\t4\t1\nchanged\n\n");
}

// A row whose document gives no text (gone since the list was read, a 0-byte
// or unreadable file, a password cancelled or refused) empties the view and
// turns export off, so that Ctrl+T never writes another document's text
// under this one's name; the next document shown turns it on again.
TEST_F(ConvertTest, ARowThatGivesNoTextEmptiesTheViewAndTurnsExportOff) {
    w1test::writeFile(root_ / "empty.qmc", "");
    w1test::writeFile(root_ / "empty.qmbs", "");
    RecordingWindow1& w = openShown();
    const std::string unreadable = "この書類は読み込めません。";
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string told;
    } cases[] = {
        {"board.qmb", [&] { fs::remove(root_ / "board.qmb"); }, kNoInput + "\n" + platform::failureNote(ENOENT)},
        {"empty.qmc", [] {}, unreadable},
        {"empty.qmbs", [] {}, unreadable},
        {"locked.qmcs", [] {}, kRefused},  // the password prompt cancelled
        {"locked.qmcs", [&] { for (const char* p : {"a", "b", "c"}) prompts_.answerPassword(p); }, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(w, "card.qmcs");
        ASSERT_EQ(shownText(w), kSerialCardText);
        ASSERT_TRUE(w.pEnabled[5]);
        prompts_.shown.clear();
        c.arrange();
        clickRow(w, c.name);
        EXPECT_EQ(shownText(w), "");
        std::vector<std::string> told;
        for (const auto& shown : prompts_.shown)
            if (shown.kind != platform::ScriptedPrompts::Kind::Password) told.push_back(shown.text);
        EXPECT_EQ(told, std::vector<std::string>{c.told});
        EXPECT_TRUE(w.pEnabled[1] && w.pEnabled[2] && !w.pEnabled[5] && w.pEnabled[8]);
        EXPECT_FALSE(w.ToolbarItemGetButton(105)->isEnabledForSegment(0));

        // The shortcut asks for no file.
        prompts_.shown.clear();
        ASSERT_TRUE(testsupport::showActive(&w));
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        EXPECT_FALSE(w.FileSaveText()->Enabled());
        EXPECT_TRUE(prompts_.shown.empty());
    }

    // A document's text shown again: export is back.
    clickRow(w, "board.qmbs");
    EXPECT_EQ(shownText(w), kSerialBoardText);
    EXPECT_TRUE(w.pEnabled[5]);
    const fs::path out = root_ / "out.txt";
    prompts_.answerFile(platform::FileChoice{out.string(), 0});
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].explanation, "board.qmbs.txt");
    EXPECT_EQ(w1test::readAll(out), kSerialBoardText);

    // An empty path, or a relative one, converts nothing.
    prompts_.shown.clear();
    w.CngBinToText("", 32);
    EXPECT_EQ(shownText(w), kSerialBoardText);
    w.CngBinToText("card.qmcs", 32);
    EXPECT_EQ(prompts_.messageBoxes(), std::vector<std::string>{kNoInput + "\n" + platform::failureNote(ENOENT)});
    EXPECT_EQ(shownText(w), "");
}

TEST_F(ConvertTest, SerializedDocumentsThatDoNotReadAreToldNotShownAsEmpty) {
    const std::string card = w1test::readAll(root_ / "card.qmcs");
    const std::string board = w1test::readAll(root_ / "board.qmbs");
    w1test::writeFile(root_ / "empty.qmcs", "");
    w1test::writeFile(root_ / "cut.qmcs", card.substr(0, card.size() / 2));
    w1test::writeFile(root_ / "notes.qmcs", "出来事\t2021\t5\t3\n会議\n");
    w1test::writeFile(root_ / "a board.qmcs", board);
    w1test::writeFile(root_ / "empty.qmbs", "");
    w1test::writeFile(root_ / "cut.qmbs", board.substr(0, board.size() - 10));
    w1test::writeFile(root_ / "a card.qmbs", card);
    // Documents stored without pages or items read, and show nothing.
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(platform::FolderItem(root_ / "no pages.qmcs"), {}));
    ASSERT_TRUE(testsupport::WriteSerialBoard(platform::FolderItem(root_ / "no items.qmbs"), {}));
    RecordingWindow1& w = openShown();

    const std::string noArchive = "ファイルが壊れているか、書類として保存されたファイルではありません。";
    const struct {
        const char* name;
        std::string why;  // "" when the document reads
    } cases[] = {
        {"empty.qmcs", "ファイルが空です。"},
        {"cut.qmcs", noArchive},
        {"notes.qmcs", noArchive},
        {"a board.qmcs", "カードの書類として読める内容ではありません。"},
        {"empty.qmbs", "ファイルが空です。"},
        {"cut.qmbs", noArchive},
        {"a card.qmbs", "ボードの書類として読める内容ではありません。"},
        {"no pages.qmcs", ""},
        {"no items.qmbs", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(w, "card.qmcs");
        ASSERT_EQ(shownText(w), kSerialCardText);
        prompts_.shown.clear();
        clickRow(w, c.name);
        EXPECT_EQ(shownText(w), "");
        // A document that reads shows its (empty) text, which may be exported.
        EXPECT_EQ(w.pEnabled[5], c.why.empty());
        if (c.why.empty()) {
            EXPECT_TRUE(prompts_.shown.empty());
            continue;
        }
        ASSERT_EQ(prompts_.shown.size(), 1u);
        EXPECT_EQ(prompts_.shown[0].text, "この書類は読み込めません。");
        EXPECT_EQ(prompts_.shown[0].explanation, c.why);
    }
}

// A document the program cannot get at is told why, in the cause table's
// words, and is not called damaged: the user must not take a good file for
// a bad one. Root (which tests run as) reads anything: a file the user may
// not read is simulated through the platform's read hook, and a real one
// is tried as well where the tests run as another user.
TEST_F(ConvertTest, ADocumentThatCannotBeReadIsToldWhyNotCalledDamaged) {
    const std::string good = w1test::readAll(root_ / "card.qmcs");
    w1test::writeFile(root_ / "private.qmcs", good);
    RecordingWindow1& w = openShown();

    std::map<fs::path, int> simulated;  // read errors the platform simulates, by file
    platform::setReadErrorHook([&](const fs::path& p) {
        const auto found = simulated.find(p);
        return found == simulated.end() ? 0 : found->second;
    });
    const std::string unreadable = "この書類は読み込めません。";
    const struct {
        const char* name;
        std::function<void()> arrange;
        int error;
        bool messageBox;  // the list's own "no input file" message box, else a caution
    } cases[] = {
        {"card.qmcs", [&] { simulated[root_ / "card.qmcs"] = EACCES; }, EACCES, false},
        {"card.qmc", [&] { simulated[root_ / "card.qmc"] = EACCES; }, EACCES, false},
        {"board.qmb", [&] { simulated[root_ / "board.qmb"] = EIO; }, EIO, false},
        {"board.qmbs", [&] { simulated[root_ / "board.qmbs"] = EIO; }, EIO, false},
        {"board.qmbs", [&] { fs::remove(root_ / "board.qmbs"); fs::create_directory(root_ / "board.qmbs"); }, EISDIR,
         false},
        {"card.qmcs", [&] { fs::remove(root_ / "card.qmcs"); fs::create_symlink("card.qmcs", root_ / "card.qmcs"); },
         ELOOP, false},
        {"board.qmb", [&] { fs::remove(root_ / "board.qmb"); fs::create_symlink("nowhere", root_ / "board.qmb"); },
         ENOENT, false},
        {"card.qmc", [&] { fs::remove(root_ / "card.qmc"); }, ENOENT, true},
        // Mode 000: the real thing, where the user is not root.
        {"private.qmcs", [&] { fs::permissions(root_ / "private.qmcs", fs::perms::none); },
         ::geteuid() == 0 ? 0 : EACCES, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.error));
        clickRow(w, "locked.qmcs");  // a row whose prompt is cancelled: nothing shown
        simulated.clear();
        prompts_.shown.clear();
        c.arrange();
        clickRow(w, c.name);
        EXPECT_EQ(shownText(w), c.error == 0 ? kSerialCardText : "");
        EXPECT_EQ(w.pEnabled[5], c.error == 0);
        if (c.error == 0) continue;  // root reads a file of mode 000
        ASSERT_EQ(prompts_.shown.size(), 1u);
        const auto& told = prompts_.shown[0];
        if (c.messageBox) {
            EXPECT_EQ(told.kind, platform::ScriptedPrompts::Kind::MessageBox);
            EXPECT_EQ(told.text, kNoInput + "\n" + platform::failureNote(c.error));
        } else {
            EXPECT_EQ(told.kind, platform::ScriptedPrompts::Kind::Dialog);
            EXPECT_EQ(told.text, unreadable);
            EXPECT_EQ(told.explanation, platform::failureReason(c.error) + "。");
        }
    }
    platform::setReadErrorHook(nullptr);
    fs::permissions(root_ / "private.qmcs", fs::perms::owner_read | fs::perms::owner_write);

    // The open-document command tells the same.
    simulated.clear();
    platform::setReadErrorHook([&](const fs::path& p) { return p == root_ / "private.qmcs" ? EACCES : 0; });
    prompts_.shown.clear();
    prompts_.answerFile(platform::FileChoice{(root_ / "private.qmcs").string(), 0});
    w.OpenFileDoc();
    platform::setReadErrorHook(nullptr);
    ASSERT_EQ(prompts_.shown.size(), 2u);
    EXPECT_EQ(prompts_.shown[1].text, unreadable);
    EXPECT_EQ(prompts_.shown[1].explanation, platform::failureReason(EACCES) + "。");
}

// The view's plain text is Qt's rewrite of what it shows (a no-break space
// as a space; CR, CR LF, U+2028, U+2029 and U+FDD0 as LF): the export, from
// the keyboard and from the toolbar, and the double click hand over the
// document's own text, byte for byte.
TEST_F(ConvertTest, ExportAndDoubleClickHandOverTheDocumentsOwnText) {
    const std::string header = "メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t";
    const std::string body = "no\u00A0break\rCR\r\nCRLF\u2028LS\u2029PS\uFDD0end";
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(
        platform::FolderItem(root_ / "odd.qmcs"),
        {testsupport::CardTextPage{header, "題\u00A0名", platform::AttributedText(QString::fromStdString(body))}}));
    const std::string text = header + "\n題\u00A0名\n" + body + "\n\n";
    RecordingWindow1& w = openShown();
    clickRow(w, "odd.qmcs");
    ASSERT_NE(shownText(w), text);  // what the view's plain text would have given
    EXPECT_EQ(w.ShownText(), text);
    ASSERT_TRUE(testsupport::showActive(&w));

    const fs::path out = root_ / "out.txt";
    for (const bool fromToolbar : {false, true}) {
        SCOPED_TRACE(fromToolbar ? "toolbar" : "Ctrl+T");
        prompts_.answerFile(platform::FileChoice{out.string(), 0});
        if (fromToolbar) QTest::mouseClick(w.ToolbarItemGetButton(105), Qt::LeftButton);
        else QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(w1test::readAll(out), text);
        fs::remove(out);
    }

    QTreeWidgetItem* row = w.Listbox1()->rowItem(rowNamed(w, "odd.qmcs"));
    QTest::mouseDClick(w.Listbox1()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       w.Listbox1()->visualItemRect(row).center());
    ASSERT_EQ(w.opened.size(), 1u);
    EXPECT_EQ(w.opened[0].name, "odd.qmcs");
    EXPECT_EQ(w.opened[0].text, text);
}

// From the moment another row is picked (by mouse or key), the export
// command is off: also while that row's password prompt or message is up,
// so that nothing invites saving the text of the row left (the prompts are
// the program's own dialogs, answered from the keyboard).
TEST_F(ConvertTest, ExportIsOffWhileTheNextRowsPromptOrMessageIsUp) {
    testsupport::clearPendingQuit();
    fs::copy_file(root_ / "card.qmcs", root_ / "zz1.qmcs");
    w1test::writeFile(root_ / "zz2.qmcs", "");  // told: the file is empty
    RecordingWindow1& w = openShown();
    ASSERT_EQ(rowNamed(w, "zz2.qmcs"), rowNamed(w, "zz1.qmcs") + 1);
    shell::PassDlgPrompts real;
    platform::setPrompts(&real);

    struct Seen {
        bool prompt = false, exportOn = true, buttonOn = true, menuOn = true;
        std::string view = "?";
    };
    // Notes the window's state once the modal dialog is up, then answers it
    // with keys.
    const auto whileUp = [&w](Seen& seen, const QString& typed) {
        QTimer::singleShot(0, [&w, &seen, typed] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            seen.prompt = true;
            seen.exportOn = w.pEnabled[5];
            seen.buttonOn = w.ToolbarItemGetButton(105)->isEnabledForSegment(0);
            shell::MenuBar1::Instance().EnableMenuItems(&w);
            seen.menuOn = w.FileSaveText()->Enabled();
            seen.view = shownText(w);
            if (auto* d = qobject_cast<shell::PassDlg*>(modal)) QTest::keyClicks(d->Word(), typed);
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
        });
    };

    // A click on a row with a password: the password typed shows its text,
    // and export is back.
    clickRow(w, "card.qmcs");
    ASSERT_TRUE(w.pEnabled[5]);
    Seen atPassword;
    whileUp(atPassword, "kagi");
    clickRow(w, "locked.qmcs");
    EXPECT_EQ(shownText(w), "メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t\n秘密\n中身\n\n");
    EXPECT_TRUE(w.pEnabled[5]);
    EXPECT_TRUE(w.ToolbarItemGetButton(105)->isEnabledForSegment(0));

    // A key down to a row whose document is told not to read: export stays off.
    clickRow(w, "zz1.qmcs");
    ASSERT_TRUE(w.pEnabled[5]);
    Seen atMessage;
    whileUp(atMessage, "");
    QTest::keyClick(w.Listbox1(), Qt::Key_Down);
    EXPECT_EQ(w.Listbox1()->ListIndex(), rowNamed(w, "zz2.qmcs"));
    EXPECT_FALSE(w.pEnabled[5]);
    platform::setPrompts(&prompts_);

    for (const Seen* seen : {&atPassword, &atMessage}) {
        SCOPED_TRACE(seen == &atPassword ? "password prompt" : "message");
        EXPECT_TRUE(seen->prompt);
        EXPECT_FALSE(seen->exportOn);
        EXPECT_FALSE(seen->buttonOn);
        EXPECT_FALSE(seen->menuOn);
        EXPECT_EQ(seen->view, "");
    }
}

// A weekly event from 1995 to 2039 whose every item names one long
// description stores it once, but its text would hold it once per item
// (984 MB): the text stops at the ceiling, and the view shows a message
// instead of a part of it.
TEST_F(ConvertTest, ABoardWhoseTextWouldPassTheCeilingIsToldNotShown) {
    {
        BoardDB weekly;
        weekly.InitAppBclassEx();
        const platform::AttributedText description(QString(420 * 1024, u'x'));
        for (QDate d(1995, 1, 2); d.year() <= 2039; d = d.addDays(7))
            weekly.AddRDB(d.year(), d.month(), d.day(), description, "");
        ASSERT_EQ(weekly.pRIcnt - 1, 2348);
        weekly.pDoc = platform::FolderItem(root_ / "weekly.qmbs");
        ASSERT_TRUE(weekly.SaveBDBclass());
    }
    RecordingWindow1& w = openShown();
    clickRow(w, "card.qmcs");
    ASSERT_EQ(shownText(w), kSerialCardText);
    prompts_.shown.clear();
    const size_t before = testsupport::HeapBytesInUse();
    clickRow(w, "weekly.qmbs");
    EXPECT_EQ(shownText(w), "");
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].text, "書類のテキストが大きすぎるため、表示できません。");
    EXPECT_EQ(prompts_.shown[0].explanation, "テキストにすると64MBを超えます。");
    EXPECT_FALSE(w.pEnabled[5]);
    // Nothing of the text is kept.
    EXPECT_LT(testsupport::HeapBytesInUse(), before + (size_t(8) << 20));
}

TEST_F(ConvertTest, PasswordsAreAskedThroughThePrompts) {
    RecordingWindow1& w = open();
    prompts_.answerPassword("wrong");
    prompts_.answerPassword("kagi");
    select(w, "locked.qmcs");
    EXPECT_EQ(shownText(w), "メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t\n秘密\n中身\n\n");

    // Refused three times: the document's message, an empty view, export off.
    select(w, "card.qmcs");
    prompts_.shown.clear();
    for (const char* p : {"a", "b", "kag"}) prompts_.answerPassword(p);
    select(w, "locked.qmcs");
    EXPECT_EQ(shownText(w), "");
    EXPECT_FALSE(w.pEnabled[5]);
    size_t passwordPrompts = 0;
    std::vector<std::string> dialogs;
    for (const auto& s : prompts_.shown) {
        passwordPrompts += s.kind == platform::ScriptedPrompts::Kind::Password;
        if (s.kind == platform::ScriptedPrompts::Kind::Dialog) dialogs.push_back(s.text);
    }
    EXPECT_EQ(passwordPrompts, 3u);
    EXPECT_EQ(dialogs, std::vector<std::string>{kRefused});
}

TEST_F(ConvertTest, ExportWritesTheShownTextUnderTheSuggestedName) {
    RecordingWindow1& w = open();
    select(w, "card.qmcs");
    const fs::path out = root_ / "out.txt";
    prompts_.answerFile(platform::FileChoice{out.string(), 0});
    w.PutText(w.EditField1()->toPlainText().toStdString());
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].kind, platform::ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts_.shown[0].parent, &w);
    EXPECT_EQ(prompts_.shown[0].explanation, "card.qmcs.txt");  // the suggested name
    EXPECT_EQ(w1test::readAll(out), kSerialCardText);          // UTF-8, no byte-order mark

    // The first row, or no row: the untitled name. An empty text: an empty file.
    for (int64_t row : {0, -1}) {
        w.Listbox1()->setListIndex(row);
        prompts_.answerFile(platform::FileChoice{out.string(), 0});
        w.PutText("");
        EXPECT_EQ(prompts_.shown.back().explanation, "名称未設定.txt");
        EXPECT_TRUE(fs::exists(out));
        EXPECT_EQ(fs::file_size(out), 0u);
    }

    // Cancelled: nothing written.
    w1test::writeFile(out, "kept");
    prompts_.answerFile(std::nullopt);
    w.PutText("new");
    EXPECT_EQ(w1test::readAll(out), "kept");
    EXPECT_TRUE(prompts_.messageBoxes().empty());
}

TEST_F(ConvertTest, ExportThroughTheRealDialogAddsTheTextExtension) {
    testsupport::clearPendingQuit();
    RecordingWindow1& w = open();
    select(w, "card.qmcs");
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QTimer::singleShot(0, [this] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        d->setDirectory(QString::fromStdString(root_.string()));
        d->findChild<QLineEdit*>("fileNameEdit")->setText("memo");
        static_cast<QDialog*>(d)->accept();
    });
    w.PutText(w.EditField1()->toPlainText().toStdString());
    platform::setPrompts(&prompts_);
    EXPECT_FALSE(fs::exists(root_ / "memo"));
    EXPECT_EQ(w1test::readAll(root_ / "memo.txt"), kSerialCardText);
}

// "テキストに書き出し..." from its shortcut, a name typed into the real save
// dialog's name field and Return: the text goes to the name with ".txt", and
// an earlier file of that name is replaced only after "はい".
TEST_F(ConvertTest, ExportFromTheKeyboardCompletesTheNameBeforeAskingToReplace) {
    using testsupport::Replace;
    testsupport::clearPendingQuit();
    RecordingWindow1& w = openShown();
    select(w, "card.qmcs");
    const fs::path home(home_.path());  // where the dialog starts
    w1test::writeFile(home / "memo.txt", "old");
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QTranslator* japanese = platform::InstallQtJapanese(qApp);
    const struct {
        const char* typed;
        Replace replace;
        const char* file;
        std::string contents;
    } cases[] = {
        {"memo", Replace::No, "memo.txt", "old"},
        {"memo", Replace::Yes, "memo.txt", kSerialCardText},
        {"fresh", Replace::NotAsked, "fresh.txt", kSerialCardText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(testsupport::showActive(&w));
        testsupport::SaveDialogKeys keys;
        testsupport::typeIntoNextSaveDialog(c.typed, c.replace, keys);
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(keys.dialogShown);
        EXPECT_TRUE(keys.nameFieldHadFocus);
        EXPECT_EQ(keys.question.toStdString(),
                  c.replace == Replace::NotAsked ? "" : std::string(c.file) + " は既に存在します。\n置き換えますか?");
        EXPECT_EQ(w1test::readAll(home / c.file), c.contents);
        EXPECT_FALSE(fs::exists(home / c.typed));
    }
    platform::setPrompts(&prompts_);
    delete japanese;
    EXPECT_TRUE(prompts_.shown.empty());
}

namespace {

// Answers the next message box whose text begins with `start` with Return,
// noting its text; other modal windows (the save dialog and its replace
// question) are left to their own answers. Gives up after some 5 seconds
// of event-loop turns without one.
void answerMessageBoxStarting(const QString& start, QString& seen, QObject* context) {
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    auto tries = std::make_shared<int>(500);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, start, &seen, tries] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->text().startsWith(start)) {
            seen = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        } else if (--*tries > 0) {
            return;
        }
        poll->stop();
        poll->deleteLater();
    });
    poll->start();
}

} // namespace

// The shown document is never the export's target, whatever name leads to
// it: a symbolic link to it or another hard link, typed into the real save
// dialog with Qt's replace question (which names only the link) answered
// "はい", or the document's own name. The refusal names both the chosen name
// and the document, which keeps its bytes. Another name is written as before.
TEST_F(ConvertTest, ExportNeverReplacesTheShownDocumentByAnyNameThatLeadsToIt) {
    using testsupport::Replace;
    testsupport::clearPendingQuit();
    const fs::path home(home_.path());  // where the dialog starts
    const fs::path card = home / "card.qmcs";
    fs::copy_file(root_ / "card.qmcs", card);
    const std::string cardBytes = w1test::readAll(card);
    fs::create_symlink(card, home / "link.txt");
    fs::create_hard_link(card, home / "hard.txt");
    w1test::writeFile(home / "memo.txt", "old");
    listFolder(home);
    RecordingWindow1& w = openShown();
    clickRow(w, "card.qmcs");
    ASSERT_EQ(w.ShownText(), kSerialCardText);

    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QTranslator* japanese = platform::InstallQtJapanese(qApp);
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {{"link.txt", true}, {"hard.txt", true}, {"memo.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(testsupport::showActive(&w));
        testsupport::SaveDialogKeys keys;
        testsupport::typeIntoNextSaveDialog(c.typed, Replace::Yes, keys);
        QString told;
        answerMessageBoxStarting(QStringLiteral("ファイルを書き出せませんでした。"), told, &keys.guard);
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(keys.dialogShown);
        EXPECT_FALSE(keys.question.isEmpty());
        if (c.refused) {
            EXPECT_EQ(told.toStdString(), "ファイルを書き出せませんでした。 = " + (home / c.typed).string() +
                                              "\n書き出し先は、表示している書類そのものです：\n" + card.string());
        } else {
            EXPECT_EQ(told, QString());
            EXPECT_EQ(w1test::readAll(home / c.typed), kSerialCardText);
        }
        EXPECT_EQ(w1test::readAll(card), cardBytes);
        EXPECT_TRUE(fs::is_symlink(home / "link.txt"));
        EXPECT_EQ(fs::hard_link_count(card), 2u);
    }
    platform::setPrompts(&prompts_);
    delete japanese;

    // The document's own name, which the dialog would give ".txt".
    prompts_.answerFile(platform::FileChoice{card.string(), 0});
    ASSERT_TRUE(testsupport::showActive(&w));
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(prompts_.messageBoxes(),
              std::vector<std::string>{"ファイルを書き出せませんでした。 = " + card.string() +
                                       "\n書き出し先は、表示している書類そのものです：\n" + card.string()});
    EXPECT_EQ(w1test::readAll(card), cardBytes);
}

TEST_F(ConvertTest, AFailedExportSaysSoAndKeepsTheOldFile) {
    RecordingWindow1& w = open();
    const fs::path out = root_ / "出力.txt";
    w1test::writeFile(out, "old contents");
    platform::setWriteFailureHook([&](const fs::path& p) { return p.parent_path() == root_; });
    prompts_.answerFile(platform::FileChoice{out.string(), 0});
    w.PutText("日本語のテキスト");
    EXPECT_EQ(prompts_.messageBoxes(), std::vector<std::string>{"ファイルを書き出せませんでした。 = " + out.string() +
                                                        "\n（ディスクの読み書きでエラーが起きました）"});
    EXPECT_EQ(w1test::readAll(out), "old contents");
}

TEST_F(ConvertTest, DoubleClickHandsTheShownTextOn) {
    RecordingWindow1& w = open();
    select(w, "board.qmb");
    QTreeWidgetItem* row = w.Listbox1()->rowItem(w.Listbox1()->ListIndex());
    emit w.Listbox1()->itemDoubleClicked(row, 0);
    ASSERT_EQ(w.opened.size(), 1u);
    EXPECT_EQ(w.opened[0].name, "board.qmb");
    EXPECT_EQ(w.opened[0].text, kContainerBoardText);

    // The text as shown, not the document read again.
    fs::remove(root_ / "board.qmb");
    w.Listbox1_DoubleClick();
    ASSERT_EQ(w.opened.size(), 2u);
    EXPECT_EQ(w.opened[1].text, kContainerBoardText);

    // Folder rows, the first row and no row: nothing.
    for (const char* name : {"folder", "docs"}) {
        select(w, name);
        w.Listbox1_DoubleClick();
    }
    w.Listbox1()->setListIndex(-1);
    w.Listbox1_DoubleClick();
    EXPECT_EQ(w.opened.size(), 2u);
}

// A double click on a row whose document shows no text (its password
// refused, or told unreadable) opens no converter window: there is no text
// to hand on. The same row double-clicked once its text shows opens one.
TEST_F(ConvertTest, ADoubleClickOnARowWhoseDocumentIsNotShownOpensNoConverter) {
    w1test::writeFile(root_ / "damaged.qmcs", "not an archive");
    RecordingWindow1& w = openShown();
    const auto doubleClick = [&w](const std::string& name) {
        QTreeWidgetItem* row = w.Listbox1()->rowItem(rowNamed(w, name));
        QTest::mouseDClick(w.Listbox1()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           w.Listbox1()->visualItemRect(row).center());
    };
    const struct {
        const char* name;
        std::vector<std::string> passwords;
        bool opens;
    } cases[] = {
        {"locked.qmcs", {"a", "b", "c"}, false},  // refused
        {"damaged.qmcs", {}, false},
        {"locked.qmcs", {"kagi"}, true},
        {"card.qmcs", {}, true},
    };
    size_t opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickRow(w, "board.qmbs");
        for (const auto& p : c.passwords) prompts_.answerPassword(p);
        prompts_.shown.clear();
        clickRow(w, c.name);
        ASSERT_EQ(w.Listbox1()->ListIndex(), rowNamed(w, c.name));
        ASSERT_EQ(shownText(w).empty(), !c.opens);
        doubleClick(c.name);
        if (c.opens) ++opened;
        ASSERT_EQ(w.opened.size(), opened);
        if (c.opens) EXPECT_EQ(w.opened.back().text, w.ShownText());
    }
}

TEST_F(ConvertTest, OpenDocumentCommandHandsADocumentsTextOn) {
    RecordingWindow1& w = open();
    select(w, "folder");
    w.ToolbarItemEnabled(true, true, false, true);
    w1test::writeFile(root_ / "plain.txt", "not a document");

    struct Case {
        std::optional<fs::path> file;
        std::vector<std::string> passwords;
        std::optional<std::string> text;  // nothing: no window
    } cases[] = {
        {std::nullopt, {}, std::nullopt},                // cancelled
        {root_ / "plain.txt", {}, std::nullopt},         // no document: nothing, no message
        {root_ / "card.qmcs", {}, kSerialCardText},
        {root_ / "board.qmb", {}, kContainerBoardText},
        // Refused: told, and no window (an empty one would stand for it).
        {root_ / "locked.qmcs", {"x", "y", "z"}, std::nullopt},
    };
    size_t opened = 0;
    for (const Case& c : cases) {
        prompts_.answerFile(c.file ? std::optional<platform::FileChoice>(platform::FileChoice{c.file->string(), 0})
                                   : std::nullopt);
        for (const auto& p : c.passwords) prompts_.answerPassword(p);
        w.OpenFileDoc();
        if (c.text) {
            ASSERT_EQ(w.opened.size(), ++opened);
            EXPECT_EQ(w.opened.back().name, c.file->filename().string());
            EXPECT_EQ(w.opened.back().text, *c.text);
        } else {
            EXPECT_EQ(w.opened.size(), opened);
        }
    }
    EXPECT_TRUE(prompts_.messageBoxes().empty());
    EXPECT_EQ(prompts_.shown.back().text, "パスワードが一致しないため、書類を開けませんでした。");
    // The list, the view and the toolbar are as they were.
    EXPECT_EQ(w.Listbox1()->Cell(w.Listbox1()->ListIndex(), 0), "folder");
    EXPECT_EQ(shownText(w), "");
    EXPECT_FALSE(w.pEnabled[5]);
}

// A text and a document whose saves a crash ended midway: opening either in
// a converter window tells which file did not finish and where its whole
// old contents are.
TEST_F(ConvertTest, OpeningAFileWhoseSaveDidNotFinishTellsWhereItsOldContentsAre) {
    RecordingWindow1& w = open();
    const fs::path text = root_ / "書き出し.txt", card = root_ / "card.qmcs";
    w1test::writeFile(text, std::string(200 * 1024, 'a'));
    for (const fs::path& p : {text, card}) {
        fs::create_hard_link(p, p.string() + " link");
        ASSERT_TRUE(testsupport::SaveKilledMidway(platform::FolderItem(p), std::string(300 * 1024, 'b'), false));
    }
    w.OpenFileText2Action(0, text.string());
    prompts_.answerFile(platform::FileChoice{card.string(), 0});
    w.OpenFileDoc();
    // The torn card is told, once, as a document that does not read, and
    // opens no window.
    EXPECT_EQ(w.opened.size(), 1u);
    std::vector<std::string> told;
    for (const auto& s : prompts_.shown)
        if (s.kind == platform::ScriptedPrompts::Kind::Dialog) told.push_back(s.text + " " + s.explanation);
    ASSERT_EQ(told.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const fs::path p = i == 0 ? text : card;
        const std::string lead = i == 0 ? "" : "この書類は読み込めません。 ";
        EXPECT_EQ(told[i].rfind(lead, 0), 0u) << told[i];
        EXPECT_NE(told[i].find("「" + p.string() + "」の保存が最後まで終わっていません。"), std::string::npos) << told[i];
        EXPECT_NE(told[i].find("「" + p.string() + "~」に残っています。"), std::string::npos) << told[i];
    }
}

// A document a crash left torn, met in the list: selecting it tells that
// it does not read, that its save did not finish, and where its whole old
// contents are, beside it or in the program's own folder; also after a
// start that found the document's folder away (renamed for a while).
TEST_F(ConvertTest, SelectingADocumentWhoseSaveDidNotFinishNamesTheCopyOfItsOldContents) {
    const fs::path beside = root_ / "card.qmcs", inPrivate = root_ / "card.qmc";
    fs::create_hard_link(beside, root_ / "card link.qmcs");
    ASSERT_TRUE(testsupport::SaveKilledMidway(platform::FolderItem(beside), std::string(300 * 1024, 'b'), false));
    ASSERT_TRUE(testsupport::SaveKilledMidway(platform::FolderItem(inPrivate), std::string(300 * 1024, 'b'), true));
    const fs::path privateCopy = platform::privateCopiesFolder().path() / "card.qmc~";
    ASSERT_TRUE(fs::exists(privateCopy));
    const fs::path away = root_.string() + " (away)";
    fs::rename(root_, away);
    const std::vector<platform::UnfinishedSave> atStart = platform::unfinishedSaves();
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_EQ(atStart[0].copy.path(), privateCopy);
    fs::rename(away, root_);
    RecordingWindow1& w = open();
    listFolder(root_);
    for (const auto& [document, copy] :
         {std::pair{beside, fs::path(beside.string() + "~")}, std::pair{inPrivate, privateCopy}}) {
        SCOPED_TRACE(document.string());
        prompts_.shown.clear();
        const int64_t r = rowNamed(w, document.filename().string());
        ASSERT_GE(r, 0);
        QTreeWidgetItem* item = w.Listbox1()->rowItem(r);
        w.Listbox1()->scrollToItem(item);
        clickAt(w, w.Listbox1()->visualItemRect(item).center());
        ASSERT_EQ(prompts_.shown.size(), 1u);
        const auto& told = prompts_.shown[0];
        EXPECT_EQ(told.text, "この書類は読み込めません。");
        EXPECT_NE(told.explanation.find("「" + document.string() + "」の保存が最後まで終わっていません。"),
                  std::string::npos)
            << told.explanation;
        EXPECT_NE(told.explanation.find("「" + copy.string() + "」に残っています。"), std::string::npos)
            << told.explanation;
        EXPECT_TRUE(w.EditField1()->toPlainText().isEmpty());
    }
    // A document whose save finished tells nothing of the kind.
    prompts_.shown.clear();
    const int64_t board = rowNamed(w, "board.qmbs");
    clickAt(w, w.Listbox1()->visualItemRect(w.Listbox1()->rowItem(board)).center());
    EXPECT_TRUE(prompts_.shown.empty());
}

// Two users of a folder their group shares (set-group-ID, 2775): the
// second's save of the first's card (0660) is killed, its note the saver's.
// Selecting the torn card names the file beside it under a copy's name that
// holds a card, as what may be its contents from before that save; files
// there under such names that hold no card are not named.
TEST_F(ConvertTest, SelectingADocumentAnotherUsersSaveLeftTornNamesTheCopyBesideIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs the superuser";
    constexpr uid_t kOwner = 4241;
    constexpr gid_t kGroup = 4242;
    const fs::path shared = testsupport::reachableFolder(home_, "shared", kOwner, 0755);
    ASSERT_EQ(::chown(shared.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    const fs::path card = shared / "card.qmcs";
    fs::copy_file(root_ / "card.qmcs", card);
    ASSERT_EQ(::chown(card.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(card.c_str(), 0660), 0);
    w1test::writeFile(shared / "card.qmcs~2", "no card");
    fs::copy_file(root_ / "board.qmb", shared / "card.qmcs~3");
    const fs::path saverData = testsupport::reachableFolder(home_, "saver", testsupport::kNobody, 0700);
    ASSERT_TRUE(testsupport::SaveKilledMidway(platform::FolderItem(card), std::string(300 * 1024, 'b'), false, [&] {
        return testsupport::becomeUser(testsupport::kNobody, testsupport::kNoGroup, {kGroup}, saverData);
    }));
    ASSERT_TRUE(fs::exists(shared / "card.qmcs~"));

    listFolder(shared);
    RecordingWindow1& w = open();
    prompts_.shown.clear();
    const int64_t row = rowNamed(w, "card.qmcs");
    ASSERT_GE(row, 0);
    QTreeWidgetItem* item = w.Listbox1()->rowItem(row);
    w.Listbox1()->scrollToItem(item);
    clickAt(w, w.Listbox1()->visualItemRect(item).center());
    ASSERT_EQ(prompts_.shown.size(), 1u);
    const auto& told = prompts_.shown[0];
    EXPECT_EQ(told.text, "この書類は読み込めません。");
    EXPECT_NE(told.explanation.find("「" + card.string() +
                                    "~」に同じ種類の書類があります。保存が最後まで終わらなかったときに残った、"
                                    "保存する前の内容かもしれません。"),
              std::string::npos)
        << told.explanation;
    EXPECT_EQ(told.explanation.find("~2"), std::string::npos) << told.explanation;
    EXPECT_EQ(told.explanation.find("~3"), std::string::npos) << told.explanation;
    EXPECT_EQ(told.buttons, (std::vector<std::string>{"Finderで表示", "閉じる"}));
}

// A torn document whose old contents went to the program's copies folder,
// its note lost (an earlier start dropped it): selecting it names the file
// there under a copy's name that holds a document of its kind, as what may
// be its contents from before a save that did not finish; a file there that
// holds none is not named.
TEST_F(ConvertTest, SelectingATornDocumentWithoutItsNoteNamesTheCopyInTheCopiesFolder) {
    const fs::path card = root_ / "card.qmc";
    ASSERT_TRUE(testsupport::SaveKilledMidway(platform::FolderItem(card), std::string(300 * 1024, 'b'), true));
    const fs::path copies = platform::privateCopiesFolder().path();
    ASSERT_TRUE(fs::exists(copies / "card.qmc~"));
    w1test::writeFile(copies / "card.qmc~2", "no card");
    for (const fs::directory_entry& note : fs::directory_iterator(platform::saveNotesFolder().path()))
        fs::remove(note.path());

    RecordingWindow1& w = open();
    listFolder(root_);
    prompts_.shown.clear();
    clickRow(w, "card.qmc");
    ASSERT_EQ(prompts_.shown.size(), 1u);
    const auto& told = prompts_.shown[0];
    EXPECT_EQ(told.text, "この書類は読み込めません。");
    EXPECT_NE(told.explanation.find("「" + (copies / "card.qmc~").string() +
                                    "」に同じ種類の書類があります。保存が最後まで終わらなかったときに残った、"
                                    "保存する前の内容かもしれません。"),
              std::string::npos)
        << told.explanation;
    EXPECT_EQ(told.explanation.find("~2"), std::string::npos) << told.explanation;
    EXPECT_EQ(told.buttons, (std::vector<std::string>{"Finderで表示", "閉じる"}));
}

// Two documents of one name in two folders: the save of the one in
// 古い書類 is killed while it writes into it, the copy of its old contents
// in the program's copies folder, noted as its own. The other, torn by a
// save whose note was lost, does not read: its message never offers the
// copy the note names for the first; the first's names it.
TEST_F(ConvertTest, AnUnreadableDocumentsMessageDoesNotOfferAnotherDocumentsNotedCopy) {
    const fs::path older = root_ / "古い書類";
    fs::create_directories(older);
    const fs::path noted = older / "card.qmc", unreadable = root_ / "card.qmc";
    fs::copy_file(unreadable, noted);
    ASSERT_TRUE(testsupport::SaveKilledMidway(platform::FolderItem(noted), std::string(300 * 1024, 'b'), true));
    const fs::path copy = platform::privateCopiesFolder().path() / "card.qmc~";
    ASSERT_TRUE(fs::exists(copy));
    w1test::writeFile(unreadable, std::string(300 * 1024, 'b'));
    EXPECT_TRUE(platform::unfinishedSaves(platform::FolderItem(unreadable)).empty());

    RecordingWindow1& w = open();
    prompts_.shown.clear();
    clickRow(w, "card.qmc");
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].text, "この書類は読み込めません。");
    EXPECT_EQ(prompts_.shown[0].explanation.find("card.qmc~"), std::string::npos) << prompts_.shown[0].explanation;

    closeWindow();
    listFolder(older);
    RecordingWindow1& again = open();
    prompts_.shown.clear();
    clickRow(again, "card.qmc");
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_NE(prompts_.shown[0].explanation.find("「" + copy.string() + "」に残っています。"), std::string::npos)
        << prompts_.shown[0].explanation;
}

// A card torn by a save killed while it wrote into it, its old contents in
// the program's copies folder, noted, then moved by the user: to another
// folder, or with its folder renamed. Selecting it where it is now names
// the save, under its path now, and its copy, for sure. A card of the same
// name elsewhere that does not read is never offered that copy, though the
// path the note names holds no card now.
TEST_F(ConvertTest, SelectingATornCardMovedAfterItsSaveNamesItsCopy) {
    for (const bool folderRenamed : {false, true}) {
        SCOPED_TRACE(folderRenamed ? "its folder renamed" : "moved to another folder");
        const fs::path before = root_ / (folderRenamed ? "前の名前" : "前の場所");
        fs::create_directories(before);
        const fs::path card = before / "card.qmc";
        fs::copy_file(root_ / "card.qmc", card);
        ASSERT_TRUE(testsupport::SaveKilledMidway(platform::FolderItem(card), std::string(300 * 1024, 'b'), true));
        const fs::path copy = platform::privateCopiesFolder().path() / "card.qmc~";
        ASSERT_TRUE(fs::exists(copy));
        const fs::path now = root_ / (folderRenamed ? "新しい名前" : "移した先");
        if (folderRenamed) {
            fs::rename(before, now);
        } else {
            fs::create_directories(now);
            fs::rename(card, now / "card.qmc");
        }
        // Another card of its name that does not read.
        const fs::path other = root_ / "別のカード" / "card.qmc";
        w1test::writeFile(other, std::string(300 * 1024, 'b'));

        listFolder(now);
        RecordingWindow1& w = open();
        prompts_.shown.clear();
        clickRow(w, "card.qmc");
        ASSERT_EQ(prompts_.shown.size(), 1u);
        EXPECT_EQ(prompts_.shown[0].text, "この書類は読み込めません。");
        const std::string& told = prompts_.shown[0].explanation;
        EXPECT_NE(told.find("「" + (now / "card.qmc").string() + "」の保存が最後まで終わっていません。"), std::string::npos)
            << told;
        EXPECT_NE(told.find("保存する前の内容は、そのまま「" + copy.string() + "」に残っています。"), std::string::npos)
            << told;
        EXPECT_EQ(prompts_.shown[0].buttons, (std::vector<std::string>{"Finderで表示", "閉じる"}));

        closeWindow();
        listFolder(other.parent_path());
        RecordingWindow1& again = open();
        prompts_.shown.clear();
        clickRow(again, "card.qmc");
        ASSERT_EQ(prompts_.shown.size(), 1u);
        EXPECT_EQ(prompts_.shown[0].text, "この書類は読み込めません。");
        EXPECT_EQ(prompts_.shown[0].explanation.find("card.qmc~"), std::string::npos) << prompts_.shown[0].explanation;
        closeWindow();
        fs::remove(copy);
        fs::remove_all(now);
        fs::remove_all(other.parent_path());
    }
}
