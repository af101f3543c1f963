#include "pictdecoder.h"

#include "packbits.h"
#include "pictregion.h"
#include "platform/binarystream.h"

#include <array>
#include <span>
#include <vector>

namespace pict {

namespace {

constexpr uint16_t kOpClip = 0x0001;
constexpr uint16_t kOpEndPic = 0x00FF;
constexpr size_t kHeaderSize = 10;  // size word and frame

// Data lengths of the opcodes below 0x30 that are stepped over; the negative
// ones say how the length is found.
constexpr int kLengthWord = -1;    // a length word, then that many bytes
constexpr int kVersion = -2;       // the version: one byte in version 1, a word in version 2
constexpr int kPixPat = -3;        // a pixel pattern
constexpr int kText1 = -4;         // one byte, then a counted text
constexpr int kText2 = -5;         // a word, then a counted text
constexpr int kText4 = -6;         // a point, then a counted text
constexpr int kRegion = -7;        // a region
constexpr std::array<int, 0x30> kLowLengths = {
    // 0x00..0x0F: clip, patterns, text settings, pen, origin, colours
    0, kRegion, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,
    // 0x10..0x1F: text ratio, version, pixel patterns, colours, highlighting
    8, kVersion, kPixPat, kPixPat, kPixPat, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,
    // 0x20..0x2F: lines, reserved, texts, font name and other counted data
    8, 4, 6, 2, kLengthWord, kLengthWord, kLengthWord, kLengthWord, kText4, kText1, kText1, kText2,
    kLengthWord, kLengthWord, kLengthWord, kLengthWord};
// Shapes 0x30..0x6F in groups of eight: rect, same rect, round rect, same,
// oval, same, arc, same arc.
constexpr std::array<int, 8> kShapeLengths = {8, 0, 8, 0, 8, 0, 12, 4};

// How the pixels of one row lie once unpacked.
enum class Layout { Indexed, Rgb555, Xrgb, Rgb, Planar };
// How one row is stored.
enum class Packing { Raw, Bytes, Words };

struct PixMap {
    int rowBytes = 0;
    QdRect bounds;
    bool isPixMap = false;
    int packType = 0;
    int pixelSize = 1;
    int cmpCount = 1;
    std::array<Rgb, 256> palette{};  // black where the colour table says nothing
};

struct RowFormat {
    Layout layout = Layout::Indexed;
    Packing packing = Packing::Raw;
    size_t length = 0;       // bytes of one unpacked row
    bool wordCount = false;  // packed rows count their bytes in a word
};

uint8_t expand5(unsigned v) { return uint8_t((v << 3) | (v >> 2)); }

Rgb pixelAt(const PixMap& pm, const RowFormat& f, const std::vector<uint8_t>& row, int x) {
    const size_t ux = size_t(x);
    switch (f.layout) {
    case Layout::Indexed: {
        size_t bit = ux * size_t(pm.pixelSize);
        int shift = 8 - pm.pixelSize - int(bit & 7);
        return pm.palette[(row[bit >> 3] >> shift) & ((1 << pm.pixelSize) - 1)];
    }
    case Layout::Rgb555: {
        unsigned v = unsigned(row[2 * ux]) << 8 | row[2 * ux + 1];
        return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31)};
    }
    case Layout::Xrgb:
        return {row[4 * ux + 1], row[4 * ux + 2], row[4 * ux + 3]};
    case Layout::Rgb:
        return {row[3 * ux], row[3 * ux + 1], row[3 * ux + 2]};
    case Layout::Planar: {
        // One plane per component; with four, alpha comes first.
        size_t w = size_t(pm.bounds.width());
        size_t red = size_t(pm.cmpCount - 3) * w;
        return {row[red + ux], row[red + w + ux], row[red + 2 * w + ux]};
    }
    }
    return {};
}

