#pragma once
// A PNG picture decoded straight into a small size, a row at a time. Qt's
// reader does this only for 8-bit colour pictures; grey, palette and 16-bit
// ones it decodes whole first, so a large one is refused at the allocation
// limit where a colour one of the same size is taken.
#include <QImage>
#include <QSize>

#include <optional>
#include <string_view>

namespace dataeditor {

// The most bytes one decoded row of the picture may take (at 4 bytes a
// pixel): besides the result, the one row is all the decoding holds.
inline constexpr size_t kLargestPngRowBytes = size_t(32) << 20;

// The picture in bytes (a PNG file) scaled to size, each pixel the average
// of the pixels it covers. Nothing when the bytes are no PNG, are damaged,
// are interlaced (its rows come in passes, so it cannot be read a row at a
// time) or have rows over kLargestPngRowBytes; size must be positive.
// damaged, when given, tells the bytes that are no PNG or a damaged one
// (no other reader makes a picture of them) from a picture this cannot read.
std::optional<QImage> ReadPngScaled(std::string_view bytes, QSize size, bool* damaged = nullptr);

// What a PNG's chunks before its pixels say of it.
struct PngLayout {
    int depth = 0;       // bits a sample
    int colourType = 0;  // 0 grey, 2 colour, 3 palette, 4 grey and alpha, 6 colour and alpha
    bool interlaced = false;
    bool transparentColour = false;  // a tRNS chunk
    // Qt's reader (6.4) gives 16-bit colour with a transparent colour a
    // wrong alpha, so that it would be saved blank; ReadPngScaled reads it
    // as it looks.
    bool misreadByQt() const { return depth == 16 && colourType == 2 && transparentColour; }
};

// The layout of the PNG in bytes; nothing for bytes that are no PNG or
// whose header chunk is missing or cut. Only the chunk headers before the
// pixels are looked at.
std::optional<PngLayout> ReadPngLayout(std::string_view bytes);

} // namespace dataeditor
