// The rsrcCommand helper run as the program runs it: source file, output
// folder and resource type as an argument list. The forks and pictures come
// from the fixture builder; the TIFF files are read back through Qt.
#include "platform/binarystream.h"
#include "platform/process.h"
#include "support/pictbuilder.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
using testsupport::ResourceSpec;

namespace {

const std::string kTool = QM_BUNDLE_CONTENTS "/Applications/rsrcCommand";

// ---- pixels as character art ---------------------------------------------------

const std::map<char, uint32_t> kColours = {
    {'.', 0xFFFFFF}, {'#', 0x000000}, {'r', 0xFF0000}, {'g', 0x00FF00}, {'b', 0x0000FF}, {'y', 0xFFFF00},
    {'c', 0x00FFFF}, {'m', 0xFF00FF}, {'o', 0xFF8000}, {'p', 0x8040C0},
};

struct Art {
    std::vector<std::string> rows;
    int width() const { return int(rows.at(0).size()); }
    int height() const { return int(rows.size()); }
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

std::vector<uint32_t> paletteOf(const std::string& key) { return Art{{key}}.colours(); }

Art repeatRows(const std::vector<std::string>& pieces, int times) {
    Art a;
    for (const auto& p : pieces) {
        std::string row;
        for (int i = 0; i < times; ++i) row += p;
        a.rows.push_back(row);
    }
    return a;
}

PictRect rectOf(const Art& a, int top = 0, int left = 0) { return {top, left, top + a.height(), left + a.width()}; }

// A bitmap of the art at its own place, drawn 1:1 onto the frame's origin.
PictBitmap bitmapOf(const Art& a, int pixelSize, const std::string& key = {}) {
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
    PictBitmap b = bitmapOf(a, 1, ".#");
    b.plainBitMap = true;
    b.palette.clear();
    return b;
}

PictBitmap directOf(const Art& a, int pixelSize, int packType, int cmpCount = 3) {
    PictBitmap b = bitmapOf(a, pixelSize);
    b.packType = packType;
    b.cmpCount = cmpCount;
    return b;
}

// ---- bytes ------------------------------------------------------------------------

void setBe16(std::string& s, size_t pos, uint32_t v) {
    s.at(pos) = char(v >> 8);
    s.at(pos + 1) = char(v);
}
void setBe32(std::string& s, size_t pos, uint32_t v) {
    setBe16(s, pos, v >> 16);
    setBe16(s, pos + 2, v & 0xFFFF);
}
uint32_t be32(const std::string& s, size_t pos) {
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
    size_t data, map, typeList, firstReference;
    explicit ForkLayout(const std::string& fork)
        : data(be32(fork, 0)), map(be32(fork, 4)), typeList(map + 28),
          firstReference(typeList + ((be32(fork, typeList + 8 - 2) & 0xFFFF))) {}
};

// ---- running the tool -------------------------------------------------------------

class RsrcCommandTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    static void write(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A file "NAME" whose resource fork lies in "._NAME" beside it.
    std::string fileWithAppleDouble(const std::string& fork, const std::string& name = "btag") {
        write(path(name), "data fork");
        write(path("._" + name), testsupport::appleDouble(fork));
        return path(name);
    }

    std::string newFolder() {
        std::string p = path("out" + std::to_string(++folders));
        fs::create_directory(p);
        return p;
    }

    static platform::ProcessResult run(const std::string& file, const std::string& folder,
                                       const std::string& type = "PICT") {
        return platform::runProcess(kTool, {file, folder, type});
    }

    // Every file below the folder, as paths relative to it.
    static std::vector<std::string> filesIn(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            out.push_back(fs::relative(e.path(), folder).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Runs the tool on the fork and expects a refusal that leaves the output
    // folder as it was: empty.
    void expectRefused(const std::string& fork, int code, const std::string& what) {
        std::string file = fileWithAppleDouble(fork);
        std::string out = newFolder();
        platform::ProcessResult r = run(file, out);
        ASSERT_TRUE(r.started) << what;
        EXPECT_FALSE(r.timedOut) << what;
        EXPECT_EQ(r.exitCode, code) << what << ": " << r.stdErr;
        EXPECT_FALSE(r.stdErr.empty()) << what;
        EXPECT_EQ(filesIn(out), std::vector<std::string>{}) << what;
    }

    QTemporaryDir dir;
    int folders = 0;
};

::testing::AssertionResult tiffShows(const std::string& file, int width, int height,
                                     const std::vector<uint32_t>& pixels) {
    QImage img(QString::fromStdString(file), "TIFF");
    if (img.isNull()) return ::testing::AssertionFailure() << file << " does not read as a TIFF picture";
    if (img.width() != width || img.height() != height)
        return ::testing::AssertionFailure() << "size " << img.width() << "x" << img.height() << ", expected "
                                             << width << "x" << height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t got = img.pixel(x, y) & 0xFFFFFF, want = pixels.at(size_t(y * width + x));
            if (got != want)
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << got
                                                     << ", expected " << want;
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult tiffShows(const std::string& file, const Art& art) {
    return tiffShows(file, art.width(), art.height(), art.colours());
}

// A picture that is valid and small, for forks whose damage lies elsewhere.
std::string smallPicture() {
    Art a{{"rg", "by"}};
    return PictBuilder(2, rectOf(a)).bitmap(0x9A, directOf(a, 32, 4)).end();
}

} // namespace

TEST_F(RsrcCommandTest, EveryBitmapKindDrawsItsPixels) {
    const std::string key = ".#rgbycmop";
    const Art eight{{"rrrrrrrrrrrr", "rgbycmop.#rg", "..####..oopp"}};
    const Art direct{{"rrrgbg", "..#cmy"}};
    const Art deep{{"roopg", "pp.#b"}};
    const Art square{{"rrrr", "rrrr", "rrrr", "rrrr"}};
    const std::string lShape =
        testsupport::pictRegion({0, 0, 4, 4}, {{0, 0, 2}, {2, 2, 4}, {4, 0, 4}});  // rows 0-1: x 0-1; rows 2-3: all

    struct Case {
        const char* what;
        std::string pict;
        Art expected;
    };
    std::vector<Case> cases;
    {
        Art a{{"#.#..##.", ".##.#..#"}};
        cases.push_back({"version 1, BitsRect, plain bitmap", PictBuilder(1, rectOf(a)).bitmap(0x90, plainBitMapOf(a)).end(), a});
    }
    {
        Art a{{std::string(40, '#') + std::string(40, '.'), repeatRows({"#."}, 40).rows[0]}};
        cases.push_back({"PackBitsRect, plain bitmap, packed rows", PictBuilder(2, rectOf(a)).bitmap(0x98, plainBitMapOf(a)).end(), a});
    }
    {
        Art a{{"rgb.r", ".bgr."}};
        cases.push_back({"2-bit indexed, short rows unpacked", PictBuilder(2, rectOf(a)).bitmap(0x98, bitmapOf(a, 2, ".rgb")).end(), a});
    }
    {
        Art a{{"rrrrrrrrgbgbgbgb....", "opmcyb.#rrrrrrrrrrrr"}};
        cases.push_back({"4-bit indexed, packed", PictBuilder(2, rectOf(a)).bitmap(0x98, bitmapOf(a, 4, key)).end(), a});
    }
    cases.push_back({"8-bit indexed, runs and literals", PictBuilder(2, rectOf(eight)).bitmap(0x98, bitmapOf(eight, 8, key)).end(), eight});
    {
        PictBitmap b = bitmapOf(eight, 8, key);
        b.deviceColors = true;
        cases.push_back({"8-bit indexed, device colour table", PictBuilder(2, rectOf(eight)).bitmap(0x98, b).end(), eight});
    }
    {
        Art a = repeatRows({"rgb", "oop"}, 100);  // 300 bytes a row: counts are words
        cases.push_back({"8-bit indexed, rows over 250 bytes", PictBuilder(2, rectOf(a)).bitmap(0x98, bitmapOf(a, 8, key)).end(), a});
    }
    {
        Art a{{"rgb.r", ".bgr."}};
        cases.push_back({"BitsRect with a pixel map: rows never packed", PictBuilder(2, rectOf(a)).bitmap(0x90, bitmapOf(a, 8, key)).end(), a});
    }
    cases.push_back({"16-bit direct, packed by words", PictBuilder(2, rectOf(direct)).bitmap(0x9A, directOf(direct, 16, 0)).end(), direct});
    cases.push_back({"16-bit direct, packType 3", PictBuilder(2, rectOf(direct)).bitmap(0x9A, directOf(direct, 16, 3)).end(), direct});
    cases.push_back({"16-bit direct, unpacked", PictBuilder(2, rectOf(direct)).bitmap(0x9A, directOf(direct, 16, 1)).end(), direct});
    cases.push_back({"32-bit direct, three packed planes", PictBuilder(2, rectOf(deep)).bitmap(0x9A, directOf(deep, 32, 4)).end(), deep});
    cases.push_back({"32-bit direct, default packing with an alpha plane", PictBuilder(2, rectOf(deep)).bitmap(0x9A, directOf(deep, 32, 0, 4)).end(), deep});
    cases.push_back({"32-bit direct, pad byte removed", PictBuilder(2, rectOf(deep)).bitmap(0x9A, directOf(deep, 32, 2)).end(), deep});
    cases.push_back({"32-bit direct, unpacked", PictBuilder(2, rectOf(deep)).bitmap(0x9A, directOf(deep, 32, 1)).end(), deep});
    {
        Art a{{"o", "p", "r"}};
        cases.push_back({"32-bit direct, one pixel wide: short rows unpacked", PictBuilder(2, rectOf(a)).bitmap(0x9A, directOf(a, 32, 4)).end(), a});
    }
    {
        Art a{{"rg", "by"}};
        PictBitmap b = directOf(a, 32, 4);
        b.dst = {0, 0, 4, 4};
        cases.push_back({"source scaled onto a larger destination", PictBuilder(2, {0, 0, 4, 4}).bitmap(0x9A, b).end(),
                         Art{{"rrgg", "rrgg", "bbyy", "bbyy"}}});
    }
    {
        Art a{{"rg", "by"}};
        PictBitmap b = directOf(a, 32, 4);
        b.dst = {101, 52, 103, 54};
        cases.push_back({"frame away from the origin", PictBuilder(2, {100, 50, 104, 56}).bitmap(0x9A, b).end(),
                         Art{{"......", "..rg..", "..by..", "......"}}});
    }
    {
        Art a{{"rgbo", "cmyp", "#rgb", "opmc"}};
        PictBitmap b = directOf(a, 32, 4);
        b.dst = {-1, -1, 3, 3};
        cases.push_back({"destination partly outside the frame", PictBuilder(2, {0, 0, 2, 2}).bitmap(0x9A, b).end(),
                         Art{{"my", "rg"}}});
    }
    cases.push_back({"rectangular clip", PictBuilder(2, rectOf(square)).clip(testsupport::pictRegion({1, 1, 3, 3}))
                                             .bitmap(0x98, bitmapOf(square, 8, key)).end(),
                     Art{{"....", ".rr.", ".rr.", "...."}}});
    const Art lDrawn{{"rr..", "rr..", "rrrr", "rrrr"}};
    cases.push_back({"clip region of inversion points", PictBuilder(2, rectOf(square)).clip(lShape)
                                                            .bitmap(0x98, bitmapOf(square, 8, key)).end(), lDrawn});
    {
        PictBitmap b = bitmapOf(square, 8, key);
        b.mask = lShape;
        cases.push_back({"PackBitsRgn: the mask region", PictBuilder(2, rectOf(square)).bitmap(0x99, b).end(), lDrawn});
    }
    {
        PictBitmap b = directOf(square, 32, 4);
        b.mask = testsupport::pictRegion({0, 2, 4, 4});
        cases.push_back({"DirectBitsRgn: the mask region", PictBuilder(2, rectOf(square)).bitmap(0x9B, b).end(),
                         Art{{"..rr", "..rr", "..rr", "..rr"}}});
    }
    {
        Art a{{"####", "####", "####", "####"}};
        PictBitmap b = plainBitMapOf(a);
        b.mask = lShape;
        cases.push_back({"BitsRgn, version 1: mask and clip together",
                         PictBuilder(1, rectOf(a)).clip(testsupport::pictRegion({0, 0, 4, 3})).bitmap(0x91, b).end(),
                         Art{{"##..", "##..", "###.", "###."}}});
    }
    {
        Art over{{"bb"}};
        PictBitmap top = directOf(over, 32, 4);
        top.dst = {1, 1, 2, 3};
        cases.push_back({"a later bitmap draws over an earlier one",
                         PictBuilder(2, rectOf(square)).bitmap(0x98, bitmapOf(square, 8, key)).bitmap(0x9A, top).end(),
                         Art{{"rrrr", "rbbr", "rrrr", "rrrr"}}});
    }
    {
        Art pattern{{"rg", "gr"}};
        Art a{{"rgb", "ym#"}};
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
            .pixPat(0x0013, bitmapOf(pattern, 8, key))
            .op(0x00A5, be16Bytes(3) + "xyz")
            .op(0x00B7)
            .op(0x00D3, be32Bytes(5) + "12345")
            .op(0x0200, "four")
            .op(0x8000)
            .op(0x8201, be32Bytes(7) + "qtimage");
        cases.push_back({"comments and other opcodes are stepped over", p.bitmap(0x98, bitmapOf(a, 8, key)).end(), a});
    }
    {
        Art a{{"#..#", ".##."}};
        PictBuilder p(1, rectOf(a));
        p.shortComment(130)
            .longComment(150, "odd")  // no alignment in version 1
            .op(0x03, be16Bytes(3))
            .op(0x04, "\x01")
            .op(0x28, std::string("\0\1\0\2\3abc", 8))
            .op(0x30, std::string(8, '\0'))
            .clip(testsupport::pictRegion({-32767, -32767, 32767, 32767}));
        cases.push_back({"version 1: comments and other opcodes are stepped over", p.bitmap(0x90, plainBitMapOf(a)).end(), a});
    }
    cases.push_back({"a picture without bitmaps is white", PictBuilder(2, {0, 0, 2, 3}).shortComment(1).end(),
                     Art{{"...", "..."}}});

    std::vector<ResourceSpec> resources;
    for (size_t i = 0; i < cases.size(); ++i) resources.push_back({"PICT", int(128 + i), cases[i].pict});
    std::string out = newFolder();
    platform::ProcessResult r = run(fileWithAppleDouble(testsupport::resourceFork(resources)), out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_EQ(r.stdErr, "");
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(tiffShows(out + "/PICT/" + std::to_string(128 + i) + ".tiff", cases[i].expected)) << cases[i].what;
}
