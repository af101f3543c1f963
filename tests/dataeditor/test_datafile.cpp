// The item-list and word-list files: header check and forms, damaged files,
// the word list's TAB rules, and the writers checked byte for byte against
// the fixture builder (which writes the record layout without the program's
// own writer).
#include "dataeditor/datafile.h"

#include "platform/files.h"
#include "shell/filetypes.h"
#include "support/datafilebuilder.h"
#include "support/temphome.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dataeditor;
using testsupport::CkidFile;
using testsupport::DataFileForm;
using testsupport::DataHeader;
using testsupport::DataRecord;
using testsupport::RawDataRecord;
using testsupport::ShiftJis;
using testsupport::WordFile;

namespace {

const std::string k127 = std::string(124, 'x') + "あ";  // 127 bytes of UTF-8
// One byte past k127, so the writers must refuse it as too long.
const std::string k128 = std::string(125, 'x') + "あ";

// Many rows of every length a record holds, from none to 127 bytes, so that
// the writer's buffer is laid out over many records: row i is i % 128 bytes.
std::vector<std::string> manyItems() {
    std::vector<std::string> items;
    // Row i holds i % 128 copies of one letter, cycling a to z. Rows 0, 128, 256 and on to 896 are
    // empty, which gives 8 empty rows among the 1000.
    for (size_t i = 0; i < 1000; ++i) items.push_back(std::string(i % 128, char('a' + i % 26)));
    return items;
}
// The rows the writer is expected to store from manyItems(): the same rows with the empty ones
// dropped, since the item-list writer stores no empty row.
std::vector<std::string> storedItems() {
    std::vector<std::string> stored;
    for (const std::string& item : manyItems())
        if (!item.empty()) stored.push_back(item);
    return stored;
}
// Word rows whose item, TAB and tag together take 1 to 127 bytes.
std::vector<WordRow> manyWords() {
    std::vector<WordRow> rows;
    for (size_t i = 0; i < 1000; ++i) {
        // The item is 0 to 126 bytes. The tag is kept below 127 - item, so item, TAB and tag never
        // pass 127 bytes. For i = 10 that is 10 + 1 + 70 = 81 bytes. For i = 126 the tag is (882 %
        // 1) = 0 bytes, giving exactly 127.
        const size_t item = i % 127;
        rows.push_back({std::string(item, 'i'), std::string((i * 7) % (127 - item), 't')});
    }
    return rows;
}
// Turns WordRow values into the (item, tag) pairs the fixture builder takes.
std::vector<std::pair<std::string, std::string>> wordPairs(const std::vector<WordRow>& rows) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const WordRow& r : rows) pairs.push_back({r.item, r.tag});
    return pairs;
}

// Each test works in its own temporary home. SetUp registers the file types before any write.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override { shell::_InitFileTypes(); }
    // Clears any write-failure hook so that a hook set by one test cannot fail writes in the next.
    void TearDown() override { platform::setWriteFailureHook(nullptr); }

    platform::FolderItem file(const std::string& name = "data") const { return home_.home().child(name); }
    // Writes raw bytes through the test support rather than the program's writer, so a loader is
    // fed exactly the bytes a case builds.
    platform::FolderItem put(const std::string& bytes, const std::string& name = "data") const {
        testsupport::writeTestFile(file(name), bytes);
        return file(name);
    }
    static std::string bytesOf(const platform::FolderItem& f) { return platform::readFile(f).value_or("<none>"); }

    testsupport::TempHome home_;
};

} // namespace

