// The record reader and writer under the board-tag and wizard layouts:
// binary numbers between records, decimal counts that are never converted,
// and reads past the end that fail instead of inventing data.
#include "dataeditor/datafilereader.h"
#include "dataeditor/datafilewriter.h"

#include "support/datafilebuilder.h"

#include <gtest/gtest.h>

using namespace dataeditor;
using testsupport::DataFileForm;
using Record = DataFileReader::Record;

// The board-tag file here holds two rows: "タグA" with no icon, and an empty text with the framed
// icon. The test expects a leading int32 of 1, one 16-bit flag per row (0 for the row without an
// icon, 1 for the row with one), then a single text and a single icon's pixels. The empty text and
// the missing icon add no bytes.
TEST(DataFileRecords, BoardTagRowsReadAsFlagsTextsAndIconPixels) {
    const std::vector<int32_t> icon = testsupport::FramedIcon(0xFFFFFF, 0x123456);
    const std::string bytes = testsupport::BtagFile({{"タグA", std::nullopt}, {"", icon}});

    DataFileReader in(bytes, DataKind::Btag);
    ASSERT_TRUE(in.readHeader());
    EXPECT_EQ(in.form(), DataForm::Current);
    int32_t last = 0;
    int16_t flag0 = -1, flag1 = -1;
    // The && chain stops at the first failed read, so a short file fails the assertion without
    // reading flags from missing bytes.
    ASSERT_TRUE(in.readInt32(last) && in.readInt16(flag0) && in.readInt16(flag1));
    EXPECT_EQ(last, 1);
    EXPECT_EQ(flag0, 0);
    EXPECT_EQ(flag1, 1);
    std::string text;
    EXPECT_EQ(in.readText(text), Record::Ok);
    EXPECT_EQ(text, "タグA");
    std::vector<int32_t> pixels(icon.size());
    // The assertion inside the loop stops the test at the first pixel the reader cannot supply,
    // rather than comparing a half-filled vector.
    for (int32_t& v : pixels) ASSERT_TRUE(in.readInt32(v));
    EXPECT_EQ(pixels, icon);
    EXPECT_TRUE(in.atEnd());

    // The writer lays out the same bytes.
    DataFileWriter out(DataKind::Btag);
    out.writeInt32(1);
    out.writeInt16(0);
    out.writeInt16(1);
    out.writeText("タグA");
    for (int32_t v : icon) out.writeInt32(v);
    EXPECT_EQ(out.data(), bytes);

    // A file with no rows is only a -1 count after the header, and the test pins that at 15 bytes
    // in all.
    DataFileWriter empty(DataKind::Btag);
    empty.writeInt32(-1);
    EXPECT_EQ(empty.data(), testsupport::BtagFile({}));
    EXPECT_EQ(empty.data().size(), 15u);
}

// Cutting three bytes off the end leaves a final int32 that is incomplete. The pixel loop counts
// the 735 whole reads, then stops at the broken one.
TEST(DataFileRecords, ReadsPastTheEndFailAndLeaveNothingBehind) {
    const std::string bytes = testsupport::BtagFile({{"", testsupport::FramedIcon(1, 2)}});
    DataFileReader in(bytes.substr(0, bytes.size() - 3), DataKind::Btag);
    ASSERT_TRUE(in.readHeader());
    int32_t v = 0;
    int16_t flag = 0;
    ASSERT_TRUE(in.readInt32(v) && in.readInt16(flag));
    int reads = 0;
    while (in.readInt32(v)) ++reads;
    EXPECT_EQ(reads, 735);
    // The failed read is expected to leave v at 0, not the last pixel and not a mix of partial
    // bytes.
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.readInt16(flag));
    // The string starts as "x" so the test can see that readText clears its output when it reports
    // End.
    std::string text = "x";
    EXPECT_EQ(in.readText(text), Record::End);
    EXPECT_EQ(text, "");
}

// Wizard counts are read with readNumber in both the current and the old form. The texts between
// them come back the same in both forms.
TEST(DataFileRecords, WizardCountsAreNumbersAndOnlyItsTextsAreConverted) {
    const std::vector<testsupport::WizdQuestion> wizard = {{"質問", {{"はい", "答えの本文"}}}, {"二問目", {}}};
    for (DataFileForm form : {DataFileForm::Current, DataFileForm::Old}) {
        DataFileReader in(testsupport::WizdFile(wizard, form), DataKind::Wizd);
        ASSERT_TRUE(in.readHeader());
        EXPECT_EQ(in.form(), form == DataFileForm::Old ? DataForm::Old : DataForm::Current);
        int64_t n = -1;
        std::string quest, choice, body, quest2;
        EXPECT_EQ(in.readNumber(n), Record::Ok);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(in.readText(quest), Record::Ok);
        EXPECT_EQ(in.readNumber(n), Record::Ok);
        EXPECT_EQ(n, 1);
        in.readText(choice);
        in.readText(body);
        in.readText(quest2);
        EXPECT_EQ(in.readNumber(n), Record::Ok);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(std::vector<std::string>({quest, choice, body, quest2}),
                  std::vector<std::string>({"質問", "はい", "答えの本文", "二問目"}));
        EXPECT_TRUE(in.atEnd());
    }

    DataFileWriter out(DataKind::Wizd);
    // The writer stores each count as a text record ("2", "1", "0"), and the result matches the
    // built wizard file byte for byte.
    for (std::string_view v : {"2", "質問", "1", "はい", "答えの本文", "二問目", "0"}) out.writeText(v);
    EXPECT_EQ(out.data(), testsupport::WizdFile(wizard));

    struct Case {
        std::string text;
        int64_t value;
    } numbers[] = {{"12", 12}, {"-3", -3}, {"2.9", 2}, {"abc", 0}, {"", 0}};
    for (const Case& c : numbers) {
        // A bare record with no header is read here, so readHeader is not called.
        DataFileReader in(testsupport::DataRecord(c.text), DataKind::Wizd);
        int64_t n = 99;
        EXPECT_EQ(in.readNumber(n), Record::Ok);
        EXPECT_EQ(n, c.value) << c.text;
    }
}

// An item-list text of 127 bytes is accepted and one of 128 is refused. After the refusal failed()
// stays true and commit returns false. Only "SAVE" counts as a save mode here; "saveAs" does not.
TEST(DataFileRecords, AWriterThatRefusedATextCommitsNothing) {
    DataFileWriter out(DataKind::Ckid);
    EXPECT_TRUE(out.writeText(std::string(127, 'a')));
    EXPECT_FALSE(out.writeText(std::string(128, 'a')));
    EXPECT_TRUE(out.failed());
    EXPECT_FALSE(out.commit(platform::FolderItem("/nonexistent-folder/never"), "saveAs"));
    EXPECT_TRUE(IsSaveMode("SAVE"));
    EXPECT_FALSE(IsSaveMode("saveAs"));
}
