// The password prompt as a widget (offscreen), and the start-up lock's three
// attempts through it and through scripted prompts.
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/passdlg.h"
#include "shell/windows.h"
#include "support/prefwriter.h"
#include "support/temphome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>

using shell::PassDlg;

namespace {

// A quit asked for earlier in this test program (no event loop was running
// to end) leaves every later modal loop ending at once; one pass of the
// application's own loop clears it.
void clearPendingQuit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Answers every PassDlg that comes up modally with the next entry (typed,
// then OK clicked or Return pressed), counting the dialogs.
class PasswordTyper {
public:
    explicit PasswordTyper(std::deque<std::string> entries, bool useReturn = false)
        : entries_(std::move(entries)), useReturn_(useReturn) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    int dialogs = 0;
    std::vector<std::string> shownTexts;  // what the dialogs displayed

private:
    void poll() {
        PassDlg* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PassDlg*>(w); p && p->isVisible()) d = p;
        // Each attempt is a new dialog, possibly at the address of the last one.
        if (!d || d->property("answered").toBool() || entries_.empty()) return;
        d->setProperty("answered", true);
        ++dialogs;
        d->Word()->setText(QString::fromStdString(entries_.front()));
        entries_.pop_front();
        shownTexts.push_back(d->Word()->displayText().toStdString());
        shownTexts.push_back(d->StaticText1()->text().toStdString());
        if (useReturn_) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(d->Word(), &press);
        } else {
            d->PushButton1()->click();
        }
    }
    std::deque<std::string> entries_;
    bool useReturn_;
    QTimer timer_;
};

} // namespace

TEST(PassDlg, DesignAndMaskedEntry) {
    PassDlg d;
    EXPECT_EQ(d.windowTitle(), "Quilmere");
    EXPECT_EQ(d.size(), QSize(240, 120));
    EXPECT_EQ(d.Word()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.StaticText1()->text().toStdString(), "パスワードを入力して下さい。\n（３回までトライできます。）");
    EXPECT_EQ(d.PushButton1()->text(), "OK");
    EXPECT_TRUE(d.PushButton1()->isDefault());
    EXPECT_FALSE(d.pReturn);
    d.Word()->setText("secret");
    EXPECT_NE(d.Word()->displayText(), "secret");
    EXPECT_EQ(d.Word()->displayText().size(), 6);
}

TEST(PassDlg, ComparesTheEntryIgnoringLetterCaseOnly) {
    clearPendingQuit();
    struct {
        const char* expected;
        const char* entry;
        bool match;
    } cases[] = {
        {"Kagi", "Kagi", true},   {"Kagi", "kagi", true},   {"Kagi", "KAGI", true},
        {"Kagi", "Kagi ", false}, {"Kagi", "Kag", false},   {"", "", true},
        {"", "x", false},         {"鍵ｶｷﾞ", "鍵ｶｷﾞ", true}, {"Straße", "STRASSE", true},
        {"Ωmega", "ωMEGA", true}, {"鍵ｶｷﾞ", "鍵カギ", false},
    };
    for (const auto& c : cases) {
        PassDlg d;
        d.pRefText = c.expected;
        PasswordTyper typer({c.entry});
        EXPECT_EQ(d.ShowModal(), c.match) << c.expected << " / " << c.entry;
        EXPECT_EQ(d.pReturn, c.match);
        EXPECT_EQ(d.pText, c.entry);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(typer.dialogs, 1);
    }
}

TEST(PassDlg, ReturnPressesOkAndEscapeDoesNothing) {
    clearPendingQuit();
    QWidget parent;
    PassDlg d(&parent);
    d.pRefText = "abc";
    bool stillShownAfterEscape = false;
    QTimer::singleShot(0, [&] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &esc);
        d.close();
        stillShownAfterEscape = d.isVisible();
        d.Word()->setText("abc");
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d.Word(), &ret);
    });
    EXPECT_TRUE(d.ShowModal());
    EXPECT_TRUE(stillShownAfterEscape);
    EXPECT_EQ(d.windowModality(), Qt::WindowModal);  // a sheet over its parent
}

namespace {

// Key presses as typing sends them to the focused field.
void typeInto(QWidget* field, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

void pressReturn(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

// The entry leaves the field when OK takes it, and the prompts hand it to
// their caller as its only copy.
TEST(PassDlg, TheFieldKeepsNothingOfTheEntry) {
    clearPendingQuit();
    {
        PassDlg d;
        d.pRefText = "鍵Kagi";
        QTimer::singleShot(0, [&] {
            d.Word()->setFocus();
            typeInto(d.Word(), QStringLiteral("鍵kAGI"));
            pressReturn(d.Word());
        });
        EXPECT_TRUE(d.ShowModal());
        EXPECT_EQ(d.pText, "鍵kAGI");
        EXPECT_TRUE(d.Word()->text().isEmpty());
        EXPECT_FALSE(d.Word()->isUndoAvailable());
    }

    shell::PassDlgPrompts prompts;
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<PassDlg*>(w); d && d->isVisible()) {
                typeInto(d->Word(), QStringLiteral("secret"));
                pressReturn(d->Word());
            }
    });
    EXPECT_EQ(prompts.askPassword(nullptr, ""), "secret");
}

namespace {

class StartLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::installWindow1Factory([this] { return &main; });
    }
    void TearDown() override {
        shell::Window1Destroyed(&main);
        shell::installWindow1Factory(nullptr);
    }
    struct Main : shell::MainWindowIface {
        QWidget w;
        QWidget* widget() override { return &w; }
        bool pMinimize() const override { return false; }
        void showWindow() override {}
        void InitApp() override {}
        bool isSetUp() const override { return false; }
    } main;
    testsupport::TempHome home;
};

} // namespace

