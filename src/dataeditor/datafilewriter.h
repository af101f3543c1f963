#pragma once
// Writing a data file: the writer collects the header record in the current
// form and the kind's records in memory, and commit() replaces the file in
// one step. Nothing reaches the disk before commit(), so a caller that finds
// a value too long can drop the writer and leave the file as it was.
#include <QStringView>

#include <cstdint>
#include <string>
#include <string_view>

#include "dataeditor/datakind.h"
#include "platform/files.h"

namespace dataeditor {

// The longest plain text of one record: its cipher text (two characters a
// byte) must fit the one-byte length.
inline constexpr size_t kMaxRecordBytes = 127;

class DataFileWriter {
public:
    // Starts with the kind's current-form header record ("ckid3" ...). key:
    // the preference key (Enigma::PrefKey()) unless a test says otherwise.
    explicit DataFileWriter(DataKind kind);
    DataFileWriter(DataKind kind, std::string key);

    // One text record. A text over kMaxRecordBytes is refused: false, nothing
    // written, and the writer counts as failed.
    bool writeText(std::string_view text);
    // One text record of two texts joined by a separator byte (a word
    // list's item TAB tag), converted to UTF-8 as QString::toUtf8 converts
    // into a buffer of the record's own and enciphered from there; refused
    // as writeText refuses a text too long.
    bool writeText(QStringView first, char separator, QStringView second);
    // A record this writer made before, with the same key (seed()), as it
    // was made: its length byte and cipher text.
    void writeRecord(std::string_view record) {
        last_ = out_.size();
        out_.append(record);
    }
    // The last text record written, as writeRecord takes it.
    std::string_view lastRecord() const { return std::string_view(out_).substr(last_); }
    // The seed of the writer's key: records made with another key differ.
    int64_t seed() const { return seed_; }
    // A number as a decimal text record.
    bool writeNumber(int64_t value);
    // The bytes the text record of a plain text of size bytes takes.
    static constexpr size_t RecordBytes(size_t size) { return 1 + 2 * size; }
    // Room for bytes more, so that a writer that knows its size grows once.
    void reserve(size_t bytes) { out_.reserve(out_.size() + bytes); }
    // Big-endian numbers between records.
    void writeInt32(int32_t value);
    void writeInt16(int16_t value);

    bool failed() const { return failed_; }
    const std::string& data() const { return out_; }

    // Replaces the file with the collected bytes, atomically (a failure
    // leaves the old file whole). Mode "save" (letter case ignored) rewrites
    // an existing file (through a link, the file it names) and keeps its
    // Mac type and creator; any other mode,
    // and "save" of a file that no longer exists, creates the file with the
    // type "PrefFile". False, and the file untouched, when the writer has
    // failed, the file is one the user may not change (platform::userMayWrite)
    // or the write fails. error, when given, receives the cause as a system
    // error number: EACCES for a file the user may not change, the failed
    // write's own number, 0 when the writer has failed or there is no file.
    bool commit(const platform::FolderItem& file, const std::string& mode, int* error = nullptr) const;

private:
    // A text too long: nothing written, and the writer counts as failed.
    bool refuse();

    int64_t seed_;  // the key's
    std::string out_;
    size_t last_ = 0;  // where the last text record starts
    bool failed_ = false;
};

// Whether mode asks for a rewrite of the existing file.
bool IsSaveMode(const std::string& mode);

} // namespace dataeditor
