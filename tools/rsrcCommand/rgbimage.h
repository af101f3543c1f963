#pragma once
// An RGB picture with 8 bits per sample, rows from the top, white at first.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> samples;  // r, g, b of each pixel

    RgbImage(int w, int h) : width(w), height(h), samples(size_t(w) * size_t(h) * 3, 0xFF) {}

    void set(int x, int y, Rgb c) {
        uint8_t* p = &samples[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};
