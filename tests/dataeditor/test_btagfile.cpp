// The board-tag file: the current form byte for byte against the fixture
// builder, icons pixel for pixel, damaged counts, and the old form with its
// icons taken from an extraction folder of "PICT" pictures.
#include "dataeditor/btagfile.h"

#include "support/dataeditorprint.h"

#include "platform/files.h"
#include "shell/filetypes.h"
#include "support/datafilebuilder.h"
#include "support/temphome.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace dataeditor;
using testsupport::BtagFile;
using testsupport::DataFileForm;
using testsupport::DataHeader;
using testsupport::DataRecord;
using testsupport::FramedIcon;
using testsupport::Int16Bytes;
using testsupport::Int32Bytes;
using testsupport::OldBtagFile;
using testsupport::RawDataRecord;

namespace {

using Pixels = std::vector<int32_t>;

// Every pixel different, with top-left and bottom-right corner colours.
Pixels GradientIcon() {
    Pixels px(kBtagIconWidth * kBtagIconHeight);
    // For example, i = 0 gives 0x0A0B0C and i = 1 gives 0x0B0D0F. The mask keeps each value within
    // the 24 bits that the file stores.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<int32_t>((i * 0x010203 + 0x0A0B0C) & 0xFFFFFF);
    return px;
}

Pixels PixelsOf(const QImage& img) {
    Pixels px;
    for (int y = 0; y < kBtagIconHeight; ++y)
        for (int x = 0; x < kBtagIconWidth; ++x) px.push_back(static_cast<int32_t>(img.pixel(x, y) & 0xFFFFFF));
    return px;
}

QImage Filled(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

class BtagFileTest : public ::testing::Test {
protected:
    void SetUp() override { shell::_InitFileTypes(); }

    platform::FolderItem file(const std::string& name = "btag") const { return home_.home().child(name); }
    platform::FolderItem put(const std::string& bytes, const std::string& name = "btag") const {
        testsupport::writeTestFile(file(name), bytes);
        return file(name);
    }
    static std::string bytesOf(const platform::FolderItem& f) { return platform::readFile(f).value_or("<none>"); }

    // A model that already holds a row and a picture, to see what a load keeps.
    static BtagModel Earlier() {
        BtagModel m;
        m.rows = {{"前", "text"}};
        m.pictures = {Filled(kBtagIconWidth, kBtagIconHeight, qRgb(1, 2, 3))};
        // Current-form loads leave max at 7, which shows that only an old-form load writes it.
        m.max = 7;
        return m;
    }
    // An extractor that answers a folder holding the given pictures, and
    // remembers what it was asked.
    ResourceExtractor Extractor(std::map<int, QImage> pictures) {
        return [this, pictures](const platform::FolderItem& f, const std::string& type) {
            // Each call records the file's path and the resource type asked for, and rewrites the
            // folder. EXPECT is used here because ASSERT cannot return from a lambda that returns
            // a value.
            asked_ = f.nativePath() + " " + type;
            const platform::FolderItem folder = home_.home().child("extracted");
            EXPECT_TRUE(testsupport::WritePictFolder(folder, pictures));
            return folder;
        };
    }

    testsupport::TempHome home_;
    std::string asked_;
};

} // namespace

TEST_F(BtagFileTest, TheWriterWritesTheCurrentFormByteForByte) {
    const Pixels icon = FramedIcon(0x123456, 0xFEDCBA);
    BtagModel m;
    // Picture 0 is only a placeholder, so marker "1" names picture 1, the framed icon. The
    // 0xFF000000 bits keep every pixel opaque.
    m.pictures = {Filled(1, 1, 0), QImage(kBtagIconWidth, kBtagIconHeight, QImage::Format_RGB32)};
    for (int y = 0; y < kBtagIconHeight; ++y)
        for (int x = 0; x < kBtagIconWidth; ++x) m.pictures[1].setPixel(x, y, 0xFF000000u | icon[y * kBtagIconWidth + x]);

    struct Case {
        const char* what;
        std::vector<BtagRow> rows;
        std::string bytes;
    } cases[] = {
        {"empty list", {}, BtagFile({})},
        {"a text row then an icon row", {{"A", "text"}, {"", "1"}}, BtagFile({{"A", {}}, {"", icon}})},
        {"empty text row, marker in capitals, icon text not stored",
         {{"", "TEXT"}, {"捨てる", "1"}, {"タグ", "text"}},
         BtagFile({{"", {}}, {"", icon}, {"タグ", {}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.rows = c.rows;
        ASSERT_TRUE(WriteBtag(file(), m, "saveAs").ok());
        EXPECT_EQ(bytesOf(file()), c.bytes);
    }
    // 15 bytes are the header plus the four-byte count of -1, so the header takes 11.
    EXPECT_EQ(BtagFile({}).size(), 15u);
    EXPECT_EQ(BtagFile({}), DataHeader("btag", DataFileForm::Current) + Int32Bytes(-1));
    // The writer also gives the file the "pref" type, which shell::_InitFileTypes makes known.
    EXPECT_EQ(file().macType(), "pref");
}

TEST_F(BtagFileTest, IconsKeepEveryPixelAndEachLoadAppendsItsOwnPictures) {
    const Pixels a = GradientIcon(), b = FramedIcon(0xFFFFFF, 0x000000);
    const std::string bytes = BtagFile({{"タグ", {}}, {"", a}, {"", {}}, {"", b}});
    BtagModel m = Earlier();

    ASSERT_EQ(LoadBtag(put(bytes), m), LoadStatus::Loaded);
    // The load replaces Earlier's row but appends to its pictures. The first icon takes index 1
    // because Earlier's picture holds index 0.
    EXPECT_EQ(m.rows, (std::vector<BtagRow>{{"タグ", "text"}, {"", "1"}, {"", "text"}, {"", "2"}}));
    ASSERT_EQ(m.pictures.size(), 3u);
    EXPECT_EQ(PixelsOf(m.pictures[1]), a);
    EXPECT_EQ(PixelsOf(m.pictures[2]), b);
    EXPECT_FALSE(m.pictures[1].hasAlphaChannel());
    EXPECT_EQ(m.max, 7);  // only an old-form load sets it

    // The second load refers to its own pictures, after the first load's.
    ASSERT_EQ(LoadBtag(file(), m), LoadStatus::Loaded);
    EXPECT_EQ(m.rows[1].marker, "3");
    EXPECT_EQ(m.rows[3].marker, "4");
    // Three pictures were already held, so this load's icons become 3 and 4, and the list grows to
    // 5.
    EXPECT_EQ(m.pictures.size(), 5u);

    ASSERT_TRUE(WriteBtag(file("again"), m, "saveAs").ok());
    // The writer stores the pixels a marker points to, not the index. Markers 3 and 4 name copies
    // of a and b, so the bytes match the first file.
    EXPECT_EQ(bytesOf(file("again")), bytes);
}

TEST_F(BtagFileTest, PixelValuesKeepTheirLowTwentyFourBits) {
    Pixels px = GradientIcon();
    px[0] = static_cast<int32_t>(0xFF123456u);
    px[1] = 0x7F000001;
    px[2] = -1;
    BtagModel m;
    ASSERT_EQ(LoadBtag(put(BtagFile({{"", px}})), m), LoadStatus::Loaded);
    const Pixels got = PixelsOf(m.pictures.at(0));
    EXPECT_EQ(got[0], 0x123456);
    EXPECT_EQ(got[1], 0x000001);
    // Only the low 24 bits survive: 0xFF123456 becomes 0x123456, 0x7F000001 becomes 0x000001, and
    // -1 becomes 0xFFFFFF.
    EXPECT_EQ(got[2], 0xFFFFFF);
    EXPECT_EQ(got[3], px[3]);
}

TEST_F(BtagFileTest, ADamagedCurrentFormFileIsRefusedAndChangesNothing) {
    const std::string head = DataHeader("btag", DataFileForm::Current);
    // This cuts away the header, the four-byte count and the two-byte flag, leaving one icon's
    // data.
    const std::string icon = BtagFile({{"", GradientIcon()}}).substr(head.size() + 6);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"count below -1", head + Int32Bytes(-2)},
        {"huge count", head + Int32Bytes(0x7FFFFFFF) + Int16Bytes(0) + DataRecord("a")},
        {"count cut short", head + std::string("\0\0", 2)},
        {"no count", head},
        {"fewer flags than rows", head + Int32Bytes(2) + Int16Bytes(0) + Int16Bytes(0) + DataRecord("a")},
        {"fewer rows than flags", head + Int32Bytes(1) + Int16Bytes(0) + Int16Bytes(0) + DataRecord("a") + "\x01"},
        {"icon cut short", head + Int32Bytes(0) + Int16Bytes(1) + icon.substr(0, icon.size() - 1)},
        {"icon flags with text-sized data",
         head + Int32Bytes(1) + Int16Bytes(1) + Int16Bytes(1) + DataRecord(std::string(100, 'x'))},
        {"text record past the end", head + Int32Bytes(0) + Int16Bytes(0) + RawDataRecord(200, "abcd")},
        {"another kind's header", DataHeader("ckid", DataFileForm::Current) + Int32Bytes(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BtagModel m = Earlier();
        EXPECT_EQ(LoadBtag(put(c.bytes), m), LoadStatus::WrongFile);
        EXPECT_EQ(m.rows, Earlier().rows);
        // Each refused file must leave Earlier's row and its single picture untouched, so the
        // whole file is checked before the model changes.
        EXPECT_EQ(m.pictures.size(), 1u);
    }
    EXPECT_EQ(WrongFileMessage(DataKind::Btag), "指定されたファイルが正しくありません。btagファイルを指定し直して下さい。");
}

TEST_F(BtagFileTest, SoundCurrentFormVariantsLoad) {
    const std::string head = DataHeader("btag", DataFileForm::Current);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<BtagRow> rows;
    } cases[] = {
        {"the 15-byte empty list", BtagFile({}), {}},
        {"header in capitals", DataRecord("BTAG3") + Int32Bytes(0) + Int16Bytes(0) + DataRecord("a"), {{"a", "text"}}},
        {"bytes after the counted rows are not read", BtagFile({{"a", {}}}) + DataRecord("b"), {{"a", "text"}}},
        {"any non-zero flag is an icon", head + Int32Bytes(0) + Int16Bytes(-5) + std::string(2944, '\0'), {{"", "1"}}},
        {"an undecodable text keeps its row", head + Int32Bytes(1) + Int16Bytes(0) + Int16Bytes(0) +
                                                  RawDataRecord(2, "!!") + DataRecord("b"),
         {{"", "text"}, {"b", "text"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BtagModel m = Earlier();
        EXPECT_EQ(LoadBtag(put(c.bytes), m), LoadStatus::Loaded);
        EXPECT_EQ(m.rows, c.rows);
    }
    BtagModel m;
    // A missing file reports CannotOpen rather than WrongFile.
    EXPECT_EQ(LoadBtag(file("missing"), m), LoadStatus::CannotOpen);
}

TEST_F(BtagFileTest, MarkersNameAPictureOnlyWhenOneIsThere) {
    struct Case {
        std::string marker;
        int64_t index;
    } cases[] = {{"0", 0}, {"2", 2}, {"3", -1}, {"text", -1}, {"", -1}, {"-1", -1}, {"1a", -1},
                 {" 1", -1}, {"99999999999999999999", -1}};
    // Only plain decimal digits naming one of the 3 pictures give an index. "3" is out of range,
    // and a sign, a space, a trailing letter or an overflowing number all give -1.
    for (const Case& c : cases) EXPECT_EQ(BtagPictureIndex(c.marker, 3), c.index) << c.marker;
    // The text marker is matched without regard to case.
    EXPECT_TRUE(IsBtagTextMarker("Text"));
    EXPECT_FALSE(IsBtagTextMarker("0"));
}

TEST_F(BtagFileTest, IconsWithoutAFullPictureAreWrittenWhiteWhereThePictureIsMissing) {
    BtagModel m;
    // Picture 0 is smaller than an icon, so it fills only the top-left 10 by 4 corner, and the
    // rest is written white. Picture 1 is larger and of a single colour, so every icon pixel takes
    // that colour. Markers "5" and "x" name no picture and are written all white.
    m.pictures = {Filled(10, 4, qRgb(0x11, 0x22, 0x33)), Filled(60, 20, qRgb(0x44, 0x55, 0x66))};
    m.rows = {{"", "0"}, {"", "1"}, {"", "5"}, {"", "x"}};
    ASSERT_TRUE(WriteBtag(file(), m, "saveAs").ok());

    Pixels small(kBtagIconWidth * kBtagIconHeight, 0xFFFFFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) small[y * kBtagIconWidth + x] = 0x112233;
    const Pixels big(kBtagIconWidth * kBtagIconHeight, 0x445566);
    const Pixels none(kBtagIconWidth * kBtagIconHeight, 0xFFFFFF);
    EXPECT_EQ(bytesOf(file()), BtagFile({{"", small}, {"", big}, {"", none}, {"", none}}));
}

TEST_F(BtagFileTest, ATextTooLongForItsRecordRefusesTheWrite) {
    BtagModel m;
    m.rows = {{"a", "text"}, {std::string(128, 'x'), "text"}};
    const platform::FolderItem old = put("old contents");
    const WriteResult r = WriteBtag(old, m, "save");
    EXPECT_EQ(r.status, WriteResult::Status::RowTooLong);
    // The row is reported by its index. Because the old contents survive, the check happens before
    // the file is replaced.
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(bytesOf(old), "old contents");
}

TEST_F(BtagFileTest, TheOldFormTakesItsIconsFromTheExtractedPicturesInRowOrder) {
    const QImage red = Filled(kBtagIconWidth, kBtagIconHeight, qRgb(255, 0, 0));
    QImage redWithWhite = red;
    redWithWhite.setPixel(3, 2, qRgb(255, 255, 255));
    const QImage blue = Filled(kBtagIconWidth, kBtagIconHeight, qRgb(0, 0, 255));
    const platform::FolderItem f = put(OldBtagFile({"A", "", "B", ""}));

    BtagModel m = Earlier();
    ASSERT_EQ(LoadBtag(f, m, nullptr, Extractor({{129, redWithWhite}, {130, blue}})), LoadStatus::Loaded);
    EXPECT_EQ(asked_, f.nativePath() + " PICT");
    EXPECT_EQ(m.rows, (std::vector<BtagRow>{{"A", "text"}, {"", "1"}, {"B", "text"}, {"", "2"}}));
    // max counts the pictures taken from the extraction: 2 here. The pictures are appended after
    // Earlier's, so the markers are "1" and "2".
    EXPECT_EQ(m.max, 2);
    ASSERT_EQ(m.pictures.size(), 3u);
    // In the old form, a white pixel loads as transparent.
    EXPECT_EQ(qAlpha(m.pictures[1].pixel(3, 2)), 0);  // white is not drawn
    EXPECT_EQ(m.pictures[1].pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(m.pictures[2].pixel(5, 5), qRgba(0, 0, 255, 255));
    // The extraction folder goes with its pictures.
    EXPECT_FALSE(home_.home().child("extracted").exists());

    // Saved, it is the current form, white written as white.
    ASSERT_TRUE(WriteBtag(f, m, "save").ok());
    Pixels redPx(kBtagIconWidth * kBtagIconHeight, 0xFF0000);
    // Index 2 * kBtagIconWidth + 3 is the pixel (3, 2) that was made white above.
    redPx[2 * kBtagIconWidth + 3] = 0xFFFFFF;
    const Pixels bluePx(kBtagIconWidth * kBtagIconHeight, 0x0000FF);
    EXPECT_EQ(bytesOf(f), BtagFile({{"A", {}}, {"", redPx}, {"B", {}}, {"", bluePx}}));
}

TEST_F(BtagFileTest, OldFormIconRowsWithoutAPictureGetABlankOne) {
    const QImage green = Filled(kBtagIconWidth, kBtagIconHeight, qRgb(0, 255, 0));
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        std::optional<std::map<int, QImage>> pictures;  // none: the extraction fails
        std::vector<bool> blank;                        // per icon row, in order
        int64_t max;
        std::vector<size_t> missingRows;
    } cases[] = {
        {"resource 129 missing, 130 there", {"A", "", "B", ""}, std::map<int, QImage>{{130, green}}, {false, true}, 1, {3}},
        {"no pictures at all", {"", "A", ""}, std::map<int, QImage>{}, {true, true}, 0, {0, 2}},
        {"no extraction folder", {"", ""}, std::nullopt, {true, true}, 0, {0, 1}},
        {"a picture beyond the row count is not looked at", {""}, std::map<int, QImage>{{130, green}}, {true}, 0, {0}},
        {"file ends after its header", {}, std::map<int, QImage>{{129, green}}, {false}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BtagModel m = Earlier();
        const ResourceExtractor extract =
            c.pictures ? Extractor(*c.pictures)
                       : ResourceExtractor([](const platform::FolderItem&, const std::string&) { return platform::FolderItem(); });
        BtagMissingIcons missing;
        // The preset 99 shows that the load replaces the list rather than appending to it.
        missing.rows = {99};  // replaced by the load's own answer
        ASSERT_EQ(LoadBtag(put(OldBtagFile(c.texts)), m, nullptr, extract, &missing), LoadStatus::Loaded);
        EXPECT_EQ(m.max, c.max);
        EXPECT_EQ(missing.rows, c.missingRows);
        // forkUnread is true only when the extraction gives no folder and some icon row went
        // without a picture.
        EXPECT_EQ(missing.forkUnread, !c.pictures && !c.missingRows.empty());
        size_t icon = 0;
        for (const BtagRow& row : m.rows) {
            if (IsBtagTextMarker(row.marker)) continue;
            const int64_t at = BtagPictureIndex(row.marker, m.pictures.size());
            // Index 0 is Earlier's picture, so every icon row, blank or not, gets a picture
            // appended for itself.
            ASSERT_GE(at, 1);  // after the earlier picture, always a real one
            ASSERT_LT(icon, c.blank.size());
            const QImage& p = m.pictures[static_cast<size_t>(at)];
            EXPECT_EQ(p.size(), QSize(kBtagIconWidth, kBtagIconHeight));
            // A blank icon is transparent white, and a taken one is opaque green.
            EXPECT_EQ(p.pixel(4, 4), c.blank[icon] ? qRgba(255, 255, 255, 0) : qRgba(0, 255, 0, 255));
            ++icon;
        }
        EXPECT_EQ(icon, c.blank.size());
        // One picture is appended per icon row, after Earlier's single picture.
        EXPECT_EQ(m.pictures.size(), 1 + c.blank.size());
    }
}

TEST(BtagMissingIcons, TheExplanationNamesWhyAndTheFirstFiveRows) {
    EXPECT_EQ(MissingIconsExplanation({true, {0, 2}}),
              "リソースフォークを読み込めないため、1行目、3行目のアイコンは空白になります。"
              "このまま保存すると、空白のアイコンとして保存されます。");
    // Only the first five rows are named, counted from one; the rest appear as a count. Seven rows
    // give five named and "ほか2行". The stated reason follows forkUnread.
    EXPECT_EQ(MissingIconsExplanation({false, {1, 3, 5, 7, 9, 11, 13}}),
              "PICTリソースが足りないため、2行目、4行目、6行目、8行目、10行目ほか2行のアイコンは空白になります。"
              "このまま保存すると、空白のアイコンとして保存されます。");
}

TEST_F(BtagFileTest, ACancelledOldFormLoadKeepsTheRowsReadAndTheirIcons) {
    platform::CancelToken cancel;
    cancel.cancel();
    const QImage green = Filled(kBtagIconWidth, kBtagIconHeight, qRgb(0, 255, 0));
    BtagModel m;
    // The token is cancelled before the call, yet the load returns Cancelled only after it has
    // kept its first row.
    ASSERT_EQ(LoadBtag(put(OldBtagFile({"", "A", "B"})), m, &cancel, Extractor({{129, green}})), LoadStatus::Cancelled);
    // m started empty, so that row's picture is index 0 and its marker is "0"; it holds the green
    // picture 129.
    EXPECT_EQ(m.rows, (std::vector<BtagRow>{{"", "0"}}));
    EXPECT_EQ(m.pictures.at(0).pixel(0, 0), qRgba(0, 255, 0, 255));
}
