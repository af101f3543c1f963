// The password gate of card documents, both variants, through scripted
// prompts.
#include "carddoc/carddb.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "support/carddocbuilder.h"
#include "support/temphome.h"

#include <filesystem>
#include <gtest/gtest.h>

using platform::FolderItem;
using platform::ScriptedPrompts;

namespace {

// The whole text of the one dialog expected after three wrong or dismissed answers. It is compared
// as a whole string, so if CardDB's refusal message changes, this must change with it.
constexpr const char* kRefused = "パスワードが一致しないため、書類を開けませんでした。";
// The text the password prompt must carry. It is checked once, at the end of the table test,
// against the first prompt recorded.
constexpr const char* kPrompt = "パスワードを入力して下さい。\n（３回までトライできます。）";

// Each test gets a temporary home folder, a card-type fallback and scripted prompts. The prompts
// record every prompt and dialog shown, and they answer password prompts from a queue. The helpers
// write either variant into the home folder and run the check on a fresh CardDB.
class PasswordTest : public ::testing::Test {
protected:
    // Only builds a path under the temporary home; the file need not exist yet.
    FolderItem file(const std::string& name) const { return FolderItem(home.path() + "/" + name); }

    // Writes a container with one empty page. The description is the header's kind:version:mark
    // string, and the password is handed to the writer as given. EXPECT_TRUE is used because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    FolderItem container(const std::string& password, const std::string& description = "card:1:plain",
                         const std::string& name = "doc.qmc") {
        testsupport::ContainerCardDoc d;
        d.description = description;
        d.password = password;
        d.pages.push_back({});
        FolderItem f = file(name);
        EXPECT_TRUE(d.writeTo(f));
        return f;
    }
    // Writes a serialized document with a single memo page. Calling it again with the same name
    // overwrites the earlier file, and the last test depends on that.
    FolderItem serial(const std::string& password, const std::string& name = "doc.qmcs") {
        FolderItem f = file(name);
        testsupport::CardTextPage page{"メモ", "title", platform::AttributedText(QStringLiteral("body"))};
        EXPECT_TRUE(testsupport::WriteSerialCardDoc(f, {page}, password));
        return f;
    }
    // Sets only the path before CheckPasswd, so the answer depends on the file, the start-up
    // globals and the queued answers alone.
    bool check(const FolderItem& f) {
        CardDB doc;
        doc.pPath = f.nativePath();
        return doc.CheckPasswd();
    }
    // These are process-wide globals, so every table row sets both the password and its switch to
    // stop the previous row's values from carrying over.
    void startupPassword(const std::string& password, bool switchedOn) {
        Globals::gPrefS[Globals::gPrefS_StartPass] = password;
        Globals::gPref[Globals::gPref_StartPassFlg] = switchedOn ? 1 : 0;
    }
    // The comparison adds 0 or 1 for each recorded prompt of the given kind.
    size_t count(ScriptedPrompts::Kind kind) const {
        size_t n = 0;
        for (const auto& s : prompts.shown) n += s.kind == kind;
        return n;
    }
    // Returns the dialog texts in the order shown, leaving out password prompts, so a test can
    // compare the whole sequence.
    std::vector<std::string> dialogs() const {
        std::vector<std::string> out;
        for (const auto& s : prompts.shown)
            if (s.kind == ScriptedPrompts::Kind::Dialog) out.push_back(s.text);
        return out;
    }

    testsupport::TempHome home;
    testsupport::CardTypeFallback types;
    platform::ScopedScriptedPrompts prompts;
};

} // namespace

