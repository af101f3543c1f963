// The board-tag text folder: what an export writes, what an import makes of
// it in each encoding, the lines that add no row, and the failures on both
// sides.
#include "dataeditor/btagtextfolder.h"

#include "support/dataeditorprint.h"

#include "chrome/openpanel.h"
#include "foundation/textenco.h"
#include "platform/files.h"
#include "shell/filetypes.h"
#include "support/heapusage.h"
#include "support/temphome.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

using namespace dataeditor;

namespace {

using Rows = std::vector<BtagRow>;

QImage Filled(QRgb colour, int width = kBtagIconWidth) {
    QImage img(width, kBtagIconHeight, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A PNG of one shade (every sample `value`), written a row at a time by the
// PNG library, so that pictures of any size and kind of pixel cost a test
// little: palette pictures get one palette entry; interlaced ones are Adam7.
// transparent: a tRNS chunk makes that shade (or palette entry) transparent.
std::string PlainPng(int width, int height, int colourType, int depth, bool interlaced, png_byte value = 0x50,
                     bool transparent = false) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, size_t n) { static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n); },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entry{value, value, value};
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, &entry, 1);
    png_byte clear = 0;
    png_color_16 shade{0, png_uint_16(value * (depth == 16 ? 257 : 1)), png_uint_16(value * (depth == 16 ? 257 : 1)),
                       png_uint_16(value * (depth == 16 ? 257 : 1)), png_uint_16(value * (depth == 16 ? 257 : 1))};
    if (transparent) png_set_tRNS(png, info, &clear, 1, &shade);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<png_byte> row(png_get_rowbytes(png, info), colourType == PNG_COLOR_TYPE_PALETTE ? 0 : value);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool SamePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

class ScopedWriteFailure {
public:
    explicit ScopedWriteFailure(const platform::FolderItem& f) {
        platform::setWriteFailureHook([p = f.path()](const std::filesystem::path& q) { return q == p; });
    }
    ~ScopedWriteFailure() { platform::setWriteFailureHook(nullptr); }
};

class BtagTextFolderTest : public ::testing::Test {
protected:
    void SetUp() override { shell::_InitFileTypes(); }

    platform::FolderItem folder(const std::string& name = "tags") const { return home_.home().child(name); }
    void put(const std::string& name, const std::string& bytes) const {
        testsupport::writeTestFile(folder().child(name), bytes);
    }
    void putPicture(const platform::FolderItem& f, const QImage& img) const {
        std::filesystem::create_directories(f.parent().path());
        ASSERT_TRUE(img.save(QString::fromStdString(f.nativePath()), "PNG"));
    }
    std::string text() const { return platform::readFile(folder().child(kBtagTextFileName)).value_or("<none>"); }
    QImage picture(const std::string& name) const { return QImage(QString::fromStdString(folder().child(name).nativePath())); }

    // A model that already holds a picture, so imported positions start at 1.
    static BtagModel Earlier() {
        BtagModel m;
        m.rows = {{"前", "text"}, {"", "0"}};
        m.pictures = {Filled(qRgb(1, 2, 3))};
        return m;
    }

    testsupport::TempHome home_;
};

} // namespace

TEST_F(BtagTextFolderTest, TagsAreExportedAsLinesAndPicturesAndComeBackInEveryPanelEncoding) {
    BtagModel m;
    m.rows = {{"赤い札", "text"}, {"", "0"}, {"ｶﾅ", "text"}};
    m.pictures = {Filled(qRgb(200, 10, 30))};
    ASSERT_TRUE(WriteBtagTextFolder(folder(), m).ok());
    const std::string written = "赤い札\ttext\n\t0.png\nｶﾅ\ttext\n";
    EXPECT_EQ(text(), written);
    EXPECT_TRUE(SamePixels(picture("0.png"), m.pictures[0]));

    for (int64_t row : {0, 1, 2, 3}) {
        SCOPED_TRACE(row);
        const std::string encoding = chrome::EncodingOfRow(row);
        put(kBtagTextFileName, TextEnco::gEncText(written, "UTF-8", encoding));
        BtagModel back = Earlier();
        ASSERT_EQ(LoadBtagTextFolder(folder(), encoding, back), BtagFolderLoad::Loaded);
        EXPECT_EQ(back.rows, (Rows{{"赤い札", "text"}, {"", "1"}, {"ｶﾅ", "text"}}));
        ASSERT_EQ(back.pictures.size(), 2u);  // appended: the earlier one stays
        EXPECT_TRUE(SamePixels(back.pictures[1], m.pictures[0]));
        // The next export writes the texts as UTF-8 again.
        ASSERT_TRUE(WriteBtagTextFolder(folder("again"), back).ok());
        EXPECT_EQ(platform::readFile(folder("again").child(kBtagTextFileName)), written);
    }
}

