// Document -> text -> reader -> saved serialized document -> text: the text
// comes back byte for byte, for every sample document and for documents
// that carry every label and body shape the text writers produce.
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "importer/textreaders.h"
#include "platform/prompts.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/temphome.h"
#include "doctext/doctext.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::FolderItem;

namespace {

// Each test gets its own temporary home, a scripted prompt answerer and the card and board type
// fallbacks, all living as long as the test; the helpers below read and write only under that
// home.
class TextRoundTripTest : public ::testing::Test {
protected:
    // Reads a card document back as text. It returns "(refused)" when CheckPasswd fails and "(too
    // large)" when CardTextOf gives no text, so either failure shows up as a text mismatch in the
    // tests.
    std::string cardTextOf(const fs::path& file, const std::string& password = "") {
        CardDB doc;
        doc.pPath = file.string();
        // The answer is queued before CheckPasswd so that any password prompt it raises is
        // answered. With an empty password nothing is queued.
        if (!password.empty()) prompts.answerPassword(password);
        if (!doc.CheckPasswd()) return "(refused)";
        // The document is set up only after the password check has passed.
        doc.InitAppClass(true, false);
        return doctext::CardTextOf(doc).value_or("(too large)");
    }
    // Reads a board the same way as cardTextOf, but through its index path and with no password.
    std::string boardTextOf(const fs::path& file) {
        BoardDB board;
        board.pIdxPath = file.string();
        if (!board.CheckPasswd()) return "(refused)";
        board.InitAppBclass(false);
        return doctext::BoardTextOf(board).value_or("(too large)");
    }
    // The text read into a new document, saved serialized and read again.
    std::string cardTextThroughReader(const std::string& text) {
        // Starts an empty document, lets the reader fill it from the text, saves it serialized as
        // converted.qmcs in the temporary home, and then reads that file back. Each call
        // overwrites the same file.
        CardDB doc;
        doc.InitAppClassEx();
        importer::PutCardText(text, doc);
        const fs::path out = fs::path(home.path()) / "converted.qmcs";
        doc.pDoc = FolderItem(out);
        EXPECT_TRUE(doc.SaveFileClass());
        return cardTextOf(out);
    }
    std::string boardTextThroughReader(const std::string& text) {
        BoardDB board;
        board.InitAppBclassEx();
        // The reader must report Read; any other result means the saved board would not hold the
        // text.
        EXPECT_EQ(importer::PutBoardText(text, board), importer::BoardTextResult::Read);
        const fs::path out = fs::path(home.path()) / "converted.qmbs";
        board.pDoc = FolderItem(out);
        EXPECT_TRUE(board.SaveBDBclass());
        return boardTextOf(out);
    }

    // Declared first, so the temporary home exists before the prompts and fallbacks are set up and
    // is torn down after them.
    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    testsupport::CardTypeFallback cardTypes;
    testsupport::BoardTypeFallback boardTypes;
};

} // namespace

TEST_F(TextRoundTripTest, EverySampleDocumentComesBackByteForByte) {
    const samplenotebook::Result sample = samplenotebook::WriteSampleNotebook(home.path(), 30);
    ASSERT_TRUE(sample.ok) << sample.error;
    const fs::path documents(sample.documentsFolder);
    struct Doc {
        fs::path file;
        std::string password;
    };
    // Only the password card gets an answer; the others pass an empty password, so no prompt
    // answer is queued for them.
    for (const Doc& d : std::vector<Doc>{{documents / samplenotebook::kContainerCard, ""},
                                         {documents / samplenotebook::kSerialCard, ""},
                                         {documents / samplenotebook::kPasswordCard, samplenotebook::kPassword},
                                         {documents / samplenotebook::kLargeCard, ""}}) {
        SCOPED_TRACE(d.file.filename().string());
        const std::string text = cardTextOf(d.file, d.password);
        // A real document text has at least one tab in its headers. "(refused)" and "(too large)"
        // have none, so a failed read stops here instead of round-tripping trivially.
        ASSERT_NE(text.find('\t'), std::string::npos);
        EXPECT_EQ(cardTextThroughReader(text), text);
    }
    // The third board sits in the sample's sub folder, so a board below the top level is covered
    // too.
    for (const fs::path& file : {documents / samplenotebook::kContainerBoard, documents / samplenotebook::kSerialBoard,
                                 documents / samplenotebook::kSubFolder / samplenotebook::kSubFolderBoard}) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = boardTextOf(file);
        ASSERT_NE(text.find('\t'), std::string::npos);
        EXPECT_EQ(boardTextThroughReader(text), text);
    }
}

