// The one password check of card and board documents, run with each kind's
// words and messages, through scripted prompts.
#include "docshared/passwordcheck.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/temphome.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using docshared::DocumentKind;
using platform::FolderItem;
using platform::ScriptedPrompts;

namespace {

// The refusal dialog text expected when no typed password matches.
constexpr const char* kRefused = "パスワードが一致しないため、書類を開けませんでした。";

// Pairs a document kind with its container extension and with the kind word of the other kind,
// which is used to write a header belonging to the wrong kind.
struct Kind {
    const DocumentKind* kind;
    const char* container;   // extension of the container variant
    const char* otherWord;   // kind word of the other document kind
};
// Every test loops over both entries, so each check runs once for cards and once for boards.
const Kind kKinds[] = {{&docshared::kCardKind, "qmc", "board"}, {&docshared::kBoardKind, "qmb", "card"}};

class PasswordCheck : public ::testing::Test {
public:
    PasswordCheck() {
        // Files in temporary folders may not keep extended attributes.
        platform::setTypeFallback([](const std::string& ext) {
            // Extensions other than the two container ones give an empty type.
            return ext == "qmc" ? std::string("Crd3") : ext == "qmb" ? std::string("Brd3") : std::string();
        });
        // Clear the start-up password and its switch, so that no case sees one it did not set.
        Globals::gPrefS[Globals::gPrefS_StartPass] = "";
        Globals::gPref[Globals::gPref_StartPassFlg] = 0;
    }
    // Drop the fallback so it does not reach tests outside this fixture.
    ~PasswordCheck() override { platform::setTypeFallback(nullptr); }

    // Only builds the path inside the temporary home; no file is created here.
    FolderItem file(const std::string& name) const { return FolderItem(home.path() + "/" + name); }

    // A container of the kind with the given header.
    FolderItem container(const Kind& k, const std::string& kindWord, const std::string& password) {
        // Each call writes to the same name, doc.<extension>, so the latest call decides what the
        // check reads.
        FolderItem f = file(std::string("doc.") + k.container);
        if (k.kind == &docshared::kCardKind) {
            testsupport::ContainerCardDoc d;
            // The header is the kind word, a number and "plain", so the container is written
            // without encipherment.
            d.description = kindWord + ":1:plain";
            d.password = password;
            EXPECT_TRUE(d.writeTo(f));
        } else {
            testsupport::ContainerBoardDoc d;
            d.description = kindWord + ":1:plain";
            d.password = password;
            EXPECT_TRUE(d.writeTo(f));
        }
        return f;
    }
    // Writes the serialized variant, with extension qmcs or qmbs, holding one page or one board
    // item under the given password.
    FolderItem serialized(const Kind& k, const std::string& password) {
        if (k.kind == &docshared::kCardKind) {
            FolderItem f = file("doc.qmcs");
            testsupport::CardTextPage page{"メモ", "t", platform::AttributedText(QStringLiteral("b"))};
            EXPECT_TRUE(testsupport::WriteSerialCardDoc(f, {page}, password));
            return f;
        }
        FolderItem f = file("doc.qmbs");
        EXPECT_TRUE(testsupport::WriteSerialBoard(f, {{2024, 1, 2, "x"}}, 0, 1, password));
        return f;
    }
    size_t passwordPrompts() const {
        size_t n = 0;
        // A bool adds 0 or 1, so n counts only the password prompts among everything shown.
        for (const auto& s : prompts.shown) n += s.kind == ScriptedPrompts::Kind::Password;
        return n;
    }
    // The returned pointers point into prompts.shown and become invalid once it is cleared.
    std::vector<const ScriptedPrompts::Shown*> dialogs() const {
        std::vector<const ScriptedPrompts::Shown*> out;
        for (const auto& s : prompts.shown)
            if (s.kind == ScriptedPrompts::Kind::Dialog) out.push_back(&s);
        return out;
    }

    // home is declared before prompts, so the scripted prompts end before the temporary home is
    // removed.
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
};

} // namespace

