#pragma once
// Builds PICT pictures opcode by opcode, resource forks holding them and the
// AppleDouble files ("._NAME") that carry a resource fork beside a file.
// Pixel rows are laid out and packed the way the format defines for each
// pixel size and packing, so a picture holds exactly the given pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PictRect {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The pixels of one bitmap opcode and where they go.
struct PictBitmap {
    PictRect bounds;                 // the bitmap's own rectangle; pixels holds its rows
    PictRect src, dst;               // copied from src (in bounds) onto dst (in the frame)
    int pixelSize = 8;               // 1, 2, 4, 8: indexed; 16, 32: direct
    bool plainBitMap = false;        // a 1-bit bitmap without the pixel-map fields (black on white)
    int packType = 0;                // direct pixels: 0 (default), 1 (none), 2 (no pad byte), 3, 4
    int cmpCount = 3;                // 32-bit pixels: 3, or 4 with an alpha plane first
    std::vector<uint32_t> pixels;    // row by row: an index, or 0xRRGGBB for direct pixels
    std::vector<uint32_t> palette;   // indexed pixels: 0xRRGGBB of each index
    bool deviceColors = false;       // colour table in index order, entry values not used
    std::string mask;                // the region of BitsRgn, PackBitsRgn and DirectBitsRgn
};

// A rectangular region.
std::string pictRegion(const PictRect& bounds);
// A region given by inversion points: each scanline is its y and then the x
// values where membership flips.
std::string pictRegion(const PictRect& bounds, const std::vector<std::vector<int>>& scanlines);
// PackBits in units of unitSize bytes: runs of three or more units repeat.
std::string packBits(const std::string& bytes, int unitSize);

class PictBuilder {
public:
    // Starts a picture of version 1 or 2 with the frame; version 2 has its
    // header opcode.
    PictBuilder(int version, const PictRect& frame);

    PictBuilder& clip(const std::string& region);
    PictBuilder& shortComment(uint16_t kind);
    PictBuilder& longComment(uint16_t kind, const std::string& data);
    // Any opcode followed by the given data (aligned as the version wants).
    PictBuilder& op(uint16_t opcode, const std::string& data = {});
    // A bitmap opcode: 0x90, 0x91, 0x98, 0x99 (indexed or plain bitmap),
    // 0x9A, 0x9B (direct pixels).
    PictBuilder& bitmap(uint16_t opcode, const PictBitmap& b);
    // A full-colour pixel pattern opcode (0x12, 0x13, 0x14) with an indexed
    // pattern of the bitmap's bounds, pixels and palette.
    PictBuilder& pixPat(uint16_t opcode, const PictBitmap& pattern);
    // The picture with its OpEndPic.
    std::string end() const;
    // The picture so far, without OpEndPic.
    const std::string& data() const { return out_; }

private:
    void opcode(uint16_t op);
    void align();
    int version_;
    std::string out_;
};

// A 32-bit picture of the pixels (0xRRGGBB, row by row) filling its frame.
std::string pictOfPixels(int width, int height, const std::vector<uint32_t>& pixels);

struct ResourceEntry {
    std::string type;  // four characters
    int id = 0;
    std::string data;
};

// A resource fork: header, data area and map, resources grouped by type in
// the order of each type's first resource.
std::string resourceFork(const std::vector<ResourceEntry>& resources);
// An AppleDouble file holding Finder information and the resource fork.
std::string appleDouble(const std::string& fork);

} // namespace testsupport
