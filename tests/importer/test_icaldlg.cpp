// The iCalendar options dialog: its design, the options it opens with and
// stores, its enabling rules, its confirmation, its keys, and what the
// converter window's conversion makes of its answer.
#include "support/converterfixture.h"
#include "support/widgetcheck.h"

#include "importer/icaldlg.h"
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTimer>

#include <array>

namespace fs = std::filesystem;
using convtest::ConverterTest;
using importer::iCalDlg;
using importer::Window2;
using Result = Window2::PutBinResult;

namespace {

constexpr const char* kICalEvent =
    "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240503\r\nSUMMARY:会議\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
constexpr const char* kMsgSure = "本当に保存しますか？";

// The five entries in the order kind, years, time in body, local time, DST.
using Options = std::array<int64_t, 5>;
constexpr int kEntries[] = {Globals::gPrefEx_IcsKind, Globals::gPrefEx_IcsYears, Globals::gPrefEx_IcsTimeInBody,
                            Globals::gPrefEx_IcsLocalTime, Globals::gPrefEx_IcsDst};

Options stored() {
    Options o{};
    for (size_t i = 0; i < o.size(); ++i) o[i] = Globals::gPrefEx[kEntries[i]];
    return o;
}

void store(const Options& o) {
    for (size_t i = 0; i < o.size(); ++i) Globals::gPrefEx[kEntries[i]] = o[i];
}

// What the controls show, in the entries' order (years as the entry it
// would store).
Options shown(const iCalDlg& d) {
    // The years entry is encoded from the radios: RadioButton4 gives 1, RadioButton5 gives the
    // pop-up row plus 2, and anything else gives 0 for all years; for example, row 2 becomes 4 and
    // the last row, 23, becomes 25.
    const int64_t years = d.RadioButton4()->isChecked()   ? 1
                          : d.RadioButton5()->isChecked() ? d.PopupMenu1()->currentIndex() + 2
                                                          : 0;
    // Kind is 1 only when RadioButton2 is checked, so a stored kind is compared through this 0 or
    // 1 reading.
    return {d.RadioButton2()->isChecked() ? 1 : 0, years, d.CheckBox1()->isChecked() ? 1 : 0,
            d.CheckBox2()->isChecked() ? 1 : 0, d.CheckBox3()->isChecked() ? 1 : 0};
}

// Enabled flags of the year group, the pop-up and the two dependent boxes.
std::array<bool, 4> enabled(const iCalDlg& d) {
    // RadioButton3 reports the year group's state, because isEnabled also counts a disabled parent
    // group box.
    return {d.RadioButton3()->isEnabled(), d.PopupMenu1()->isEnabled(), d.CheckBox2()->isEnabled(),
            d.CheckBox3()->isEnabled()};
}

class ICalDlgTest : public ConverterTest {
protected:
    // The five options are reset to zero before each test, so options stored by one test never
    // shape the dialog of the next.
    void SetUp() override {
        ConverterTest::SetUp();
        store({0, 0, 0, 0, 0});
    }
    // GenICalDlg over a converter window, answered by act.
    int64_t run(const importer::ICalDlgHook& act) {
        // The hook answers the dialog that GenICalDlg opens over a window on a one-event calendar;
        // the return is 0 on cancel, 1 for card and 2 for board in the cases below.
        answerICalDlg(act);
        return open("calendar.ics", kICalEvent).GenICalDlg();
    }
};

} // namespace

