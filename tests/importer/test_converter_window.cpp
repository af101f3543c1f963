// The converter window: text kinds, opening, the close question with its
// three answers, the Window-menu entries, the toolbar button, the save
// dialog, failed writes, the scratch file and one conversion at a time.
#include "support/converterfixture.h"
#include "support/savedialogkeys.h"
#include "support/widgetcheck.h"

#include "chrome/cocoatoolbar2.h"
#include "chrome/toolbar.h"
#include "platformui/qtprompts.h"
#include "shell/app.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTest>
#include <QTranslator>

namespace fs = std::filesystem;
using convtest::ConverterTest;
using importer::Window2;
using Result = Window2::PutBinResult;
using Kind = Window2::TextKind;

namespace {

constexpr const char* kCardText = "メモ\tリマインダに表示しない\t2024.6.1 / 7:0:0\t2024.6.1 / 7:0:0\n買い物\n牛乳\n\n";
constexpr const char* kBoardText = "2024\t3\t3\nひな祭り。\n\n";
constexpr const char* kICalText = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:会議\nEND:VEVENT\nEND:VCALENDAR\n";
constexpr const char* kICalEvent =
    "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240503\r\nSUMMARY:会議\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
constexpr const char* kMsgFormat = "データの形式が適正でないため、変換できません。";
constexpr const char* kMsgScratch = "処理に必要な一時ファイルの取得に失敗しました。";
constexpr const char* kMsgChanged = "内容が変更されています。書類に変換して保存しますか？";

chrome::SegmentedControl* convertButton(Window2& w) {
    chrome::NativeToolbar* tb = chrome::toolbarOf(&w);
    if (!tb || tb->items().isEmpty()) return nullptr;
    return qobject_cast<chrome::SegmentedControl*>(tb->items().first()->view());
}

} // namespace