TEST_F(BtagTextFolderTest, PicturesAreNumberedByIconRowAndStalePicturesStay) {
    for (int k = 0; k < 6; ++k) putPicture(folder().child(std::to_string(k) + ".png"), Filled(qRgb(k, k, k)));
    put("notes", "kept");
    BtagModel m;
    for (int i = 0; i < 6; ++i) m.pictures.push_back(Filled(qRgb(10 * i, 0, 0), 30 + i));
    m.rows = {{"", "5"}, {"A", "text"}, {"", "2"}, {"", "99"}};
    ASSERT_TRUE(WriteBtagTextFolder(folder(), m).ok());
    EXPECT_EQ(text(), "\t0.png\nA\ttext\n\t1.png\n\t2.png\n");
    EXPECT_TRUE(SamePixels(picture("0.png"), m.pictures[5]));  // saved whole, at its own size
    EXPECT_TRUE(SamePixels(picture("1.png"), m.pictures[2]));
    EXPECT_TRUE(SamePixels(picture("2.png"), Filled(qRgb(255, 255, 255))));  // a marker naming no picture
    for (int k = 3; k < 6; ++k) EXPECT_TRUE(SamePixels(picture(std::to_string(k) + ".png"), Filled(qRgb(k, k, k))));
    EXPECT_EQ(platform::readFile(folder().child("notes")), "kept");
}

TEST_F(BtagTextFolderTest, OnlyTextMarkersAndReadablePicturesOfTheFolderMakeRows) {
    putPicture(folder().child("0.png"), Filled(qRgb(0, 0, 255)));
    putPicture(folder().child("sub").child("0.png"), Filled(qRgb(0, 255, 0)));
    putPicture(home_.home().child("outside.png"), Filled(qRgb(255, 0, 0)));
    put("bad.png", "no picture at all");
    struct Case {
        const char* what;
        std::string line;
        Rows rows;  // between the rows of "first" and "last"
    } cases[] = {
        {"TEXT in capitals", "X\tTEXT", {{"X", "text"}}},
        {"Text capitalised", "X\tText", {{"X", "text"}}},
        {"a third field", "A\ttext\tC", {{"A", "text"}}},
        {"a picture by any name, field 1 ignored", "ignored\t0.png", {{"", "1"}}},
        {"a missing picture", "\tmissing.png", {}},
        {"an undecodable picture", "\tbad.png", {}},
        {"a folder", "\tsub", {}},
        {"a name leaving the folder", "\t../outside.png", {}},
        {"a name with a slash", "\tsub/0.png", {}},
        {"an absolute name", "\t" + home_.home().child("outside.png").nativePath(), {}},
        {"the folder itself", "\t.", {}},
        {"its parent", "\t..", {}},
        {"a name holding NUL", std::string("\t0.png\0x", 8), {}},
        {"an empty name", "X\t", {}},
        {"no TAB", "lonely", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(kBtagTextFileName, "first\ttext\n" + c.line + "\n\t0.png\nlast\ttext\n");
        BtagModel m = Earlier();
        ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m), BtagFolderLoad::Loaded);
        Rows expected{{"first", "text"}};
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        const std::string next = std::to_string(1 + (c.rows.size() == 1 && c.rows[0].marker != "text"));
        expected.insert(expected.end(), {{"", next}, {"last", "text"}});
        EXPECT_EQ(m.rows, expected);
        EXPECT_EQ(m.pictures.size(), 1 + std::stoul(next));
    }

    put(kBtagTextFileName, "");
    BtagModel m = Earlier();
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m), BtagFolderLoad::Loaded);
    EXPECT_TRUE(m.rows.empty());  // an empty file is one line naming no picture
}