TEST_F(DataFileTest, TheHeaderDecidesWhetherTheFileIsTakenAndInWhichForm) {
    struct Case {
        const char* what;
        std::string bytes;
        LoadStatus status;
        // The list starts as {"前"}. A refused load must leave it as it was, while an accepted one
        // replaces it entirely, even with nothing.
        std::vector<std::string> rows;  // after the load; {"前"} when refused
    } cases[] = {
        {"current form", CkidFile({"りんご", "みかん"}), LoadStatus::Loaded, {"りんご", "みかん"}},
        {"old form, Shift_JIS texts", CkidFile({"りんご", "ABC"}, DataFileForm::Old), LoadStatus::Loaded, {"りんご", "ABC"}},
        {"header in capitals", DataRecord("CKID3") + DataRecord("a"), LoadStatus::Loaded, {"a"}},
        {"header only", CkidFile({}), LoadStatus::Loaded, {}},
        {"another kind's header", WordFile({{"a", "b"}}), LoadStatus::WrongFile, {"前"}},
        {"unknown version", DataRecord("ckid4") + DataRecord("a"), LoadStatus::WrongFile, {"前"}},
        {"empty file", "", LoadStatus::WrongFile, {"前"}},
        {"header of foreign characters", RawDataRecord(10, "!!!!!!!!!!") + DataRecord("a"), LoadStatus::WrongFile, {"前"}},
        {"header cut short", RawDataRecord(10, "abcd"), LoadStatus::WrongFile, {"前"}},
    };
    // Every case is run against the same file name, so each put() overwrites the previous case's
    // bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = {"前"};
        EXPECT_EQ(LoadCkid(put(c.bytes), rows), c.status);
        EXPECT_EQ(rows, c.rows);
    }
    // The refusal message names the kind of file that was expected, ckid or word.
    EXPECT_EQ(WrongFileMessage(DataKind::Ckid), "指定されたファイルが正しくありません。ckidファイルを指定し直して下さい。");
    EXPECT_EQ(WrongFileMessage(DataKind::Word), "指定されたファイルが正しくありません。wordファイルを指定し直して下さい。");
}