TEST_F(TextRoundTripTest, CardTextWithEveryWrittenLabelComesBack) {
    // Two tab-led date and time stamps, appended to most headers below.
    const std::string stamps = "\t2020.3.1 / 9:5:0\t2020.3.2 / 18:30:12";
    // Each page is a header, a title and a body. Together they cover the paused and unpaused, done
    // and not-done, repeat, advance and notice labels, both reminder memo labels, and links. The
    // memo body holds lines shaped like headers that must stay body text.
    const std::vector<testsupport::CardTextPage> pages = {
        {"出来事\t2020\t3\t7\t一時停止なし\t完了\t毎月\t繰り上げなし\t予告日数2日\t15" + stamps, "Budget review",
         testsupport::SampleStyledBody("Room 2\n", "Bring the figures").toAttributedText()},
        {"出来事\t1995\t12\t35\t一時停止\t未完了\t毎年末\t繰り上げ日数3日\t予告日数12日\t0" + stamps, "", {}},
        {"出来事\t2039\t1\t31\t一時停止なし\t未完了\t繰り返しなし\t繰り上げなし\t予告なし\t7" + stamps, "trailing",
         platform::AttributedText("ends with line ends\n\n")},
        {"メモ\tリマインダに表示する" + stamps, "Shopping list", {}},
        {"メモ\tリマインダに表示しない\t2020.4.1 / 8:0:0\t", "lines",
         platform::AttributedText("a\n\nb\n2024\t5\t3 not a header\n メモ\tnor this")},
        {"リンク\t/Volumes/Work/plans/agenda.txt" + stamps, "/Volumes/Work/plans", {}},
        // A link body of several lines keeps every one, the first included.
        {"リンク\t/Volumes/Work/plans/notes.txt" + stamps, "", platform::AttributedText("first line\nsecond line\n\nlast")},
    };
    const fs::path original = fs::path(home.path()) / "original.qmcs";
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(FolderItem(original), pages));
    const std::string text = cardTextOf(original);
    // Before the round trip, these checks confirm the written text really holds the label forms
    // and body endings the test means to cover.
    EXPECT_NE(text.find("繰り上げ日数3日\t予告日数12日"), std::string::npos);
    // The body's own "\n\n" plus the line ends that close a page give four line ends in a row; all
    // of them must survive.
    EXPECT_NE(text.find("\nends with line ends\n\n\n\n"), std::string::npos);
    EXPECT_NE(text.find("notes.txt" + stamps + "\nfirst line\nsecond line\n\nlast\n\n"), std::string::npos);
    EXPECT_EQ(cardTextThroughReader(text), text);
}

// The items include an impossible date (2021-2-30), text with blank lines and trailing line ends,
// and a line shaped like a date header.
TEST_F(TextRoundTripTest, BoardTextWithEveryItemShapeComesBack) {
    const fs::path original = fs::path(home.path()) / "original.qmbs";
    ASSERT_TRUE(testsupport::WriteSerialBoard(FolderItem(original), {
        {2021, 3, 5, "Meeting"},
        {2020, 12, 24, "Shopping\nDinner"},
        {1995, 1, 1, "first day"},
        {2039, 12, 31, "last day"},
        {2021, 2, 30, "no such day"},
        {2022, 6, 1, "a\n\nb\n\n"},
        {2022, 6, 2, "2040\t1\t1 is text\n"},
    }));
    const std::string text = boardTextOf(original);
    // rfind with position 0 is a starts-with check. The text opens with the first item's date
    // line, its text, a blank line and then the second item's date, so items keep their written
    // order (2021 before 2020) rather than being sorted.
    EXPECT_EQ(text.rfind("2021\t3\t5\nMeeting\n\n2020\t12\t24\n", 0), 0u);
    EXPECT_EQ(boardTextThroughReader(text), text);
}