TEST_F(BtagTextFolderTest, AnImportThatCannotReadItsTagsChangesNothing) {
    put("stray.txt", "A\ttext\n");
    testsupport::writeTestFile(home_.home().child("plain"), "a file");
    platform::FolderItem unreadable = folder("unreadable");
    testsupport::writeTestFile(unreadable.child(kBtagTextFileName), "A\ttext\n");
    platform::setReadFailureHook([p = unreadable.child(kBtagTextFileName).path()](const std::filesystem::path& q) {
        return q == p;
    });
    struct Case {
        platform::FolderItem folder;
        BtagFolderLoad status;
    } cases[] = {
        {folder("missing"), BtagFolderLoad::NoFolder},
        {home_.home().child("plain"), BtagFolderLoad::NoFolder},
        {folder(), BtagFolderLoad::NoTagFile},
        {unreadable, BtagFolderLoad::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.nativePath());
        BtagModel m = Earlier();
        EXPECT_EQ(LoadBtagTextFolder(c.folder, "UTF-8", m), c.status);
        EXPECT_EQ(m.rows, Earlier().rows);
        EXPECT_EQ(m.pictures.size(), 1u);
    }
    platform::setReadFailureHook(nullptr);
}

TEST_F(BtagTextFolderTest, ACancelledImportKeepsTheRowsReadSoFar) {
    put(kBtagTextFileName, "A\ttext\nB\ttext\n");
    platform::CancelToken cancel;
    cancel.cancel();
    BtagModel m = Earlier();
    EXPECT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m, &cancel), BtagFolderLoad::Cancelled);
    EXPECT_EQ(m.rows, (Rows{{"A", "text"}}));
}

TEST_F(BtagTextFolderTest, AnExportNamesWhatCouldNotBeWritten) {
    BtagModel m;
    m.rows = {{"", "0"}, {"", "0"}, {"A", "text"}};
    m.pictures = {Filled(qRgb(9, 9, 9))};
    testsupport::writeTestFile(home_.home().child("in the way"), "a file");
    const platform::FolderItem made = folder("made");
    const platform::FolderItem cases[] = {
        home_.home().child("in the way"),
        made,
        made.child("1.png"),
        made.child(kBtagTextFileName),
    };
    for (const platform::FolderItem& failing : cases) {
        SCOPED_TRACE(failing.nativePath());
        ScopedWriteFailure hook(failing);
        const platform::FolderItem target = failing == home_.home().child("in the way") ? failing : made;
        EXPECT_EQ(WriteBtagTextFolder(target, m).failed, failing);
    }
    EXPECT_FALSE(made.child(kBtagTextFileName).exists());
}

TEST_F(BtagTextFolderTest, APictureNamedByManyLinesIsReadOnceAndOneFarLargerThanAnIconIsReadSmall) {
    // A 2000 x 2000 picture (16 MB decoded, a few KB as a file) named by
    // sixteen lines, and an icon-sized one named twice.
    QImage large(2000, 2000, QImage::Format_RGB32);
    large.fill(qRgb(0, 0, 200));
    putPicture(folder().child("large.png"), large);
    putPicture(folder().child("icon.png"), Filled(qRgb(0, 200, 0), 2 * kBtagIconWidth));
    std::string lines = "\ticon.png\n";
    for (int i = 0; i < 16; ++i) lines += "\tlarge.png\n";
    put(kBtagTextFileName, lines + "\ticon.png\n");

    // Qt refuses to decode anything of 8 MB or more in this test: the
    // large picture must come out of its reader already small.
    const int allocationLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(8);
    const size_t before = testsupport::HeapBytesInUse();
    BtagModel m;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m), BtagFolderLoad::Loaded);
    const size_t held = testsupport::HeapBytesInUse() - before;
    QImageReader::setAllocationLimit(allocationLimit);

    ASSERT_EQ(m.rows.size(), 18u);
    ASSERT_EQ(m.pictures.size(), 18u);
    // Each row keeps a picture of its own place, sharing the one decoding.
    for (size_t r = 0; r < m.rows.size(); ++r) EXPECT_EQ(m.rows[r].marker, std::to_string(r));
    const bool isIcon[] = {true, false, true};
    for (size_t r : {size_t(0), size_t(1), size_t(17)}) {
        const QImage& p = m.pictures[r];
        const bool icon = isIcon[r == 0 ? 0 : r == 1 ? 1 : 2];
        // The icon-sized picture as it is; the large one fitted to the icon, square.
        EXPECT_EQ(p.size(), icon ? QSize(2 * kBtagIconWidth, kBtagIconHeight) : QSize(kBtagIconHeight, kBtagIconHeight));
        EXPECT_EQ(p.pixel(0, 0) & 0xFFFFFF, icon ? 0x00C800u : 0x0000C8u);
    }
    for (size_t r = 2; r <= 16; ++r) EXPECT_EQ(m.pictures[r].cacheKey(), m.pictures[1].cacheKey());
    EXPECT_EQ(m.pictures[17].cacheKey(), m.pictures[0].cacheKey());
    EXPECT_LT(held, size_t(1) << 20);
}