TEST_F(StartLockTest, SecondAttemptGivesThePasswordWithoutAMessage) {
    platform::ScopedScriptedPrompts prompts;
    prompts.answerPassword("wrong");
    prompts.answerPassword("Kagi");
    EXPECT_TRUE(shell::App().GenPassDlg("Kagi"));
    ASSERT_EQ(prompts.shown.size(), 2u);
    for (const auto& s : prompts.shown) {
        EXPECT_EQ(s.kind, platform::ScriptedPrompts::Kind::Password);
        EXPECT_EQ(s.parent, &main.w);  // sheets over the main window
        // The prompt never carries the password or an entry.
        EXPECT_EQ(s.text.find("Kagi"), std::string::npos);
        EXPECT_EQ(s.text.find("wrong"), std::string::npos);
    }
    EXPECT_TRUE(prompts.messageBoxes().empty());
}

TEST_F(StartLockTest, RealDialogsGiveThreeAttempts) {
    clearPendingQuit();
    struct {
        std::deque<std::string> entries;
        bool given;
    } cases[] = {
        {{"Kagi"}, true},
        {{"kagi"}, true},
        {{"kag", "Kagi"}, true},
        {{"a", "b", "Kagi"}, true},
        {{"a", "b", "KAGI"}, true},
        {{"a", "b", "Kagi "}, false},
    };
    for (auto& c : cases) {
        platform::ScriptedPrompts messages;  // records the final message box only
        struct Mixed : shell::PassDlgPrompts {
            platform::ScriptedPrompts* boxes;
            void messageBox(const std::string& t) override { boxes->messageBox(t); }
        } mixed;
        mixed.boxes = &messages;
        platform::setPrompts(&mixed);
        size_t tries = c.entries.size();
        PasswordTyper typer(c.entries);
        EXPECT_EQ(shell::App().GenPassDlg("Kagi"), c.given);
        platform::setPrompts(nullptr);
        EXPECT_EQ(typer.dialogs, int(tries));
        // The dialogs showed their two lines and only mask characters.
        for (size_t i = 0; i < typer.shownTexts.size(); i += 2) {
            EXPECT_EQ(typer.shownTexts[i].find("Kagi"), std::string::npos);
            EXPECT_EQ(typer.shownTexts[i + 1], "パスワードを入力して下さい。\n（３回までトライできます。）");
        }
        if (c.given) EXPECT_TRUE(messages.messageBoxes().empty());
        else EXPECT_EQ(messages.messageBoxes(), std::vector<std::string>{"パスワードが正しくないので、終了します。"});
    }
}

namespace {

// Start-up from preference files with the start-up password switched on.
class StartUpPasswordTest : public StartLockTest {
protected:
    void writeNotebookPrefs(int64_t passFlag, const std::string& password) {
        testsupport::PrefFileSpec nb = testsupport::NotebookPrefSpec();
        nb.ints[Globals::gPref_StartPassFlg] = passFlag;
        nb.strings[Globals::gPrefS_StartPass] = password;
        testsupport::WritePrefFile(home.notebookPrefFolder().child("pref2"), nb);
    }
};

} // namespace

TEST_F(StartUpPasswordTest, AcceptedOnTheFirstSecondOrThirdTry) {
    writeNotebookPrefs(1, "Kagi");
    for (size_t wrong = 0; wrong < 3; ++wrong) {
        shell::ResetApp();
        platform::ScopedScriptedPrompts prompts;
        for (size_t i = 0; i < wrong; ++i) prompts.answerPassword("Kagi!");
        // The notebook application takes the password in any letter case.
        prompts.answerPassword("kAGI");
        EXPECT_TRUE(shell::StartUp()) << wrong;
        EXPECT_FALSE(shell::App().quitRequested());
        size_t asked = 0;
        for (const auto& s : prompts.shown) asked += s.kind == platform::ScriptedPrompts::Kind::Password;
        EXPECT_EQ(asked, wrong + 1);
        // (The day table of this bare home is missing and says so.)
        for (const auto& m : prompts.messageBoxes())
            EXPECT_EQ(m, "日付データファイル「days2」が見つかりません（Quilmeret IIのデータフォルダが分かりません）。");
    }
}

TEST_F(StartUpPasswordTest, ThreeWrongAnswersEndTheProgramWithStatusZero) {
    writeNotebookPrefs(1, "Kagi");
    platform::ScopedScriptedPrompts prompts;
    for (const char* e : {"", "KAG", "Kagi "}) prompts.answerPassword(e);
    EXPECT_FALSE(shell::StartUp());
    EXPECT_TRUE(shell::App().quitRequested());
    EXPECT_EQ(shell::App().exitStatus(), 0);
    // Three prompts, then the message, and nothing after it.
    ASSERT_GE(prompts.shown.size(), 4u);
    size_t n = prompts.shown.size();
    for (size_t i = n - 4; i < n - 1; ++i) EXPECT_EQ(prompts.shown[i].kind, platform::ScriptedPrompts::Kind::Password);
    EXPECT_EQ(prompts.shown[n - 1].kind, platform::ScriptedPrompts::Kind::MessageBox);
    EXPECT_EQ(prompts.shown[n - 1].text, "パスワードが正しくないので、終了します。");
    clearPendingQuit();
}

TEST_F(StartUpPasswordTest, OnlyTheValueOneAsks) {
    for (int64_t flag : {0, 2, -1}) {
        writeNotebookPrefs(flag, "Kagi");
        shell::ResetApp();
        platform::ScopedScriptedPrompts prompts;
        EXPECT_TRUE(shell::StartUp()) << flag;
        for (const auto& sh : prompts.shown)
            EXPECT_NE(sh.kind, platform::ScriptedPrompts::Kind::Password) << flag;
    }
}