TEST_F(ICalDlgTest, TheDialogOpensAsDesignedWithEveryTextWhole) {
    iCalDlg d;
    EXPECT_EQ(d.windowTitle().toStdString(), "ics変換オプション");
    // No button has been pressed yet, so pRet must still be unset.
    EXPECT_FALSE(d.pRet);
    const std::pair<QAbstractButton*, const char*> captions[] = {
        {d.PushButton1(), "キャンセル"}, {d.PushButton2(), "実行"},     {d.RadioButton1(), "カード"},
        {d.RadioButton2(), "ボード"},     {d.RadioButton3(), "全ての年"}, {d.RadioButton4(), "今年のみ"},
        {d.RadioButton5(), "今年＋"},     {d.CheckBox1(), "時刻を本文の１行目に挿入"},
        {d.CheckBox2(), "当地時間に変換する"}, {d.CheckBox3(), "夏時間を計算に入れる"},
        {d.PushButton3(), "設定を保存"}};
    for (const auto& [button, caption] : captions) EXPECT_EQ(button->text().toStdString(), caption);
    EXPECT_EQ(d.GroupBox1()->title().toStdString(), "書類の種別");
    EXPECT_EQ(d.GroupBox2()->title().toStdString(), "繰り返しの展開（ボード）");
    // The pop-up lists 1 to 24 years, one row each, which is why a stored years entry of 25 maps
    // to row 23.
    ASSERT_EQ(d.PopupMenu1()->count(), 24);
    EXPECT_EQ(d.PopupMenu1()->itemText(0).toStdString(), "1年");
    EXPECT_EQ(d.PopupMenu1()->itemText(23).toStdString(), "24年");
    // As the default button, execute is the one that answers Return.
    EXPECT_TRUE(d.PushButton2()->isDefault());
    // Design positions are window coordinates, also inside the group boxes.
    EXPECT_EQ(d.RadioButton3()->mapTo(&d, QPoint()), QPoint(188, 45));
    EXPECT_EQ(d.PopupMenu1()->mapTo(&d, QPoint()), QPoint(260, 94));
    // Before LoadOptions the controls all read zero, whatever the stored options are.
    EXPECT_EQ(shown(d), (Options{0, 0, 0, 0, 0}));

    d.LoadOptions();
    d.show();
    QApplication::processEvents();
    // The window keeps its design size once shown, so texts are only checked for clipping when a
    // Japanese font makes their widths meaningful.
    EXPECT_EQ(d.size(), QSize(iCalDlg::kDesignWidth, iCalDlg::kDesignHeight));
    if (testsupport::hasJapaneseFont()) EXPECT_EQ(testsupport::cutTexts(&d), QStringList());
}