// An interlaced picture is decoded whole before it is scaled (its rows come
// in passes): one that would take more than 32 MB so (3000 x 3000 x 4
// bytes, a few KB as a file) is refused as too large, without being
// decoded, and the lines around it still make their rows.
TEST_F(BtagTextFolderTest, APictureTooLargeToDecodeMakesNoRowAndIsNeverDecoded) {
    put("deep.png", PlainPng(3000, 3000, PNG_COLOR_TYPE_RGB, 8, true));
    putPicture(folder().child("icon.png"), Filled(qRgb(0, 200, 0), kBtagIconWidth));
    put(kBtagTextFileName, "first\ttext\n\tdeep.png\n\tdeep.png\n\ticon.png\n");

    const int qtLimit = QImageReader::allocationLimit();
    const size_t before = testsupport::HeapBytesInUse();
    BtagModel m;
    BtagFolderPictures pictures;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m, nullptr, &pictures), BtagFolderLoad::Loaded);
    EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(1) << 20);
    // Both lines that name it are told as too large; it was tried once,
    // the icon once.
    EXPECT_EQ(pictures.tooLarge, (std::vector<size_t>{1, 2}));
    EXPECT_TRUE(pictures.unreadable.empty() && pictures.overBudget.empty());
    EXPECT_EQ(pictures.decoded, 2);
    EXPECT_EQ(QImageReader::allocationLimit(), qtLimit);  // Qt's own limit back in force
    EXPECT_EQ(m.rows, (Rows{{"first", "text"}, {"", "0"}}));
    ASSERT_EQ(m.pictures.size(), 1u);
    EXPECT_EQ(m.pictures[0].pixel(0, 0) & 0xFFFFFF, 0x00C800u);
}

// One 4000 x 4000 picture (a few KB as a file) reached under many names: 200 symbolic links, 64 hard links. Each name makes its row
// and the picture is decoded once.
TEST_F(BtagTextFolderTest, APictureReachedUnderManyNamesIsDecodedOnce) {
    {
        QImage large(4000, 4000, QImage::Format_RGB32);
        large.fill(qRgb(0, 0, 200));
        putPicture(folder().child("large.png"), large);
    }
    const std::filesystem::path dir = folder().path();
    const struct {
        const char* what;
        int count;
        void (*link)(const std::filesystem::path& to, const std::filesystem::path& name);
    } cases[] = {
        {"symbolic links", 200,
         [](const std::filesystem::path& to, const std::filesystem::path& name) {
             std::filesystem::create_symlink(to.filename(), name);
         }},
        {"hard links", 64,
         [](const std::filesystem::path& to, const std::filesystem::path& name) {
             std::filesystem::create_hard_link(to, name);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lines;
        for (int i = 0; i < c.count; ++i) {
            const std::string name = std::string(c.what).substr(0, 4) + std::to_string(i) + ".png";
            c.link(dir / "large.png", dir / name);
            lines += "\t" + name + "\n";
        }
        put(kBtagTextFileName, lines);
        const size_t before = testsupport::HeapBytesInUse();
        BtagModel m;
        BtagFolderPictures pictures;
        ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m, nullptr, &pictures), BtagFolderLoad::Loaded);
        EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(1) << 20);
        EXPECT_EQ(pictures.decoded, 1);
        EXPECT_EQ(pictures.budget, kBtagFolderDecodingBudget - 4000 * 4000);
        EXPECT_FALSE(pictures.anyLeftOut());
        ASSERT_EQ(m.rows.size(), size_t(c.count));
        ASSERT_EQ(m.pictures.size(), size_t(c.count));
        for (const QImage& p : m.pictures) EXPECT_EQ(p.cacheKey(), m.pictures[0].cacheKey());
        EXPECT_EQ(m.pictures[0].size(), QSize(kBtagIconHeight, kBtagIconHeight));
        EXPECT_EQ(m.pictures[0].pixel(0, 0) & 0xFFFFFF, 0x0000C8u);
    }
}