class Decoder {
public:
    Decoder(std::string_view data, WorkBudget& budget) : data_(data), r_(data), budget_(budget) {}
    Result run();

private:
    bool fail(const std::string& why) {
        if (why_.empty()) why_ = why;
        return false;
    }
    std::optional<RowFormat> refuse(const std::string& why) {
        fail(why);
        return std::nullopt;
    }
    bool readHeader();
    bool step();
    bool dispatch(uint16_t op);
    bool skipOpcode(uint16_t op);
    bool skipLow(uint16_t op);
    bool skip(size_t n);
    bool skipCounted(size_t lengthBytes);
    bool skipText(size_t prefix);
    bool skipShape();
    bool skipPixPat();
    bool readClip();
    bool readRegion(const std::string& what, PictRegion& out);
    bool readBits(uint16_t op);
    bool readPixMap(PixMap& pm, bool direct);
    bool checkPixMap(const PixMap& pm, bool direct);
    bool readColorTable(PixMap& pm);
    std::optional<RowFormat> rowFormat(const PixMap& pm, bool packedOp);
    bool readRow(const RowFormat& f, bool wanted, std::vector<uint8_t>& row);
    bool copyRows(const PixMap& pm, const RowFormat& f, const QdRect& src, const QdRect& dst,
                  const PictRegion& mask);
    bool drawRow(const PixMap& pm, const RowFormat& f, const std::vector<uint8_t>& row,
                 const std::vector<int>& columns, const QdRect& target, int y, const PictRegion& mask);

    std::string_view data_;
    platform::BinaryReader r_;
    WorkBudget& budget_;
    int version_ = 0;
    QdRect frame_;
    std::optional<RgbImage> canvas_;
    PictRegion clip_ = PictRegion::everything();
    bool ended_ = false;
    std::string why_;
};

Result Decoder::run() {
    if (readHeader())
        while (!ended_ && step()) {
        }
    Result res;
    if (ended_)
        res.image = std::move(canvas_);
    else
        res.why = why_;
    return res;
}

bool Decoder::readHeader() {
    std::optional<QdRect> frame = readFrame(data_, why_);
    if (!frame) return false;
    frame_ = *frame;
    r_.setPosition(kHeaderSize);
    std::string_view v = data_.substr(kHeaderSize);
    if (v.substr(0, 2) == std::string_view("\x11\x01", 2)) {
        version_ = 1;
        r_.setPosition(kHeaderSize + 2);
    } else if (v.substr(0, 4) == std::string_view("\x00\x11\x02\xFF", 4)) {
        version_ = 2;
        r_.setPosition(kHeaderSize + 4);
    } else {
        return fail("not a version 1 or 2 picture");
    }
    if (!budget_.take(int64_t(frame_.width()) * frame_.height())) return fail("the pictures take too much work");
    canvas_.emplace(frame_.width(), frame_.height());
    return true;
}

bool Decoder::step() {
    const size_t before = r_.position();
    // Version 2 opcodes start on even offsets from the picture's start.
    if (version_ == 2 && (r_.position() & 1)) r_.setPosition(r_.position() + 1);
    uint16_t op = version_ == 1 ? r_.readUInt8() : r_.readUInt16();
    if (r_.failed()) return fail("picture ends before its end opcode");
    // An opcode whose data ends early may stop without a reason of its own.
    if (!dispatch(op) || r_.failed()) return fail("picture data cut short");
    if (r_.position() <= before) return fail("opcode makes no progress");
    return true;
}

bool Decoder::dispatch(uint16_t op) {
    if (op == kOpEndPic) {
        ended_ = true;
        return true;
    }
    if (op == kOpClip) return readClip();
    bool bitmapOp = (op >= 0x90 && op <= 0x91) || (op >= 0x98 && op <= 0x9B);
    return bitmapOp ? readBits(op) : skipOpcode(op);
}

bool Decoder::skipOpcode(uint16_t op) {
    if (op >= 0x8100) return skipCounted(4);
    if (op >= 0x8000) return true;
    if (op >= 0x0100) return skip(size_t(op >> 8) * 2);  // the header opcode 0x0C00 among them
    if (op >= 0xD0) return skipCounted(4);
    if (op >= 0xB0) return true;
    if (op >= 0xA2) return skipCounted(2);
    if (op == 0xA1) return skip(2) && skipCounted(2);  // long comment: kind, counted data
    if (op == 0xA0) return skip(2);                     // short comment: kind
    if (op >= 0x90) return skipCounted(2);              // reserved among the bitmap opcodes
    if (op >= 0x70) return (op & 8) ? true : skipShape();  // polygons and regions, or their "same" forms
    if (op >= 0x30) return skip(size_t(kShapeLengths[size_t(op - 0x30) >> 3]));
    return skipLow(op);
}

