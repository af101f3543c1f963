#pragma once
// Entries of the container variant of card and board documents. A container
// is a single-file virtual volume (platform/volume.h); its root folder holds
// named entries, each read front to back as a sequence of items:
//
//   Int32                       4-byte signed integer, big-endian
//   PString                     1 length byte (0 to 255), then the bytes
//   block                       Int32 byte count, then the bytes
//   enciphered PString          PString of a text in the shift cipher with
//                               the content key (Enigma::nDecode)
//   enciphered decimal PString  enciphered PString holding a decimal number
//   integer list                enciphered decimal count N, then N enciphered
//                               decimal PStrings
//   string list                 enciphered decimal count M, then M
//                               enciphered PStrings
//
// Entries carry no count and no end marker of their own, and the documents
// are written by another program, so the reader trusts nothing: a read past
// the end of an entry gives 0 or an empty text (and marks the stream as
// overrun), a negative count or length counts as 0, and every count or
// length is cut to what the bytes left in the entry can hold. Nothing
// outside the entry is ever read, and a damaged entry is read in time
// linear in its size.
//
// Shared by the card and the board documents.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/volume.h"

namespace docshared {

// The most values a preference list keeps, far beyond any list the notebook
// application writes: a damaged count costs memory in proportion to this,
// not to the entry's size.
inline constexpr int64_t kMaxListValues = 65536;

class EntryStream {
public:
    EntryStream() = default;
    explicit EntryStream(std::string data) : data_(std::move(data)) {}

    int32_t readInt32();
    std::string readPString();
    std::string readBlock();
    // Enciphered PString deciphered with the content key.
    std::string readEncipheredPString();
    // Enciphered decimal PString read as a number.
    double readEncipheredDecimal();
    // Count and values; the count is cut to the items the entry can hold
    // (each takes at least one byte), a negative count reads as 0. At most
    // kMaxListValues values are kept; the rest are read over, so that what
    // follows the list is read where it is stored.
    std::vector<int64_t> readIntegerList();
    std::vector<std::string> readStringList();
    // The values of such a list whose count was read already.
    std::vector<int64_t> readIntegers(int64_t count);
    std::vector<std::string> readStrings(int64_t count);
    // Reads over n enciphered PStrings (or to the end of the entry).
    void skipPStrings(int64_t n);

    // A count or length read from the entry, made safe: negative -> 0, and
    // at most what `remaining()` bytes can hold when each unit needs
    // `minUnitBytes` bytes (0 = no bound from the data), and at most
    // `ceiling` when one is given.
    int64_t boundCount(int64_t count, size_t minUnitBytes) const;
    int64_t boundCount(int64_t count, size_t minUnitBytes, int64_t ceiling) const;

    size_t size() const { return data_.size(); }
    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    // True once a read wanted more bytes than were left.
    bool overrun() const { return overrun_; }
    void markOverrun() { overrun_ = true; }
    const std::string& data() const { return data_; }

private:
    std::string take(size_t n);

    std::string data_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

// Opens an entry as a read-only stream: nothing when the reference is null
// or missing, names a folder, or cannot be read.
std::optional<EntryStream> OpenEntry(const platform::VolumeEntry& entry);

// Pads an integer array read from an integer list to its declared size with
// zeros; a longer array stays whole.
void PadToDeclaredSize(std::vector<int64_t>& values, size_t declaredSize);

} // namespace docshared
