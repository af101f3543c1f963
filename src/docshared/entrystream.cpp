/*
 * Reads an entry's bytes through one cursor, pos_, which only moves forward and never passes the
 * end. A read that wants more than remains takes what is left, sets the overrun flag and gives
 * zero or a short value. Counts taken from the data pass through boundCount so that lists stay
 * within the bytes left. readList keeps at most kMaxListValues values and reads over the rest as
 * PStrings.
 */
#include "docshared/entrystream.h"

#include <algorithm>

#include "docshared/numbertext.h"
#include "foundation/enigma.h"

namespace docshared {

std::string EntryStream::take(size_t n) {
    if (n > remaining()) {
        overrun_ = true;
        n = remaining();
    }
    std::string out = data_.substr(pos_, n);
    pos_ += n;
    return out;
}

int32_t EntryStream::readInt32() {
    if (remaining() < 4) {
        overrun_ = true;
        // A short Int32 uses up the bytes that remain, so the next read starts at the end.
        pos_ = data_.size();
        return 0;
    }
    uint32_t v = 0;
    // Big-endian: bytes 00 00 01 02 give 258. The cast afterwards makes FF FF FF FF read as -1.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(data_[pos_ + i]);
    pos_ += 4;
    return static_cast<int32_t>(v);
}

std::string EntryStream::readPString() {
    if (atEnd()) {
        overrun_ = true;
        return std::string();
    }
    size_t n = static_cast<uint8_t>(data_[pos_++]);
    return take(n);
}

std::string EntryStream::readBlock() {
    int64_t n = readInt32();
    // boundCount cuts an oversized count without a flag, so the overrun is recorded here first. A
    // negative count reads as 0.
    if (n > static_cast<int64_t>(remaining())) overrun_ = true;
    return take(static_cast<size_t>(boundCount(n, 1)));
}

std::string EntryStream::readEncipheredPString() {
    return Enigma::nDecode(readPString(), Enigma::ContentKey());
}

double EntryStream::readEncipheredDecimal() { return TextToNumber(readEncipheredPString()); }

int64_t EntryStream::boundCount(int64_t count, size_t minUnitBytes) const {
    if (count <= 0) return 0;
    if (minUnitBytes == 0) return count;
    int64_t most = static_cast<int64_t>(remaining() / minUnitBytes);
    // With 10 bytes left and 4-byte units, a count of 7 becomes 2.
    return count < most ? count : most;
}

int64_t EntryStream::boundCount(int64_t count, size_t minUnitBytes, int64_t ceiling) const {
    const int64_t n = boundCount(count, minUnitBytes);
    return n < ceiling ? n : ceiling;
}

void EntryStream::skipPStrings(int64_t n) {
    // No deciphering: only the length bytes matter.
    for (int64_t i = 0; i < n && !atEnd(); ++i) {
        const size_t length = static_cast<uint8_t>(data_[pos_++]);
        if (length > remaining()) overrun_ = true;
        pos_ += length < remaining() ? length : remaining();
    }
}

namespace {

// The values of a list whose count was just read, each read by `readOne`.
template <typename T, typename ReadOne>
std::vector<T> readList(EntryStream& s, int64_t stored, ReadOne readOne) {
    // Every item takes at least one byte: the list ends with the entry.
    const int64_t n = s.boundCount(stored, 1);
    const int64_t kept = n < kMaxListValues ? n : kMaxListValues;
    std::vector<T> values;
    values.reserve(static_cast<size_t>(kept));
    // Stops early at the end of the entry; a list left shorter than kept then marks the overrun.
    for (int64_t i = 0; i < kept && !s.atEnd(); ++i) values.push_back(readOne());
    if (static_cast<int64_t>(values.size()) < kept) s.markOverrun();
    // The n - kept values beyond the cap are read over, so the cursor ends after the whole stored
    // list.
    s.skipPStrings(n - kept);
    return values;
}

} // namespace

std::vector<int64_t> EntryStream::readIntegers(int64_t count) {
    return readList<int64_t>(*this, count, [this] { return TruncateToInteger(readEncipheredDecimal()); });
}

std::vector<std::string> EntryStream::readStrings(int64_t count) {
    return readList<std::string>(*this, count, [this] { return readEncipheredPString(); });
}

// The count is itself an enciphered decimal: 3.9 becomes 3, and NaN becomes 0.
std::vector<int64_t> EntryStream::readIntegerList() { return readIntegers(TruncateToInteger(readEncipheredDecimal())); }

std::vector<std::string> EntryStream::readStringList() { return readStrings(TruncateToInteger(readEncipheredDecimal())); }

std::optional<EntryStream> OpenEntry(const platform::VolumeEntry& entry) {
    if (!entry.exists() || entry.isFolder()) return std::nullopt;
    auto data = entry.read();
    if (!data) return std::nullopt;
    return EntryStream(std::move(*data));
}

void PadToDeclaredSize(std::vector<int64_t>& values, size_t declaredSize) {
    if (values.size() < declaredSize) values.resize(declaredSize, 0);
}

} // namespace docshared
