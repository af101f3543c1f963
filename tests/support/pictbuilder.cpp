/*
 * Writes QuickDraw PICT data. Version 1 uses one-byte opcodes; version 2 uses two-byte opcodes
 * aligned to even offsets. PictBuilder appends each opcode and its payload to out_, and end()
 * returns a copy with the end opcode added and the size field patched, so the builder can keep
 * growing. bitmap and pixPat encode pixels row by row through storedRow, which picks raw,
 * interleaved, planar or packBits-compressed rows from the opcode, pixel size and packType. The
 * free functions build region records, a resource fork, and an AppleDouble file around a fork.
 */
#include "support/pictbuilder.h"

#include "platform/binarystream.h"

#include <map>

namespace testsupport {

namespace {

// This mark ends each scanline of a region and then the scanline list as a whole.
constexpr uint16_t kEndMark = 0x7FFF;

int widthOf(const PictRect& r) { return r.right - r.left; }
int heightOf(const PictRect& r) { return r.bottom - r.top; }

void writeRect(platform::BinaryWriter& w, const PictRect& r) {
    w.writeInt16(int16_t(r.top));
    w.writeInt16(int16_t(r.left));
    w.writeInt16(int16_t(r.bottom));
    w.writeInt16(int16_t(r.right));
}

std::string rectBytes(const PictRect& r) {
    platform::BinaryWriter w;
    writeRect(w, r);
    return w.take();
}

// Pixel sizes 16 and 32 carry colour directly; smaller sizes index the palette.
bool isDirect(const PictBitmap& b) { return b.pixelSize >= 16; }

// Direct rows take exactly width × size / 8 bytes: width 3 at 32 bits gives 12. Indexed rows round
// up to whole bytes, then to an even count: width 5 at 1 bit gives 1, then 2.
int rowBytesOf(const PictBitmap& b) {
    int w = widthOf(b.bounds);
    if (isDirect(b)) return w * b.pixelSize / 8;
    int n = (w * b.pixelSize + 7) / 8;
    return n + (n & 1);
}

// Pixels are row-major in `pixels`; at() throws when the vector is too short.
uint32_t pixel(const PictBitmap& b, int x, int y) { return b.pixels.at(size_t(y * widthOf(b.bounds) + x)); }

std::string indexedRow(const PictBitmap& b, int y, int rowBytes) {
    std::string row(size_t(rowBytes), '\0');
    for (int x = 0; x < widthOf(b.bounds); ++x) {
        int bit = x * b.pixelSize;
        // Pixels fill each byte from its high bits down. At 4 bits, x 0 shifts by 4 into the high
        // nibble and x 1 shifts by 0 into the low one.
        int shift = 8 - b.pixelSize - bit % 8;
        row[size_t(bit / 8)] = char(uint8_t(row[size_t(bit / 8)]) | (pixel(b, x, y) << shift));
    }
    return row;
}

// The components of each pixel in the order given ('a' is an opaque alpha,
// 'x' the pad byte), as interleaved pixels or as planes.
std::string directRow(const PictBitmap& b, int y, const std::string& order, bool planar) {
    const int w = widthOf(b.bounds);
    auto component = [&](char c, int x) -> char {
        uint32_t p = pixel(b, x, y);
        // A pixel holds red, green and blue in its low 24 bits as 0xRRGGBB.
        switch (c) {
        case 'r': return char(p >> 16);
        case 'g': return char(p >> 8);
        case 'b': return char(p);
        case 'a': return char(0xFF);
        default: return '\0';
        }
    };
    std::string row;
    // Planar rows give one component for the whole row, then the next component. Interleaved rows
    // give all components of each pixel together.
    if (planar) {
        for (char c : order)
            for (int x = 0; x < w; ++x) row += component(c, x);
    } else {
        for (int x = 0; x < w; ++x)
            for (char c : order) row += component(c, x);
    }
    return row;
}

std::string row555(const PictBitmap& b, int y) {
    platform::BinaryWriter w;
    for (int x = 0; x < widthOf(b.bounds); ++x) {
        uint32_t p = pixel(b, x, y);
        // Each 8-bit channel keeps its top five bits: red 0xFF becomes 31 in bits 10 to 14.
        w.writeUInt16(uint16_t(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31)));
    }
    return w.take();
}

std::string counted(const std::string& packed, int rowBytes) {
    platform::BinaryWriter w;
    // The packed row's length takes two bytes when rowBytes exceeds 250, otherwise one.
    if (rowBytes > 250)
        w.writeUInt16(uint16_t(packed.size()));
    else
        w.writeUInt8(uint8_t(packed.size()));
    w.writeBytes(packed);
    return w.take();
}

// One row as the opcode stores it: rows under eight bytes and the rows of
// BitsRect and BitsRgn are never packed.
std::string storedRow(uint16_t opcode, const PictBitmap& b, int y) {
    const int rowBytes = rowBytesOf(b);
    // Only opcodes 0x98 and above may pack. 16-bit rows pack in two-byte units for packType 0 or
    // 3. 32-bit rows pack planar, with alpha when cmpCount is 4, for packType 0 or 4.
    const bool runLength = opcode >= 0x98 && rowBytes >= 8;
    if (!isDirect(b)) {
        std::string raw = indexedRow(b, y, rowBytes);
        return runLength ? counted(packBits(raw, 1), rowBytes) : raw;
    }
    if (b.pixelSize == 16) {
        std::string raw = row555(b, y);
        bool packed = runLength && (b.packType == 0 || b.packType == 3);
        return packed ? counted(packBits(raw, 2), rowBytes) : raw;
    }
    // packType 2 stores three bytes per pixel, with the pad byte dropped.
    if (b.packType == 2) return directRow(b, y, "rgb", false);
    if (runLength && (b.packType == 0 || b.packType == 4))
        return counted(packBits(directRow(b, y, b.cmpCount == 4 ? "argb" : "rgb", true), 1), rowBytes);
    // Every other 32-bit case stores pad, red, green and blue per pixel, the pad written as zero.
    return directRow(b, y, "xrgb", false);
}

void writePixMapFields(platform::BinaryWriter& w, const PictBitmap& b) {
    const bool direct = isDirect(b);
    w.writeUInt16(0);                              // version
    // The packType is written only for direct pixmaps; indexed ones get 0.
    w.writeUInt16(uint16_t(direct ? b.packType : 0));
    w.writeUInt32(0);                              // packed size
    w.writeUInt32(0x00480000);                     // 72 dpi
    w.writeUInt32(0x00480000);
    w.writeUInt16(direct ? 16 : 0);                // pixel type: direct or indexed
    w.writeUInt16(uint16_t(b.pixelSize));
    // The component count is 3 for 16-bit pixels, cmpCount for 32-bit and 1 for indexed. Component
    // sizes are 5, 8 or the pixel size itself.
    w.writeUInt16(uint16_t(direct ? (b.pixelSize == 16 ? 3 : b.cmpCount) : 1));
    w.writeUInt16(uint16_t(direct ? (b.pixelSize == 16 ? 5 : 8) : b.pixelSize));
    w.writeUInt32(0);                              // plane bytes, colour table, reserved
    w.writeUInt32(0);
    w.writeUInt32(0);
}

void writeColorTable(platform::BinaryWriter& w, const PictBitmap& b) {
    w.writeUInt32(0);
    // With deviceColors, the flag 0x8000 is set and every entry's value field is 0 instead of its
    // index.
    w.writeUInt16(b.deviceColors ? 0x8000 : 0);
    // The entry count is stored minus one.
    w.writeUInt16(uint16_t(b.palette.size() - 1));
    for (size_t i = 0; i < b.palette.size(); ++i) {
        uint32_t c = b.palette[i];
        w.writeUInt16(b.deviceColors ? 0 : uint16_t(i));
        // Multiplying by 0x101 widens 8-bit channels to 16 bits: 0xFF becomes 0xFFFF and 0x80
        // becomes 0x8080.
        w.writeUInt16(uint16_t(((c >> 16) & 0xFF) * 0x101));
        w.writeUInt16(uint16_t(((c >> 8) & 0xFF) * 0x101));
        w.writeUInt16(uint16_t((c & 0xFF) * 0x101));
    }
}

} // namespace

