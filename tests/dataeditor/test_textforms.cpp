// The plain-text forms of the item list, the word list and the wizard:
// exported bytes, round trips in each encoding of the open panel, the
// readers' handling of odd files, and files that cannot be read or written.
#include "dataeditor/textforms.h"

#include "support/dataeditorprint.h"

#include "chrome/openpanel.h"
#include "foundation/textenco.h"
#include "platform/files.h"
#include "shell/filetypes.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using namespace dataeditor;

namespace dataeditor {
// Lets gtest print a word row as "item|tag" when an expectation on WordRow values fails.
inline void PrintTo(const WordRow& r, std::ostream* os) { *os << r.item << "|" << r.tag; }
} // namespace dataeditor

namespace {

using Lines = std::vector<std::string>;
using Words = std::vector<WordRow>;

// The open panel's encoding rows, each with the bytes a user's editor would
// save the UTF-8 text as.
struct Encoding {
    int64_t row;
    // Converts the UTF-8 test text into the bytes this panel row stands for.
    std::string (*bytesOf)(const std::string& utf8);
};
// Rows 0 to 3 cover UTF-8 as is, UTF-16, Shift-JIS and EUC. The tests map each row to the reader's
// encoding name with chrome::EncodingOfRow.
const Encoding kEncodings[] = {
    {0, [](const std::string& t) { return t; }},
    {1, [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "UTF-16"); }},
    {2, [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "Shift-JIS"); }},
    {3, [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "EUC"); }},
};

// For the life of the object, file reads or writes (chosen by writes) fail for one path. The
// destructor removes the hook by setting it to null, so only one instance of each kind should be
// alive at a time.
class ScopedFailures {
public:
    ScopedFailures(const platform::FolderItem& f, bool writes) : writes_(writes) {
        // The path is captured by value, so the hook does not depend on the FolderItem it was
        // built from.
        const auto hook = [p = f.path()](const std::filesystem::path& q) { return q == p; };
        writes_ ? platform::setWriteFailureHook(hook) : platform::setReadFailureHook(hook);
    }
    ~ScopedFailures() { writes_ ? platform::setWriteFailureHook(nullptr) : platform::setReadFailureHook(nullptr); }

private:
    bool writes_;
};

class TextFormsTest : public ::testing::Test {
protected:
    void SetUp() override { shell::_InitFileTypes(); }

    platform::FolderItem file(const std::string& name = "list.txt") const { return home_.home().child(name); }
    platform::FolderItem put(const std::string& bytes, const std::string& name = "list.txt") const {
        testsupport::writeTestFile(file(name), bytes);
        return file(name);
    }
    static std::string bytesOf(const platform::FolderItem& f) { return platform::readFile(f).value_or("<none>"); }

    Lines ckidOf(const std::string& bytes, const std::string& encoding = "UTF-8") const {
        // Preset rows show whether a load replaces the list or appends to it.
        Lines rows{"before"};
        EXPECT_EQ(LoadCkidText(put(bytes), encoding, rows), LoadStatus::Loaded);
        return rows;
    }
    Words wordOf(const std::string& bytes, const std::string& encoding = "UTF-8") const {
        Words rows{{"before", "tag"}};
        EXPECT_EQ(LoadWordText(put(bytes), encoding, rows), LoadStatus::Loaded);
        return rows;
    }
    WizdModel wizdOf(const std::string& bytes, const std::string& encoding = "UTF-8") const {
        WizdModel m;
        // A stale question and a max of 7 are set first. The check below then proves that a load
        // replaces both, with max equal to the new question count.
        m.items = {{"前の質問", {{"前", "答え"}}}};
        m.max = 7;
        EXPECT_EQ(LoadWizdText(put(bytes), encoding, m), LoadStatus::Loaded);
        EXPECT_EQ(m.max, static_cast<int64_t>(m.items.size()));
        return m;
    }

    testsupport::TempHome home_;
};

WizdModel TwoQuestions() {
    WizdModel m;
    m.items = {{"好きな色は？", {{"赤", "情熱的です。"}, {"青", "冷静です。"}}}, {"空の質問", {}}};
    m.max = 2;
    return m;
}

} // namespace