TEST_F(DataFileTest, DamagedFilesLoadWhatIsSound) {
    // Every damaged case starts from a sound current-form header, so only the records differ.
    const std::string head = DataHeader("ckid", DataFileForm::Current);
    const std::string a = DataRecord("a"), b = DataRecord("b");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;
    } cases[] = {
        {"last record cut short", head + a + b.substr(0, 2), {"a"}},
        {"length byte beyond the file", head + a + RawDataRecord(200, "ab") + b, {"a"}},
        {"record of foreign characters is skipped", head + a + RawDataRecord(4, "a#b$") + b, {"a", "b"}},
        {"record of odd length is skipped", head + a + RawDataRecord(3, b.substr(1) + "x") + b, {"a", "b"}},
        {"pair beyond a byte is skipped", head + RawDataRecord(2, "zz") + b, {"b"}},
        {"empty records add no row", head + DataRecord("") + a + std::string(1, '\0'), {"a"}},
        {"item of 127 bytes", head + DataRecord(k127), {k127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = {"前"};
        EXPECT_EQ(LoadCkid(put(c.bytes), rows), LoadStatus::Loaded);
        EXPECT_EQ(rows, c.rows);
    }
    EXPECT_EQ(static_cast<uint8_t>(DataRecord(k127)[0]), 254);
}

TEST_F(DataFileTest, WordRecordsSplitAtTheirFirstTwoTabs) {
    struct Case {
        std::string record;
        std::vector<WordRow> rows;
    } cases[] = {
        {"項目\tタグ", {{"項目", "タグ"}}},
        {"項目だけ", {{"項目だけ", ""}}},
        {"a\tb\t捨てる\tc", {{"a", "b"}}},
        {"\tタグだけ", {{"", "タグだけ"}}},
        {"\t", {{"", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Starts with a row so that the test shows the load replaces the list rather than
        // appending to it.
        std::vector<WordRow> rows = {{"前", ""}};
        EXPECT_EQ(LoadWord(put(DataHeader("word", DataFileForm::Current) + DataRecord(c.record)), rows),
                  LoadStatus::Loaded);
        EXPECT_EQ(rows, c.rows);
    }
    // The old form of the word list is read too, giving the same row as the current form would.
    std::vector<WordRow> rows;
    EXPECT_EQ(LoadWord(put(WordFile({{"古い", "形"}}, DataFileForm::Old)), rows), LoadStatus::Loaded);
    EXPECT_EQ(rows, (std::vector<WordRow>{{"古い", "形"}}));
}

TEST_F(DataFileTest, WritersWriteTheCurrentFormByteForByte) {
    struct CkidCase {
        std::vector<std::string> rows;
        std::string bytes;
    } ckid[] = {
        {{}, CkidFile({})},
        {{"りんご", "", "みかん", ""}, CkidFile({"りんご", "みかん"})},  // empty rows are not stored
        {{k127}, CkidFile({k127})},
        {manyItems(), CkidFile(storedItems())},
    };
    // Every case writes to the same file, so each write must replace what the previous case left.
    for (const auto& c : ckid) {
        ASSERT_TRUE(WriteCkid(file(), c.rows, "saveAs").ok());
        EXPECT_EQ(bytesOf(file()), c.bytes);
    }
    struct WordCase {
        std::vector<WordRow> rows;
        std::string bytes;
    } word[] = {
        {{}, WordFile({})},
        {{{"項目", "タグ"}, {"", ""}, {"", "タグ"}}, WordFile({{"項目", "タグ"}, {"", ""}, {"", "タグ"}})},
        {manyWords(), WordFile(wordPairs(manyWords()))},
    };
    for (const auto& c : word) {
        ASSERT_TRUE(WriteWord(file(), c.rows, "saveAs").ok());
        EXPECT_EQ(bytesOf(file()), c.bytes);
        // Every row reloads as written, an empty one as an empty row.
        std::vector<WordRow> back;
        EXPECT_EQ(LoadWord(file(), back), LoadStatus::Loaded);
        EXPECT_EQ(back, c.rows);
    }
}

// A list's cells written one row at a time make the file their rows make
// as UTF-8 (QString::toUtf8's, a lone surrogate as it makes it), and a row
// too long is named the same way.
TEST_F(DataFileTest, CellsWrittenAsTheyAreReadMakeTheFileTheirRowsMake) {
    using Cells = std::vector<std::pair<QString, QString>>;
    // 'x' followed by an unpaired high surrogate, a case where UTF-8 conversion has to pick a
    // replacement.
    const QChar lone[] = {QChar(u'x'), QChar(char16_t(0xDBFF))};
    Cells many;
    for (const WordRow& row : manyWords()) many.push_back({QString::fromStdString(row.item), QString::fromStdString(row.tag)});
    const Cells cases[] = {
        {},
        {{QStringLiteral("項目"), QStringLiteral("タグ")}, {QString(), QString()}, {QString(), QStringLiteral("タグ")}},
        {{QStringLiteral("絵文字😀𠮷"), QString(lone, 2)}, {QString(lone, 2), QStringLiteral("é\u0000nul")}},
        {{QString::fromStdString(std::string(63, 'i')), QString::fromStdString(std::string(60, 't') + "é")}},
        many,
        {{QStringLiteral("a"), QStringLiteral("b")}, {QString::fromStdString(std::string(64, 'i')), QString(63, u't')}},
        {{QStringLiteral("a"), QString::fromStdString(k128)}},
        {{QString(43, u'あ'), QString()}},
        {{QString(200, u'x'), QStringLiteral("y")}},
    };
    // Each case gets its own cells file name, so a refused write can be shown not to have created
    // it, while "rows" is reused.
    int n = 0;
    for (const Cells& cells : cases) {
        const std::string cellsFile = "cells" + std::to_string(n++);
        std::vector<WordRow> rows;
        // toStdString gives UTF-8, the same conversion QString::toUtf8 makes, so rows and cells
        // describe identical bytes.
        for (const auto& [item, tag] : cells) rows.push_back({item.toStdString(), tag.toStdString()});
        const WriteResult byRows = WriteWord(file("rows"), rows, "saveAs");
        const WriteResult byCells = WriteWord(
            file(cellsFile), cells.size(),
            [&](size_t i, QStringView& item, QStringView& tag) {
                item = cells[i].first;
                tag = cells[i].second;
            },
            "saveAs");
        SCOPED_TRACE(cells.empty() ? std::string() : rows.back().item);
        EXPECT_EQ(byCells.status, byRows.status);
        EXPECT_EQ(byCells.row, byRows.row);
        EXPECT_EQ(byCells.field, byRows.field);
        EXPECT_EQ(byCells.text, byRows.text);
        EXPECT_EQ(byCells.tag, byRows.tag);
        // When the write is refused, the cells writer must leave no file at all, not a partial
        // one.
        if (byRows.ok()) EXPECT_EQ(bytesOf(file(cellsFile)), bytesOf(file("rows")));
        else EXPECT_FALSE(file(cellsFile).exists());
    }
}

// The same two old-form files are loaded and saved back under both modes, and each time they come
// out in the current form.
TEST_F(DataFileTest, AnOldFormFileIsSavedInTheCurrentFormInEitherMode) {
    for (const char* mode : {"save", "saveAs"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> items;
        ASSERT_EQ(LoadCkid(put(CkidFile({"漢字の項目", "ｶﾀｶﾅ"}, DataFileForm::Old)), items), LoadStatus::Loaded);
        ASSERT_TRUE(WriteCkid(file(), items, mode).ok());
        EXPECT_EQ(bytesOf(file()), CkidFile({"漢字の項目", "ｶﾀｶﾅ"}));

        std::vector<WordRow> rows;
        ASSERT_EQ(LoadWord(put(WordFile({{"単語", "タグ"}}, DataFileForm::Old)), rows), LoadStatus::Loaded);
        ASSERT_TRUE(WriteWord(file(), rows, mode).ok());
        EXPECT_EQ(bytesOf(file()), WordFile({{"単語", "タグ"}}));
    }
    // Shows that Shift_JIS and UTF-8 bytes differ for this text, so the old-form cases above
    // really test a conversion.
    EXPECT_NE(ShiftJis("漢字"), "漢字");  // the old-form fixture really is Shift_JIS
}

TEST_F(DataFileTest, ARowTooLongForItsRecordIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::function<WriteResult(const platform::FolderItem&)> write;
        int64_t row;
    } cases[] = {
        {"item of 128 bytes",
         [](const platform::FolderItem& f) { return WriteCkid(f, {"", "a", k128, std::string(300, 'y')}, "save"); }, 2},
        {"word row of 128 bytes with its TAB",
         [](const platform::FolderItem& f) {
             // 64 + 1 + 63 = 128 bytes with the TAB, one more than a record holds.
             return WriteWord(f, {{"a", "b"}, {std::string(64, 'i'), std::string(63, 't')}}, "saveAs");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An existing file must keep its contents, and a new one must not appear. Together these
        // show the length check comes before the file is touched.
        const platform::FolderItem old = put("old contents", "existing");
        const WriteResult r = c.write(old);
        EXPECT_EQ(r.status, WriteResult::Status::RowTooLong);
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(bytesOf(old), "old contents");
        EXPECT_EQ(c.write(file("new")).status, WriteResult::Status::RowTooLong);
        EXPECT_FALSE(file("new").exists());
    }
    // 127 bytes together still fit.
    EXPECT_TRUE(WriteWord(file(), {{std::string(63, 'i'), std::string(63, 't')}}, "saveAs").ok());
}

TEST_F(DataFileTest, SaveReplacesTheFileWholeAndKeepsItsTypeAndCreator) {
    // The first item is 100 bytes, so the file is longer than what is saved next. A save that did
    // not truncate would leave a tail.
    const platform::FolderItem f = put(CkidFile({std::string(100, 'a'), "b", "c", "d"}));
    // Type and creator are kept where the file system supports them. Without that, this test has
    // nothing to check.
    if (!f.setMacTypeAndCreator("abcd", "efgh")) GTEST_SKIP() << "no extended attributes here";

    ASSERT_TRUE(WriteCkid(f, {"短い"}, "save").ok());
    EXPECT_EQ(bytesOf(f), CkidFile({"短い"}));  // no tail of the longer file
    EXPECT_EQ(f.macType(), "abcd");
    EXPECT_EQ(f.macCreator(), "efgh");

    // Any other mode creates the file anew as a preference file.
    ASSERT_TRUE(WriteWord(f, {{"a", "b"}}, "saveAs").ok());
    EXPECT_EQ(f.macType(), "pref");
    EXPECT_EQ(f.macCreator(), "vTz8");
    // "save" of a file that has gone away creates it the same way.
    ASSERT_TRUE(WriteCkid(file("gone"), {"a"}, "save").ok());
    EXPECT_EQ(file("gone").macType(), "pref");
}

TEST_F(DataFileTest, SaveThroughALinkRewritesTheFileItNames) {
    const platform::FolderItem target = put(CkidFile({"元"}), "target");
    // The link must survive the save, and the write must land in the file the link points to.
    std::filesystem::create_symlink(target.path(), file("link").path());
    ASSERT_TRUE(WriteCkid(file("link"), {"新"}, "save").ok());
    EXPECT_TRUE(file("link").isLink());
    EXPECT_EQ(bytesOf(target), CkidFile({"新"}));
}

TEST_F(DataFileTest, AFailedWriteReportsFailureAndLeavesTheOldFile) {
    const platform::FolderItem f = put(CkidFile({"元"}));
    // The hook returns true for this one path, which makes every write to it fail.
    platform::setWriteFailureHook([&](const std::filesystem::path& p) { return p == f.path(); });
    for (const char* mode : {"save", "saveAs"}) {
        EXPECT_EQ(WriteCkid(f, {"新"}, mode).status, WriteResult::Status::Failed);
        EXPECT_EQ(WriteWord(f, {{"新", ""}}, mode).status, WriteResult::Status::Failed);
        EXPECT_EQ(bytesOf(f), CkidFile({"元"}));
    }
    // Writing onto a folder fails too, without any hook.
    EXPECT_EQ(WriteCkid(home_.home(), {"a"}, "saveAs").status, WriteResult::Status::Failed);  // a folder
}

TEST_F(DataFileTest, AFileReadOnlyForTheUserIsNotReplaced) {
    namespace fs = std::filesystem;
    const platform::FolderItem f = put(CkidFile({"元"}));
    // Leaves only read permission for everyone. Through the file or through a link to it, both
    // modes must fail and leave the contents as they were.
    fs::permissions(f.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const platform::FolderItem link = file("link");
    fs::create_symlink(f.path(), link.path());
    for (const platform::FolderItem& target : {f, link})
        for (const char* mode : {"save", "saveAs"}) {
            EXPECT_EQ(WriteCkid(target, {"新"}, mode).status, WriteResult::Status::Failed) << mode;
            EXPECT_EQ(bytesOf(f), CkidFile({"元"}));
        }
    EXPECT_TRUE(link.isLink());
    // Once owner write is added back, the same save succeeds, so the earlier failures came from
    // the permissions.
    fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(WriteCkid(f, {"新"}, "save").ok());
}

TEST_F(DataFileTest, UnreadableFilesAndCancelledLoads) {
    std::vector<std::string> rows = {"前"};
    EXPECT_EQ(LoadCkid(file("missing"), rows), LoadStatus::CannotOpen);
    EXPECT_EQ(LoadCkid(home_.home(), rows), LoadStatus::CannotOpen);
    // A default-constructed FolderItem names no file and is refused like a missing one.
    EXPECT_EQ(LoadCkid(platform::FolderItem(), rows), LoadStatus::CannotOpen);
    // Opening a FIFO for reading would wait for a writer. CannotOpen here shows the loader refuses
    // it instead, and rows stays {"前"} after all four refusals.
    ASSERT_EQ(::mkfifo(file("pipe").path().c_str(), 0600), 0);
    EXPECT_EQ(LoadCkid(file("pipe"), rows), LoadStatus::CannotOpen);
    EXPECT_EQ(rows, std::vector<std::string>{"前"});

    // A cancel stops after the record being read; what was read stays.
    platform::CancelToken cancel;
    // The token is cancelled before the load starts, yet one record is still read. The check comes
    // after each record, and what was read stays in the list.
    cancel.cancel();
    EXPECT_EQ(LoadCkid(put(CkidFile({"a", "b", "c"})), rows, &cancel), LoadStatus::Cancelled);
    EXPECT_EQ(rows, std::vector<std::string>{"a"});
    std::vector<WordRow> words;
    EXPECT_EQ(LoadWord(put(WordFile({{"a", "1"}, {"b", "2"}})), words, &cancel), LoadStatus::Cancelled);
    EXPECT_EQ(words, (std::vector<WordRow>{{"a", "1"}}));
}