// The whole import has one decoding budget, paid from each picture's header
// before it is decoded (here a small one of its own). Pictures whose pixels
// are missing (a header alone) decode to nothing and give their cost back:
// however many of them there are, a picture after them is still read.
// Pictures that are taken spend the budget, and every picture after them is
// left out unread, however small. A header larger than the import's whole
// budget is too large by itself.
TEST_F(BtagTextFolderTest, TheImportStopsDecodingOnceItsBudgetIsSpentAndTellsWhichLinesItLeftOut) {
    ASSERT_EQ(kBtagFolderDecodingBudget, int64_t(32) * 2048 * 2048);
    constexpr int64_t kSide = 256;
    constexpr int64_t kBudget = 8 * kSide * kSide;
    put("huge.ppm", "P6\n20000 20000\n255\n");
    std::string lines = "A\ttext\n\thuge.ppm\n";
    for (int i = 0; i <= 32; ++i) {
        put("cut" + std::to_string(i) + ".ppm", "P6\n256 256\n255\n");
        lines += "\tcut" + std::to_string(i) + ".ppm\n";
    }
    putPicture(folder().child("icon.png"), Filled(qRgb(0, 200, 0)));
    lines += "\ticon.png\nB\ttext\n\tcut0.ppm\n";
    const std::string large = PlainPng(kSide, kSide, PNG_COLOR_TYPE_RGB, 8, false);
    for (int i = 0; i < 8; ++i) {
        put("large" + std::to_string(i) + ".png", large);
        lines += "\tlarge" + std::to_string(i) + ".png\n";
    }
    put(kBtagTextFileName, lines + "\ticon.png\n");

    BtagModel m;
    BtagFolderPictures pictures;
    pictures.budget = kBudget;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m, nullptr, &pictures), BtagFolderLoad::Loaded);
    // The icon after the 33 refused pictures is taken; then seven of the
    // large ones, the eighth being over what the icon left of the budget;
    // the icon named again is the file read before, at no further cost.
    Rows rows = {{"A", "text"}, {"", "0"}, {"B", "text"}};
    for (int i = 1; i <= 8; ++i) rows.push_back({"", std::to_string(i)});
    EXPECT_EQ(m.rows, rows);
    EXPECT_EQ(m.pictures.size(), 9u);
    EXPECT_EQ(pictures.decoded, 33 + 1 + 7);
    EXPECT_EQ(pictures.budget, kBudget - 7 * kSide * kSide - kBtagIconWidth * kBtagIconHeight);
    EXPECT_EQ(pictures.tooLarge, std::vector<size_t>{1});
    std::vector<size_t> unreadable;
    for (size_t line = 2; line <= 34; ++line) unreadable.push_back(line);
    unreadable.push_back(37);  // cut0.ppm named again: its answer is kept
    EXPECT_EQ(pictures.unreadable, unreadable);
    EXPECT_EQ(pictures.overBudget, std::vector<size_t>{45});
    EXPECT_EQ(LeftOutPicturesExplanation(pictures),
              "画像として読み込めないため、btag.txtの3行目、4行目、5行目、6行目、7行目ほか29行のアイコンは取り込みませんでした。\n"
              "画像が大きすぎるため、btag.txtの2行目のアイコンは取り込みませんでした。\n"
              "読み込む画像の合計が大きすぎるため、btag.txtの46行目のアイコンは取り込みませんでした。");

    // With the budget spent by pictures taken, a new small one is left out.
    putPicture(folder().child("other.png"), Filled(qRgb(0, 0, 200)));
    std::string spend;
    for (int i = 0; i < 8; ++i) spend += "\tlarge" + std::to_string(i) + ".png\n";
    put(kBtagTextFileName, spend + "\tother.png\n");
    BtagModel full;
    BtagFolderPictures after;
    after.budget = kBudget;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", full, nullptr, &after), BtagFolderLoad::Loaded);
    EXPECT_EQ(full.rows.size(), 8u);
    EXPECT_EQ(after.budget, 0);
    EXPECT_EQ(after.overBudget, std::vector<size_t>{8});
    EXPECT_EQ(LeftOutPicturesExplanation(after),
              "読み込む画像の合計が大きすぎるため、btag.txtの9行目のアイコンは取り込みませんでした。");

    // Without a budget of its own, the import has the whole one.
    BtagModel whole;
    BtagFolderPictures fresh;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", whole, nullptr, &fresh), BtagFolderLoad::Loaded);
    EXPECT_EQ(fresh.budget, kBtagFolderDecodingBudget - kBudget - kBtagIconWidth * kBtagIconHeight);

    // A budget of its own, left over from earlier work, is what it has.
    put(kBtagTextFileName, "\ticon.png\n");
    BtagFolderPictures spent;
    spent.budget = kBtagIconWidth * kBtagIconHeight - 1;
    BtagModel again;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", again, nullptr, &spent), BtagFolderLoad::Loaded);
    EXPECT_TRUE(again.rows.empty());
    EXPECT_EQ(spent.overBudget, std::vector<size_t>{0});
    EXPECT_EQ(spent.decoded, 0);
}

