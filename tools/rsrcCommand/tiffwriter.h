#pragma once
// Baseline TIFF files of RGB pictures: big-endian, uncompressed RGB with 8
// bits per sample in one strip, 72 pixels per inch.
#include "rgbimage.h"

#include <string>

namespace tiff {

// Everything of the file before the pixel samples.
std::string header(int width, int height);

// Writes the file to the open descriptor and closes it; false when writing
// or closing fails.
bool write(int fd, const RgbImage& image);

} // namespace tiff
