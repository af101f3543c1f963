/*
 * Decodes a PNG through libpng while scaling it down by averaging, and separately reads a PNG's
 * header chunks without decoding. ReadPngScaled feeds the library from memory through readBytes
 * and turns each row into 8-bit RGBA. For each row, add sums premultiplied values into the output
 * columns they fall in; when the output row changes, flush writes the averages and the accumulator
 * is reset. All decoding state lives in a heap Decoding, so a longjmp from the library leaves no
 * object in the frame half-built. ReadPngLayout walks the chunk headers up to the first IDAT.
 */
#include "dataeditor/pngscaled.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace dataeditor {

namespace {

struct Source {
    const char* at;
    size_t left;
};

void readBytes(png_structp png, png_bytep out, size_t length) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    // png_error longjmps back to ReadPngScaled's setjmp, so a cut file reports damaged instead of
    // reading past the bytes.
    if (length > src->left) png_error(png, "truncated");
    std::memcpy(out, src->at, length);
    src->at += length;
    src->left -= length;
}

// Warnings of damaged ancillary chunks are no concern of the user's.
void ignoreWarning(png_structp, png_const_charp) {}

// Sums of one output row: premultiplied red, green, blue and alpha per
// output pixel, and how many source pixels went into each.
struct Accumulator {
    std::vector<uint64_t> sums;
    std::vector<uint64_t> counts;
    // Four sums per output pixel: width 3 gives 12 sums and 3 counts.
    void reset(size_t width) {
        sums.assign(width * 4, 0);
        counts.assign(width, 0);
    }
};

// What the decoding holds: on the heap, so that nothing a longjmp of the
// PNG library skips over lives in the function's own frame.
struct Decoding {
    std::vector<png_byte> row;
    Accumulator acc;
    QImage out;
};

void flush(Decoding& d, int y) {
    auto* line = reinterpret_cast<QRgb*>(d.out.scanLine(y));
    for (int x = 0; x < d.out.width(); ++x) {
        // The guard keeps a zero count from dividing by zero; such a pixel stays 0 in every
        // channel.
        const uint64_t n = std::max<uint64_t>(1, d.acc.counts[size_t(x)]);
        const uint64_t* s = &d.acc.sums[size_t(x) * 4];
        // Averaging premultiplied sums keeps the result premultiplied, as the image's format
        // expects: opaque red and a fully transparent pixel give red 127 at alpha 127.
        line[x] = qRgba(int(s[0] / n), int(s[1] / n), int(s[2] / n), int(s[3] / n));
    }
}

void add(Decoding& d, uint32_t width) {
    const uint64_t outWidth = uint64_t(d.out.width());
    const png_byte* p = d.row.data();
    for (uint32_t x = 0; x < width; ++x, p += 4) {
        // Columns map by proportion: with width 10 and output width 3, columns 0 to 3 go to 0, 4
        // to 6 to 1 and 7 to 9 to 2.
        const size_t ox = size_t(uint64_t(x) * outWidth / width);
        uint64_t* s = &d.acc.sums[ox * 4];
        const unsigned a = p[3];
        // Premultiplied sums: a transparent pixel adds no colour.
        s[0] += (p[0] * a + 127) / 255;
        s[1] += (p[1] * a + 127) / 255;
        s[2] += (p[2] * a + 127) / 255;
        s[3] += a;
        ++d.acc.counts[ox];
    }
}

} // namespace