TEST_F(PasswordCheck, ContainersThatCannotBeReadAreRefusedWithTheRightWordOrNone) {
    struct Case {
        const char* what;
        std::function<FolderItem(PasswordCheck&, const Kind&)> make;
        // The message shown, or nullptr for none; "kind" for the kind's own.
        const char* message;
    };
    // None of these cases reaches a password prompt; they differ only in which dialog, if any, is
    // shown.
    const Case cases[] = {
        {"a missing file", [](PasswordCheck& t, const Kind& k) { return t.file(std::string("gone.") + k.container); },
         nullptr},
        {"a folder of that name",
         [](PasswordCheck& t, const Kind& k) {
             FolderItem d = t.file(std::string("dir.") + k.container);
             std::filesystem::create_directory(d.path());
             return d;
         },
         nullptr},
        {"a file that is no volume of ours",
         [](PasswordCheck& t, const Kind& k) {
             FolderItem f = t.file(std::string("foreign.") + k.container);
             // 4096 repeated bytes make a file with the container extension that cannot be opened
             // as a volume.
             testsupport::writeTestFile(f, std::string(4096, '\x5a'));
             return f;
         },
         docshared::kUnreadableMessage},
        {"a header of the other kind",
         [](PasswordCheck& t, const Kind& k) { return t.container(k, k.otherWord, "secret"); }, "kind"},
    };
    for (const Kind& k : kKinds) {
        for (const Case& c : cases) {
            // Shown prompts accumulate across calls, so they are cleared before each case.
            prompts.shown.clear();
            const FolderItem f = c.make(*this, k);
            const std::string label = std::string(k.kind->kindWord) + ", " + c.what;
            EXPECT_FALSE(docshared::CheckPasswd(f.nativePath(), *k.kind)) << label;
            EXPECT_EQ(passwordPrompts(), 0u) << label;
            auto shown = dialogs();
            if (!c.message) {
                EXPECT_TRUE(prompts.shown.empty()) << label;
                continue;
            }
            ASSERT_EQ(shown.size(), 1u) << label;
            // "kind" stands for the kind's own wrong-kind message, which comes with an empty
            // explanation; the unreadable message comes with its explanation.
            const bool own = std::string(c.message) == "kind";
            EXPECT_EQ(shown[0]->text, own ? std::string(k.kind->wrongKindMessage) : c.message) << label;
            EXPECT_EQ(shown[0]->explanation, own ? "" : docshared::kUnreadableExplanation) << label;
            // The dialog is expected to have no parent window.
            EXPECT_EQ(shown[0]->parent, nullptr) << label;
        }
    }
}

TEST_F(PasswordCheck, PasswordsMatchLetterCaseAsideInBothKindsAndVariants) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        std::string startup;  // switched on when not empty
        bool result;
        size_t prompts;
    };
    // Letter case is ignored but spaces are not. A failing case uses three prompts and then shows
    // the refusal. A switched-on start-up password that matches skips the prompt, while one that
    // differs still asks once.
    const Case cases[] = {
        {"typed in another case", {"gEHEIM"}, "", true, 1},
        {"typed right at the third", {"Geheim!", "Gehei", "GEHEIM"}, "", true, 3},
        {"spaces are no letter case", {"Geheim ", " Geheim", "Ge heim"}, "", false, 3},
        {"the start-up password in another case", {}, "geheim", true, 0},
        {"another start-up password", {"geheim"}, "anders", true, 1},
    };
    for (const Kind& k : kKinds) {
        for (bool serial : {false, true}) {
            for (const Case& c : cases) {
                prompts.shown.clear();
                // Unused answers from a previous case are dropped so they cannot answer a prompt
                // here.
                prompts.answers.clear();
                Globals::gPrefS[Globals::gPrefS_StartPass] = c.startup;
                // The switch follows the text: it is on only when a start-up password is given.
                Globals::gPref[Globals::gPref_StartPassFlg] = c.startup.empty() ? 0 : 1;
                // Both variants carry the same password "Geheim"; the typed answers differ from it
                // only in letter case or spacing.
                const FolderItem f = serial ? serialized(k, "Geheim") : container(k, std::string(k.kind->kindWord), "Geheim");
                // Answers are queued in order, one for each prompt.
                for (const auto& t : c.typed) prompts.answerPassword(t);
                const std::string label =
                    std::string(k.kind->kindWord) + (serial ? ", serialized, " : ", container, ") + c.what;
                EXPECT_EQ(docshared::CheckPasswd(f.nativePath(), *k.kind), c.result) << label;
                EXPECT_EQ(passwordPrompts(), c.prompts) << label;
                auto shown = dialogs();
                if (c.result) {
                    EXPECT_TRUE(shown.empty()) << label;
                } else {
                    ASSERT_EQ(shown.size(), 1u) << label;
                    EXPECT_EQ(shown[0]->text, kRefused) << label;
                }
                // The password never appears in what was shown.
                for (const auto& s : prompts.shown) {
                    EXPECT_EQ(s.text.find("Geheim"), std::string::npos) << label;
                    EXPECT_EQ(s.explanation.find("Geheim"), std::string::npos) << label;
                }
            }
        }
    }
}

TEST_F(PasswordCheck, TheWordNoStandsForNoPasswordInAnyCase) {
    for (const Kind& k : kKinds) {
        // The word "no" as the stored password, in any letter case, means the document has none,
        // so neither a prompt nor a dialog appears.
        for (const char* none : {"no", "NO", "No"}) {
            prompts.shown.clear();
            const FolderItem f = container(k, std::string(k.kind->kindWord), none);
            EXPECT_EQ(docshared::CheckContainerPassword(f, *k.kind), docshared::kNoPassword) << none;
            EXPECT_TRUE(prompts.shown.empty()) << none;
        }
    }
}