// Every kind of PNG pixel is read scaled while it is decoded, as 8-bit
// colour is: none is refused as too large where a colour picture of its size
// is taken, and none needs more than Qt's allocation limit (lowered here to
// 8 MB: pictures of 1500 x 1500 would need 9 MB decoded whole). Interlaced
// pictures are decoded whole by Qt, colour or not: one needing more than
// 32 MB so is too large.
TEST_F(BtagTextFolderTest, GreyPaletteAndDeepPicturesAreReadScaledLikeColourOnes) {
    const struct {
        const char* name;
        int width, height, colourType, depth;
        bool interlaced;
        bool taken;
    } cases[] = {
        {"colour.png", 1500, 1500, PNG_COLOR_TYPE_RGB, 8, false, true},
        {"grey.png", 1500, 1500, PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"palette.png", 1500, 1500, PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"grey4.png", 1500, 1500, PNG_COLOR_TYPE_GRAY, 4, false, true},
        {"greyalpha.png", 1500, 1500, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, true},
        {"deep.png", 1500, 1500, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true},
        {"largegrey.png", 4000, 4000, PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"tallgrey.png", 200, 20000, PNG_COLOR_TYPE_GRAY, 16, false, true},
        {"interlacedcolour.png", 3000, 3000, PNG_COLOR_TYPE_RGB, 8, true, false},
        {"interlacedgrey.png", 3000, 3000, PNG_COLOR_TYPE_GRAY, 8, true, false},
        {"smallgrey.png", 100, 40, PNG_COLOR_TYPE_GRAY, 8, true, true},
    };
    const int allocationLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.name, PlainPng(c.width, c.height, c.colourType, c.depth, c.interlaced));
        put(kBtagTextFileName, std::string("\t") + c.name + "\n");
        const size_t before = testsupport::HeapBytesInUse();
        BtagModel m;
        BtagFolderPictures pictures;
        ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m, nullptr, &pictures), BtagFolderLoad::Loaded);
        EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(1) << 20);
        ASSERT_EQ(m.pictures.size(), c.taken ? 1u : 0u);
        if (!c.taken) {
            EXPECT_EQ(pictures.tooLarge, std::vector<size_t>{0});
            EXPECT_EQ(pictures.budget, kBtagFolderDecodingBudget);  // given back
            continue;
        }
        const QSize expected = QSize(c.width, c.height).width() <= 4 * kBtagIconWidth && c.height <= 4 * kBtagIconHeight
                                   ? QSize(c.width, c.height)
                                   : QSize(c.width, c.height).scaled(kBtagIconWidth, kBtagIconHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        EXPECT_EQ(m.pictures[0].size(), expected);
        // One shade in, the same shade out (4-bit samples of 0x50 alternate
        // 5 and 0; a translucent one comes back within rounding).
        if (c.depth != 4) {
            const QRgb pixel = m.pictures[0].pixel(0, 0);
            EXPECT_NEAR(qRed(pixel), 0x50, 1);
            EXPECT_EQ(qRed(pixel), qGreen(pixel));
            EXPECT_EQ(qRed(pixel), qBlue(pixel));
        }
        EXPECT_EQ(pictures.budget, kBtagFolderDecodingBudget - int64_t(c.width) * c.height);
    }
    QImageReader::setAllocationLimit(allocationLimit);
}