TEST(ConverterText, KindsFollowTheFirstFieldAndTheOpeningBytes) {
    const struct {
        const char* text;
        Kind kind;
    } cases[] = {
        {"", Kind::None},
        {"出来事\t2024\t4\t15\n", Kind::Card},
        {"リンク\t/home/x\n", Kind::Card},
        {"メモ", Kind::Card},                      // no TAB: the whole text
        {"メモ\n本文\tTAB\n", Kind::None},          // the first field holds the line end
        {"2024\t1\t1\n", Kind::Board},
        {"1995.5\t1\t1\n", Kind::Board},
        {"2039.5\t1\t1\n", Kind::None},
        {"1994\t1\t1\n", Kind::None},
        {"2040\t1\t1\n", Kind::None},
        {"BEGIN:VCALENDAR\n", Kind::ICal},
        {"begin:vcalendar\n", Kind::ICal},
        {"\nBEGIN:VCALENDAR\n", Kind::None},
        {"メモ帳", Kind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(Window2::ClassifyText(c.text), c.kind) << c.text;
}

TEST_F(ConverterTest, AnOpenedWindowHoldsItsTextUnchangedUnderItsTitleAndEntry) {
    Window2& a = open("notes.txt", "\xEF\xBB\xBF" "一行目\r\n二行目\r三行目\u00A0\tTAB\n");
    EXPECT_EQ(a.text(), "一行目\n二行目\n三行目\u00A0\tTAB\n");  // mark dropped, line ends unified
    EXPECT_EQ(a.title(), "notes");
    EXPECT_FALSE(a.pChanged);
    EXPECT_FALSE(a.isWindowModified());
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(a.pNo, 0);
    EXPECT_EQ(entry(0)->Text(), "notes");

    const struct {
        const char* name;
        const char* title;
    } titles[] = {{"archive.tar.gz", "archive.tar"}, {"Plan.2024", "Plan.2024"}, {".profile", ""}};
    for (size_t i = 0; i < std::size(titles); ++i) {
        Window2& w = open(titles[i].name, "x\n");
        EXPECT_EQ(w.title(), titles[i].title);
        EXPECT_EQ(w.pNo, int64_t(i) + 1);
        EXPECT_EQ(entry(w.pNo)->Text().toStdString(), titles[i].title);
    }

    edit(a, "追記");
    EXPECT_TRUE(a.pChanged);
    EXPECT_TRUE(a.isWindowModified());
}

TEST_F(ConverterTest, TheCloseQuestionClosesOnlyWhenTheTextIsSafeOrGivenUp) {
    struct Case {
        const char* label;
        bool edited;
        const char* text;
        std::function<void(ConverterTest&, convtest::RecordingPrompts&, const std::string& file)> script;
        bool closes;
        std::vector<std::string> cautions;
        bool written;
    };
    using P = convtest::RecordingPrompts;
    const Case cases[] = {
        {"unedited", false, kCardText, nullptr, true, {}, false},
        {"保存しない", true, kCardText,
         [](ConverterTest&, P& p, const std::string&) { p.answerDialog(platform::DialogResult::Alternate); }, true,
         {kMsgChanged}, false},
        {"キャンセル", true, kCardText,
         [](ConverterTest&, P& p, const std::string&) { p.answerDialog(platform::DialogResult::Cancel); }, false,
         {kMsgChanged}, false},
        {"保存, written", true, kCardText,
         [](ConverterTest&, P& p, const std::string& f) {
             p.answerDialog(platform::DialogResult::Action);
             p.answerSave(f);
         },
         true, {kMsgChanged}, true},
        {"保存, save dialog cancelled", true, kCardText,
         [](ConverterTest&, P& p, const std::string&) {
             p.answerDialog(platform::DialogResult::Action);
             p.answerFile(std::nullopt);
         },
         false, {kMsgChanged}, false},
        {"保存, text refused", true, "ただのメモ\n",
         [](ConverterTest&, P& p, const std::string&) {
             p.answerDialog(platform::DialogResult::Action);
             p.answerDialog(platform::DialogResult::Action);  // the format caution's 閉じる
         },
         false, {kMsgChanged, kMsgFormat}, false},
        {"保存, write failed", true, kBoardText,
         [](ConverterTest&, P& p, const std::string& f) {
             p.answerDialog(platform::DialogResult::Action);
             p.answerSave(f);
             p.answerDialog(platform::DialogResult::Action);
             platform::setWriteFailureHook([f](const fs::path& path) { return path.string() == f; });
         },
         false, {kMsgChanged, "ファイルを書き出せませんでした。"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = target("doc" + std::to_string(n++) + ".qmcs");
        convtest::writeOld(file);
        Window2& w = open("doc.txt", c.text);
        w.showWindow();
        if (c.edited) w.wChanged(true);
        prompts_.shown.clear();
        prompts_.answers.clear();
        if (c.script) c.script(*this, prompts_, file);

        w.close();
        platform::setWriteFailureHook(nullptr);
        EXPECT_EQ(!w.isVisible(), c.closes);
        EXPECT_EQ(!entry(w.pNo)->Visible(), c.closes);
        EXPECT_EQ(prompts_.cautions(), c.cautions);
        // Closing leaves the mark; a document written from the text clears it.
        EXPECT_EQ(w.pChanged, c.edited && !c.written);
        EXPECT_EQ(convtest::readAll(file) != "old", c.written);
        if (!c.closes) EXPECT_EQ(w.text(), c.text);
    }
    // A failed write names the file and the cause.
    EXPECT_EQ(prompts_.shown.back().explanation, target("doc6.qmcs") + "\n（ディスクの読み書きでエラーが起きました）");
}

TEST_F(ConverterTest, CancellingTheCloseQuestionStopsAQuit) {
    Window2& w = open("doc.txt", kCardText);
    w.wChanged(true);
    prompts_.answerDialog(platform::DialogResult::Cancel);
    shell::QuitApplication();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(shell::App().quitRequested());
}

TEST_F(ConverterTest, ClosingTheSecondOfThreeWindowsKeepsTheThirdsEntryWorking) {
    Window2& first = open("a.txt", "1\n");
    Window2& second = open("b.txt", "2\n");
    Window2& third = open("c.txt", "3\n");
    edit(second, "編集");
    prompts_.answerDialog(platform::DialogResult::Alternate);  // 保存しない
    second.close();
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(entry(1)->Visible());
    EXPECT_TRUE(entry(2)->Visible());
    EXPECT_EQ(entry(2)->Text(), "c");

    first.Event_Activate();
    EXPECT_TRUE(entry(0)->Checked());
    third.hide();
    EXPECT_TRUE(shell::MenuBar1::Instance().DispatchItem(entry(2), &first));
    EXPECT_TRUE(third.isVisible());
    EXPECT_TRUE(entry(2)->Checked());
    EXPECT_FALSE(entry(0)->Checked());

    // The closed window was hidden with its text and mark: its number shows
    // it again, entry and all.
    EXPECT_TRUE(main().WinDocSelected(1));
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(second.text(), "2\n編集");
    EXPECT_TRUE(second.isWindowModified());
    EXPECT_TRUE(entry(1)->Visible());
}

TEST_F(ConverterTest, AMainWindowMadeLaterReachesTheConverterWindowsOfAnEarlierOne) {
    Window2& w = open("a.txt", "1\n");
    w.hide();
    delete &main();
    EXPECT_TRUE(main().WinDocSelected(0));
    EXPECT_TRUE(w.isVisible());
    Window2& next = open("b.txt", "2\n");
    EXPECT_EQ(next.pNo, 1);
}

TEST_F(ConverterTest, EachToolbarButtonConvertsItsOwnWindowsText) {
    const int64_t before = chrome::CocoaToolBar2::WinCount();
    Window2& a = open("first.txt", kCardText);
    Window2& b = open("second.txt", kBoardText);
    EXPECT_EQ(chrome::CocoaToolBar2::WinCount(), before + 2);
    ASSERT_NE(convertButton(a), nullptr);
    ASSERT_NE(convertButton(b), nullptr);
    EXPECT_EQ(convertButton(a)->tagForSegment(0), before);
    EXPECT_EQ(convertButton(b)->tagForSegment(0), before + 1);
    EXPECT_EQ(chrome::CocoaToolBar2::WinInst().at(before + 1), &b);
    EXPECT_EQ(chrome::toolbarOf(&a)->itemIdentifiers(), QStringList{"My Save Toolbar Item"});
    EXPECT_EQ(chrome::toolbarOf(&a)->items().first()->label(), "書類に変換");

    prompts_.answerSave(target("b.qmbs"));
    convertButton(b)->click();
    prompts_.answerSave(target("a.qmcs"));
    convertButton(a)->click();
    ASSERT_EQ(prompts_.saveSpecs.size(), 2u);
    EXPECT_EQ(prompts_.saveSpecs[0].defaultName, "second");
    EXPECT_EQ(prompts_.saveSpecs[0].extensions, std::vector<std::string>{"qmbs"});
    EXPECT_EQ(prompts_.saveSpecs[1].defaultName, "first");
    EXPECT_EQ(prompts_.saveSpecs[1].extensions, std::vector<std::string>{"qmcs"});
    EXPECT_TRUE(fs::exists(target("a.qmcs")));
    EXPECT_TRUE(fs::exists(target("b.qmbs")));
    EXPECT_FALSE(convertButton(a)->isSelectedForSegment(0));
    EXPECT_TRUE(prompts_.cautions().empty());  // no message on success

    // Rearranged (shared by every converter toolbar): the palette offers the
    // item and the two spaces, and a button made now still converts the text
    // of its own window.
    chrome::NativeToolbar* toolbar = chrome::toolbarOf(&a);
    EXPECT_EQ(toolbar->allowedItemIdentifiers(),
              (QStringList{"My Save Toolbar Item", "NSToolbarSpaceItem", "NSToolbarFlexibleSpaceItem"}));
    toolbar->setItemIdentifiers({"NSToolbarFlexibleSpaceItem", "My Save Toolbar Item"});
    for (Window2* w : {&a, &b}) {
        chrome::NativeToolbar* tb = chrome::toolbarOf(w);
        ASSERT_EQ(tb->items().size(), 2);
        prompts_.answerFile(std::nullopt);
        qobject_cast<chrome::SegmentedControl*>(tb->items().last()->view())->click();
        EXPECT_EQ(prompts_.saveSpecs.back().defaultName, w->title());
    }
    toolbar->setItemIdentifiers(toolbar->defaultItemIdentifiers());
    EXPECT_EQ(chrome::toolbarOf(&b)->itemIdentifiers(), QStringList{"My Save Toolbar Item"});

    QObject stranger;
    a.ToolbarItemClicked(&stranger);
    EXPECT_EQ(prompts_.messageBoxes(), std::vector<std::string>{"No Define"});
}

TEST_F(ConverterTest, TheSuggestedNameIsTheTitle) {
    Window2& w = open("予定.txt", kCardText);
    edit(w, "追記\n");
    prompts_.answerSave(target("保存先.qmcs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Written);
    EXPECT_EQ(prompts_.saveSpecs.back().defaultName, "予定");
    EXPECT_EQ(prompts_.saveSpecs.back().startFolder, "");

    // The dialog starts in "Conv Test" beside the application when there is one.
    const fs::path conv = fs::path(home_.path()) / "Conv Test";
    fs::create_directories(conv);
    prompts_.answerFile(std::nullopt);
    EXPECT_EQ(w.PutBin(w.text()), Result::Cancelled);
    EXPECT_EQ(prompts_.saveSpecs.back().startFolder, conv.string());
    EXPECT_TRUE(fs::exists(target("保存先.qmcs")));
    EXPECT_FALSE(w.pChanged);  // the written conversion cleared the mark
}

// A document written from the window's text holds it safe: the window is
// no longer marked changed, and closing it asks nothing. A conversion that
// wrote nothing, or wrote a text edited since it started, leaves the mark.
TEST_F(ConverterTest, AWrittenConversionClearsTheChangeMarkUnlessTheTextChangedMeanwhile) {
    using P = convtest::RecordingPrompts;
    const struct {
        const char* label;
        std::function<void(ConverterTest&, P&, Window2&, const std::string&)> script;
        Result result;
        bool changed;
    } cases[] = {
        {"written", [](ConverterTest&, P& p, Window2&, const std::string& f) { p.answerSave(f); }, Result::Written,
         false},
        {"dialog cancelled", [](ConverterTest&, P& p, Window2&, const std::string&) { p.answerFile(std::nullopt); },
         Result::Cancelled, true},
        {"write failed",
         [](ConverterTest&, P& p, Window2&, const std::string& f) {
             p.answerSave(f);
             platform::setWriteFailureHook([f](const fs::path& path) { return path.string() == f; });
         },
         Result::Failed, true},
        {"typed into while the dialog was open",
         [](ConverterTest&, P& p, Window2& w, const std::string& f) {
             p.answerSave(f);
             p.duringSave = [&w] { edit(w, "追記"); };
         },
         Result::Written, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Window2& w = open("予定.txt", kCardText);
        w.showWindow();
        edit(w, "\n");
        ASSERT_TRUE(w.pChanged);
        c.script(*this, prompts_, w, target("mark" + std::to_string(n++) + ".qmcs"));
        EXPECT_EQ(w.PutBin(w.text()), c.result);
        platform::setWriteFailureHook(nullptr);
        EXPECT_EQ(w.pChanged, c.changed);
        EXPECT_EQ(w.isWindowModified(), c.changed);
        prompts_.shown.clear();
        prompts_.answers.clear();
        prompts_.answerDialog(platform::DialogResult::Cancel);  // for a close question, if one comes
        w.close();
        EXPECT_EQ(prompts_.cautions(), c.changed ? std::vector<std::string>{kMsgChanged} : std::vector<std::string>{});
        EXPECT_EQ(w.isVisible(), c.changed);
    }
}

// The toolbar's conversion button, then a name typed into the real save
// dialog and confirmed with Return: the name gets the kind's extension
// before the dialog looks for an earlier document of that name, and "いいえ"
// to its question keeps the earlier document and converts nothing.
TEST_F(ConverterTest, ANameTypedWithReturnIsCompletedBeforeTheReplaceQuestion) {
    using testsupport::Replace;
    testsupport::clearPendingQuit();
    const fs::path conv = fs::path(home_.path()) / "Conv Test";  // where the dialog starts
    fs::create_directories(conv);
    convtest::writeOld((conv / "conv2.qmcs").string());
    Window2& card = open("conv2.txt", kCardText);
    Window2& board = open("予定.txt", kBoardText);
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QTranslator* japanese = platform::InstallQtJapanese(qApp);
    const struct {
        Window2* window;
        const char* typed;
        Replace replace;
        const char* file;
        bool replaced;
    } cases[] = {
        {&card, "conv2", Replace::No, "conv2.qmcs", false},
        {&card, "conv2", Replace::Yes, "conv2.qmcs", true},
        {&board, "予定", Replace::NotAsked, "予定.qmbs", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(testsupport::showActive(c.window));
        testsupport::SaveDialogKeys keys;
        testsupport::typeIntoNextSaveDialog(QString::fromUtf8(c.typed), c.replace, keys);
        QTest::mouseClick(convertButton(*c.window), Qt::LeftButton);
        ASSERT_TRUE(keys.dialogShown);
        EXPECT_TRUE(keys.nameFieldHadFocus);
        EXPECT_EQ(keys.question.toStdString(),
                  c.replace == Replace::NotAsked ? "" : std::string(c.file) + " は既に存在します。\n置き換えますか?");
        EXPECT_EQ(fs::exists(conv / c.file) && convtest::readAll(conv / c.file) != "old", c.replaced);
        EXPECT_FALSE(fs::exists(conv / c.typed));
    }
    platform::setPrompts(&prompts_);
    delete japanese;
    EXPECT_TRUE(prompts_.shown.empty());
}

// A calendar of a weekly event on MO,WE,FR and one-off events on two of its
// days, and board text that names one day in two blocks (the second typed
// in), converted through the toolbar button and a name typed into the real
// save dialog: read back as the main window reads a board, every text of
// a day is on it, in the order read, each after an empty line.
TEST_F(ConverterTest, EveryTextOfADayReachesTheBoardThroughTheWindow) {
    using testsupport::Replace;
    testsupport::clearPendingQuit();
    const fs::path conv = fs::path(home_.path()) / "Conv Test";  // where the dialog starts
    fs::create_directories(conv);
    home_.notebookPrefFolder(true);  // where the scratch file goes
    // A time-zone table, so that no caution interrupts the run.
    Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
    const platform::FolderItem data =
        platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data");
    fs::create_directories(data.nativePath());
    ASSERT_TRUE(platform::writeFileAtomic(data.child("tzone.txt"), "Asia/Tokyo,9\n"));
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));  // "実行" on the stored kind
    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 1;

    // 2024-01-01 is a Monday.
    const std::string calendar =
        "BEGIN:VCALENDAR\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=WEEKLY;COUNT=5;BYDAY=MO,WE,FR\r\n"
        "SUMMARY:朝会\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240103\r\nSUMMARY:予算会議\r\nDESCRIPTION:資料持参\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240108\r\nSUMMARY:歓迎会\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240108\r\nSUMMARY:朝会\r\nEND:VEVENT\r\n"
        // An untitled event keeps its day; an escape folded between its
        // backslash and its letter is read after unfolding.
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240110\r\nSUMMARY:\r\nDESCRIPTION:メモだけ\\\r\n n二行目\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const std::string board = "2024\t5\t3\n朝会\n\n2024\t5\t4\nb\n\n2024\t5\t3\n";
    // What the user types at the end of the board text: the second block's text.
    const auto typeLater = [](QPlainTextEdit* e) {
        QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(e, "party");
        QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClick(e, Qt::Key_Return);
    };
    const struct {
        const char* name;
        std::string text;
        std::function<void(QPlainTextEdit*)> keys;
        const char* file;
        std::string readBack;
    } cases[] = {
        {"calendar.ics", calendar, [](QPlainTextEdit*) {}, "calendar.qmbs",
         "2024\t1\t1\n朝会\n\n"
         "2024\t1\t3\n朝会\n\n予算会議\n\n資料持参\n\n"
         "2024\t1\t5\n朝会\n\n"
         "2024\t1\t8\n朝会\n\n歓迎会\n\n"
         "2024\t1\t10\n朝会\n\n（タイトルなし）\n\nメモだけ\n二行目\n\n"},
        {"board.txt", board, typeLater, "board.qmbs", "2024\t5\t3\n朝会\n\nparty\n\n2024\t5\t4\nb\n\n"},
    };
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    QTranslator* japanese = platform::InstallQtJapanese(qApp);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window2& w = open(c.name, c.text);
        ASSERT_TRUE(testsupport::showActive(&w));
        w.EditField1()->setFocus();
        c.keys(w.EditField1());
        testsupport::SaveDialogKeys keys;
        const std::string typed = fs::path(c.file).stem().string();
        testsupport::typeIntoNextSaveDialog(QString::fromStdString(typed), Replace::NotAsked, keys);
        QTest::mouseClick(convertButton(w), Qt::LeftButton);
        ASSERT_TRUE(keys.dialogShown);
        EXPECT_EQ(zovozazor::Window1::GetBin_Board(platform::FolderItem((conv / c.file).string())), c.readBack);
    }
    platform::setPrompts(&prompts_);
    delete japanese;
    EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(ConverterTest, OnlyOneConversionRunsAtATime) {
    Window2& a = open("a.txt", kCardText);
    Window2& b = open("b.txt", kBoardText);
    Result nested = Result::Written;
    size_t shownBefore = 0;
    prompts_.duringSave = [&] {
        EXPECT_TRUE(Window2::conversionRunning());
        shownBefore = prompts_.shown.size();
        nested = b.PutBin(b.text());
    };
    prompts_.answerSave(target("a.qmcs"));
    EXPECT_EQ(a.PutBin(a.text()), Result::Written);
    EXPECT_EQ(nested, Result::Busy);
    // The refusal over the other window, inside the outer save dialog.
    ASSERT_EQ(prompts_.shown.size(), shownBefore + 2);
    const platform::ScriptedPrompts::Shown& refusal = prompts_.shown[shownBefore];
    EXPECT_EQ(refusal.text, "書類に変換している途中のため、変換できません。");
    EXPECT_EQ(refusal.explanation, "変換を中止するには、変換中のウインドウでescキーを押して下さい。");
    EXPECT_EQ(refusal.parent, &b);
    EXPECT_FALSE(Window2::conversionRunning());

    prompts_.answerSave(target("b.qmbs"));
    EXPECT_EQ(b.PutBin(b.text()), Result::Written);
}

TEST_F(ConverterTest, ICalendarTextBecomesADocumentOfTheStoredKindThroughAScratchFile) {
    const platform::FolderItem prefs = home_.notebookPrefFolder(true);
    Window2& w = open("calendar.ics", kICalEvent);
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));  // "実行" on the stored kind

    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 0;
    prompts_.answerSave(target("cal.qmcs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Written);
    EXPECT_EQ(prompts_.saveSpecs.back().extensions, std::vector<std::string>{"qmcs"});
    EXPECT_GT(fs::file_size(target("cal.qmcs")), 0u);
    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 1;
    prompts_.answerSave(target("cal.qmbs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Written);
    EXPECT_GT(fs::file_size(target("cal.qmbs")), 0u);
    // Without a time-zone table the reader says so and converts all the same.
    for (const std::string& c : prompts_.cautions()) EXPECT_EQ(c, "タイムゾーンファイルが見つかりませんでした。");
    EXPECT_TRUE(prefs.entries().empty());  // the scratch file is gone

    // The scratch file cannot be written: the caution, nothing written.
    platform::setWriteFailureHook(
        [&](const fs::path& p) { return p.parent_path() == prefs.path(); });
    prompts_.answerSave(target("cal2.qmbs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Failed);
    EXPECT_EQ(prompts_.cautions().back(), kMsgScratch);
    EXPECT_TRUE(prefs.entries().empty());  // no scratch file left behind
    EXPECT_FALSE(fs::exists(target("cal2.qmbs")));
}

TEST_F(ConverterTest, CommandWClosesAndCommandMMinimizesTheFrontConverterWindow) {
    Window2& w = open("a.txt", "1\n");
    shell::MenuBar1& bar = shell::MenuBar1::Instance();
    w.Event_EnableMenuItems();
    EXPECT_TRUE(shell::FileClose()->Enabled());
    EXPECT_TRUE(bar.Dispatch("WinCollapse", &w));
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(bar.Dispatch("FileClose", &w));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(entry(0)->Visible());
}

TEST_F(ConverterTest, EveryTextOfTheConverterWindowShowsWhole) {
    Window2& w = open("notes.txt", "一行目\n");
    QApplication::processEvents();
    EXPECT_EQ(testsupport::cutTexts(&w), QStringList());
}

// While a conversion runs its window shows the running line and a busy
// cursor; both go when it ends. Events without a start are counted and
// told after the save; an untitled one becomes a page of its own.
TEST_F(ConverterTest, ARunningConversionShowsItsLineAndTellsTheEventsLeftOutAfterwards) {
    home_.notebookPrefFolder(true);
    const std::string calendar =
        "BEGIN:VCALENDAR\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240503\r\nSUMMARY:\r\nDESCRIPTION:タイトルなしの予定（メモだけ）\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nSUMMARY:開始なし\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240504\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nSUMMARY:これも開始なし\r\nDTEND;VALUE=DATE:20240504\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));
    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 0;
    Window2& w = open("calendar.ics", calendar);
    ASSERT_TRUE(testsupport::showActive(&w));
    EXPECT_FALSE(w.runningLine()->isVisible());
    bool lineShown = false, busy = false, busyOverText = false;
    prompts_.answerSave(target("cal.qmcs"));
    QTimer::singleShot(0, [&] {
        lineShown = w.runningLine()->isVisible() && w.runningLine()->text() == "変換しています…（escで中止）";
        busy = w.cursor().shape() == Qt::BusyCursor;
        // The text area's own I-beam would hide the window's cursor there.
        busyOverText = w.EditField1()->viewport()->cursor().shape() == Qt::BusyCursor;
    });
    // The first caution after the save: the line is gone by then.
    bool lineAtCaution = true;
    prompts_.onDialog = [&](const platform::DialogSpec& spec) {
        if (spec.message.rfind("開始日時", 0) == 0) lineAtCaution = w.runningLine()->isVisible();
    };
    QTest::mouseClick(convertButton(w), Qt::LeftButton);
    EXPECT_TRUE(lineShown);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(busyOverText);
    EXPECT_FALSE(w.runningLine()->isVisible());
    EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(w.EditField1()->viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_FALSE(lineAtCaution);
    prompts_.onDialog = nullptr;
    std::vector<std::string> told;
    for (const auto& shown : prompts_.shown)
        if (shown.kind == platform::ScriptedPrompts::Kind::Dialog && shown.text != "タイムゾーンファイルが見つかりませんでした。")
            told.push_back(shown.text + " / " + shown.explanation);
    EXPECT_EQ(told, std::vector<std::string>{"開始日時（DTSTART）のないイベントが2件あったため、書類に入れませんでした。 / "});
    // Two pages, each untitled, the first with its description.
    const std::string cards = zovozazor::Window1::GetBin_Card(platform::FolderItem(target("cal.qmcs")));
    EXPECT_NE(cards.find("\n（タイトルなし）\nタイトルなしの予定（メモだけ）\n\n出来事\t2024\t5\t4\t"), std::string::npos) << cards;
    EXPECT_TRUE(cards.ends_with("\n（タイトルなし）\n\n\n")) << cards;
}