std::string pictRegion(const PictRect& bounds) {
    platform::BinaryWriter w;
    // Size 10 covers the size word and the rectangle only: a plain rectangular region.
    w.writeUInt16(10);
    writeRect(w, bounds);
    return w.take();
}

std::string pictRegion(const PictRect& bounds, const std::vector<std::vector<int>>& scanlines) {
    platform::BinaryWriter lines;
    for (const auto& line : scanlines) {
        for (int v : line) lines.writeInt16(int16_t(v));
        lines.writeUInt16(kEndMark);
    }
    lines.writeUInt16(kEndMark);
    platform::BinaryWriter w;
    // The size counts itself, the 8 rectangle bytes and all the scanline data.
    w.writeUInt16(uint16_t(10 + lines.data().size()));
    writeRect(w, bounds);
    w.writeBytes(lines.data());
    return w.take();
}

// Repeated runs of three or more units become a byte of 1 − run followed by one unit. Other
// stretches become a byte of length − 1 followed by the units; each kind holds at most 128 units.
// "AAAB" with unit 1 gives −2, 'A', then 0, 'B'.
std::string packBits(const std::string& bytes, int unitSize) {
    // Trailing bytes that do not fill a whole unit are dropped.
    const size_t u = size_t(unitSize), n = bytes.size() / u;
    auto unit = [&](size_t i) { return bytes.substr(i * u, u); };
    auto runAt = [&](size_t i) {
        size_t run = 1;
        while (i + run < n && run < 128 && unit(i + run) == unit(i)) ++run;
        return run;
    };
    std::string out;
    for (size_t i = 0; i < n;) {
        if (size_t run = runAt(i); run >= 3) {
            out += char(1 - int(run));
            out += unit(i);
            i += run;
            continue;
        }
        size_t start = i;
        while (i < n && i - start < 128 && runAt(i) < 3) ++i;
        out += char(i - start - 1);
        out += bytes.substr(start * u, (i - start) * u);
    }
    return out;
}

