/*
 * Implements the byte-order-aware reader and writer. Every fixed-width read goes through take(),
 * which either hands out a pointer into the view and advances, or fails by jumping to the end and
 * setting the failed flag, so later reads keep yielding zero. The writer appends to the string it
 * owns, laying each number out in the stream's byte order.
 */
#include "platform/binarystream.h"

#include <bit>
#include <cstring>

namespace platform {

// Compares n with remaining() rather than computing pos_ + n, so a huge n cannot wrap around.
bool BinaryReader::take(size_t n, const char** out) {
    if (n > remaining()) {
        pos_ = data_.size();
        failed_ = true;
        return false;
    }
    *out = data_.data() + pos_;
    pos_ += n;
    return true;
}

// Builds the value most significant byte first: big order walks p forwards, little order
// backwards. For example, the bytes 01 02 read as 0x0102 big-endian and 0x0201 little-endian.
uint64_t BinaryReader::readUnsigned(size_t n) {
    const char* p = nullptr;
    if (!take(n, &p)) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t idx = order_ == ByteOrder::Big ? i : n - 1 - i;
        v = (v << 8) | static_cast<uint8_t>(p[idx]);
    }
    return v;
}

uint8_t BinaryReader::readUInt8() { return static_cast<uint8_t>(readUnsigned(1)); }
uint16_t BinaryReader::readUInt16() { return static_cast<uint16_t>(readUnsigned(2)); }
uint32_t BinaryReader::readUInt32() { return static_cast<uint32_t>(readUnsigned(4)); }
uint64_t BinaryReader::readUInt64() { return readUnsigned(8); }

double BinaryReader::readDouble() { return std::bit_cast<double>(readUInt64()); }
float BinaryReader::readFloat() { return std::bit_cast<float>(readUInt32()); }

std::string BinaryReader::readBytes(int64_t n) {
    if (n < 0) {
        failed_ = true;
        return {};
    }
    const char* p = nullptr;
    if (!take(static_cast<size_t>(n), &p)) return {};
    return std::string(p, static_cast<size_t>(n));
}

std::string BinaryReader::readPString() {
    if (atEnd()) {
        failed_ = true;
        return {};
    }
    // The length byte cannot fail here, since atEnd() was checked; a length beyond the remaining
    // data fails inside readBytes().
    return readBytes(readUInt8());
}

// The NUL search starts at pos_, so an empty result with the position moved by one means a NUL
// stood right at the current position.
std::string BinaryReader::readCString() {
    size_t end = data_.find('\0', pos_);
    if (end == std::string_view::npos) {
        std::string rest(data_.substr(pos_));
        pos_ = data_.size();
        failed_ = true;
        return rest;
    }
    std::string s(data_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return s;
}

void BinaryReader::setPosition(size_t p) {
    if (p > data_.size()) {
        p = data_.size();
        failed_ = true;
    }
    pos_ = p;
}

// Fills b from the lowest byte up, placing that byte last for big order and first for little
// order.
void BinaryWriter::writeUnsigned(uint64_t v, size_t n) {
    char b[8];
    for (size_t i = 0; i < n; ++i) {
        size_t idx = order_ == ByteOrder::Big ? n - 1 - i : i;
        b[idx] = static_cast<char>(v & 0xff);
        v >>= 8;
    }
    buf_.append(b, n);
}

void BinaryWriter::writeDouble(double v) { writeUInt64(std::bit_cast<uint64_t>(v)); }
void BinaryWriter::writeFloat(float v) { writeUInt32(std::bit_cast<uint32_t>(v)); }

bool BinaryWriter::writePString(std::string_view s) {
    // The length must fit the single length byte; nothing is appended on refusal.
    if (s.size() > 255) return false;
    writeUInt8(static_cast<uint8_t>(s.size()));
    writeBytes(s);
    return true;
}

} // namespace platform
