#pragma once
// A picture region: its size word (counting itself), bounding rectangle and,
// when the size says so, inversion points by scanline (y, then x values, each
// list ended by 0x7FFF, the whole ended by 0x7FFF). A point (x, y) inverts
// membership of every point to its right and below.
#include "platform/binarystream.h"
#include "qdrect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PictRegion {
public:
    // The region that holds every point.
    static PictRegion everything();

    // Reads a region at r's position and leaves r just after it. Only the part
    // inside area is kept, so the mask never outgrows the picture. Nothing
    // (with why set) when the region is damaged.
    static std::optional<PictRegion> read(platform::BinaryReader& r, const QdRect& area, std::string& why);

    bool contains(int x, int y) const;

private:
    bool whole_ = false;
    bool rectangular_ = true;
    QdRect bounds_;
    std::vector<uint8_t> mask_;  // rows of bounds_, one byte a point
};