PictBuilder::PictBuilder(int version, const PictRect& frame) : version_(version) {
    // Two leading size bytes are reserved here and patched by end().
    out_ = std::string(2, '\0') + rectBytes(frame);
    if (version == 1) {
        // Version 1 needs only the one-byte version opcode 0x11 followed by 1.
        out_ += std::string("\x11\x01", 2);
        return;
    }
    platform::BinaryWriter h;
    h.writeUInt16(0x0011);
    // Version 2 writes the version opcode, then the header opcode. The header holds the frame as
    // 16.16 fixed point, in left, top, right, bottom order.
    h.writeUInt16(0x02FF);
    h.writeUInt16(0x0C00);
    h.writeInt16(-1);  // header version
    h.writeInt16(-1);
    for (int v : {frame.left, frame.top, frame.right, frame.bottom}) h.writeInt32(v * 65536);
    h.writeUInt32(0);
    out_ += h.data();
}

void PictBuilder::align() {
    // In version 2 every opcode starts at an even offset, so a zero byte follows odd-length data.
    if (version_ == 2 && out_.size() % 2) out_.push_back('\0');
}

void PictBuilder::opcode(uint16_t op) {
    align();
    platform::BinaryWriter w;
    if (version_ == 1)
        w.writeUInt8(uint8_t(op));
    else
        w.writeUInt16(op);
    out_ += w.data();
}

PictBuilder& PictBuilder::op(uint16_t code, const std::string& data) {
    opcode(code);
    out_ += data;
    return *this;
}

PictBuilder& PictBuilder::clip(const std::string& region) { return op(0x0001, region); }

PictBuilder& PictBuilder::shortComment(uint16_t kind) {
    platform::BinaryWriter w;
    w.writeUInt16(kind);
    return op(0x00A0, w.data());
}

PictBuilder& PictBuilder::longComment(uint16_t kind, const std::string& data) {
    platform::BinaryWriter w;
    w.writeUInt16(kind);
    w.writeUInt16(uint16_t(data.size()));
    w.writeBytes(data);
    return op(0x00A1, w.data());
}

PictBuilder& PictBuilder::bitmap(uint16_t opcode, const PictBitmap& b) {
    // Opcodes 0x9A and above are the direct forms, which begin with a base address field.
    const bool direct = opcode >= 0x9A;
    platform::BinaryWriter w;
    if (direct) w.writeUInt32(0x000000FF);  // base address
    // A set high bit marks a pixmap. A plain bitmap leaves it clear and carries neither pixmap
    // fields nor a colour table.
    w.writeUInt16(uint16_t(rowBytesOf(b) | (b.plainBitMap ? 0 : 0x8000)));
    writeRect(w, b.bounds);
    if (!b.plainBitMap) writePixMapFields(w, b);
    if (!b.plainBitMap && !direct) writeColorTable(w, b);
    writeRect(w, b.src);
    writeRect(w, b.dst);
    w.writeUInt16(0);  // source copy
    // Odd opcodes carry the mask region bytes before the rows.
    if (opcode & 1) w.writeBytes(b.mask);
    for (int y = 0; y < heightOf(b.bounds); ++y) w.writeBytes(storedRow(opcode, b, y));
    return op(opcode, w.data());
}

PictBuilder& PictBuilder::pixPat(uint16_t opcode, const PictBitmap& pattern) {
    platform::BinaryWriter w;
    w.writeUInt16(1);  // full-colour pattern
    w.writeBytes(std::string(8, '\x55'));  // its black-and-white stand-in
    w.writeUInt16(uint16_t(rowBytesOf(pattern) | 0x8000));
    writeRect(w, pattern.bounds);
    writePixMapFields(w, pattern);
    writeColorTable(w, pattern);
    // Pattern rows are stored as opcode 0x98 stores them, so rows of eight bytes or more are
    // packed.
    for (int y = 0; y < heightOf(pattern.bounds); ++y) w.writeBytes(storedRow(0x98, pattern, y));
    return op(opcode, w.data());
}

