#include "tiffwriter.h"

#include "platform/binarystream.h"

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace tiff {

namespace {

enum Type : uint16_t { Short = 3, Long = 4, Rational = 5 };

constexpr uint16_t kEntries = 13;
constexpr uint32_t kIfdOffset = 8;
constexpr uint32_t kExtraOffset = kIfdOffset + 2 + kEntries * 12 + 4;  // after the directory
constexpr uint32_t kBitsOffset = kExtraOffset;                          // three shorts
constexpr uint32_t kXResOffset = kBitsOffset + 6;                      // a rational each
constexpr uint32_t kYResOffset = kXResOffset + 8;
constexpr uint32_t kPixelOffset = kYResOffset + 8;

void entry(platform::BinaryWriter& w, uint16_t tag, Type type, uint32_t count, uint32_t value) {
    w.writeUInt16(tag);
    w.writeUInt16(type);
    w.writeUInt32(count);
    if (type == Short && count == 1) {
        w.writeUInt16(uint16_t(value));  // a short sits in the first half of the field
        w.writeUInt16(0);
    } else {
        w.writeUInt32(value);
    }
}

} // namespace

std::string header(int width, int height) {
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    platform::BinaryWriter out;
    out.writeBytes("MM");
    out.writeUInt16(42);
    out.writeUInt32(kIfdOffset);
    out.writeUInt16(kEntries);
    entry(out, 256, Long, 1, w);                 // image width
    entry(out, 257, Long, 1, h);                 // image length
    entry(out, 258, Short, 3, kBitsOffset);      // bits per sample
    entry(out, 259, Short, 1, 1);                // no compression
    entry(out, 262, Short, 1, 2);                // RGB
    entry(out, 273, Long, 1, kPixelOffset);      // strip offset
    entry(out, 277, Short, 1, 3);                // samples per pixel
    entry(out, 278, Long, 1, h);                 // rows per strip: all
    entry(out, 279, Long, 1, w * h * 3);         // strip byte count
    entry(out, 282, Rational, 1, kXResOffset);   // x resolution
    entry(out, 283, Rational, 1, kYResOffset);   // y resolution
    entry(out, 284, Short, 1, 1);                // samples interleaved
    entry(out, 296, Short, 1, 2);                // resolution in inches
    out.writeUInt32(0);                          // no further directory
    for (int i = 0; i < 3; ++i) out.writeUInt16(8);
    for (int i = 0; i < 2; ++i) {
        out.writeUInt32(72);
        out.writeUInt32(1);
    }
    return out.take();
}

bool write(int fd, const RgbImage& image) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(::fdopen(fd, "wb"), &std::fclose);
    if (!f) {
        ::close(fd);
        return false;
    }
    const std::string head = header(image.width, image.height);
    bool ok = std::fwrite(head.data(), 1, head.size(), f.get()) == head.size() &&
              std::fwrite(image.samples.data(), 1, image.samples.size(), f.get()) == image.samples.size();
    // Closing flushes: a full disk may only show here.
    return std::fclose(f.release()) == 0 && ok;
}

} // namespace tiff