// A line that names something other than a plain file inside the folder is
// told with the other refused lines; a missing file, a link to nothing and
// an empty name add no row without a word.
TEST_F(BtagTextFolderTest, LinesNamingNoPlainFileOfTheFolderAreToldAndMissingFilesAreNot) {
    putPicture(folder().child("icon.png"), Filled(qRgb(0, 200, 0)));
    putPicture(home_.home().child("outside.png"), Filled(qRgb(0, 0, 200)));
    const std::filesystem::path dir = folder().path();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
    std::filesystem::create_symlink("nothing.png", dir / "dangling.png");
    std::filesystem::create_directory(dir / "sub.png");
    const struct {
        std::string name;
        bool told;
    } cases[] = {
        {"fifo", true},          {"zero.png", true},      {"../outside.png", true}, {"..", true},
        {".", true},             {"sub.png", true},       {"sub.png/../icon.png", true},
        {"gone.png", false},     {"dangling.png", false}, {"", false},
    };
    std::string lines = "A\ttext\n";
    for (const auto& c : cases) lines += "\t" + c.name + "\n";
    put(kBtagTextFileName, lines + "\ticon.png\n");

    BtagModel m;
    BtagFolderPictures pictures;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m, nullptr, &pictures), BtagFolderLoad::Loaded);
    EXPECT_EQ(m.rows, (Rows{{"A", "text"}, {"", "0"}}));
    std::vector<size_t> told;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].told) told.push_back(i + 1);
    EXPECT_EQ(pictures.notAFile, told);
    EXPECT_TRUE(pictures.unreadable.empty() && pictures.tooLarge.empty() && pictures.overBudget.empty());
    EXPECT_EQ(pictures.decoded, 1);
    EXPECT_EQ(LeftOutPicturesExplanation(pictures),
              "フォルダ内のファイルを指していないため、btag.txtの2行目、3行目、4行目、5行目、6行目ほか2行のアイコンは取り込みませんでした。");
}

// Transparent pixels of an imported icon stay transparent in look: the
// board-tag file stores no alpha, so they are saved white (what the notebook
// application leaves undrawn), never black, whatever kind of pixel the
// picture had.
TEST_F(BtagTextFolderTest, TransparentPixelsOfAnImportedIconAreSavedWhite) {
    QImage rgba(kBtagIconWidth, kBtagIconHeight, QImage::Format_ARGB32);
    rgba.fill(Qt::transparent);
    rgba.setPixel(1, 1, qRgba(255, 0, 0, 255));
    rgba.setPixel(2, 1, qRgba(0, 0, 0, 128));
    putPicture(folder().child("rgba.png"), rgba);
    const struct {
        const char* name;
        int colourType, depth;
    } shades[] = {
        {"grey.png", PNG_COLOR_TYPE_GRAY, 8},
        {"grey16.png", PNG_COLOR_TYPE_GRAY, 16},
        {"palette.png", PNG_COLOR_TYPE_PALETTE, 8},
        {"colour.png", PNG_COLOR_TYPE_RGB, 8},
    };
    std::string lines = "\trgba.png\n";
    for (const auto& c : shades) {
        put(c.name, PlainPng(kBtagIconWidth, kBtagIconHeight, c.colourType, c.depth, false, 0x50, true));
        lines += std::string("\t") + c.name + "\n";
    }
    put(kBtagTextFileName, lines);
    BtagModel m;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m), BtagFolderLoad::Loaded);
    ASSERT_EQ(m.rows.size(), 1 + std::size(shades));

    const platform::FolderItem file = home_.home().child("btag");
    ASSERT_TRUE(WriteBtag(file, m, "saveAs").ok());
    BtagModel back;
    ASSERT_EQ(LoadBtag(file, back), LoadStatus::Loaded);
    ASSERT_EQ(back.pictures.size(), m.rows.size());
    const QImage& first = back.pictures[0];
    EXPECT_EQ(first.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(first.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NEAR(qRed(first.pixel(2, 1)), 127, 1);  // half black over white: grey
    for (size_t i = 0; i < std::size(shades); ++i) {
        SCOPED_TRACE(shades[i].name);
        EXPECT_EQ(back.pictures[i + 1].pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    }
}

// A 16-bit colour picture with a transparent colour, whose alpha Qt's
// reader gets wrong: read by the program's own reader, it is saved as it
// looks (the transparent colour white, the rest as it is), at its own size
// and scaled down alike; an interlaced one, which that reader cannot read,
// is refused as unreadable, never saved blank.
TEST_F(BtagTextFolderTest, ADeepColourPictureWithATransparentColourIsSavedAsItLooks) {
    // The left half the transparent colour, the right half red.
    auto deepColour = [](int width, int height, bool interlaced) {
        std::string out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(
            png, &out, [](png_structp p, png_bytep data, size_t n) { static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n); },
            nullptr);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 16, PNG_COLOR_TYPE_RGB,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color_16 clear{0, 0x5050, 0x5050, 0x5050, 0};
        png_set_tRNS(png, info, nullptr, 0, &clear);
        png_write_info(png, info);
        std::vector<png_byte> row;
        for (int x = 0; x < width; ++x)
            for (const unsigned sample : x < width / 2 ? std::vector<unsigned>{0x5050, 0x5050, 0x5050} : std::vector<unsigned>{0xFFFF, 0, 0}) {
                row.push_back(png_byte(sample >> 8));
                row.push_back(png_byte(sample & 0xFF));
            }
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return out;
    };
    put("icon.png", deepColour(kBtagIconWidth, kBtagIconHeight, false));
    put("large.png", deepColour(8 * kBtagIconWidth, 8 * kBtagIconHeight, false));
    put("interlaced.png", deepColour(kBtagIconWidth, kBtagIconHeight, true));
    put(kBtagTextFileName, "\ticon.png\n\tlarge.png\n\tinterlaced.png\n");
    BtagModel m;
    BtagFolderPictures pictures;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m, nullptr, &pictures), BtagFolderLoad::Loaded);
    EXPECT_EQ(pictures.unreadable, std::vector<size_t>{2});
    ASSERT_EQ(m.pictures.size(), 2u);
    EXPECT_EQ(m.pictures[0].size(), QSize(kBtagIconWidth, kBtagIconHeight));
    EXPECT_EQ(m.pictures[1].size(), QSize(kBtagIconWidth, kBtagIconHeight));

    const platform::FolderItem file = home_.home().child("btag");
    ASSERT_TRUE(WriteBtag(file, m, "saveAs").ok());
    BtagModel back;
    ASSERT_EQ(LoadBtag(file, back), LoadStatus::Loaded);
    ASSERT_EQ(back.pictures.size(), 2u);
    for (const QImage& saved : back.pictures) {
        EXPECT_EQ(saved.pixel(1, kBtagIconHeight / 2) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(saved.pixel(kBtagIconWidth - 2, kBtagIconHeight / 2) & 0xFFFFFF, 0xFF0000u);
    }
}

