#pragma once
// The record form of every preference file: enciphered preference items
// (one length byte), numbers (decimal text in an item) and preference blocks
// (32-bit signed length in the stream's default byte order), laid out as a
// header item, an integer section, a string section and, in the notebook
// application's files, a section of string pairs.
//
// Writers refuse a value that its record cannot hold (an item over 127
// bytes, a block over 3,839 bytes) instead of writing a wrapped length.
// Readers never trust the file: counts are clamped to the target arrays,
// reading stops at the end of the data or at a record that does not fit, and
// slots not read keep their previous values.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/binarystream.h"
#include "platform/files.h"

namespace shell {

// The folder "Quilmeret初期設定" in the user's Preferences folder, which holds
// the notebook application's preference files and the program's own.
platform::FolderItem PrefFolder();

// Why an existing settings file could not be read, in parentheses as a
// message adds it after the file's path: the cause from the one table, or
// that it is no plain file (a pipe, a device).
std::string ReadFailureNote(const platform::FolderItem& f);

// The largest settings file the program reads, far more than the notebook
// application or this program writes (tens of kilobytes): a larger one is
// damaged, and is refused before anything in it is held, so that reading a
// settings file stays within a fraction of a second and a few hundred
// megabytes whatever it holds.
inline constexpr size_t kSettingsFileMaxBytes = size_t{4} << 20;

// The bytes of a settings file, up to one byte past kSettingsFileMaxBytes
// (enough to tell that it is too large); nothing for one that is no plain
// file (a pipe or a device is never opened) or does not read.
std::optional<std::string> ReadPlainFile(const platform::FolderItem& f);

// Largest values the two record forms hold.
inline constexpr size_t kPrefItemMaxBytes = 127;
inline constexpr size_t kPrefBlockMaxBytes = 3839;

class PrefRecordWriter {
public:
    // key: the preference key (Enigma::PrefKey()) unless a test says otherwise.
    explicit PrefRecordWriter(std::string key);

    // Each answers false, writes nothing and marks the writer failed when the
    // value does not fit its record.
    bool writeItem(std::string_view value);
    bool writeNumber(int64_t value);
    bool writeBlock(std::string_view value);

    bool failed() const { return failed_; }
    const std::string& data() const { return out_.data(); }

private:
    std::string key_;
    platform::BinaryWriter out_;
    bool failed_ = false;
};

class PrefRecordReader {
public:
    // The reader keeps a view of data: keep it alive.
    PrefRecordReader(std::string_view data, std::string key);
    PrefRecordReader(std::string&&, std::string) = delete;

    // Each answers false, and leaves `out` alone, when the record runs past
    // the end of the data or its length is negative; the reader then stays
    // failed and every later read fails too.
    bool readItem(std::string& out);
    bool readNumber(int64_t& out);
    bool readBlock(std::string& out);

    bool failed() const { return failed_; }
    size_t remaining() const { return failed_ ? 0 : in_.remaining(); }

private:
    std::string key_;
    platform::BinaryReader in_;
    bool failed_ = false;
};

// The decimal number an item holds: a decimal (with optional sign, fraction
// and exponent) truncated toward zero and clamped to 64 bits; text that is no
// number gives 0.
int64_t PrefNumberFromText(std::string_view text);

// One preference file in memory.
struct PrefFileLayout {
    std::set<int> blockSlots;   // string slots stored as blocks
    bool hasPairs = false;      // the notebook application's files
};

struct PrefFileTargets {
    std::vector<int64_t>* ints = nullptr;
    std::vector<std::string>* strings = nullptr;
    std::vector<std::string>* pairs = nullptr;  // only with hasPairs
};

// What a read found, for the caller's treatment of the values it got.
struct PrefReadResult {
    std::string header;
    int64_t intCount = 0;     // as the file gave it
    int64_t stringCount = 0;
    int64_t pairCount = 0;
    size_t stringsRead = 0;   // string slots actually filled (from 0)
    size_t pairsRead = 0;     // pair entries actually filled (from 0)
    bool complete = false;    // every announced record was there
};

// Reads a whole preference file into the targets (see the header comment);
// data larger than kSettingsFileMaxBytes is refused before anything in it is
// read. Pairs: a count above 0 resizes the pair array to exactly twice the
// count (the count is first clamped to what the remaining data can hold,
// each item taking at least one byte).
PrefReadResult ReadPrefFile(std::string_view data, const PrefFileLayout& layout,
                            const PrefFileTargets& targets, const std::string& key);

// A rewrite of some string slots of a preference file that keeps every other
// byte as it stands: the records of the slots left alone, the counts, the
// pairs and anything after the last section are copied, not re-encoded.
struct PrefSlotRewrite {
    enum class Status {
        Done,     // data holds the new file
        Damaged,  // a record runs past the end of the file, or the file is
                  // larger than kSettingsFileMaxBytes: nothing is changed
        Unfit,    // a new value does not fit its record
    };
    Status status = Status::Damaged;
    std::string data;
};
// change is asked once for every string slot the file holds, with the slot
// and its deciphered value, and answers the new value, or nothing to keep the
// record as it is.
using PrefSlotChange = std::function<std::optional<std::string>(int slot, const std::string& value)>;
PrefSlotRewrite RewritePrefStrings(std::string_view data, const PrefFileLayout& layout, const std::string& key,
                                   const PrefSlotChange& change);

} // namespace shell