std::string PictBuilder::end() const {
    // Working on a copy keeps end() const and leaves the builder free to take further opcodes. The
    // size field holds the low 16 bits of the total length.
    PictBuilder done = *this;
    done.opcode(0x00FF);
    done.out_[0] = char(done.out_.size() >> 8);
    done.out_[1] = char(done.out_.size());
    return done.out_;
}

std::string pictOfPixels(int width, int height, const std::vector<uint32_t>& pixels) {
    PictRect frame{0, 0, height, width};
    PictBitmap b;
    b.bounds = b.src = b.dst = frame;
    b.pixelSize = 32;
    b.pixels = pixels;
    // This is a single 32-bit direct bitmap covering the whole frame, with one source and
    // destination.
    return PictBuilder(2, frame).bitmap(0x9A, b).end();
}

std::string resourceFork(const std::vector<ResourceEntry>& resources) {
    // Resource data starts at byte 256; the bytes between the header and it are zero.
    constexpr uint32_t kDataOffset = 256;
    std::vector<std::string> types;
    std::map<std::string, std::vector<std::pair<int, uint32_t>>> refs;  // id, data offset
    platform::BinaryWriter data;
    for (const ResourceEntry& r : resources) {
        // Types keep the order in which they are first seen, while refs groups the ids and offsets
        // of each type.
        if (!refs.count(r.type)) types.push_back(r.type);
        // Offsets count from the start of resource data. Each resource is stored as a four-byte
        // length followed by its bytes.
        refs[r.type].push_back({r.id, uint32_t(data.data().size())});
        data.writeUInt32(uint32_t(r.data.size()));
        data.writeBytes(r.data);
    }

    platform::BinaryWriter typeList, refLists;
    // Both the type count and each per-type count are stored minus one.
    typeList.writeUInt16(uint16_t(types.size() - 1));
    // Reference list offsets count from the type list: 2 count bytes plus 8 per type, so two types
    // put the first list at 18.
    const size_t refStart = 2 + 8 * types.size();
    for (const std::string& t : types) {
        typeList.writeBytes(t);
        typeList.writeUInt16(uint16_t(refs[t].size() - 1));
        typeList.writeUInt16(uint16_t(refStart + refLists.data().size()));
        for (auto [id, offset] : refs[t]) {
            refLists.writeInt16(int16_t(id));
            refLists.writeUInt16(0xFFFF);  // no name
            // With an attribute byte of zero, the 32-bit field equals the 24-bit offset whenever
            // that offset is below 2^24.
            refLists.writeUInt32(offset);  // attributes 0, then the 24-bit offset
            refLists.writeUInt32(0);
        }
    }
    // The 28 bytes are the 16-byte header copy, a 4-byte handle, two 2-byte fields, and the two
    // 2-byte list offsets.
    const uint32_t mapLength = uint32_t(28 + typeList.data().size() + refLists.data().size());
    platform::BinaryWriter header;
    header.writeUInt32(kDataOffset);
    header.writeUInt32(kDataOffset + uint32_t(data.data().size()));
    header.writeUInt32(uint32_t(data.data().size()));
    header.writeUInt32(mapLength);

    platform::BinaryWriter map;
    map.writeBytes(header.data());
    map.writeUInt32(0);   // handle
    map.writeUInt16(0);   // file reference
    map.writeUInt16(0);   // attributes
    map.writeUInt16(28);  // type list offset
    // Pointing the name list at the map's end leaves it empty.
    map.writeUInt16(uint16_t(mapLength));  // name list: empty, at the end
    map.writeBytes(typeList.data());
    map.writeBytes(refLists.data());

    std::string fork = header.data();
    // The same 16-byte header opens the fork and is repeated at the start of the map.
    fork.resize(kDataOffset, '\0');
    return fork + data.data() + map.data();
}

std::string appleDouble(const std::string& fork) {
    platform::BinaryWriter w;
    // The header is 26 bytes: magic, version, 16 filler bytes and an entry count of 2. Two 12-byte
    // entries follow, so Finder information starts at 50 and, being 32 bytes long, puts the fork
    // at 82.
    w.writeUInt32(0x00051607);
    w.writeUInt32(0x00020000);
    w.writeBytes("Mac OS X        ");
    w.writeUInt16(2);
    w.writeUInt32(9);  // Finder information
    w.writeUInt32(50);
    w.writeUInt32(32);
    w.writeUInt32(2);  // resource fork
    w.writeUInt32(82);
    w.writeUInt32(uint32_t(fork.size()));
    w.writeBytes(std::string(32, '\0'));
    w.writeBytes(fork);
    return w.take();
}

} // namespace testsupport
