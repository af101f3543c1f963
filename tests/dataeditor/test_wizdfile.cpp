// The wizard file: loads and saves checked byte for byte against the fixture
// builder, the question order taken from the rows, and damaged counts.
#include "dataeditor/wizdfile.h"

#include "support/dataeditorprint.h"

#include "platform/files.h"
#include "shell/filetypes.h"
#include "support/datafilebuilder.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using namespace dataeditor;
using testsupport::DataFileForm;
using testsupport::DataHeader;
using testsupport::DataRecord;
using testsupport::RawDataRecord;
using testsupport::WizdFile;

namespace {

using Fixture = std::vector<testsupport::WizdQuestion>;

// Loads wizard files built by the test fixture builder into a WizdModel and writes them back,
// comparing the bytes with the builder's current form. ModelOf turns a fixture question list into
// the model's items. Earlier supplies a non-empty model, and its one question and max of 9 show
// whether a load replaced it or left it alone. Saves go through WriteWizd, with rows from
// WizdInitListBox or written by hand, so both the row order and the model's answers reach the
// file. SetUp registers the file types before any file is put or loaded.
std::vector<WizdQuestion> ModelOf(const Fixture& questions) {
    std::vector<WizdQuestion> items;
    for (const auto& q : questions) {
        items.push_back({q.quest, {}});
        for (const auto& a : q.answers) items.back().answers.push_back({a.choice, a.body});
    }
    return items;
}

const Fixture kTwo = {{"好きな色は？", {{"赤", "情熱的です。"}}}, {"空の質問", {}}};
const Fixture kThree = {{"Q0", {{"c01", "b01"}, {"c02", "b02"}}}, {"Q1", {}}, {"Q2", {{"c21", "b21"}}}};

class WizdFileTest : public ::testing::Test {
protected:
    void SetUp() override { shell::_InitFileTypes(); }

    platform::FolderItem file(const std::string& name = "wizd") const { return home_.home().child(name); }
    // Writes the bytes to the named file in the temporary home and hands back that item, so a case
    // can load exactly what it just put.
    platform::FolderItem put(const std::string& bytes, const std::string& name = "wizd") const {
        testsupport::writeTestFile(file(name), bytes);
        return file(name);
    }
    static std::string bytesOf(const platform::FolderItem& f) { return platform::readFile(f).value_or("<none>"); }
    static WizdModel Earlier() {
        WizdModel m;
        m.items = {{"前の質問", {{"前", "の答え"}}}};
        m.max = 9;
        return m;
    }

    testsupport::TempHome home_;
};

} // namespace

