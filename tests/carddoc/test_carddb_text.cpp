// Pages from card text (AddNewPage), including the forms the card text
// writer produces, and the whole road text -> document -> file -> text.
#include "carddoc/carddb.h"
#include "foundation/attributedstring.h"
#include "foundation/styledtext.h"
#include "support/carddocbuilder.h"
#include "support/temphome.h"

#include <gtest/gtest.h>
#include <regex>

using namespace CardPage;
using platform::AttributedText;

namespace {

// Joins fields with tabs as in a card header line: {"a", "", "b"} gives "a\t\tb"; a leading empty
// field is dropped, because out is still empty after it.
std::string join(std::initializer_list<std::string> fields) {
    std::string out;
    for (const auto& f : fields) out += (out.empty() ? "" : "\t") + f;
    return out;
}

// An unstyled attributed text from UTF-8 text.
AttributedText plain(const std::string& text) { return AttributedText(QString::fromStdString(text)); }

// Matches the unpadded timestamp form such as "2020.3.1 / 9:5:0"; pages whose created field is
// missing get one for the current time.
bool isNowText(const std::string& t) {
    return std::regex_match(t, std::regex(R"(\d{4}\.\d{1,2}\.\d{1,2} / \d{1,2}:\d{1,2}:\d{1,2})"));
}

// InitAppClassEx runs before each test; add returns the page at pMxPage - 1, so after a header
// that adds nothing it returns the previous page again.
class AddNewPageTest : public ::testing::Test {
protected:
    void SetUp() override { doc.InitAppClassEx(); }
    const CardDB::Record& add(const std::string& header, const std::string& title = "T",
                              const AttributedText& body = AttributedText()) {
        doc.AddNewPage(header, title, body);
        return doc.pPage[static_cast<size_t>(doc.pMxPage - 1)];
    }
    testsupport::TempHome home;
    CardDB doc;
};

} // namespace

// An empty header leaves pMxPage at 0 but pPage already holds one empty record; the first real
// page fills that slot, so two real pages leave exactly two records.
TEST_F(AddNewPageTest, EmptyHeadersAddNothingAndPagesCountUp) {
    doc.AddNewPage("", "title", plain("x"));
    EXPECT_EQ(doc.pMxPage, 0);
    ASSERT_EQ(doc.pPage.size(), 1u);
    EXPECT_TRUE(doc.pPage[0].empty());
    add("メモ");
    doc.AddNewPage("", "", plain(""));
    add("出来事");
    EXPECT_EQ(doc.pMxPage, 2);
    EXPECT_EQ(doc.pPage.size(), 2u);
    EXPECT_EQ(doc.pPage[0].at(pgKind).toInt64(), kMemo);
    EXPECT_EQ(doc.pPage[1].at(pgKind).toInt64(), kEvent);
    EXPECT_EQ(doc.pPref[2], 1);  // the page count setting is not touched
}

// Event fields are read by position: kind, year, month, day, paused, done, repeat, carry-over,
// notice, event number, created, modified; labels must match exactly, e.g. "一時停止" gives 1 and
// "毎年末" gives 7.
TEST_F(AddNewPageTest, EventHeaderFieldsByPositionAndExactLabels) {
    Globals::StyledText styled = testsupport::SampleStyledBody("Room 2\n", "Bring the figures");
    const auto& on = add(join({"出来事", "2020", "3", "7", "一時停止", "完了", "毎年末", "繰り上げあり", "予告なし", "15",
                               "2020.3.1 / 9:5:0", "2020.3.2 / 18:30:12"}),
                         "Budget review", styled.toAttributedText());
    EXPECT_EQ(on.at(pgKind).toInt64(), kEvent);
    // Year, month, day and event number are stored as doubles, not integers.
    EXPECT_TRUE(on.at(pgYear).isDouble());
    EXPECT_EQ(on.at(pgYear).toDouble(), 2020.0);
    EXPECT_EQ(on.at(pgMonth).toDouble(), 3.0);
    EXPECT_EQ(on.at(pgDay).toDouble(), 7.0);
    EXPECT_EQ(on.at(pgEventNumber).toDouble(), 15.0);
    EXPECT_EQ(on.at(pgPaused).toInt64(), 1);
    EXPECT_EQ(on.at(pgDone).toInt64(), 1);
    EXPECT_EQ(on.at(pgRepeat).toInt64(), 7);
    EXPECT_EQ(on.at(pgCarryOver).toInt64(), 1);
    EXPECT_EQ(on.at(pgNoticeDays).toInt64(), 0);
    EXPECT_EQ(on.at(pgReminder).toInt64(), 0);
    EXPECT_EQ(on.at(pgCreated).toText(), "2020.3.1 / 9:5:0");
    EXPECT_EQ(on.at(pgModified).toText(), "2020.3.2 / 18:30:12");
    EXPECT_EQ(on.at(pgTitle).toText(), "Budget review");
    EXPECT_EQ(on.at(pgStyleData).toText(), Globals::gStyleGet(styled));
    EXPECT_EQ(*on.at(pgAttrText).attrText(), styled.toAttributedText());
    EXPECT_EQ(on.at(pgLinkPath).toText(), "");
    EXPECT_EQ(on.at(pgExtraCount).toInt64(), 0);
    // None of these keys is set on an event page.
    for (int64_t k : {5, 21, 22, 42, 51, 56, 62}) EXPECT_FALSE(on.count(k)) << k;

    // Only nine fields: the missing event number becomes 0, the missing created time becomes now,
    // and the missing modified time becomes empty.
    const auto& off = add(join({"出来事", "2020", "3", "7", "一時停止なし", "未完了", "繰り返しなし", "繰り上げなし", "予告なし"}));
    for (int64_t k : {pgPaused, pgDone, pgRepeat, pgCarryOver, pgNoticeDays}) EXPECT_EQ(off.at(k).toInt64(), 0) << k;
    EXPECT_TRUE(isNowText(off.at(pgCreated).toText()));
    EXPECT_EQ(off.at(pgModified).toText(), "");
    EXPECT_EQ(off.at(pgEventNumber).toDouble(), 0.0);

    // Numbers: empty or text gives 0, day codes pass through.
    const auto& odd = add(join({"出来事", "", "三月", "35"}));
    EXPECT_EQ(odd.at(pgYear).toDouble(), 0.0);
    EXPECT_EQ(odd.at(pgMonth).toDouble(), 0.0);
    EXPECT_EQ(odd.at(pgDay).toDouble(), 35.0);
}