// Any nonzero kind opens as board, as the stored 7 shows; years below 2 disable the pop-up, and
// each box is enabled only when the box above it is checked.
TEST_F(ICalDlgTest, OpeningShowsTheStoredOptionsWithTheEnablingTheyImply) {
    const struct {
        Options stored;
        Options shown;
        int popupRow;
        std::array<bool, 4> enabled;  // year radios, pop-up, second box, third box
    } cases[] = {
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, {false, false, false, false}},
        {{1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, 0, {true, false, true, false}},
        {{1, 2, 1, 1, 0}, {1, 2, 1, 1, 0}, 0, {true, true, true, true}},
        {{1, 25, 1, 1, 1}, {1, 25, 1, 1, 1}, 23, {true, true, true, true}},
        {{7, 4, 0, 0, 0}, {1, 4, 0, 0, 0}, 2, {true, true, false, false}},
        // Entries only an edited file holds: below 0 all years, above 25 the last row.
        {{1, -3, 0, 0, 0}, {1, 0, 0, 0, 0}, 0, {true, false, false, false}},
        {{1, 40, 0, 0, 0}, {1, 25, 0, 0, 0}, 23, {true, true, false, false}},
        // A stored box under an unchecked one stays as stored, disabled.
        {{0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, 0, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        // The trace prints the stored array, so a failing case can be told apart from the others.
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        store(c.stored);
        iCalDlg d;
        d.LoadOptions();
        EXPECT_EQ(shown(d), c.shown);
        EXPECT_EQ(d.PopupMenu1()->currentIndex(), c.popupRow);
        EXPECT_EQ(enabled(d), c.enabled);
    }
}

// Only execute stores the options and answers the kind (1 card, 2 board); cancel answers 0 and
// leaves the zeroed options alone.
TEST_F(ICalDlgTest, ExecuteStoresAllFiveOptionsAndAnswersTheKindCancelStoresNothing) {
    const struct {
        const char* name;
        std::function<void(iCalDlg&)> act;
        int64_t result;
        Options after;
    } cases[] = {
        {"execute at once", [](iCalDlg& d) { d.PushButton2()->click(); }, 1, {0, 0, 0, 0, 0}},
        {"board, this year plus 3",
         [](iCalDlg& d) {
             d.RadioButton2()->click();
             d.RadioButton5()->click();
             d.PopupMenu1()->setCurrentIndex(2);
             d.PushButton2()->click();
         },
         2, {1, 4, 0, 0, 0}},
        {"card with this year only: years stored all the same",
         [](iCalDlg& d) {
             d.RadioButton2()->click();
             d.RadioButton4()->click();
             d.RadioButton1()->click();
             d.PushButton2()->click();
         },
         1, {0, 1, 0, 0, 0}},
        {"all three boxes",
         [](iCalDlg& d) {
             d.CheckBox1()->click();
             d.CheckBox2()->click();
             d.CheckBox3()->click();
             d.PushButton2()->click();
         },
         1, {0, 0, 1, 1, 1}},
        {"cancel",
         [](iCalDlg& d) {
             d.RadioButton2()->click();
             d.CheckBox1()->click();
             d.PushButton1()->click();
         },
         0, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from zeroed options, because run reopens the dialog from whatever is
        // stored.
        store({0, 0, 0, 0, 0});
        EXPECT_EQ(run(c.act), c.result);
        EXPECT_EQ(stored(), c.after);
    }
    // Neither execute nor cancel asks for confirmation; only the store-settings button does.
    EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(ICalDlgTest, StoreSettingsAsksFirstAndKeepsTheDialogOpen) {
    // Confirmed with "保存", then cancelled: stored, nothing converted.
    prompts_.answerDialog(platform::DialogResult::Action);
    bool stillOpen = false;
    const QWidget* dialog = nullptr;
    EXPECT_EQ(run([&](iCalDlg& d) {
                  dialog = &d;
                  d.show();
                  d.RadioButton2()->click();
                  d.PushButton3()->click();
                  // The state is read right after the store click: the dialog must still be
                  // visible and must not have answered.
                  stillOpen = d.isVisible() && !d.pRet;
                  d.PushButton1()->click();
              }),
              0);
    EXPECT_TRUE(stillOpen);
    // Only the board kind was changed before the store click, so it is the only nonzero entry
    // stored, even though the dialog was then cancelled.
    EXPECT_EQ(stored(), (Options{1, 0, 0, 0, 0}));
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].text, kMsgSure);
    EXPECT_EQ(prompts_.shown[0].buttons, (std::vector<std::string>{"キャンセル", "保存"}));
    EXPECT_EQ(prompts_.shown[0].parent, dialog);  // a sheet over the options dialog

    // Declined: nothing stored, the controls as they were.
    prompts_.answerDialog(platform::DialogResult::Cancel);
    Options before{};
    EXPECT_EQ(run([&](iCalDlg& d) {
                  d.RadioButton1()->click();
                  d.CheckBox1()->click();
                  before = shown(d);
                  d.PushButton3()->click();
                  // A declined prompt must not reset or reload the controls.
                  EXPECT_EQ(shown(d), before);
                  d.PushButton1()->click();
              }),
              0);
    EXPECT_EQ(before, (Options{0, 0, 1, 0, 0}));
    // The options from the first, confirmed store remain, not the ones shown at the declined
    // store.
    EXPECT_EQ(stored(), (Options{1, 0, 0, 0, 0}));
}

TEST_F(ICalDlgTest, TheEnablingRulesFollowEachClick) {
    iCalDlg d;
    d.LoadOptions();
    // Checking the boxes one by one enables the next; unchecking the first
    // clears and disables both below it; checking it again frees one.
    d.CheckBox1()->click();
    // Checking the first box enables only the second; the third waits for the second.
    EXPECT_EQ(enabled(d), (std::array<bool, 4>{false, false, true, false}));
    d.CheckBox2()->click();
    d.CheckBox3()->click();
    EXPECT_EQ(shown(d), (Options{0, 0, 1, 1, 1}));
    d.CheckBox1()->click();
    // Unchecking the first box clears the boxes below it as well as disabling them, so nothing
    // stale is stored.
    EXPECT_EQ(shown(d), (Options{0, 0, 0, 0, 0}));
    EXPECT_EQ(enabled(d), (std::array<bool, 4>{false, false, false, false}));
    d.CheckBox1()->click();
    EXPECT_EQ(enabled(d), (std::array<bool, 4>{false, false, true, false}));
    d.CheckBox2()->click();
    d.CheckBox3()->click();
    // Unchecking the second box likewise clears and disables only the third.
    d.CheckBox2()->click();
    EXPECT_EQ(shown(d), (Options{0, 0, 1, 0, 0}));
    EXPECT_FALSE(d.CheckBox3()->isEnabled());

    // The kind opens and closes the year group; the pop-up follows its
    // radio, and its own flag survives the group's closing.
    d.RadioButton2()->click();
    EXPECT_TRUE(d.GroupBox2()->isEnabled());
    EXPECT_EQ(enabled(d)[0], true);
    d.RadioButton5()->click();
    EXPECT_TRUE(d.PopupMenu1()->isEnabled());
    d.RadioButton1()->click();
    EXPECT_FALSE(d.GroupBox2()->isEnabled());
    EXPECT_FALSE(d.RadioButton5()->isEnabled());
    // The pop-up is disabled only through its closed parent group, not by its own flag, so it
    // comes back when board is chosen again.
    EXPECT_FALSE(d.PopupMenu1()->testAttribute(Qt::WA_ForceDisabled));  // its own flag still set
    d.RadioButton2()->click();
    // RadioButton5 stayed selected while the group was closed, so the pop-up is usable again at
    // once.
    EXPECT_TRUE(d.PopupMenu1()->isEnabled());
    d.RadioButton3()->click();
    // Selecting all years or this year only disables the pop-up itself.
    EXPECT_FALSE(d.PopupMenu1()->isEnabled());
    d.RadioButton5()->click();
    d.RadioButton4()->click();
    EXPECT_FALSE(d.PopupMenu1()->isEnabled());
}

TEST_F(ICalDlgTest, ReturnExecutesAndEscapeCancelsTheShownDialog) {
    testsupport::clearPendingQuit();
    const struct {
        int key;
        int64_t result;
    } cases[] = {{Qt::Key_Return, 2}, {Qt::Key_Escape, 0}};
    for (const auto& c : cases) {
        // Kind 1 is stored, so executing with Return must answer 2 (board) without any click.
        store({1, 0, 0, 0, 0});
        Window2& w = open("calendar.ics", kICalEvent);
        bool modal = false;
        // A zero timer fires only once GenICalDlg is running its modal loop, so the dialog can be
        // found as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<iCalDlg*>(QApplication::activeModalWidget());
            if (!d) return;
            modal = true;
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QApplication::sendEvent(d, &press);
        });
        EXPECT_EQ(w.GenICalDlg(), c.result) << c.key;
        // This confirms the key was really sent to a modal iCalDlg, not missed because no dialog
        // was found.
        EXPECT_TRUE(modal);
    }
}