bool Decoder::skipLow(uint16_t op) {
    int len = kLowLengths[op];
    switch (len) {
    case kLengthWord: return skipCounted(2);
    case kVersion: return skip(version_ == 1 ? 1 : 2);
    case kPixPat: return skipPixPat();
    case kText1: return skipText(1);
    case kText2: return skipText(2);
    case kText4: return skipText(4);
    case kRegion: return skipShape();
    default: return skip(size_t(len));
    }
}

bool Decoder::skip(size_t n) {
    if (n > r_.remaining()) return fail("picture data cut short");
    r_.setPosition(r_.position() + n);
    return true;
}

bool Decoder::skipCounted(size_t lengthBytes) {
    size_t n = lengthBytes == 2 ? r_.readUInt16() : r_.readUInt32();
    return !r_.failed() && skip(n);
}

bool Decoder::skipText(size_t prefix) {
    if (!skip(prefix)) return false;
    size_t n = r_.readUInt8();
    return !r_.failed() && skip(n);
}

// Polygons and regions start with their size, which counts the size word.
bool Decoder::skipShape() {
    size_t size = r_.readUInt16();
    if (r_.failed()) return false;
    if (size < kHeaderSize) return fail("shape size too small");
    return skip(size - 2);
}

bool Decoder::skipPixPat() {
    uint16_t type = r_.readUInt16();
    if (!skip(8)) return false;                 // the old-style pattern
    if (type == 2) return skip(6);              // dither pattern: its colour
    if (type != 1) return !r_.failed();
    PixMap pm;
    if (!readPixMap(pm, false) || (pm.isPixMap && !readColorTable(pm))) return false;
    std::optional<RowFormat> f = rowFormat(pm, true);
    if (!f) return false;
    std::vector<uint8_t> row;
    for (int i = 0; i < pm.bounds.height(); ++i)
        if (!readRow(*f, false, row)) return false;
    return true;
}

bool Decoder::readClip() { return readRegion("clip ", clip_); }

// A region with inversion points becomes a mask of its bounds inside the
// frame, a byte a point. That work is taken from the budget before the mask
// is made: a picture that sets one large region over and over would
// otherwise cost far more than its size, and a fork may hold many of them.
bool Decoder::readRegion(const std::string& what, PictRegion& out) {
    platform::BinaryReader peek = r_;
    const uint16_t size = peek.readUInt16();
    const QdRect inside = readRect(peek).intersected(frame_);
    const bool rectangular = size == kHeaderSize;  // its size word and bounds alone
    if (!peek.failed() && !rectangular && !inside.isEmpty() &&
        !budget_.take(int64_t(inside.width()) * inside.height()))
        return fail("the pictures take too much work");
    std::string why;
    std::optional<PictRegion> g = PictRegion::read(r_, frame_, why);
    if (!g) return fail(what + why);
    out = std::move(*g);
    return true;
}

bool Decoder::readBits(uint16_t op) {
    const bool direct = op >= 0x9A;
    const bool packedOp = op >= 0x98;
    const bool masked = op & 1;
    if (direct && !skip(4)) return false;  // base address
    PixMap pm;
    if (!readPixMap(pm, direct)) return false;
    if (pm.isPixMap && !direct && !readColorTable(pm)) return false;
    std::optional<RowFormat> f = rowFormat(pm, packedOp);
    if (!f) return false;
    QdRect src = readRect(r_);
    QdRect dst = readRect(r_);
    r_.readUInt16();  // transfer mode
    if (r_.failed()) return fail("bitmap header cut short");
    PictRegion mask = PictRegion::everything();
    if (masked && !readRegion("mask ", mask)) return false;
    return copyRows(pm, *f, src, dst, mask);
}