// Each row gives the variant, the stored and start-up passwords, the queued answers, the expected
// result, the number of password prompts and whether the refusal dialog appears. Together the rows
// show three tries at most, letter case ignored but spaces kept, a missing answer counted as
// wrong, and a matching start-up password skipping the prompt only when switched on.
TEST_F(PasswordTest, TheTableOfAnswersForBothVariants) {
    struct Case {
        const char* what;
        bool serialized;
        std::string stored;            // "no" / "" for none
        std::string startup;
        bool startupOn;
        std::vector<std::string> typed;
        bool result;
        size_t prompts;
        bool refusal;
    };
    const std::vector<Case> cases = {
        {"container without password", false, "no", "", false, {}, true, 0, false},
        {"serialized without password", true, "", "", false, {}, true, 0, false},
        {"container, right at once", false, "secret", "", false, {"secret"}, true, 1, false},
        {"serialized, right at once", true, "secret", "", false, {"secret"}, true, 1, false},
        {"container, right at the second", false, "secret", "", false, {"nope", "secret"}, true, 2, false},
        {"serialized, right at the third", true, "secret", "", false, {"a", "b", "secret"}, true, 3, false},
        {"container, three wrong", false, "secret", "", false, {"a", "b", "c"}, false, 3, true},
        {"serialized, three wrong", true, "secret", "", false, {"a", "b", "c"}, false, 3, true},
        {"letter case aside, container", false, "Secret", "", false, {"SECRET"}, true, 1, false},
        {"letter case aside, serialized", true, "Secret", "", false, {"x", "sECRET"}, true, 2, false},
        {"start-up password in another case", false, "Start", "sTART", true, {}, true, 0, false},
        {"a space is no letter case", true, "Secret", "", false, {"Secret ", " Secret", "Secre"}, false, 3, true},
        {"dismissed prompts count as wrong", true, "secret", "", false, {}, false, 3, true},
        {"container, start-up password on", false, "start", "start", true, {}, true, 0, false},
        {"serialized, start-up password on", true, "start", "start", true, {}, true, 0, false},
        // The start-up password switched off was never typed: ask.
        {"container, start-up password off", false, "start", "start", false, {"start"}, true, 1, false},
        {"serialized, start-up password off", true, "start", "start", false, {"x", "y", "z"}, false, 3, true},
        {"container, empty password", false, "", "", false, {}, true, 0, false},
        {"container, start-up on but another", false, "secret", "start", true, {"secret"}, true, 1, false},
    };
    // Recorded prompts and queued answers are cleared for each row, so counts and dialogs cover
    // only that row. Each row's file overwrites the last at the same name.
    for (const auto& c : cases) {
        prompts.shown.clear();
        prompts.answers.clear();
        startupPassword(c.startup, c.startupOn);
        FolderItem f = c.serialized ? serial(c.stored) : container(c.stored);
        // Answers are used in queue order. Once the queue is empty, a prompt reads as dismissed:
        // the "dismissed prompts" row queues none and still sees three prompts.
        for (const auto& t : c.typed) prompts.answerPassword(t);
        EXPECT_EQ(check(f), c.result) << c.what;
        // For example, "serialized, right at the third" queues a, b, secret: two misses and then a
        // match give three prompts, true, and no refusal.
        EXPECT_EQ(count(ScriptedPrompts::Kind::Password), c.prompts) << c.what;
        if (c.refusal) {
            // A refusal shows exactly one dialog, after the third failed prompt, not one per wrong
            // answer.
            EXPECT_EQ(dialogs(), std::vector<std::string>{kRefused}) << c.what;
        } else {
            EXPECT_TRUE(dialogs().empty()) << c.what;
        }
    }
    // The last row asks once, so the record is not empty, and its only prompt must carry kPrompt.
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.front().text, kPrompt);
}

// Every check here returns false, or returns true without any prompt; no password is ever asked
// for.
TEST_F(PasswordTest, WrongKindsAndFilesThatAreNoCardDocuments) {
    // A board's header: "(C2)" and no prompt.
    EXPECT_FALSE(check(container("secret", "board:1:plain")));
    // The board-kind header stops the check before any password prompt, even though a password is
    // stored.
    EXPECT_EQ(dialogs(), std::vector<std::string>{"(C2)"});
    // The "(C2)" dialog is shown with no parent window and no explanation text.
    EXPECT_EQ(prompts.shown.back().parent, nullptr);
    EXPECT_EQ(prompts.shown.back().explanation, "");

    // Neither the extension "qmcs" nor the type "Crd3": refused silently.
    prompts.shown.clear();
    // A .txt file, and a FolderItem with no path at all, are both refused without showing
    // anything.
    FolderItem text = file("notes.txt");
    testsupport::writeTestFile(text, "just text");
    EXPECT_FALSE(check(text));
    EXPECT_FALSE(check(FolderItem()));
    EXPECT_TRUE(prompts.shown.empty());

    // Of type "Crd3" but not this program's volume layout: refused, saying
    // that it cannot be read here (not that it is a board).
    FolderItem junk = file("junk.qmc");
    // The bytes do not form the container's volume layout. The expected dialog is the
    // could-not-read message, not the board message "(C2)".
    testsupport::writeTestFile(junk, std::string(300, '\x07'));
    EXPECT_FALSE(check(junk));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"この書類は読み込めません。"});

    // A serialized file that does not unarchive counts as unprotected; the
    // load then reads nothing from it.
    prompts.shown.clear();
    FolderItem broken = file("broken.qmcs");
    // The file starts like a binary property list and holds nothing more. The check passes it
    // without a prompt because there is no password to find.
    testsupport::writeTestFile(broken, "bplist00 and nothing else");
    EXPECT_TRUE(check(broken));
    EXPECT_TRUE(prompts.shown.empty());
    CardDB doc;
    doc.pPath = broken.nativePath();
    // The load after that check reads nothing: the stored page count pPref[2] stays 0.
    doc.InitAppClass(true, false);
    EXPECT_EQ(doc.pPref[2], 0);

    // A container without a "header" entry counts as unprotected too, and
    // its load stops at the header.
    testsupport::ContainerCardDoc d;
    d.pages.push_back({});
    auto v = d.volume();
    v.remove("header");
    FolderItem headless = file("headless.qmc");
    ASSERT_TRUE(v.writeTo(headless));
    EXPECT_TRUE(check(headless));
    CardDB loaded;
    loaded.pPath = headless.nativePath();
    loaded.InitAppClass(true, false);
    EXPECT_EQ(loaded.pPref[2], 0);
    // An empty pDocName shows the container load stopped before naming the document. The
    // serialized loader, by contrast, sets the name even for junk.
    EXPECT_EQ(loaded.pDocName, "");
}

