// The rsrcCommand helper run as the program runs it: source file, output
// folder and resource type as an argument list. The forks and pictures come
// from the fixture builder; the TIFF files are read back through Qt.
#include "platform/binarystream.h"
#include "platform/process.h"
#include "support/pictbuilder.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::PictBitmap;
using testsupport::PictBuilder;
using testsupport::PictRect;
using testsupport::ResourceEntry;

namespace {

// The helper's path inside the bundle contents named by the QM_BUNDLE_CONTENTS string macro. The
// art below maps each character to a 24-bit RGB colour through kColours.
const std::string kTool = QM_BUNDLE_CONTENTS "/Applications/rsrcCommand";

// ---- pixels as character art ---------------------------------------------------

const std::map<char, uint32_t> kColours = {
    {'.', 0xFFFFFF}, {'#', 0x000000}, {'r', 0xFF0000}, {'g', 0x00FF00}, {'b', 0x0000FF},
    {'y', 0xFFFF00}, {'c', 0x00FFFF}, {'m', 0xFF00FF}, {'o', 0xFF8000}, {'p', 0x8040C0},
};

// Pixel art: each string is one row and each character one pixel. The width comes from the first
// row. A character not in kColours throws from at(), so a typo fails the test at once.
struct Art {
    std::vector<std::string> rows;
    int width() const { return int(rows.at(0).size()); }
    int height() const { return int(rows.size()); }
    // Row-major order, the same order in which tiffShows compares pixels.
    std::vector<uint32_t> colours() const {
        std::vector<uint32_t> out;
        for (const auto& row : rows)
            for (char c : row) out.push_back(kColours.at(c));
        return out;
    }
    // Each pixel as its character's position in key.
    std::vector<uint32_t> indices(const std::string& key) const {
        std::vector<uint32_t> out;
        for (const auto& row : rows)
            for (char c : row) out.push_back(uint32_t(key.find(c)));
        return out;
    }
};

// The palette lists key's colours in key's order, so index i from indices(key) names the colour of
// key[i]. With key ".rgb", a 'g' pixel is index 2, and palette entry 2 is 0x00FF00.
std::vector<uint32_t> paletteOf(const std::string& key) { return Art{{key}}.colours(); }

// Each pattern becomes one row, repeated times times. For example, {"rgb", "oop"} with 100 gives
// two rows of 300 pixels.
Art repeatRows(const std::vector<std::string>& patterns, int times) {
    Art a;
    for (const auto& p : patterns) {
        std::string row;
        for (int i = 0; i < times; ++i) row += p;
        a.rows.push_back(row);
    }
    return a;
}

// Rectangles run top, left, bottom, right. An art 3 wide and 2 high at the origin is {0, 0, 2, 3}.
PictRect rectOf(const Art& a, int top = 0, int left = 0) { return {top, left, top + a.height(), left + a.width()}; }

// A bitmap of the art at its own place, drawn 1:1 onto the frame's origin.
PictBitmap bitmapOf(const Art& a, int pixelSize, const std::string& key = {}) {
    // Source, destination and bounds are the same rectangle, so nothing is scaled or moved. Sizes
    // up to 8 bits store indices into a palette built from key. Deeper sizes store the colours
    // themselves.
    PictBitmap b;
    b.bounds = b.src = b.dst = rectOf(a);
    b.pixelSize = pixelSize;
    if (pixelSize <= 8) {
        b.pixels = a.indices(key);
        b.palette = paletteOf(key);
    } else {
        b.pixels = a.colours();
    }
    return b;
}

PictBitmap plainBitMapOf(const Art& a) {
    // With key ".#", a white pixel is index 0 and a black one is 1. The palette is dropped because
    // a plain bitmap carries none.
    PictBitmap b = bitmapOf(a, 1, ".#");
    b.plainBitMap = true;
    b.palette.clear();
    return b;
}

PictBitmap directOf(const Art& a, int pixelSize, int packType, int cmpCount = 3) {
    // Starts from a direct bitmap, then sets how its rows are packed and how many colour
    // components each pixel has (3 unless given).
    PictBitmap b = bitmapOf(a, pixelSize);
    b.packType = packType;
    b.cmpCount = cmpCount;
    return b;
}

// ---- bytes ------------------------------------------------------------------------

void setBe16(std::string& s, size_t pos, uint32_t v) {
    // Writes big-endian through at(), so writing past the end of the string throws instead of
    // growing it.
    s.at(pos) = char(v >> 8);
    s.at(pos + 1) = char(v);
}
void setBe32(std::string& s, size_t pos, uint32_t v) {
    setBe16(s, pos, v >> 16);
    setBe16(s, pos + 2, v & 0xFFFF);
}
uint32_t be32(const std::string& s, size_t pos) {
    // Reads a big-endian 32-bit value at pos through the platform's binary reader.
    platform::BinaryReader r(s);
    r.setPosition(pos);
    return r.readUInt32();
}
std::string be16Bytes(uint32_t v) {
    std::string s(2, '\0');
    setBe16(s, 0, v);
    return s;
}
std::string be32Bytes(uint32_t v) {
    std::string s(4, '\0');
    setBe32(s, 0, v);
    return s;
}

// Where the parts of a fork made by resourceFork() lie.
struct ForkLayout {
    // The header's first two words give the data and map offsets. The type list is taken to start
    // right after the map's 28-byte header. The first type entry begins 2 bytes into the list,
    // after the type count, and its 16-bit reference list offset sits 8 bytes in. Reading 32 bits
    // from 6 bytes in and keeping the low half gives that offset, which counts from the type list.
    size_t data, map, typeList, firstReference;
    explicit ForkLayout(const std::string& fork)
        : data(be32(fork, 0)),
          map(be32(fork, 4)),
          typeList(map + 28),
          firstReference(typeList + ((be32(fork, typeList + 8 - 2) & 0xFFFF))) {}
};

// ---- running the tool -------------------------------------------------------------

class RsrcCommandTest : public ::testing::Test {
protected:
    // Every file a test writes lies in the fixture's temporary folder, and gtest builds a new
    // fixture for each test.
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    static void write(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A file "NAME" whose resource fork lies in "._NAME" beside it.
    std::string fileWithAppleDouble(const std::string& fork, const std::string& name = "btag") {
        // The data fork holds placeholder text. Only the ._ file carries the fork.
        return fileWithSidecar(testsupport::appleDouble(fork), name);
    }
    // A file "NAME" with the given bytes as "._NAME".
    std::string fileWithSidecar(const std::string& sidecar, const std::string& name = "btag") {
        write(path(name), "data fork");
        write(path("._" + name), sidecar);
        return path(name);
    }

    // Folders are numbered out1, out2 and so on, so each run gets an empty folder and no run sees
    // another's output.
    std::string newFolder() {
        std::string p = path("out" + std::to_string(++folders));
        fs::create_directory(p);
        return p;
    }

    static platform::ProcessResult run(const std::string& file, const std::string& folder,
                                       const std::string& type = "PICT") {
        // The arguments the program passes: source file, output folder and resource type.
        return platform::runProcess(kTool, {file, folder, type});
    }

    // Every file below the folder, as paths relative to it.
    static std::vector<std::string> filesIn(const std::string& folder) {
        // The list is sorted and includes folders, so the bare "PICT" type folder shows up as an
        // entry of its own.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            out.push_back(fs::relative(e.path(), folder).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Runs the tool on the fork and expects a refusal for the reason that
    // leaves the output folder as it was: empty.
    void expectRefused(const std::string& fork, int code, const std::string& why, const std::string& what) {
        expectSidecarRefused(testsupport::appleDouble(fork), code, why, what);
    }

    void expectSidecarRefused(const std::string& sidecar, int code, const std::string& why, const std::string& what) {
        // After a refusal the output folder must stay empty: no type folder and no picture, not
        // even the valid ones that came earlier in the fork.
        std::string file = fileWithSidecar(sidecar);
        std::string out = newFolder();
        platform::ProcessResult r = run(file, out);
        ASSERT_TRUE(r.started) << what;
        EXPECT_FALSE(r.timedOut) << what;
        EXPECT_EQ(r.exitCode, code) << what << ": " << r.stdErr;
        // The message must name the expected reason, so a refusal for some other reason fails the
        // case.
        EXPECT_NE(r.stdErr.find(why), std::string::npos) << what << ": " << r.stdErr;
        EXPECT_EQ(filesIn(out), std::vector<std::string>{}) << what;
    }

    QTemporaryDir dir;
    int folders = 0;
};

::testing::AssertionResult tiffShows(const std::string& file, int width, int height,
                                     const std::vector<uint32_t>& pixels) {
    // Colours are compared without alpha, masked to 24 bits. The first pixel that differs is
    // reported with its position.
    QImage img(QString::fromStdString(file), "TIFF");
    if (img.isNull()) return ::testing::AssertionFailure() << file << " does not read as a TIFF picture";
    if (img.width() != width || img.height() != height)
        return ::testing::AssertionFailure()
               << "size " << img.width() << "x" << img.height() << ", expected " << width << "x" << height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t got = img.pixel(x, y) & 0xFFFFFF, want = pixels.at(size_t(y * width + x));
            if (got != want)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << "," << y << ") is " << std::hex << got << ", expected " << want;
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult tiffShows(const std::string& file, const Art& art) {
    return tiffShows(file, art.width(), art.height(), art.colours());
}

std::string pictOfArt(const Art& a) { return testsupport::pictOfPixels(a.width(), a.height(), a.colours()); }

// A picture that is valid and small, for forks whose damage lies elsewhere.
std::string smallPicture() {
    Art a{{"rg", "by"}};
    return PictBuilder(2, rectOf(a)).bitmap(0x9A, directOf(a, 32, 4)).end();
}

} // namespace

// All cases go into one fork as PICT resources 128, 129 and onward. One run must write each of
// them as PICT/<id>.tiff showing its expected art.
TEST_F(RsrcCommandTest, EveryBitmapKindDrawsItsPixels) {
    const std::string key = ".#rgbycmop";
    const Art eight{{"rrrrrrrrrrrr", "rgbycmop.#rg", "..####..oopp"}};
    const Art direct{{"rrrgbg", "..#cmy"}};
    const Art deep{{"roopg", "pp.#b"}};
    const Art square{{"rrrr", "rrrr", "rrrr", "rrrr"}};
    const Art lDrawn{{"rr..", "rr..", "rrrr", "rrrr"}};
    // Rows 0-1 hold x 0-1, rows 2-3 every x.
    const std::string lShape = testsupport::pictRegion({0, 0, 4, 4}, {{0, 0, 2}, {2, 2, 4}, {4, 0, 4}});

    struct Case {
        const char* what;
        std::string pict;
        Art expected;
    };
    std::vector<Case> cases;
    // A version 2 picture of one bitmap that fills the frame with the art.
    auto fillShowing = [&](const char* what, uint16_t op, const Art& art, const PictBitmap& b, const Art& shown) {
        cases.push_back({what, PictBuilder(2, rectOf(art)).bitmap(op, b).end(), shown});
    };
    auto fill = [&](const char* what, uint16_t op, const Art& art, const PictBitmap& b) {
        fillShowing(what, op, art, b, art);
    };
    auto withDst = [](PictBitmap b, const PictRect& dst) {
        b.dst = dst;
        return b;
    };
    auto withMask = [](PictBitmap b, const std::string& mask) {
        b.mask = mask;
        return b;
    };
    auto withDeviceColors = [](PictBitmap b) {
        b.deviceColors = true;
        return b;
    };

    const Art bits{{"#.#..##.", ".##.#..#"}};
    cases.push_back({"version 1, BitsRect, plain bitmap",
                     PictBuilder(1, rectOf(bits)).bitmap(0x90, plainBitMapOf(bits)).end(), bits});
    // Two rows of 80 pixels. The first is 40 black then 40 white, which pack into long runs. The
    // second is 40 black-and-white pairs.
    const Art wideBits{{std::string(40, '#') + std::string(40, '.'), repeatRows({"#."}, 40).rows[0]}};
    fill("PackBitsRect, plain bitmap, packed rows", 0x98, wideBits, plainBitMapOf(wideBits));
    const Art two{{"rgb.r", ".bgr."}};
    fill("2-bit indexed, short rows unpacked", 0x98, two, bitmapOf(two, 2, ".rgb"));
    const Art four{{"rrrrrrrrgbgbgbgb....", "opmcyb.#rrrrrrrrrrrr"}};
    fill("4-bit indexed, packed", 0x98, four, bitmapOf(four, 4, key));
    fill("8-bit indexed, runs and literals", 0x98, eight, bitmapOf(eight, 8, key));
    fill("8-bit indexed, device colour table", 0x98, eight, withDeviceColors(bitmapOf(eight, 8, key)));
    const Art wide = repeatRows({"rgb", "oop"}, 100);  // 300 bytes a row: the counts are words
    fill("8-bit indexed, rows over 250 bytes", 0x98, wide, bitmapOf(wide, 8, key));
    fill("BitsRect with a pixel map: rows never packed", 0x90, eight, bitmapOf(eight, 8, key));
    fill("16-bit direct, packed by words", 0x9A, direct, directOf(direct, 16, 0));
    fill("16-bit direct, packType 3", 0x9A, direct, directOf(direct, 16, 3));
    fill("16-bit direct, unpacked", 0x9A, direct, directOf(direct, 16, 1));
    fill("32-bit direct, three packed planes", 0x9A, deep, directOf(deep, 32, 4));
    fill("32-bit direct, default packing with an alpha plane", 0x9A, deep, directOf(deep, 32, 0, 4));
    fill("32-bit direct, pad byte removed", 0x9A, deep, directOf(deep, 32, 2));
    fill("32-bit direct, unpacked", 0x9A, deep, directOf(deep, 32, 1));
    const Art column{{"o", "p", "r"}};
    fill("32-bit direct, one pixel wide: short rows unpacked", 0x9A, column, directOf(column, 32, 4));
    fillShowing("PackBitsRgn: the mask region", 0x99, square, withMask(bitmapOf(square, 8, key), lShape), lDrawn);
    // The mask rectangle {0, 2, 4, 4} covers columns 2 and 3 of every row. Only those columns take
    // the red art, and the rest stay white.
    fillShowing("DirectBitsRgn: the mask region", 0x9B, square,
                withMask(directOf(square, 32, 4), testsupport::pictRegion({0, 2, 4, 4})),
                Art{{"..rr", "..rr", "..rr", "..rr"}});

    const Art small{{"rg", "by"}};
    // A 2x2 source is drawn onto a 4x4 destination, so each pixel becomes a 2x2 block.
    cases.push_back({"source scaled onto a larger destination",
                     PictBuilder(2, {0, 0, 4, 4}).bitmap(0x9A, withDst(directOf(small, 32, 4), {0, 0, 4, 4})).end(),
                     Art{{"rrgg", "rrgg", "bbyy", "bbyy"}}});
    // The frame's top-left corner (100, 50) becomes pixel (0, 0). The destination {101, 52, 103,
    // 54} therefore lands on rows 1-2 and columns 2-3.
    cases.push_back(
        {"frame away from the origin",
         PictBuilder(2, {100, 50, 104, 56}).bitmap(0x9A, withDst(directOf(small, 32, 4), {101, 52, 103, 54})).end(),
         Art{{"......", "..rg..", "..by..", "......"}}});
    const Art many{{"rgbo", "cmyp", "#rgb", "opmc"}};
    // The 4x4 destination starts one pixel above and to the left of the 2x2 frame. The frame shows
    // rows 1-2 and columns 1-2 of the art: "my" from "cmyp" and "rg" from "#rgb".
    cases.push_back({"destination partly outside the frame",
                     PictBuilder(2, {0, 0, 2, 2}).bitmap(0x9A, withDst(directOf(many, 32, 4), {-1, -1, 3, 3})).end(),
                     Art{{"my", "rg"}}});
    // The clip {1, 1, 3, 3} keeps rows 1-2 and columns 1-2.
    cases.push_back({"rectangular clip",
                     PictBuilder(2, rectOf(square))
                         .clip(testsupport::pictRegion({1, 1, 3, 3}))
                         .bitmap(0x98, bitmapOf(square, 8, key))
                         .end(),
                     Art{{"....", ".rr.", ".rr.", "...."}}});
    cases.push_back({"clip region of inversion points",
                     PictBuilder(2, rectOf(square)).clip(lShape).bitmap(0x98, bitmapOf(square, 8, key)).end(), lDrawn});
    const Art black{{"####", "####", "####", "####"}};
    // The clip keeps columns 0-2. The mask keeps columns 0-1 in rows 0-1 and every column in rows
    // 2-3. Only pixels inside both are drawn black.
    cases.push_back({"BitsRgn, version 1: mask and clip together",
                     PictBuilder(1, rectOf(black))
                         .clip(testsupport::pictRegion({0, 0, 4, 3}))
                         .bitmap(0x91, withMask(plainBitMapOf(black), lShape))
                         .end(),
                     Art{{"##..", "##..", "###.", "###."}}});
    // The second bitmap, one row of two blue pixels, lands at {1, 1, 2, 3}: row 1, columns 1 and
    // 2.
    cases.push_back({"a later bitmap draws over an earlier one",
                     PictBuilder(2, rectOf(square))
                         .bitmap(0x98, bitmapOf(square, 8, key))
                         .bitmap(0x9A, withDst(directOf(Art{{"bb"}}, 32, 4), {1, 1, 2, 3}))
                         .end(),
                     Art{{"rrrr", "rbbr", "rrrr", "rrrr"}}});
    {
        const Art a{{"rgb", "ym#"}};
        // Each opcode before the bitmap must be stepped over by its own length rule. If any is
        // misread, the bitmap that follows is lost and the picture no longer matches.
        PictBuilder p(2, rectOf(a));
        p.shortComment(100)
            .longComment(200, "odd")  // odd data: the next opcode is aligned
            .op(0x0003, be16Bytes(3))
            .op(0x0004, "\x01")
            .op(0x001A, std::string(6, '\x10'))
            .op(0x001E)
            .op(0x0028, std::string("\0\1\0\2\3abc", 8))
            .op(0x002C, be16Bytes(5) + "Osaka")
            .op(0x0030, std::string(8, '\0'))
            .op(0x0038)
            .op(0x0060, std::string(12, '\0'))
            .op(0x0070, be16Bytes(10) + std::string(8, '\0'))
            .op(0x0080, testsupport::pictRegion({0, 0, 2, 2}, {{0, 0, 1}, {1, 0, 1}}))
            .op(0x0012, be16Bytes(2) + std::string(8, '\0') + std::string(6, '\x7F'))
            .pixPat(0x0013, bitmapOf(Art{{"rg", "gr"}}, 8, key))
            .op(0x00A5, be16Bytes(3) + "xyz")
            .op(0x00B7)
            .op(0x00D3, be32Bytes(5) + "12345")
            .op(0x0200, "four")
            .op(0x8000)
            .op(0x8201, be32Bytes(7) + "qtimage");
        cases.push_back({"comments and other opcodes are stepped over", p.bitmap(0x98, bitmapOf(a, 8, key)).end(), a});
    }
    {
        const Art a{{"#..#", ".##."}};
        // The version 1 counterpart, with one-byte opcodes and a clip region that reaches the
        // coordinate extremes.
        PictBuilder p(1, rectOf(a));
        p.shortComment(130)
            .longComment(150, "odd")  // no alignment in version 1
            .op(0x03, be16Bytes(3))
            .op(0x04, "\x01")
            .op(0x28, std::string("\0\1\0\2\3abc", 8))
            .op(0x30, std::string(8, '\0'))
            .clip(testsupport::pictRegion({-32767, -32767, 32767, 32767}));
        cases.push_back(
            {"version 1: comments and other opcodes are stepped over", p.bitmap(0x90, plainBitMapOf(a)).end(), a});
    }
    cases.push_back({"a picture without bitmaps is white", PictBuilder(2, {0, 0, 2, 3}).shortComment(1).end(),
                     Art{{"...", "..."}}});

    std::vector<ResourceEntry> resources;
    // Ids follow the order of the cases, so case i's picture is file 128 + i.
    for (size_t i = 0; i < cases.size(); ++i) resources.push_back({"PICT", int(128 + i), cases[i].pict});
    std::string out = newFolder();
    platform::ProcessResult r = run(fileWithAppleDouble(testsupport::resourceFork(resources)), out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    // A full success leaves nothing on stderr.
    EXPECT_EQ(r.stdErr, "");
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(tiffShows(out + "/PICT/" + std::to_string(128 + i) + ".tiff", cases[i].expected)) << cases[i].what;
}

TEST_F(RsrcCommandTest, OnlyThePictResourcesOfTheMapAreWrittenByTheirIds) {
    // Only type PICT, matched case by case, becomes files, named by signed id: -5 and 32767 as
    // well as 128.
    Art a{{"rg"}}, b{{"b", "y"}}, c{{"opm"}};
    auto pict = [](const Art& art) { return PictBuilder(2, rectOf(art)).bitmap(0x9A, directOf(art, 32, 1)).end(); };
    std::string fork = testsupport::resourceFork({
        {"STR ", 128, "not a picture"},
        {"PICT", 128, pict(a)},
        {"ICN#", 129, std::string(256, '\xAA')},
        {"PICT", -5, pict(b)},
        {"pict", 7, pict(c)},  // types are told apart by case
        {"PICT", 32767, pict(c)},
    });
    std::string out = newFolder();
    platform::ProcessResult r = run(fileWithAppleDouble(fork), out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"PICT", "PICT/-5.tiff", "PICT/128.tiff", "PICT/32767.tiff"}));
    EXPECT_TRUE(tiffShows(out + "/PICT/128.tiff", a));
    EXPECT_TRUE(tiffShows(out + "/PICT/-5.tiff", b));
    EXPECT_TRUE(tiffShows(out + "/PICT/32767.tiff", c));

    // A second run into the same folder finds its type folder there: it is
    // refused and the first run's files stay.
    r = run(fileWithAppleDouble(testsupport::resourceFork({{"PICT", 128, pict(b)}})), out);
    // The tests also expect status 6 for planted links and for a missing output folder. The first
    // run's 128 must still show art a, not b.
    EXPECT_EQ(r.exitCode, 6) << r.stdErr;
    EXPECT_NE(r.stdErr.find("exists already"), std::string::npos) << r.stdErr;
    EXPECT_TRUE(tiffShows(out + "/PICT/128.tiff", a));
}

// Each case plants something at out/PICT before the run. The tool must exit 6 and leave unchanged
// the listing, the folder a link points to, and the files it holds.
TEST_F(RsrcCommandTest, WhatOthersPlacedAtTheTypeFolderIsRefusedAndLeftAsItWas) {
    const std::string file = fileWithAppleDouble(testsupport::resourceFork({{"PICT", 129, smallPicture()}}));
    const std::string victim = path("victim");
    fs::create_directory(victim);
    write(victim + "/keep.txt", "the user's own");
    write(path("keep.txt"), "the user's own");
    struct {
        const char* what;
        std::function<void(const std::string& out)> plant;
    } cases[] = {
        {"a link to a folder", [&](const std::string& out) { fs::create_directory_symlink(victim, out + "/PICT"); }},
        {"a link to a file", [&](const std::string& out) { fs::create_symlink(path("keep.txt"), out + "/PICT"); }},
        {"a dangling link", [&](const std::string& out) { fs::create_symlink(path("nowhere"), out + "/PICT"); }},
        {"a folder holding links at the picture's names",
         [&](const std::string& out) {
             fs::create_directory(out + "/PICT");
             fs::create_symlink(path("keep.txt"), out + "/PICT/129.tiff");
             // Links sit at .129.tiff.part as well, so writing through either name would change
             // keep.txt.
             fs::create_symlink(path("keep.txt"), out + "/PICT/.129.tiff.part");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = newFolder();
        c.plant(out);
        const std::vector<std::string> planted = filesIn(out);
        platform::ProcessResult r = run(file, out);
        EXPECT_EQ(r.exitCode, 6) << r.stdErr;
        EXPECT_EQ(filesIn(out), planted);
        EXPECT_EQ(filesIn(victim), std::vector<std::string>{"keep.txt"});
        for (const std::string& kept : {victim + "/keep.txt", path("keep.txt")}) {
            std::ifstream in(kept);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own");
        }
        // A dangling link must not be followed into making its target.
        EXPECT_FALSE(fs::exists(path("nowhere")));
    }
}

TEST_F(RsrcCommandTest, AForkWithoutPicturesGivesAnEmptyTypeFolder) {
    // Even with no picture at all, the type folder is made, empty, and the run succeeds.
    struct {
        const char* what;
        std::string fork;
    } cases[] = {
        {"other types only", testsupport::resourceFork({{"STR ", 128, "text"}})},
        {"no types at all", testsupport::resourceFork({})},
    };
    for (const auto& c : cases) {
        std::string out = newFolder();
        platform::ProcessResult r = run(fileWithAppleDouble(c.fork), out);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stdErr;
        EXPECT_EQ(filesIn(out), std::vector<std::string>{"PICT"}) << c.what;
    }
}

TEST_F(RsrcCommandTest, TheForkAttributeServesAndComesBeforeTheAppleDoubleFile) {
    Art fromAttribute{{"rg"}}, fromSidecar{{"bb"}};
    std::string file = fileWithAppleDouble(testsupport::resourceFork({{"PICT", 128, pictOfArt(fromSidecar)}}));
    std::string fork = testsupport::resourceFork({{"PICT", 128, pictOfArt(fromAttribute)}});
    // On file systems that refuse user extended attributes, the test is skipped rather than
    // failed.
    if (setxattr(file.c_str(), "user.com.apple.ResourceFork", fork.data(), fork.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no extended attributes here: " << std::strerror(errno);

    std::string out = newFolder();
    platform::ProcessResult r = run(file, out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    // With both the attribute and the ._ file present, the attribute's picture wins.
    EXPECT_TRUE(tiffShows(out + "/PICT/128.tiff", fromAttribute));

    // The attribute alone, without the AppleDouble file.
    fs::remove(path("._btag"));
    out = newFolder();
    r = run(file, out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_TRUE(tiffShows(out + "/PICT/128.tiff", fromAttribute));
}

TEST_F(RsrcCommandTest, WrongCallsAndFilesWithoutAForkGiveNoFolder) {
    // Source files for each failure. plain has no fork anywhere. emptyfork's ._ file holds an
    // empty fork. sidecar's ._ file lists only one entry.
    write(path("plain"), "no fork anywhere");
    write(path("emptyfork"), "x");
    write(path("._emptyfork"), testsupport::appleDouble(""));
    write(path("sidecar"), "x");
    std::string finderOnly = testsupport::appleDouble("");
    setBe16(finderOnly, 24, 1);  // the Finder information entry only
    write(path("._sidecar"), finderOnly);
    std::string pictFile = fileWithAppleDouble(testsupport::resourceFork({{"PICT", 128, smallPicture()}}));
    std::string out = newFolder();
    struct {
        const char* what;
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {"no arguments", {}, 1},
        {"two arguments", {pictFile, out}, 1},
        {"four arguments", {pictFile, out, "PICT", "x"}, 1},
        {"another resource type", {pictFile, out, "ICN#"}, 1},
        {"type in the wrong case", {pictFile, out, "pict"}, 1},
        {"missing source file", {path("missing"), out, "PICT"}, 2},
        {"source is a folder", {out, out, "PICT"}, 2},
        {"file without a fork", {path("plain"), out, "PICT"}, 3},
        {"AppleDouble file with an empty fork", {path("emptyfork"), out, "PICT"}, 3},
        {"AppleDouble file without a fork entry", {path("sidecar"), out, "PICT"}, 3},
        {"missing output folder", {pictFile, path("nowhere"), "PICT"}, 6},
    };
    // Status 1 is for the argument list, either its length or a type other than exactly PICT. 2 is
    // for an unusable source path, 3 for a file with no fork to read, and 6 for a missing output
    // folder. Every failure writes a message and puts nothing into out.
    for (const auto& c : cases) {
        platform::ProcessResult r = platform::runProcess(kTool, c.args);
        ASSERT_TRUE(r.started) << c.what;
        EXPECT_EQ(r.exitCode, c.code) << c.what << ": " << r.stdErr;
        EXPECT_FALSE(r.stdErr.empty()) << c.what;
        EXPECT_EQ(filesIn(out), std::vector<std::string>{}) << c.what;
    }
    // The missing output folder must not be created.
    EXPECT_FALSE(fs::exists(path("nowhere")));
}

namespace {

// A named way to spoil a valid fork or AppleDouble file, together with the text its refusal must
// contain.
struct Damage {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* why;  // in the refusal's message
};

} // namespace

TEST_F(RsrcCommandTest, DamagedForksAreRefusedWithoutWritingAnything) {
    const std::string good = testsupport::resourceFork(
        {{"PICT", 128, smallPicture()}, {"PICT", 129, smallPicture()}, {"ICN#", 128, "icon"}});
    // Offsets are read from the undamaged fork, so each damage hits the field it names.
    const ForkLayout at(good);
    // Header fields: data offset at 0, map offset at 4, data length at 8 and map length at 12. The
    // map's type list offset sits 24 bytes in. The list starts with its count, and the first entry
    // keeps its reference count 6 bytes and its list offset 8 bytes into the list. A reference
    // keeps its data offset 4 bytes in, and each resource's data starts with its length.
    const Damage cases[] = {
        {"shorter than its header", [](std::string& f) { f.resize(12); }, "header cut short"},
        {"cut inside the map", [](std::string& f) { f.resize(f.size() - 5); }, "map outside the fork"},
        {"data area beyond the fork", [](std::string& f) { setBe32(f, 8, 0x7FFFFFFF); }, "data outside the fork"},
        {"map beyond the fork", [](std::string& f) { setBe32(f, 4, uint32_t(f.size() - 10)); }, "map outside the fork"},
        {"map length beyond the fork", [](std::string& f) { setBe32(f, 12, be32(f, 12) + 100); },
         "map outside the fork"},
        {"map inside the header", [](std::string& f) { setBe32(f, 4, 2); }, "map outside the fork"},
        {"map too short", [](std::string& f) { setBe32(f, 12, 20); }, "map too short"},
        {"type list beyond the map", [&](std::string& f) { setBe16(f, at.map + 24, 0x7000); },
         "type list beyond the map"},
        {"type count beyond the map", [&](std::string& f) { setBe16(f, at.typeList, 200); },
         "type list beyond the map"},
        {"reference count beyond the map", [&](std::string& f) { setBe16(f, at.typeList + 6, 500); },
         "reference list beyond the map"},
        {"reference list beyond the map", [&](std::string& f) { setBe16(f, at.typeList + 8, 0xFFF0); },
         "reference list beyond the map"},
        {"resource offset beyond the data", [&](std::string& f) { setBe32(f, at.firstReference + 4, 0x00FFFFF0); },
         "resource 128 beyond the resource data"},
        {"resource length beyond the data", [&](std::string& f) { setBe32(f, at.data, 0x7FFFFFFF); },
         "resource 128 beyond the resource data"},
    };
    for (const Damage& c : cases) {
        std::string fork = good;
        c.damage(fork);
        // Every damaged fork must be refused with status 4, the named reason and an empty output
        // folder.
        expectRefused(fork, 4, c.why, c.what);
    }
}

// Two ways of naming PICT 128 twice. In both, the first picture met for an id is written and later
// ones are ignored, leaving exactly files 128 and 129.
TEST_F(RsrcCommandTest, AResourceNamedAgainIsTakenOnce) {
    Art first{{"rg"}}, second{{"bb"}}, third{{"yy"}};
    const std::string good = testsupport::resourceFork(
        {{"PICT", 128, pictOfArt(first)}, {"PICT", 129, pictOfArt(second)}, {"ICN#", 128, "icon"}});
    const ForkLayout at(good);
    const struct {
        const char* what;
        std::string fork;
    } cases[] = {
        {"a second entry sharing the pictures' list",  // the icon's type entry made one
         [&] {
             std::string f = good;
             // The second type entry starts 10 bytes into the list. Its type code becomes PICT,
             // and its list offset at 16 becomes the first entry's, so both entries name the
             // picture list.
             f.replace(at.typeList + 10, 4, "PICT");
             setBe16(f, at.typeList + 16, be32(f, at.typeList + 6) & 0xFFFF);
             return f;
         }()},
        {"a list naming an id again",
         testsupport::resourceFork(
             {{"PICT", 128, pictOfArt(first)}, {"PICT", 129, pictOfArt(second)}, {"PICT", 128, pictOfArt(third)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = newFolder();
        platform::ProcessResult r = run(fileWithAppleDouble(c.fork), out);
        ASSERT_EQ(r.exitCode, 0) << r.stdErr;
        EXPECT_EQ(filesIn(out), (std::vector<std::string>{"PICT", "PICT/128.tiff", "PICT/129.tiff"}));
        EXPECT_TRUE(tiffShows(out + "/PICT/128.tiff", first));  // the first to come
        EXPECT_TRUE(tiffShows(out + "/PICT/129.tiff", second));
    }
}

namespace {

// A fork of one small picture whose map holds `entries` PICT type entries,
// each naming `count` references from the list place listOf(i) (counted in
// references from the first), over `references` references whose ids are
// idOf(j), all naming the picture. The shapes no resource editor writes:
// lists shared by many entries, or overlapping.
std::string forkOfEntries(int entries, int count, int references, const std::function<int(int)>& listOf,
                          const std::function<int(int)>& idOf) {
    // Layout: a 16-byte header, the data holding one length-prefixed picture, then the map. The
    // map opens with a copy of the header and 28 bytes of map header. Then come a 2-byte count, 8
    // bytes per entry, 12 bytes per reference, and an empty name list at the map's end. One entry
    // with one reference gives a map of 28 + 10 + 12 = 50 bytes.
    const std::string picture = smallPicture();
    const uint32_t typeListSize = uint32_t(2 + 8 * entries);
    const uint32_t mapLength = 28 + typeListSize + uint32_t(12 * references);
    const uint32_t dataLength = uint32_t(4 + picture.size());
    platform::BinaryWriter header;
    header.writeUInt32(16);
    header.writeUInt32(16 + dataLength);
    header.writeUInt32(dataLength);
    header.writeUInt32(mapLength);
    platform::BinaryWriter w;
    w.writeBytes(header.data());
    w.writeUInt32(uint32_t(picture.size()));
    w.writeBytes(picture);
    w.writeBytes(header.data());
    w.writeUInt32(0);   // handle
    w.writeUInt16(0);   // file reference
    w.writeUInt16(0);   // attributes
    w.writeUInt16(28);  // type list
    w.writeUInt16(uint16_t(mapLength));  // no names
    // Counts are stored minus one, both the type count and each entry's reference count.
    w.writeUInt16(uint16_t(entries - 1));
    for (int i = 0; i < entries; ++i) {
        w.writeBytes("PICT");
        w.writeUInt16(uint16_t(count - 1));
        // List offsets count from the type list: past the entries, then 12 bytes for each
        // reference before reference listOf(i).
        w.writeUInt16(uint16_t(typeListSize + 12 * uint32_t(listOf(i))));
    }
    for (int j = 0; j < references; ++j) {
        w.writeInt16(int16_t(idOf(j)));
        w.writeUInt16(0xFFFF);  // no name
        // Every reference points to data offset 0, so all ids share the one picture.
        w.writeUInt32(0);       // the one picture
        w.writeUInt32(0);
    }
    return w.take();
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set when clang or gcc report the address sanitizer, so runWithin leaves the limit off there.
#define QM_TOOL_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QM_TOOL_UNDER_ASAN 1
#endif

// The tool run with its address space limited to `bytes` (not under the
// address sanitizer, whose shadow memory needs far more address space): a
// run that needs more ends with an allocation failure instead.
platform::ProcessResult runWithin(size_t bytes, const std::vector<std::string>& args) {
    // Runs through QProcess rather than runProcess, so the limit can be set in the child before it
    // runs the tool. RLIMIT_AS caps the child's whole address space.
    QProcess p;
#ifndef QM_TOOL_UNDER_ASAN
    p.setChildProcessModifier([bytes] {
        const struct rlimit limit = {rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_AS, &limit);
    });
#else
    (void)bytes;
#endif
    QStringList qargs;
    for (const std::string& a : args) qargs << QString::fromStdString(a);
    p.start(QString::fromStdString(kTool), qargs);
    platform::ProcessResult r;
    r.started = p.waitForStarted();
    // Waits up to 120 seconds. A process ended by a signal reports -1 instead of an exit code.
    // Standard output is not collected.
    r.timedOut = r.started && !p.waitForFinished(120000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.stdErr = p.readAllStandardError().toStdString();
    return r;
}

} // namespace

// In the first case, walking every entry's list would visit 8,000 x 5,000 = 40,000,000 references.
// Within 256 MiB of address space and the two-minute wait, the tool must still write four files
// for ids 128 to 131, and it must refuse the overlapping lists of the second case.
TEST_F(RsrcCommandTest, SharedAndOverlappingReferenceListsCostNoMoreThanTheForkIsLong) {
    const struct {
        const char* what;
        std::string fork;
        int code;
        std::vector<std::string> files;
        const char* why;
    } cases[] = {
        // 8,000 entries sharing one list of 5,000 references to 4 ids: 124 KB.
        {"one list shared by every entry",
         forkOfEntries(8000, 5000, 5000, [](int) { return 0; }, [](int j) { return 128 + j % 4; }), 0,
         {"PICT", "PICT/128.tiff", "PICT/129.tiff", "PICT/130.tiff", "PICT/131.tiff"}, ""},
        // 4,000 entries over 2,000 lists of 4,000 references, each list one
        // reference after the one before.
        {"overlapping lists",
         forkOfEntries(4000, 4000, 6000, [](int i) { return i % 2000; }, [](int j) { return j; }), 4, {},
         "reference lists overlap"},
    };
    // In the second case, entry i starts at reference i mod 2000 and spans 4,000 references, so
    // list 1999 ends at reference 5998, inside the 6,000. Each list is valid on its own, and the
    // case fails only because they overlap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = newFolder();
        const platform::ProcessResult r = runWithin(size_t(256) << 20, {fileWithAppleDouble(c.fork), out, "PICT"});
        ASSERT_TRUE(r.started && !r.timedOut);
        EXPECT_EQ(r.exitCode, c.code) << r.stdErr;
        // The second case's refusal must name the overlap. The first case's empty text matches any
        // message.
        EXPECT_NE(r.stdErr.find(c.why), std::string::npos) << r.stdErr;
        EXPECT_EQ(filesIn(out), c.files);
    }
}

// AppleDouble fields: magic at 0, version at 4, entry count at 24, and the fork entry's length at
// 46. Each damage must give status 4 and leave the output folder empty.
TEST_F(RsrcCommandTest, DamagedAppleDoubleFilesAreRefusedWithoutWritingAnything) {
    const std::string good = testsupport::appleDouble(testsupport::resourceFork({{"PICT", 128, smallPicture()}}));
    const Damage cases[] = {
        {"header cut short", [](std::string& f) { f.resize(10); }, "AppleDouble header cut short"},
        {"not an AppleDouble file", [](std::string& f) { setBe32(f, 0, 0x00051600); }, "not an AppleDouble file"},
        {"unknown version", [](std::string& f) { setBe32(f, 4, 0x00030000); }, "not an AppleDouble file"},
        {"entry table beyond the file", [](std::string& f) { setBe16(f, 24, 1000); }, "entries cut short"},
        {"fork entry beyond the file", [](std::string& f) { setBe32(f, 46, be32(f, 46) + 1000); },
         "beyond the AppleDouble file"},
    };
    for (const Damage& c : cases) {
        std::string sidecar = good;
        c.damage(sidecar);
        expectSidecarRefused(sidecar, 4, c.why, c.what);
    }

    // A fork entry far larger than any resource fork (a sparse file) is
    // refused before it is read.
    std::string sidecar = good;
    // Claims a 40 MiB fork. The file is then stretched, sparse, to hold that much past its first
    // 82 bytes, so the refusal must come from the size check and not from a short read.
    setBe32(sidecar, 46, 40u << 20);
    std::string file = fileWithSidecar(sidecar);
    fs::resize_file(path("._btag"), 82 + (40u << 20));
    std::string out = newFolder();
    platform::ProcessResult r = run(file, out);
    EXPECT_EQ(r.exitCode, 4) << r.stdErr;
    EXPECT_NE(r.stdErr.find("resource fork too large"), std::string::npos) << r.stdErr;
    EXPECT_EQ(filesIn(out), std::vector<std::string>{});
}

namespace {

// The 8-bit art and key that the offset constants below describe: ten colours, so the colour table
// holds ten entries.
const std::string kKey = ".#rgbycmop";
const Art kEight{{"rrrrrrrrrrrr", "rgbycmop.#rg", "..####..oopp"}};
// Offsets in a version 2 picture whose first opcode is a bitmap: the opcode
// follows the 40-byte header, its pixel map fields follow the row bytes and
// bounds, the colour table follows those.
constexpr size_t kFirstOp = 40;
constexpr size_t kRowBytes = kFirstOp + 2;
constexpr size_t kBoundsBottom = kRowBytes + 6;
constexpr size_t kPixelSize = kRowBytes + 28;
constexpr size_t kColourCount = kRowBytes + 52;
constexpr size_t kFirstRow = kColourCount + 2 + 8 * 10 + 18;  // ten colours, rectangles, mode
constexpr size_t kDirectRowBytes = kFirstOp + 6;              // after the base address
constexpr size_t kDirectComponents = kDirectRowBytes + 30;

// The picture the k* offsets are measured on. Patching a different picture at those offsets would
// hit other fields.
std::string eightBitPicture() { return PictBuilder(2, rectOf(kEight)).bitmap(0x98, bitmapOf(kEight, 8, kKey)).end(); }

// Takes the picture by value, so the original stays intact for the next case.
std::string patched(std::string p, const std::function<void(std::string&)>& damage) {
    damage(p);
    return p;
}

} // namespace

// Each case's pictures follow the valid picture 128 in one fork. The run must exit 5, naming the
// reason, with an empty output folder, so every picture is checked before anything is written.
TEST_F(RsrcCommandTest, DamagedOrOversizedPicturesAreRefusedWithoutWritingAnything) {
    const Art deep{{"roopg", "pp.#b"}};
    const std::string direct = PictBuilder(2, rectOf(deep)).bitmap(0x9A, directOf(deep, 32, 4)).end();
    const PictRect f{0, 0, 2, 2};
    const std::string noEndMark = be16Bytes(14) + std::string(8, '\0') + be16Bytes(0) + be16Bytes(0);
    std::string costly;  // a one-pixel bitmap spread over the whole 4096x4096 frame, many times
    {
        // Each of the 20 bitmaps stretches one pixel over 4096 x 4096 = 16,777,216 pixels, about
        // 335 million in all, while the picture itself stays small.
        PictBuilder p(2, {0, 0, 4096, 4096});
        PictBitmap dot = directOf(Art{{"r"}}, 32, 1);
        dot.dst = {0, 0, 4096, 4096};
        for (int i = 0; i < 20; ++i) p.bitmap(0x9A, dot);
        costly = p.end();
    }
    std::string clipped;  // the whole frame's clip region with inversion points, set over and over
    {
        const PictRect whole{0, 0, 4096, 4096};
        PictBuilder p(2, whole);
        // 200 clip regions, each spanning the whole 4096 x 4096 frame, each with its own inversion
        // point.
        for (int i = 0; i < 200; ++i) p.clip(testsupport::pictRegion(whole, {{4095, 0}}));
        clipped = p.end();
    }
    struct Case {
        const char* what;
        std::vector<std::string> pictures;  // each after a valid picture in the same fork
        const char* why;
    };
    // The "too much drawing" case shows a single 4096 x 4096 frame is refused for work, not size;
    // three such frames together are too large, as is one frame 9000 wide or 5000 x 5000. In
    // version 1, byte 11 is the version opcode's operand, after the 2-byte size, the 8-byte frame
    // and the opcode, and 3 is neither version.
    const std::vector<Case> cases = {
        {"no end opcode, only no-ops", {PictBuilder(2, f).data() + std::string(2000, '\0')}, "before its end opcode"},
        {"version 1 without an end opcode",
         {PictBuilder(1, f).data() + std::string(500, '\0')},
         "before its end opcode"},
        {"unknown version",
         {patched(PictBuilder(1, f).end(), [](std::string& p) { p[11] = 3; })},
         "not a version 1 or 2"},
        {"shorter than its header", {std::string(6, '\0')}, "shorter than its header"},
        {"empty frame", {PictBuilder(2, {0, 0, 0, 10}).end()}, "frame is empty"},
        {"frame upside down", {PictBuilder(2, {10, 10, 0, 0}).end()}, "frame is empty"},
        {"frame too wide", {PictBuilder(2, {0, 0, 1, 9000}).end()}, "frame too large"},
        {"frame too large in area", {PictBuilder(2, {0, 0, 5000, 5000}).end()}, "frame too large"},
        {"pictures too large together", std::vector<std::string>(3, PictBuilder(2, {0, 0, 4096, 4096}).end()),
         "too large together"},
        {"too much drawing", {costly}, "too much work"},
        {"regions made over and over", {clipped}, "too much work"},
        {"bitmap too large",
         {PictBuilder(2, {0, 0, 1, 100}).bitmap(0x98, bitmapOf(Art{{std::string(9000, '.')}}, 8, kKey)).end()},
         "bitmap too large"},
        {"bitmap without pixels",
         {patched(eightBitPicture(), [](std::string& p) { setBe16(p, kBoundsBottom, 0); })},
         "bitmap without pixels"},
        {"row bytes too few for the width",
         {patched(eightBitPicture(), [](std::string& p) { setBe16(p, kRowBytes, 0x8000 | 4); })},
         "row bytes too few"},
        {"unsupported pixel size",
         {patched(eightBitPicture(), [](std::string& p) { setBe16(p, kPixelSize, 3); })},
         "unsupported pixel size"},
        {"colour table too long",
         {patched(eightBitPicture(), [](std::string& p) { setBe16(p, kColourCount, 299); })},
         "colour table too long"},
        {"packed row longer than the picture",
         {patched(eightBitPicture(), [](std::string& p) { p[kFirstRow] = char(0xFF); })},
         "pixel data cut short"},
        {"literal running past its row's bytes",
         {patched(eightBitPicture(), [](std::string& p) { p[kFirstRow + 1] = 5; })},
         "packed row damaged"},
        {"direct pixels without a pixel map",
         {patched(direct, [](std::string& p) { setBe16(p, kDirectRowBytes, 20); })},
         "without a pixel map"},
        {"32-bit pixels with five components",
         {patched(direct, [](std::string& p) { setBe16(p, kDirectComponents, 5); })},
         "component count"},
        {"32-bit pixels packed by words",
         {PictBuilder(2, rectOf(deep)).bitmap(0x9A, directOf(deep, 32, 3)).end()},
         "unsupported packing"},
        {"16-bit pixels packed by components",
         {PictBuilder(2, rectOf(deep)).bitmap(0x9A, directOf(deep, 16, 4)).end()},
         "unsupported packing"},
        {"opcode length itself cut short", {PictBuilder(1, f).data() + "\xEB"}, "cut short"},
        {"opcode length beyond the data", {PictBuilder(2, f).op(0x8201, be32Bytes(0xFFFFFFF0)).end()}, "cut short"},
        {"long comment beyond the data",
         {PictBuilder(2, f).op(0x00A1, be16Bytes(1) + be16Bytes(0xFFFF)).end()},
         "cut short"},
        {"text beyond the data",
         {PictBuilder(2, f).op(0x0028, std::string(4, '\0') + "\xC8" + "abc").end()},
         "cut short"},
        {"polygon smaller than its header", {PictBuilder(2, f).op(0x0070, be16Bytes(4)).end()}, "shape size too small"},
        {"clip region smaller than its header",
         {PictBuilder(2, f).clip(be16Bytes(4) + std::string(8, '\0')).end()},
         "region size too small"},
        {"clip region without its end mark", {PictBuilder(2, f).clip(noEndMark).end()}, "before its end mark"},
        {"clip scanlines out of order",
         {PictBuilder(2, f).clip(testsupport::pictRegion(f, {{1, 0, 1}, {0, 0, 1}})).end()},
         "out of order"},
        {"mask region damaged",
         {patched(PictBuilder(2, rectOf(deep))
                      .bitmap(0x9B,
                              [&] {
                                  // The mask region lacks its end mark, so the damage lies in the
                                  // mask rather than in the pixels.
                                  PictBitmap b = directOf(deep, 32, 4);
                                  b.mask = noEndMark;
                                  return b;
                              }())
                      .end(),
                  [](std::string&) {})},
         "mask region"},
    };
    for (const Case& c : cases) {
        // The valid picture 128 comes first, so a tool that wrote as it went would leave 128.tiff
        // behind.
        std::vector<ResourceEntry> resources{{"PICT", 128, smallPicture()}};
        for (size_t i = 0; i < c.pictures.size(); ++i) resources.push_back({"PICT", int(129 + i), c.pictures[i]});
        expectRefused(testsupport::resourceFork(resources), 5, c.why, c.what);
    }
}

TEST_F(RsrcCommandTest, EveryTruncatedPictureIsRefused) {
    Art a{{"#..#", ".##."}};
    const std::string pictures[] = {
        PictBuilder(2, rectOf(kEight))
            .clip(testsupport::pictRegion(rectOf(kEight), {{0, 0, 12}, {3, 0, 12}}))
            .longComment(100, "odd")
            .bitmap(0x98, bitmapOf(kEight, 8, kKey))
            .end(),
        PictBuilder(1, rectOf(a)).shortComment(1).bitmap(0x90, plainBitMapOf(a)).end(),
    };
    // Every prefix of both pictures, from 0 bytes up to one short of the whole, must be refused
    // with status 5 and a message naming PICT 128.
    for (const std::string& p : pictures)
        for (size_t n = 0; n < p.size(); ++n)
            expectRefused(testsupport::resourceFork({{"PICT", 128, p.substr(0, n)}}), 5, "PICT 128",
                          "cut to " + std::to_string(n) + " bytes");
}

TEST_F(RsrcCommandTest, RandomDamageNeverCrashesOrHangsTheTool) {
    // Three valid pictures form the base for damage: 8-bit indexed, version 1 with a mask, and
    // 32-bit direct.
    const std::string good = testsupport::resourceFork({
        {"PICT", 128, eightBitPicture()},
        {"PICT", 129,
         PictBuilder(1, {0, 0, 2, 4})
             .bitmap(0x91,
                     [] {
                         PictBitmap b = plainBitMapOf(Art{{"#..#", ".##."}});
                         b.mask = testsupport::pictRegion({0, 0, 2, 4}, {{0, 0, 2}, {1, 0, 2}});
                         return b;
                     }())
             .end()},
        {"PICT", 130, smallPicture()},
    });
    uint32_t seed = 2024;
    // A linear congruential generator from a fixed seed, so the 120 variants repeat on every run.
    // The bits above 16 serve as the random numbers.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 120; ++i) {
        std::string fork = good;
        // Every tenth variant is cut short at a random length. The rest get 1 to 4 bytes
        // overwritten with random values at random places.
        if (i % 10 == 9) {
            fork.resize(next() % fork.size());
        } else {
            for (uint32_t k = 0, n = 1 + next() % 4; k < n; ++k) fork[next() % fork.size()] = char(next());
        }
        std::string out = newFolder();
        platform::ProcessResult r = run(fileWithAppleDouble(fork), out);
        ASSERT_TRUE(r.started);
        ASSERT_FALSE(r.timedOut) << "variant " << i;
        // Any outcome other than success or a refusal, of the fork (4) or of a picture (5), fails
        // the test, and a hang shows as a timeout.
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 4 || r.exitCode == 5) << "variant " << i << ": " << r.exitCode;
        if (r.exitCode != 0) {
            EXPECT_EQ(filesIn(out), std::vector<std::string>{}) << "variant " << i;
            continue;
        }
        // On success, every file except the type folder must read as an image.
        for (const std::string& name : filesIn(out))
            if (name != "PICT") EXPECT_FALSE(QImage(QString::fromStdString(out + "/" + name)).isNull()) << name;
    }
}

TEST_F(RsrcCommandTest, PicturesOfAnIndependentEncoderDecodeToTheirPixels) {
    // netpbm's encoder writes version 2 pictures of 8-bit packed rows, with a
    // 512-byte file header before the picture.
    const Art arts[] = {
        Art{{"rrrrrgggggbbbbb.....#####ppppp", "rgbycmop.#rgbycmop.#rgbycmop.#", "ooooooooooooooo..............."}},
        repeatRows({"rgb.", "oopp", "#..#"}, 75),  // rows of 300 bytes: word counts
    };
    std::vector<ResourceEntry> resources;
    for (const Art& a : arts) {
        // A binary PPM: header text, then three bytes per pixel for red, green and blue.
        std::string ppm = "P6\n" + std::to_string(a.width()) + " " + std::to_string(a.height()) + "\n255\n";
        for (uint32_t c : a.colours()) ppm += {char(c >> 16), char(c >> 8), char(c)};
        std::string file = path("art" + std::to_string(resources.size()) + ".ppm");
        write(file, ppm);
        // ppmtopict must be installed. The 512-byte header is stripped from its output before the
        // picture becomes a resource.
        platform::ProcessResult r = platform::runProcess("ppmtopict", {file});
        ASSERT_EQ(r.exitCode, 0) << "ppmtopict (netpbm) is needed: " << r.stdErr;
        ASSERT_GT(r.stdOut.size(), 512u);
        resources.push_back({"PICT", int(128 + resources.size()), r.stdOut.substr(512)});
    }
    std::string out = newFolder();
    platform::ProcessResult r = run(fileWithAppleDouble(testsupport::resourceFork(resources)), out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_TRUE(tiffShows(out + "/PICT/128.tiff", arts[0]));
    EXPECT_TRUE(tiffShows(out + "/PICT/129.tiff", arts[1]));
}