bool Decoder::readPixMap(PixMap& pm, bool direct) {
    uint16_t rowBytes = r_.readUInt16();
    pm.isPixMap = rowBytes & 0x8000;
    pm.rowBytes = rowBytes & 0x3FFF;
    pm.bounds = readRect(r_);
    if (pm.isPixMap) {
        r_.readUInt16();  // version
        pm.packType = r_.readUInt16();
        r_.readUInt32();  // packed size
        r_.readUInt32();  // resolutions
        r_.readUInt32();
        r_.readUInt16();  // pixel type
        pm.pixelSize = r_.readUInt16();
        pm.cmpCount = r_.readUInt16();
        r_.readUInt16();  // component size
        r_.readUInt32();  // plane bytes, colour table handle, reserved
        r_.readUInt32();
        r_.readUInt32();
    } else {
        pm.palette[0] = {0xFF, 0xFF, 0xFF};
    }
    if (r_.failed()) return fail("bitmap header cut short");
    return checkPixMap(pm, direct);
}

bool Decoder::checkPixMap(const PixMap& pm, bool direct) {
    const QdRect& b = pm.bounds;
    if (b.isEmpty()) return fail("bitmap without pixels");
    if (b.width() > kMaxSide || b.height() > kMaxSide || int64_t(b.width()) * b.height() > kMaxPixels)
        return fail("bitmap too large");
    if (direct && !pm.isPixMap) return fail("direct pixels without a pixel map");
    const int s = pm.pixelSize;
    bool sizeOk = direct ? (s == 16 || s == 32) : (s == 1 || s == 2 || s == 4 || s == 8);
    if (!sizeOk) return fail("unsupported pixel size " + std::to_string(s));
    if (s == 32 && pm.cmpCount != 3 && pm.cmpCount != 4) return fail("unsupported component count");
    return true;
}

bool Decoder::readColorTable(PixMap& pm) {
    r_.readUInt32();  // seed
    bool device = r_.readUInt16() & 0x8000;  // entries in order, their values unused
    size_t count = size_t(r_.readUInt16()) + 1;
    if (r_.failed()) return fail("colour table cut short");
    if (count > pm.palette.size()) return fail("colour table too long");
    for (size_t i = 0; i < count; ++i) {
        size_t value = r_.readUInt16();
        Rgb c{uint8_t(r_.readUInt16() >> 8), uint8_t(r_.readUInt16() >> 8), uint8_t(r_.readUInt16() >> 8)};
        size_t index = device ? i : value;
        if (index < pm.palette.size()) pm.palette[index] = c;
    }
    return !r_.failed() || fail("colour table cut short");
}

std::optional<RowFormat> Decoder::rowFormat(const PixMap& pm, bool packedOp) {
    const size_t w = size_t(pm.bounds.width());
    const size_t rowBytes = size_t(pm.rowBytes);
    // Rows shorter than eight bytes are never packed.
    const bool runLength = packedOp && rowBytes >= 8;
    RowFormat f;
    f.wordCount = rowBytes > 250;
    f.length = rowBytes;
    f.packing = runLength ? Packing::Bytes : Packing::Raw;
    size_t needed = (w * size_t(pm.pixelSize) + 7) / 8;
    if (pm.pixelSize == 16) {
        f.layout = Layout::Rgb555;
        if (pm.packType == 0 || pm.packType == 3)
            f.packing = runLength ? Packing::Words : Packing::Raw;
        else if (pm.packType == 1)
            f.packing = Packing::Raw;
        else
            return refuse("unsupported packing");
    } else if (pm.pixelSize == 32) {
        f.layout = Layout::Xrgb;
        if ((pm.packType == 0 || pm.packType == 4) && runLength) {
            f.layout = Layout::Planar;
            f.length = size_t(pm.cmpCount) * w;
            needed = 0;
        } else if (pm.packType == 2) {
            f.layout = Layout::Rgb;
            f.packing = Packing::Raw;
            f.length = 3 * w;
            needed = 0;
        } else if (pm.packType <= 1 || pm.packType == 4) {
            f.packing = Packing::Raw;
        } else {
            return refuse("unsupported packing");
        }
    }
    if (rowBytes < needed) return refuse("row bytes too few for the bitmap's width");
    return f;
}