// The fallback stays in force for this whole test, so the variant is picked only by extension.
TEST_F(PasswordTest, TheVariantIsChosenByExtensionFirstThenByType) {
    // Every file counts as "Crd3" here.
    platform::setTypeFallback([](const std::string&) { return std::string("Crd3"); });
    // "qmcs" goes to the serialized check even when typed "Crd3": a
    // container named so does not unarchive and counts as unprotected.
    FolderItem named = container("secret", "card:1:plain", "container.qmcs");
    // These are container bytes under a .qmcs name. They go to the serialized check, fail to
    // unarchive and pass with no prompt, even though "secret" is stored.
    EXPECT_TRUE(check(named));
    EXPECT_EQ(count(ScriptedPrompts::Kind::Password), 0u);
    // Without the extension, the type makes it a container.
    FolderItem typed = container("secret", "card:1:plain", "container.card");
    prompts.answerPassword("secret");
    EXPECT_TRUE(check(typed));
    EXPECT_EQ(count(ScriptedPrompts::Kind::Password), 1u);
    // Letter case of the extension does not matter.
    FolderItem upper = serial("", "UPPER.QMCS");
    EXPECT_TRUE(check(upper));
}

// The check and the load must only read. A write would move the timestamp set here 48 hours back.
TEST_F(PasswordTest, TheCheckAndTheLoadLeaveTheModificationDate) {
    // In the container variant, "no" means unprotected. The single empty page makes the loaded
    // pPref[2] equal 1.
    FolderItem f = container("no");
    auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(f.path(), past);
    CardDB doc;
    doc.pPath = f.nativePath();
    ASSERT_TRUE(doc.CheckPasswd());
    doc.InitAppClass(true, false);
    EXPECT_EQ(doc.pPref[2], 1);
    // file_time_type values are compared exactly, so any rewrite or touch of the file fails this
    // check.
    EXPECT_EQ(std::filesystem::last_write_time(f.path()), past);
}

// The header description is kind:version:mark. The kind is matched without regard to letter case,
// as "CARD" passes. A mark of "enigma" in any case sets the flag; any other mark, or none, clears
// it. A board kind fails with format dialog (4).
TEST_F(PasswordTest, LoadContentHeadReadsKindPasswordAndMark) {
    struct Case {
        std::string description;
        bool ok;
        bool enigma;
    } cases[] = {
        {"card:1:enigma", true, true}, {"card:1:plain", true, false}, {"card:1:", true, false},
        {"card", true, false},          {"CARD:x:ENIGMA", true, true}, {"board:1:enigma", false, false},
    };
    for (const auto& c : cases) {
        prompts.shown.clear();
        testsupport::ContainerCardDoc d;
        d.description = c.description;
        d.password = "pw";
        FolderItem f = file("head.qmc");
        ASSERT_TRUE(d.writeTo(f));
        auto vol = platform::VirtualVolume::open(f);
        ASSERT_TRUE(vol);
        CardDB doc;
        doc.pPass = "before";
        // The flag starts opposite to the expected value, so a row passes only if LoadContentHead
        // actually writes it.
        bool enigma = !c.enigma;
        EXPECT_EQ(doc.LoadContentHead(vol->root().child("header"), enigma), c.ok) << c.description;
        if (c.ok) {
            EXPECT_EQ(enigma, c.enigma) << c.description;
            EXPECT_EQ(doc.pPass, "pw");
            EXPECT_TRUE(prompts.shown.empty());
        } else {
            // On failure neither the flag nor pPass is touched. The stored "pw" must not leak into
            // pPass.
            EXPECT_EQ(enigma, !c.enigma) << "flag left alone";
            EXPECT_EQ(doc.pPass, "before");
            EXPECT_EQ(dialogs(), std::vector<std::string>{"書類の形式が正しくないので、開けません。(4)"});
        }
        bool untouched = true;
        // A header entry that does not exist gives false and leaves the flag as it was.
        EXPECT_FALSE(doc.LoadContentHead(vol->root().child("missing"), untouched));
        EXPECT_TRUE(untouched);
    }
}

// The check reads a serialized document and the load then uses what the check read. So swapping
// the file in between does not change the result.
TEST_F(PasswordTest, TheLoadReadsTheSerializedDocumentThePasswordCheckAccepted) {
    FolderItem f = serial("");
    CardDB doc;
    doc.pPath = f.nativePath();
    ASSERT_TRUE(doc.CheckPasswd());
    // A protected document put in its place after the check is not what loads.
    serial("secret");
    doc.InitAppClass(true, false);
    EXPECT_TRUE(doc.pPass.empty());
    // The load still gives the checked file's empty password and its single page.
    EXPECT_EQ(doc.PagesToShow(), 1);

    // A load without a check reads the file as it is.
    CardDB unchecked;
    unchecked.pPath = f.nativePath();
    unchecked.InitAppClass(true, false);
    // Without a prior check, InitAppClass reads the file on disk as it is now and so finds the
    // password.
    EXPECT_EQ(unchecked.pPass, "secret");
}