TEST_F(ICalDlgTest, ExecuteStoresBeforeTheSaveDialogAndACancelledSaveKeepsThem) {
    Window2& w = open("calendar.ics", kICalEvent);
    Options atSave{};
    // The options are read while the save dialog is up, which shows they were stored before it
    // opened.
    prompts_.duringSave = [&] { atSave = stored(); };
    // A null answer cancels the save dialog.
    prompts_.answerFile(std::nullopt);
    answerICalDlg([](iCalDlg& d) {
        d.RadioButton2()->click();
        d.RadioButton4()->click();
        d.PushButton2()->click();
    });
    EXPECT_EQ(w.PutBin(w.text()), Result::Cancelled);
    EXPECT_EQ(atSave, (Options{1, 1, 0, 0, 0}));
    EXPECT_EQ(stored(), atSave);
    // The save dialog offers only the qmbs extension.
    EXPECT_EQ(prompts_.saveSpecs.back().extensions, std::vector<std::string>{"qmbs"});

    // Cancelled dialog: no save dialog, nothing written.
    answerICalDlg(pressing(&iCalDlg::PushButton1));
    EXPECT_EQ(w.PutBin(w.text()), Result::Cancelled);
    // A cancelled options dialog stops before any save dialog, so only the first one was recorded.
    EXPECT_EQ(prompts_.saveSpecs.size(), 1u);
    EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ICalDlgTest, AnUnsupportedZoneAbandonsOnlyThisConversion) {
    const platform::FolderItem prefs = home_.notebookPrefFolder(true);
    // The data folder name decides where the time zone table written next is looked up.
    Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
    testsupport::writeTestFile(
        platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data").child("tzone.txt"),
        samplenotebook::kTimeZoneTable);
    // The event names a zone that the conversion cannot handle.
    Window2& w = open("calendar.ics",
                      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;TZID=Mars/Olympus:20240503T100000\r\n"
                      "SUMMARY:会議\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // CheckBox1 is clicked first because CheckBox2 stays disabled until it is checked.
    auto withLocalTime = [](bool on) {
        return [on](iCalDlg& d) {
            d.RadioButton2()->click();
            d.CheckBox1()->click();
            if (on) d.CheckBox2()->click();
            d.PushButton2()->click();
        };
    };
    answerICalDlg(withLocalTime(true));
    prompts_.answerSave(target("cal.qmbs"));
    // With local time on, the unsupported zone abandons only this write, with a message naming the
    // zone.
    EXPECT_EQ(w.PutBin(w.text()), Result::NotWritten);
    EXPECT_EQ(prompts_.messageBoxes(),
              std::vector<std::string>{"タイムゾーン「Mars/Olympus」に未対応です。変換のチェックを外して再度実行して下さい。"});
    EXPECT_FALSE(fs::exists(target("cal.qmbs")));
    // A failed conversion leaves no file behind in the notebook preference folder.
    EXPECT_TRUE(prefs.entries().empty());  // no scratch file left

    // As the message says: without the conversion the same text converts.
    answerICalDlg(withLocalTime(false));
    prompts_.answerSave(target("cal.qmbs"));
    EXPECT_EQ(w.PutBin(w.text()), Result::Written);
    EXPECT_TRUE(fs::exists(target("cal.qmbs")));
    // The message count stays at one, so the second run showed no further message.
    EXPECT_EQ(prompts_.messageBoxes().size(), 1u);
}