std::optional<QImage> ReadPngScaled(std::string_view bytes, QSize size, bool* damaged) {
    if (damaged) *damaged = false;
    if (size.isEmpty()) return std::nullopt;
    // A short or foreign file counts as damaged, since no reader can make a picture of it.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        if (damaged) *damaged = true;
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    Source source{bytes.data(), bytes.size()};
    // The pointer is made before setjmp and not changed after, so it survives a longjmp and frees
    // the decoding on either path.
    const auto decoding = std::make_unique<Decoding>();
    Decoding* const d = decoding.get();
    // Set between setjmp and a possible longjmp: kept in memory.
    volatile bool done = false;
    volatile bool failed = false;
    // Nonzero only when a libpng error longjmps back here; the read struct is still destroyed
    // below.
    if (setjmp(png_jmpbuf(png)) != 0) {
        failed = true;  // the library met damaged or cut data
    } else {
        png_set_read_fn(png, &source, readBytes);
        png_read_info(png, info);
        const uint32_t width = png_get_image_width(png, info);
        const uint32_t height = png_get_image_height(png, info);
        // Interlaced, empty or too-wide pictures leave done false without marking damaged, so the
        // caller can try another reader.
        if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && width > 0 && height > 0 &&
            size_t(width) * 4 <= kLargestPngRowBytes) {
            // Every kind of pixel comes as 8-bit RGBA.
            png_set_expand(png);
            png_set_strip_16(png);
            png_set_gray_to_rgb(png);
            // Pictures without alpha get an opaque alpha byte after the colour, so every row is R,
            // G, B, A.
            png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
            png_read_update_info(png, info);
            if (png_get_rowbytes(png, info) == size_t(width) * 4) {
                // The output never exceeds the source, so scaling only reduces; a picture smaller
                // than size keeps its own size.
                const QSize out = size.boundedTo(QSize(int(std::min<uint32_t>(width, INT32_MAX)),
                                                       int(std::min<uint32_t>(height, INT32_MAX))));
                d->row.resize(size_t(width) * 4);
                d->out = QImage(out, QImage::Format_ARGB32_Premultiplied);
                d->acc.reset(size_t(out.width()));
                int outY = 0;
                for (uint32_t y = 0; y < height; ++y) {
                    png_read_row(png, d->row.data(), nullptr);
                    // Rows map as columns do; rows sharing oy collect in one accumulator, flushed
                    // when oy moves on and, for the last, after the loop.
                    const int oy = int(uint64_t(y) * uint64_t(out.height()) / height);
                    if (oy != outY) {
                        flush(*d, outY);
                        d->acc.reset(size_t(out.width()));
                        outY = oy;
                    }
                    add(*d, width);
                }
                flush(*d, outY);
                done = true;
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (damaged) *damaged = failed;
    if (!done) return std::nullopt;
    return d->out.convertToFormat(QImage::Format_ARGB32);
}

namespace {

uint32_t bigEndian32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

} // namespace

std::optional<PngLayout> ReadPngLayout(std::string_view bytes) {
    constexpr size_t kSignature = 8, kChunkHead = 8, kChunkCrc = 4, kHeaderLength = 13;
    if (bytes.size() < kSignature || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return std::nullopt;
    std::optional<PngLayout> layout;
    // Each chunk moves on by its length: the walk ends within the bytes.
    for (size_t at = kSignature; bytes.size() - at >= kChunkHead;) {
        const uint32_t length = bigEndian32(bytes, at);
        const std::string_view type = bytes.substr(at + 4, 4);
        const size_t data = at + kChunkHead;
        // A length past the data ends the walk, keeping any layout found so far.
        if (length > bytes.size() - data) break;
        if (type == "IHDR" && !layout && length >= kHeaderLength) {
            // IHDR data holds width and height in bytes 0 to 7, then depth, colour type,
            // compression, filter and interlace; only the first IHDR counts.
            layout = PngLayout{uint8_t(bytes[data + 8]), uint8_t(bytes[data + 9]), bytes[data + 12] != 0, false};
        } else if (type == "tRNS" && layout) {
            layout->transparentColour = true;
        } else if (type == "IDAT") {
            // Pixels start at IDAT, so later chunks are not read; a tRNS before IHDR is ignored.
            break;
        }
        if (bytes.size() - data - length < kChunkCrc) break;
        at = data + length + kChunkCrc;
    }
    return layout;
}

} // namespace dataeditor
