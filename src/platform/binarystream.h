#pragma once
// Binary streams over byte strings. Numbers are big-endian unless a stream is
// told otherwise. Reads never leave the data: a read past the end yields zero
// (or an empty string), sets the failed flag and moves the position to the end.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class ByteOrder { Big, Little };
inline constexpr ByteOrder kDefaultByteOrder = ByteOrder::Big;

class BinaryReader {
public:
    explicit BinaryReader(std::string_view data, ByteOrder order = kDefaultByteOrder)
        : data_(data), order_(order) {}
    // The reader keeps a view: a temporary string would leave it dangling.
    BinaryReader(std::string&&, ByteOrder = kDefaultByteOrder) = delete;

    uint8_t readUInt8();
    int8_t readInt8() { return static_cast<int8_t>(readUInt8()); }
    uint16_t readUInt16();
    int16_t readInt16() { return static_cast<int16_t>(readUInt16()); }
    uint32_t readUInt32();
    int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
    uint64_t readUInt64();
    int64_t readInt64() { return static_cast<int64_t>(readUInt64()); }
    double readDouble();
    float readFloat();
    // n bytes; a negative n or one beyond the data yields "" and fails.
    std::string readBytes(int64_t n);
    // A length byte followed by that many bytes.
    std::string readPString();
    // Bytes up to (not including) the next NUL; the NUL is consumed. Without a
    // NUL the rest of the data is returned and the reader fails.
    std::string readCString();

    size_t position() const { return pos_; }
    void setPosition(size_t p);
    size_t size() const { return data_.size(); }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    bool failed() const { return failed_; }
    ByteOrder byteOrder() const { return order_; }
    void setByteOrder(ByteOrder o) { order_ = o; }

private:
    bool take(size_t n, const char** out);
    uint64_t readUnsigned(size_t n);

    std::string_view data_;
    ByteOrder order_;
    size_t pos_ = 0;
    bool failed_ = false;
};

class BinaryWriter {
public:
    explicit BinaryWriter(ByteOrder order = kDefaultByteOrder) : order_(order) {}

    void writeUInt8(uint8_t v) { buf_.push_back(static_cast<char>(v)); }
    void writeInt8(int8_t v) { writeUInt8(static_cast<uint8_t>(v)); }
    void writeUInt16(uint16_t v) { writeUnsigned(v, 2); }
    void writeInt16(int16_t v) { writeUnsigned(static_cast<uint16_t>(v), 2); }
    void writeUInt32(uint32_t v) { writeUnsigned(v, 4); }
    void writeInt32(int32_t v) { writeUnsigned(static_cast<uint32_t>(v), 4); }
    void writeUInt64(uint64_t v) { writeUnsigned(v, 8); }
    void writeInt64(int64_t v) { writeUnsigned(static_cast<uint64_t>(v), 8); }
    void writeDouble(double v);
    void writeFloat(float v);
    void writeBytes(std::string_view b) { buf_.append(b.data(), b.size()); }
    // Length byte and bytes; false (and nothing written) when longer than 255.
    bool writePString(std::string_view s);
    void writeCString(std::string_view s) { writeBytes(s); writeUInt8(0); }

    const std::string& data() const { return buf_; }
    std::string take() { return std::move(buf_); }
    // Room for bytes in all, written without growing the buffer again.
    void reserve(size_t bytes) { buf_.reserve(bytes); }
    ByteOrder byteOrder() const { return order_; }

private:
    void writeUnsigned(uint64_t v, size_t n);
    std::string buf_;
    ByteOrder order_;
};

} // namespace platform