TEST_F(AddNewPageTest, RepeatNamesNoticeAndCarryOverForms) {
    // The seven repeat names map to 1 through 7 in this order; any other text, "毎日" included,
    // gives 0.
    const char* names[] = {"毎週", "毎隔週", "毎月", "毎隔月", "毎年", "毎月末", "毎年末"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(add(join({"出来事", "2021", "1", "1", "", "", names[i]})).at(pgRepeat).toInt64(), i + 1) << names[i];
    for (const char* other : {"繰り返しなし", "毎日", ""})
        EXPECT_EQ(add(join({"出来事", "2021", "1", "1", "", "", other})).at(pgRepeat).toInt64(), 0) << other;

    // The writer's form "予告日数N日" yields all of N, so "予告日数12日" gives 12; a form without digits
    // gives 0.
    struct Case {
        const char* field;
        int64_t days;
    } notices[] = {
        {"予告なし", 0}, {"予告日数3日", 3}, {"予告日数12日", 12},  // all digits of the writer's form
        {"予告日数", 0}, {"0", 0},            {"", 0},
        {"予告あと7日", 7},                                         // any other form: the fifth character
        {"予告あと12日", 1},
    };
    for (const auto& c : notices)
        EXPECT_EQ(add(join({"出来事", "2021", "1", "1", "", "", "", "", c.field})).at(pgNoticeDays).toInt64(), c.days)
            << c.field;

    // "あり" gives 1 and "なし" 0; "繰り上げ日数N日" yields N; anything else gives 0.
    struct Carry {
        const char* field;
        int64_t value;
    } carries[] = {{"繰り上げあり", 1}, {"繰り上げなし", 0}, {"繰り上げ日数3日", 3}, {"繰り上げ日数12日", 12}, {"", 0}, {"繰り上げ", 0}};
    for (const auto& c : carries)
        EXPECT_EQ(add(join({"出来事", "2021", "1", "1", "", "", "", c.field})).at(pgCarryOver).toInt64(), c.value)
            << c.field;
}

TEST_F(AddNewPageTest, MemoAndLinkPagesAndUnknownKinds) {
    // A memo with only its kind gets reminder 0, the date 1995.1.1, a created time of now, an
    // empty modified time and no paused key.
    const auto& memo = add("メモ");
    EXPECT_EQ(memo.at(pgKind).toInt64(), kMemo);
    EXPECT_EQ(memo.at(pgReminder).toInt64(), 0);
    EXPECT_EQ(memo.at(pgYear).toInt64(), 1995);
    EXPECT_EQ(memo.at(pgMonth).toInt64(), 1);
    EXPECT_EQ(memo.at(pgDay).toInt64(), 1);
    EXPECT_TRUE(isNowText(memo.at(pgCreated).toText()));
    EXPECT_EQ(memo.at(pgModified).toText(), "");
    EXPECT_FALSE(memo.count(pgPaused));
    // Only these two reminder labels turn the reminder on; fields after it are created and
    // modified, so "m" lands in pgModified.
    for (const char* on : {"リマインダーに表示あり", "リマインダに表示する"})
        EXPECT_EQ(add(join({"メモ", on})).at(pgReminder).toInt64(), 1) << on;
    for (const char* off : {"リマインダに表示しない", "リマインダーに表示", ""})
        EXPECT_EQ(add(join({"メモ", off})).at(pgReminder).toInt64(), 0) << off;
    EXPECT_EQ(add(join({"メモ", "", "c", "m"})).at(pgModified).toText(), "m");

    // The path field goes to pgLinkPath and the body text to pgLinkBody; the title is stored as
    // given.
    const auto& link = add(join({"リンク", "/Volumes/Work/plans/agenda.txt"}), " title ", plain("/Volumes/Work/plans"));
    EXPECT_EQ(link.at(pgKind).toInt64(), kLink);
    EXPECT_EQ(link.at(pgLinkPath).toText(), "/Volumes/Work/plans/agenda.txt");
    EXPECT_EQ(link.at(pgLinkBody).toText(), "/Volumes/Work/plans");
    EXPECT_EQ(link.at(pgTitle).toText(), " title ");  // never trimmed
    EXPECT_TRUE(isNowText(link.at(pgCreated).toText()));
    EXPECT_FALSE(link.count(pgPaused));
    // The writer's form: the link body on the title line and no body.
    const auto& written = add(join({"リンク", "/a/b.txt", "c", "m"}), "/a", AttributedText());
    EXPECT_EQ(written.at(pgLinkBody).toText(), "/a");

    // An unknown kind yields a record with pgExtraCount 0 and no other key.
    const auto& other = add(join({"予定", "2021"}), "title", plain("body"));
    EXPECT_EQ(other.size(), 1u);
    EXPECT_EQ(other.at(pgExtraCount).toInt64(), 0);
    EXPECT_EQ(add("").size(), 1u);  // an empty header added nothing: still the last page
}

// Text is split into cards, built into a document, saved as ".qmcs", loaded back and written out
// as text again, which must match byte for byte, including day 35, event number 0, an empty
// modified field and blank body lines.
TEST(CardTextRoundTrip, TextToDocumentToFileToTextLosesNothing) {
    testsupport::TempHome home;
    testsupport::CardTypeFallback types;
    const std::string text =
        "出来事\t2020\t3\t7\t一時停止なし\t完了\t毎月\t繰り上げなし\t予告日数2日\t15\t2020.3.1 / 9:5:0\t2020.3.2 / 18:30:12\n"
        "Budget review\nRoom 2\nBring the figures\n\n"
        "出来事\t2039\t12\t35\t一時停止\t未完了\t毎年末\t繰り上げ日数3日\t予告日数12日\t0\t2021.1.1 / 0:0:0\t\n"
        "\n\n\n"
        "メモ\tリマインダに表示する\t2020.4.1 / 8:0:0\t2020.4.1 / 8:0:0\nShopping list\n\n\n"
        "メモ\tリマインダに表示しない\t2020.4.1 / 8:0:0\t\n買い物\n一行目\n\n三行目\n\n\n"
        "リンク\t/Volumes/Work/plans/agenda.txt\t2020.5.9 / 10:0:0\t2020.5.9 / 10:0:0\n/Volumes/Work/plans\n\n";

    CardDB built;
    testsupport::BuildCardDoc(built, testsupport::SplitCardText(text));
    ASSERT_EQ(built.pMxPage, 5);
    platform::FolderItem file(home.path() + "/round.qmcs");
    built.pDoc = file;
    // Saving records the page count 5 in pPref[2] and 0 in pPref[1].
    ASSERT_TRUE(built.SaveFileClass());
    EXPECT_EQ(built.pPref[2], 5);
    EXPECT_EQ(built.pPref[1], 0);

    CardDB loaded;
    loaded.pPath = file.nativePath();
    // CheckPasswd must succeed on pPath before InitAppClass loads the pages.
    ASSERT_TRUE(loaded.CheckPasswd());
    loaded.InitAppClass(true, false);
    EXPECT_EQ(loaded.pPref[2], 5);
    EXPECT_EQ(testsupport::CardText(loaded), text);
    // The page records come back equal, numbers as doubles.
    for (size_t i = 0; i < 5; ++i) {
        // Every key of each built page must come back: attributed text by gAttrStringCompare, text
        // by equality except pgStyleData, and every non-text value as a double of the same value,
        // so integer kinds load as doubles.
        for (const auto& [key, value] : built.pPage[i]) {
            ASSERT_TRUE(loaded.pPage[i].count(key)) << i << " key " << key;
            const auto& back = loaded.pPage[i].at(key);
            if (key == pgAttrText) {
                EXPECT_TRUE(AttributedString::gAttrStringCompare(value.attrText(), back.attrText())) << i;
            } else if (value.isText() && key != pgStyleData) {
                EXPECT_EQ(back.toText(), value.toText()) << i << " key " << key;
            } else if (!value.isText()) {
                EXPECT_TRUE(back.isDouble()) << i << " key " << key;
                EXPECT_EQ(back.toDouble(), value.toDouble()) << i << " key " << key;
            }
        }
    }
}
