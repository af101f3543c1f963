#pragma once
// Baseline TIFF files of RGB pictures: big-endian, uncompressed RGB with 8
// bits per sample in one strip, 72 pixels per inch.
#include "rgbimage.h"

#include <string>

namespace tiff {

// Everything of the file before the pixel samples.
std::string header(int width, int height);

// Writes the file; false (and why set) when writing fails.
bool write(const std::string& path, const RgbImage& image, std::string& why);

} // namespace tiff