TEST_F(TextFormsTest, EachListIsExportedOneTextALineAndComesBackInEveryPanelEncoding) {
    const Lines ckid = {"りんご", "", "バナナ"};
    const Words word = {{"赤", "色"}, {"", ""}, {"ｶﾅ", "半角"}};
    WizdModel wizd = TwoQuestions();
    WizdRows rows = WizdInitListBox(wizd);
    // The row order, not the model order, decides the export order. Reversing the rows makes the
    // empty question come out first and be renumbered as question 1 on the way back in.
    std::reverse(rows.begin(), rows.end());  // question 1's row now stands first
    // Expanding a question adds answer rows to the list, and the export skips them, so the answers
    // still appear once.
    WizdExpandRow(wizd, rows, 1);            // answer rows are never read

    ASSERT_TRUE(WriteCkidText(file("ckid.txt"), ckid));
    ASSERT_TRUE(WriteWordText(file("word.txt"), word));
    ASSERT_TRUE(WriteWizdText(file("wizd.txt"), wizd, rows));
    // Empty items are dropped from the item list on export. An empty word row is still written as
    // a lone TAB line.
    EXPECT_EQ(bytesOf(file("ckid.txt")), "りんご\nバナナ\n");
    EXPECT_EQ(bytesOf(file("word.txt")), "赤\t色\n\t\nｶﾅ\t半角\n");
    EXPECT_EQ(bytesOf(file("wizd.txt")), "2\n空の質問\n0\n好きな色は？\n2\n赤\n情熱的です。\n青\n冷静です。\n");

    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(e.row);
        const std::string encoding = chrome::EncodingOfRow(e.row);
        EXPECT_EQ(ckidOf(e.bytesOf(bytesOf(file("ckid.txt"))), encoding), (Lines{"りんご", "バナナ"}));
        EXPECT_EQ(wordOf(e.bytesOf(bytesOf(file("word.txt"))), encoding), word);
        // Renumbered in the order of the rows at export.
        const WizdModel back = wizdOf(e.bytesOf(bytesOf(file("wizd.txt"))), encoding);
        EXPECT_EQ(back.items, (std::vector<WizdQuestion>{wizd.items[1], wizd.items[0]}));
    }

    // A wizard with no questions exports as a single "0" line and loads back empty.
    ASSERT_TRUE(WriteWizdText(file("wizd.txt"), WizdModel{}, {}));
    EXPECT_EQ(bytesOf(file("wizd.txt")), "0\n");
    EXPECT_TRUE(wizdOf("0\n").items.empty());
}

// Each line becomes a row, so an empty file and a lone line end both give one empty row. A
// trailing line end adds no row. CR and CR LF both end lines, a UTF-8 byte-order mark is dropped,
// and an invalid byte becomes U+FFFD. For word rows only the first TAB splits item from tag, and
// any later fields are dropped.
TEST_F(TextFormsTest, EveryLineOfAnItemOrWordTextIsARow) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines ckid;
        Words word;
    } cases[] = {
        {"an empty file", "", {""}, {{"", ""}}},
        {"a lone line end", "\n", {""}, {{"", ""}}},
        {"a TAB-only line", "\t\n", {"\t"}, {{"", ""}}},
        {"three fields, the third dropped", "a\tb\tc\n", {"a\tb\tc"}, {{"a", "b"}}},
        {"no TAB: an empty tag", "a\n", {"a"}, {{"a", ""}}},
        {"a trailing line end starts no row", "a\nb\n", {"a", "b"}, {{"a", ""}, {"b", ""}}},
        {"no trailing line end", "a\nb", {"a", "b"}, {{"a", ""}, {"b", ""}}},
        {"an empty line in between", "a\n\nb\n", {"a", "", "b"}, {{"a", ""}, {"", ""}, {"b", ""}}},
        {"CR LF and CR line ends", "a\r\nb\rc\r\n", {"a", "b", "c"}, {{"a", ""}, {"b", ""}, {"c", ""}}},
        {"a byte-order mark", "\xEF\xBB\xBF" "a\tb\n", {"a\tb"}, {{"a", "b"}}},
        {"bytes that are no UTF-8", "a\xFF\n", {"a\xEF\xBF\xBD"}, {{"a\xEF\xBF\xBD", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ckidOf(c.bytes), c.ckid);
        EXPECT_EQ(wordOf(c.bytes), c.word);
    }
}

// A question count is read first, then each question's text, answer count and answer pairs. Lines
// that are missing read as empty, and a first line that is not a number gives no questions. A
// number at the start of a line is used and a fraction is truncated. Negative counts count as
// zero, and huge counts are capped at the number of lines in the text.
TEST_F(TextFormsTest, AWizardTextIsReadByItsCountsWithMissingLinesEmpty) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<WizdQuestion> items;
    } cases[] = {
        {"the seven-line wizard", "2\nQ0\n1\nchoice\nbody\nQ1\n0\n", {{"Q0", {{"choice", "body"}}}, {"Q1", {}}}},
        {"an empty file", "", {}},
        {"a first line that is no number", "abc\nQ0\n0\n", {}},
        {"a count above the blocks", "2\nQ0\n1\nchoice\n", {{"Q0", {{"choice", ""}}}, {"", {}}}},
        {"lines after the last block", "1\nQ0\n0\nextra\n", {{"Q0", {}}}},
        {"a number starting the line, a fraction", "1 question\nQ0\n1.9\nc\nb\n", {{"Q0", {{"c", "b"}}}}},
        {"a negative question count", "-3\nQ0\n0\n", {}},
        {"a negative answer count", "1\nQ0\n-2\nc\n", {{"Q0", {}}}},
        // Counts beyond what the text holds are taken as its line count.
        {"a huge answer count", "1\nQ0\n1e12\n", {{"Q0", std::vector<WizdAnswer>(3)}}},
        {"a huge question count", "99999999999999999999\n", {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wizdOf(c.bytes).items, c.items);
    }
}

