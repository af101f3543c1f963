#pragma once
// Reading a data file record by record: the header record first, then the
// kind's records. A text record is one length byte n (0 to 255) followed by n
// characters of the preference cipher's pair form, which decode to n / 2
// plain bytes. The board-tag file also holds big-endian Int32 and Int16
// values between its records.
//
// The reader never trusts the file: a record or number that runs past the
// end of the data reads as "truncated" and ends the reading; a record whose
// characters are not a pair-form cipher text reads as "undecodable" and is
// passed over (the reader moves on to the next record). A count read from
// the file is the caller's to bound before it allocates: remaining() tells
// how many bytes are left (a text record takes at least 1, an Int16 2).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dataeditor/datakind.h"
#include "platform/binarystream.h"
#include "platform/files.h"

namespace dataeditor {

enum class DataForm { Current, Old };

class DataFileReader {
public:
    enum class Record {
        Ok,           // a record was read
        End,          // no data left: an empty text, as a read at the end gives
        Truncated,    // the length byte runs past the end of the data
        Undecodable,  // not a cipher text of the pair form; skipped
    };

    // The reader keeps its own copy of the bytes. key: the preference key
    // (Enigma::PrefKey()) unless a test says otherwise.
    explicit DataFileReader(std::string bytes, DataKind kind);
    DataFileReader(std::string bytes, DataKind kind, std::string key);

    // Reads the whole file; nothing when it is no plain file (through
    // links) or cannot be read.
    static std::optional<DataFileReader> open(const platform::FolderItem& file, DataKind kind);

    // Reads and checks the header record (letter case ignored): true for the
    // kind's current or old form, which form() then tells. A header record
    // that is missing, truncated or undecodable is no header.
    bool readHeader();
    DataForm form() const { return form_; }

    // The next text record, converted to UTF-8 by the form: current-form
    // bytes as they are; old-form bytes through TextEnco::gEncUTF8alt with
    // the fallback "Shift_JIS". out is "" unless the answer is Ok.
    Record readText(std::string& out);
    // The next record's plain bytes, never converted (decimal counts).
    Record readPlain(std::string& out);
    // The next record's number: decimal text truncated toward zero; text
    // that is no number gives 0.
    Record readNumber(int64_t& out);

    // Big-endian numbers; false (and 0) when the data ends first.
    bool readInt32(int32_t& out);
    bool readInt16(int16_t& out);

    // The last record read, as the file holds it (its length byte and
    // cipher text), until the next read; empty before the first.
    std::string_view lastRecord() const { return std::string_view(*bytes_).substr(last_, in_.position() - last_); }
    // The seed of the reader's key: a writer with the same seed makes the
    // same record of the same plain bytes.
    int64_t seed() const { return seed_; }

    bool atEnd() const { return in_.atEnd(); }
    size_t remaining() const { return in_.remaining(); }

private:
    // Whether n bytes are left; when not, the reader moves to the end.
    bool has(size_t n);

    std::shared_ptr<const std::string> bytes_;  // on the heap: the view survives a move
    int64_t seed_;  // the key's
    platform::BinaryReader in_;
    DataKind kind_;
    DataForm form_ = DataForm::Current;
    size_t last_ = 0;  // where the last record read starts
};

} // namespace dataeditor
