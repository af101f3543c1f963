#pragma once
// PICT picture data (the contents of a 'PICT' resource) to RGB pixels.
//
// Reads version 1 and version 2 pictures (with the version 2 header opcode):
// the clip region, short and long comments, and the bitmap opcodes BitsRect,
// BitsRgn, PackBitsRect, PackBitsRgn, DirectBitsRect and DirectBitsRgn with
// 1-, 2-, 4- and 8-bit indexed pixels (a colour table, or black and white for
// a plain bitmap) and 16- and 32-bit direct pixels in every packing the
// format defines. Every other opcode is stepped over by its length; the
// picture ends at OpEndPic. Drawing starts on white and copies each bitmap's
// source rectangle onto its destination rectangle (scaled to fit) inside the
// clip region and the bitmap's mask region; the transfer mode is not applied.
//
// Every count and offset is checked against the data; the frame and every
// bitmap are limited in size, and the drawing work of one run is limited by a
// budget that all its pictures share.
#include "qdrect.h"
#include "rgbimage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pict {

inline constexpr int kMaxSide = 8192;                 // frame and bitmap width or height
inline constexpr int64_t kMaxPixels = 4096 * 4096;    // frame and bitmap area

// Units of work left to a run: one unit a pixel drawn or a byte unpacked.
class WorkBudget {
public:
    explicit WorkBudget(int64_t units) : left_(units) {}
    bool take(int64_t units) {
        if (units > left_) return false;
        left_ -= units;
        return true;
    }

private:
    int64_t left_;
};

// The picture frame from the data's first ten bytes: nothing (with why set)
// when they are missing, the frame is empty or larger than the limits.
std::optional<QdRect> readFrame(std::string_view data, std::string& why);

struct Result {
    std::optional<RgbImage> image;  // the frame's pixels
    std::string why;                // when there is no image
};

Result decode(std::string_view data, WorkBudget& budget);

} // namespace pict
