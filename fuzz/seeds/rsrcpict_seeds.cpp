// Pictures of every bitmap kind the decoder reads, from the PICT builder.
// The fork target gets them too, as resources of one fork.
#include "seeds.h"
#include "support/pictbuilder.h"

#include <vector>

namespace {

using testsupport::PictBitmap;
using testsupport::PictBuilder;
using testsupport::PictRect;

// For 8 bits or fewer, pixels cycle through every palette index, e.g. depth 2 gives 0,1,2,3,0,…
// For deeper bitmaps the pixel is `i*0x010203` cut to 24 bits, e.g. i=2 gives 0x020406.
PictBitmap bitmap(int pixelSize, int width, int height) {
    PictBitmap b;
    b.bounds = b.src = b.dst = {0, 0, height, width};
    b.pixelSize = pixelSize;
    for (int i = 0; i < width * height; ++i)
        b.pixels.push_back(pixelSize <= 8 ? uint32_t(i % (1 << pixelSize)) : uint32_t(i * 0x010203) & 0xFFFFFF);
    // The palette has exactly `1 << pixelSize` entries (256 at depth 8), matching the index range
    // of the pixels.
    if (pixelSize <= 8)
        for (int i = 0; i < (1 << pixelSize); ++i) b.palette.push_back(uint32_t(i * 0x0F0E0D) & 0xFFFFFF);
    return b;
}

} // namespace

namespace fuzzing {

// Shared with the fork seeds.
std::vector<std::string> samplePictures() {
    // The frame {0,0,12,20} matches `bitmap(size, 20, 12)`, whose bounds are {0,0,height,width}.
    const PictRect frame{0, 0, 12, 20};
    std::vector<std::string> out;
    // Eight pictures: depths 1, 2, 4 and 8, each through both opcodes.
    for (int size : {1, 2, 4, 8}) {
        out.push_back(PictBuilder(2, frame).bitmap(0x90, bitmap(size, 20, 12)).end());  // BitsRect
        out.push_back(PictBuilder(2, frame).bitmap(0x98, bitmap(size, 20, 12)).end());  // PackBitsRect
    }
    // A version 1 plain bitmap with no palette, through both opcodes.
    PictBitmap plain = bitmap(1, 20, 12);
    plain.plainBitMap = true;
    plain.palette.clear();
    out.push_back(PictBuilder(1, frame).bitmap(0x90, plain).end());
    out.push_back(PictBuilder(1, frame).bitmap(0x98, plain).end());
    // 16-bit bitmaps with three pack types and 32-bit ones with four, all through opcode 0x9A.
    for (int packType : {0, 1, 3}) {
        PictBitmap b = bitmap(16, 20, 12);
        b.packType = packType;
        out.push_back(PictBuilder(2, frame).bitmap(0x9A, b).end());
    }
    for (int packType : {0, 1, 2, 4}) {
        PictBitmap b = bitmap(32, 20, 12);
        b.packType = packType;
        out.push_back(PictBuilder(2, frame).bitmap(0x9A, b).end());
    }
    // Four components together with pack type 4 gives the alpha variant.
    PictBitmap alpha = bitmap(32, 20, 12);
    alpha.packType = 4;
    alpha.cmpCount = 4;
    out.push_back(PictBuilder(2, frame).bitmap(0x9A, alpha).end());

    // Regions: a clip with inversion points, a masked bitmap, scaled copies.
    const std::string holed = testsupport::pictRegion(frame, {{2, 3, 9}, {6, 3, 9}, {8, 0, 20}, {10, 0, 20}});
    // The holed region serves as both the clip and the mask of an 8-bit bitmap.
    PictBitmap masked = bitmap(8, 20, 12);
    masked.mask = holed;
    out.push_back(PictBuilder(2, frame).clip(holed).bitmap(0x99, masked).end());
    PictBitmap direct = bitmap(32, 20, 12);
    direct.mask = testsupport::pictRegion({2, 2, 10, 18});
    // Against the 12×20 source, this destination halves the height to 6 and doubles the width to
    // 40.
    direct.dst = {0, 0, 6, 40};
    out.push_back(PictBuilder(2, frame).bitmap(0x9B, direct).end());

    // Opcodes that are stepped over, and a pixel pattern.
    out.push_back(PictBuilder(2, frame)
                      .shortComment(100)
                      .longComment(200, "comment")
                      .op(0x0009, std::string(8, '\x55'))
                      .op(0x0031, std::string(8, '\0'))
                      .op(0x00A5, std::string("\0\4abcd", 6))
                      .pixPat(0x0012, bitmap(8, 8, 8))
                      .bitmap(0x98, bitmap(8, 20, 12))
                      .end());
    out.push_back(PictBuilder(1, frame).op(0x00A0, "\0\1").bitmap(0x90, plain).end());
    // A 3×2 picture of six given colours.
    out.push_back(testsupport::pictOfPixels(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF, 0x808080}));
    // Order matters: the fork seeds take `pictures[0]` (1-bit 0x90), `pictures[4]` (4-bit 0x90)
    // and `back()` (this six-colour picture).
    return out;
}

} // namespace fuzzing

QM_FUZZ_SEEDS(rsrcpict) {
    int n = 0;
    // The pre-increment names seeds picture1, picture2, … in `samplePictures` order.
    for (const std::string& p : fuzzing::samplePictures()) fuzzing::writeSeed(folder, "picture" + std::to_string(++n), p);
}
