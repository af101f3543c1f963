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
#include <string_view>
#include <vector>

#include "platform/volume.h"

namespace docshared {

// The framework's text-to-number reading: the number the text begins with
// (after leading spaces and tabs: an optional sign, digits, an optional
// fraction and exponent), 0 when it begins with none. Never fails.
double TextToNumber(std::string_view text);
// The same, truncated toward zero to an integer (clamped to the int64 range).
int64_t TextToInteger(std::string_view text);
// A double truncated toward zero to an integer; NaN gives 0, values beyond
// the int64 range are clamped.
int64_t TruncateToInteger(double value);

// Field n (from 1) of a text split at a separator: the text between the
// (n-1)-th and the n-th separator; empty when there are fewer fields.
std::string NthField(std::string_view text, std::string_view separator, int64_t n);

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

// The "header" entry shared by card and board documents: two enciphered
// PStrings, the description "kind:second:mark" and the password ("no" when
// the document has none).
struct ContainerHeader {
    std::string description;
    std::string password;

    // The first field, "card" or "board".
    std::string kind() const { return NthField(description, ":", 1); }
    // Whether the first field names that kind (letter case aside, as labels
    // are compared).
    bool isKind(std::string_view k) const;
    // True when the third field is "enigma": the page or item texts are
    // stored enciphered with the preference key.
    bool enigma() const;
    // The password "no" stands for none (letter case aside, as passwords
    // are compared).
    bool hasPassword() const;
};
// Reads the header entry; nothing when it does not open.
std::optional<ContainerHeader> ReadContainerHeader(const platform::VolumeEntry& entry);

// The styled-text byte string with the line ends inside each run's text
// unified to LF (CR LF and lone CR). The flags, size, colour and font name
// of a run are left alone, whatever bytes they hold; a record cut short at
// the end is kept as it is. `changed` tells whether anything changed.
std::string UnifyRunLineEnds(std::string_view styleData, bool& changed);

} // namespace docshared