// A file far larger than any picture the import could decode (a sparse
// 512 MB file named as a picture) is refused by its size, without a byte of
// it being read; a cut picture is told as unreadable, not as too large,
// even where decoding it whole would pass Qt's allocation limit.
TEST_F(BtagTextFolderTest, AHugeFileIsRefusedUnreadAndACutPictureIsUnreadable) {
    const platform::FolderItem huge = folder().child("huge.png");
    put("huge.png", "");
    std::filesystem::resize_file(huge.path(), uintmax_t(512) << 20);
    std::string grey = PlainPng(3000, 3000, PNG_COLOR_TYPE_GRAY, 8, false);
    ASSERT_GT(grey.size(), 1000u);
    put("cut.png", grey.substr(0, grey.size() / 2));
    // 8-bit colour, which Qt decodes itself, a row at a time.
    std::string colour = PlainPng(3000, 3000, PNG_COLOR_TYPE_RGB, 8, false);
    put("cutcolour.png", colour.substr(0, colour.size() / 2));
    putPicture(folder().child("icon.png"), Filled(qRgb(0, 200, 0)));
    put(kBtagTextFileName, "first\ttext\n\thuge.png\n\tcut.png\n\tcutcolour.png\n\ticon.png\n");

    // A read of the huge file would fail: told too large, it was never read.
    platform::setReadFailureHook([p = huge.path()](const std::filesystem::path& q) { return q == p; });
    const size_t before = testsupport::HeapBytesInUse();
    BtagModel m;
    BtagFolderPictures pictures;
    ASSERT_EQ(LoadBtagTextFolder(folder(), "UTF-8", m, nullptr, &pictures), BtagFolderLoad::Loaded);
    platform::setReadFailureHook(nullptr);
    EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(1) << 20);
    EXPECT_EQ(pictures.tooLarge, std::vector<size_t>{1});
    EXPECT_EQ(pictures.unreadable, (std::vector<size_t>{2, 3}));
    EXPECT_TRUE(pictures.overBudget.empty() && pictures.notAFile.empty());
    EXPECT_EQ(pictures.budget, kBtagFolderDecodingBudget - kBtagIconWidth * kBtagIconHeight);
    EXPECT_EQ(m.rows, (Rows{{"first", "text"}, {"", "0"}}));
}