// Exports of 1,200 questions, or one question with 1,100 answers, must load back with every
// question, answer and the max unchanged.
TEST_F(TextFormsTest, LargeWizardsComeBackWhole) {
    auto question = [](int q, int answers) {
        WizdQuestion item{"設問" + std::to_string(q), {}};
        for (int a = 1; a <= answers; ++a) item.answers.push_back({"選択" + std::to_string(a), "本文" + std::to_string(a)});
        return item;
    };
    const struct {
        const char* what;
        std::vector<int> answerCounts;  // per question
    } cases[] = {
        {"1,200 questions", std::vector<int>(1200, 2)},
        {"a question with 1,100 answers between two others", {1, 1100, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WizdModel model;
        for (size_t q = 0; q < c.answerCounts.size(); ++q) model.items.push_back(question(int(q), c.answerCounts[q]));
        model.max = int64_t(model.items.size());
        ASSERT_TRUE(WriteWizdText(file("wizd.txt"), model, WizdInitListBox(model)));
        WizdModel back;
        ASSERT_EQ(LoadWizdText(file("wizd.txt"), "UTF-8", back), LoadStatus::Loaded);
        EXPECT_EQ(back.items, model.items);
        EXPECT_EQ(back.max, model.max);
    }
}

TEST_F(TextFormsTest, ATextThatCannotBeReadChangesNothing) {
    const platform::FolderItem unreadable = put("a\nb\n", "unreadable.txt");
    platform::FolderItem folder = file("folder.txt");
    std::filesystem::create_directory(folder.path());
    ScopedFailures failing(unreadable, false);
    // A missing file, a folder, a file whose reads fail and a null item each give CannotOpen. The
    // lists and the wizard, with its max of 2, stay exactly as they were.
    for (const platform::FolderItem& f : {file("missing.txt"), folder, unreadable, platform::FolderItem()}) {
        SCOPED_TRACE(f.nativePath());
        Lines ckid{"kept"};
        Words word{{"kept", "tag"}};
        WizdModel wizd = TwoQuestions();
        EXPECT_EQ(LoadCkidText(f, "UTF-8", ckid), LoadStatus::CannotOpen);
        EXPECT_EQ(LoadWordText(f, "UTF-8", word), LoadStatus::CannotOpen);
        EXPECT_EQ(LoadWizdText(f, "UTF-8", wizd), LoadStatus::CannotOpen);
        EXPECT_EQ(ckid, Lines{"kept"});
        EXPECT_EQ(word, (Words{{"kept", "tag"}}));
        EXPECT_EQ(wizd.items, TwoQuestions().items);
        EXPECT_EQ(wizd.max, 2);
    }
}

// With writes to the file forced to fail, each export returns false and the file keeps its earlier
// content.
TEST_F(TextFormsTest, AnExportThatCannotBeWrittenIsReportedAndTheOldFileStays) {
    const platform::FolderItem f = put("old\n");
    ScopedFailures failing(f, true);
    EXPECT_FALSE(WriteCkidText(f, {"new"}));
    EXPECT_FALSE(WriteWordText(f, {{"new", "tag"}}));
    const WizdModel wizd = TwoQuestions();
    EXPECT_FALSE(WriteWizdText(f, wizd, WizdInitListBox(wizd)));
    EXPECT_EQ(bytesOf(f), "old\n");
}

TEST_F(TextFormsTest, TheImportTitleIsTheNameLessItsExtension) {
    // A name loses its last extension, as "tags.old" becomes "tags". "2021.10" stays whole, and a
    // name with no dot is its own title.
    const std::pair<const char*, const char*> cases[] = {
        {"ckid.txt", "ckid"}, {"tags.old", "tags"}, {"2021.10", "2021.10"}, {"tags", "tags"}};
    for (const auto& [name, title] : cases) EXPECT_EQ(TextImportTitle(file(name)), title) << name;
}