// Takes the next row; unpacks it only when it is drawn, so rows that are not
// cost nothing but their bytes.
bool Decoder::readRow(const RowFormat& f, bool wanted, std::vector<uint8_t>& row) {
    size_t n = f.length;
    if (f.packing != Packing::Raw) {
        n = f.wordCount ? r_.readUInt16() : r_.readUInt8();
        if (r_.failed()) return fail("pixel data cut short");
    }
    if (n > r_.remaining()) return fail("pixel data cut short");
    std::string_view bytes = data_.substr(r_.position(), n);
    r_.setPosition(r_.position() + n);
    if (!wanted) return true;
    if (!budget_.take(int64_t(f.length))) return fail("the pictures take too much work");
    row.assign(f.length, 0);
    if (f.packing == Packing::Raw) {
        std::copy(bytes.begin(), bytes.end(), row.begin());
        return true;
    }
    return packbits::unpack(bytes, row, f.packing == Packing::Words ? 2 : 1) || fail("packed row damaged");
}

// Source rows come in order and each destination row shows the source row
// its scaled position falls on, so rows are drawn as they are read.
bool Decoder::copyRows(const PixMap& pm, const RowFormat& f, const QdRect& src, const QdRect& dst,
                       const PictRegion& mask) {
    const QdRect target = dst.intersected(frame_);
    const bool draws = !src.isEmpty() && !target.isEmpty();
    auto sourceRow = [&](int y) { return src.top + int(int64_t(y - dst.top) * src.height() / dst.height()); };
    // The bitmap column each target column shows, or -1 outside the bitmap.
    std::vector<int> columns;
    for (int x = target.left; draws && x < target.right; ++x) {
        int sx = src.left + int(int64_t(x - dst.left) * src.width() / dst.width());
        columns.push_back(sx >= pm.bounds.left && sx < pm.bounds.right ? sx - pm.bounds.left : -1);
    }
    int y = target.top;
    std::vector<uint8_t> row;
    for (int i = 0; i < pm.bounds.height(); ++i) {
        const int sy = pm.bounds.top + i;
        while (draws && y < target.bottom && sourceRow(y) < sy) ++y;
        const bool wanted = draws && y < target.bottom && sourceRow(y) == sy;
        if (!readRow(f, wanted, row)) return false;
        for (; wanted && y < target.bottom && sourceRow(y) == sy; ++y)
            if (!drawRow(pm, f, row, columns, target, y, mask)) return false;
    }
    return true;
}

bool Decoder::drawRow(const PixMap& pm, const RowFormat& f, const std::vector<uint8_t>& row,
                      const std::vector<int>& columns, const QdRect& target, int y, const PictRegion& mask) {
    if (!budget_.take(target.width())) return fail("the pictures take too much work");
    for (int x = target.left; x < target.right; ++x) {
        int column = columns[size_t(x - target.left)];
        if (column < 0 || !clip_.contains(x, y) || !mask.contains(x, y)) continue;
        canvas_->set(x - frame_.left, y - frame_.top, pixelAt(pm, f, row, column));
    }
    return true;
}

} // namespace

std::optional<QdRect> readFrame(std::string_view data, std::string& why) {
    platform::BinaryReader r(data);
    r.readUInt16();  // size: only its low 16 bits, so of no use
    QdRect f = readRect(r);
    if (r.failed())
        why = "picture shorter than its header";
    else if (f.isEmpty())
        why = "picture frame is empty";
    else if (f.width() > kMaxSide || f.height() > kMaxSide || int64_t(f.width()) * f.height() > kMaxPixels)
        why = "picture frame too large (" + std::to_string(f.width()) + "x" + std::to_string(f.height()) + ")";
    else
        return f;
    return std::nullopt;
}

Result decode(std::string_view data, WorkBudget& budget) { return Decoder(data, budget).run(); }

} // namespace pict