TEST_F(WizdFileTest, AWizardLoadsAndSavesByteForByte) {
    struct Case {
        const char* what;
        Fixture questions;
        DataFileForm form;
    } cases[] = {
        {"no questions", {}, DataFileForm::Current},
        {"one answer, then none", kTwo, DataFileForm::Current},
        {"three questions", kThree, DataFileForm::Current},
        {"old form: texts arrive as UTF-8, saved as the current form", kTwo, DataFileForm::Old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizdModel m = Earlier();
        // Loading into Earlier() shows that items and max are replaced, not merged: the earlier
        // question must be gone afterwards.
        ASSERT_EQ(LoadWizd(put(WizdFile(c.questions, c.form)), m), LoadStatus::Loaded);
        EXPECT_EQ(m.items, ModelOf(c.questions));
        // max and WriteWizdEmax both equal the question count, so they are 0 for the empty wizard
        // and 2 for the old-form case.
        EXPECT_EQ(m.max, static_cast<int64_t>(c.questions.size()));
        EXPECT_EQ(WriteWizdEmax(m), static_cast<int64_t>(c.questions.size()));
        // Both modes overwrite the file just loaded and must give identical bytes; the old-form
        // case expects the current-form builder output.
        for (const char* mode : {"save", "saveAs"}) {
            ASSERT_TRUE(WriteWizd(file(), m, WizdInitListBox(m), mode).ok());
            EXPECT_EQ(bytesOf(file()), WizdFile(c.questions));
        }
    }
    // The eight records of the two-question example.
    EXPECT_EQ(WizdFile(kTwo), DataHeader("wizd", DataFileForm::Current) + DataRecord("2") + DataRecord("好きな色は？") +
                                  DataRecord("1") + DataRecord("赤") + DataRecord("情熱的です。") +
                                  DataRecord("空の質問") + DataRecord("0"));
}

TEST_F(WizdFileTest, CountsAreReadAsTheyAreWrittenAndNothingAfterThem) {
    const std::string head = DataHeader("wizd", DataFileForm::Current);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<WizdQuestion> items;
    } cases[] = {
        {"count 2 with three blocks", head + DataRecord("2") + WizdFile(kThree).substr(head.size() + DataRecord("3").size()),
         ModelOf({kThree[0], kThree[1]})},
        {"count that is no number", head + DataRecord("abc") + DataRecord("Q"), {}},
        {"fraction cut off", head + DataRecord("1.9") + DataRecord("Q") + DataRecord("1.5") + DataRecord("c") + DataRecord("b"),
         {{"Q", {{"c", "b"}}}}},
        {"answer count below 1", head + DataRecord("1") + DataRecord("Q") + DataRecord("-3"), {{"Q", {}}}},
        {"header in capitals", DataRecord("WIZD3") + DataRecord("1") + DataRecord("Q") + DataRecord("0"), {{"Q", {}}}},
        {"an undecodable text keeps its place",
         head + DataRecord("1") + RawDataRecord(2, "!!") + DataRecord("1") + DataRecord("c") + DataRecord("b"),
         {{"", {{"c", "b"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizdModel m = Earlier();
        // Each of these still loads. A count that is no number reads as no questions, 1.9 and 1.5
        // are cut to 1, and an answer count of -3 gives no answers. Records after the counted
        // blocks are ignored.
        ASSERT_EQ(LoadWizd(put(c.bytes), m), LoadStatus::Loaded);
        EXPECT_EQ(m.items, c.items);
    }
}

TEST_F(WizdFileTest, ADamagedWizardIsRefusedAndTheModelStaysAsItWas) {
    const std::string head = DataHeader("wizd", DataFileForm::Current);
    const std::string q = DataRecord("Q");
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"negative question count", head + DataRecord("-1")},
        {"question count beyond the bytes left", head + DataRecord("1000000000000") + q + DataRecord("0")},
        {"answer count beyond the bytes left", head + DataRecord("1") + q + DataRecord("99999999") + q + q},
        {"no count", head},
        {"fewer questions than counted", head + DataRecord("2") + q + DataRecord("0") + q},
        {"fewer answers than counted", head + DataRecord("1") + q + DataRecord("2") + q + q + q},
        {"record past the end", head + DataRecord("1") + q + DataRecord("1") + q + RawDataRecord(200, "abcd")},
        {"another kind's header", DataHeader("btag", DataFileForm::Current) + DataRecord("0")},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizdModel m = Earlier();
        // Every case is refused whole. A negative question count is refused here, while a negative
        // answer count loads as none. Counts larger than the remaining bytes could hold are
        // refused rather than read.
        EXPECT_EQ(LoadWizd(put(c.bytes), m), LoadStatus::WrongFile);
        // The model still holds Earlier's question and max of 9, so a refused load leaves no
        // partial items behind.
        EXPECT_EQ(m.items, Earlier().items);
        EXPECT_EQ(m.max, 9);
    }
    WizdModel m = Earlier();
    // A file that does not exist gives CannotOpen, which is kept apart from WrongFile.
    EXPECT_EQ(LoadWizd(file("missing"), m), LoadStatus::CannotOpen);
    EXPECT_EQ(WrongFileMessage(DataKind::Wizd), "指定されたファイルが正しくありません。wizdファイルを指定し直して下さい。");
}

TEST_F(WizdFileTest, SavingFollowsTheQuestionRowsAndTheModelsAnswers) {
    WizdModel m;
    m.items = ModelOf(kThree);
    // Question 2 on top, question 0 expanded at the bottom: answer rows are
    // passed over, a collapsed question's answers are written in full.
    WizdRows rows = {{"Q2", "", "2", "c"}, {"Q1", "", "1", "c"}, {"Q0", "", "0", "e"},
                     {"c01", "b01", "0:1", ""}, {"c02", "b02", "0:2", ""}};
    // The file already holds a longer wizard, and the exact byte match below shows the save leaves
    // none of the old tail.
    const platform::FolderItem f = put(WizdFile({{std::string(100, 'x'), {{"long", "er"}, {"than", "now"}}}}));
    // Each question row's link picks its model question, so Q2 is written first, then Q1, then Q0
    // with its two answers taken from the model.
    ASSERT_TRUE(WriteWizd(f, m, rows, "save").ok());
    EXPECT_EQ(bytesOf(f), WizdFile({kThree[2], kThree[1], kThree[0]}));

    // Read back, the questions are numbered from the top.
    WizdModel back;
    ASSERT_EQ(LoadWizd(f, back), LoadStatus::Loaded);
    EXPECT_EQ(back.items, ModelOf({kThree[2], kThree[1], kThree[0]}));
    // The checked rows come back collapsed, with links numbering the questions from 0 at the top.
    const WizdRows top = WizdInitListBox(back);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], (WizdRow{"Q2", "", "0", "c"}));
    EXPECT_EQ(top[2], (WizdRow{"Q0", "", "2", "c"}));
}

TEST_F(WizdFileTest, ATextTooLongForItsRecordRefusesTheWrite) {
    WizdModel m;
    m.items = {{"Q", {}}, {"Q", {{"ok", std::string(128, 'x')}}}};
    const platform::FolderItem old = put("old contents");
    // Question 1's answer body is 128 characters. The result names row 1, the second question,
    // counted from 0.
    const WriteResult r = WriteWizd(old, m, WizdInitListBox(m), "save");
    EXPECT_EQ(r.status, WriteResult::Status::RowTooLong);
    EXPECT_EQ(r.row, 1);
    // A refused write leaves the earlier contents in place.
    EXPECT_EQ(bytesOf(old), "old contents");
}
