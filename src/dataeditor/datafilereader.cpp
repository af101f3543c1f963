/*
 * Turns a file's bytes into a sequence of deciphered records. The constructors keep the bytes on
 * the heap and derive the cipher seed from the key. Every record read goes through readPlain,
 * which takes a length byte, slices that many cipher characters from the shared buffer and decodes
 * them with the seed. readHeader must come first, because the form it sets decides whether
 * readText converts old-form text. Records and fixed-size numbers share the has check: a shortfall
 * moves the stream to its end, so every later read answers End or false.
 */
#include "dataeditor/datafilereader.h"

#include "foundation/enigma.h"
#include "foundation/textenco.h"
#include "platform/text.h"
#include "shell/prefrecords.h"

namespace dataeditor {

DataFileReader::DataFileReader(std::string bytes, DataKind kind)
    : DataFileReader(std::move(bytes), kind, Enigma::PrefKey()) {}

// The stream views *bytes_, so bytes_ must be initialised before in_; the member declaration order
// gives exactly that.
DataFileReader::DataFileReader(std::string bytes, DataKind kind, std::string key)
    : bytes_(std::make_shared<const std::string>(std::move(bytes))),
      seed_(Enigma::Initialize(key)),
      in_(std::string_view(*bytes_)),
      kind_(kind) {}

std::optional<DataFileReader> DataFileReader::open(const platform::FolderItem& file, DataKind kind) {
    // Only a plain file: a pipe or a device could keep the read waiting.
    if (!file.isRegularFile()) return std::nullopt;
    std::optional<std::string> bytes = platform::readFile(file);
    if (!bytes) return std::nullopt;
    return DataFileReader(std::move(*bytes), kind);
}

bool DataFileReader::readHeader() {
    std::string header;
    if (readPlain(header) != Record::Ok) return false;
    if (platform::EqualsCI(header, CurrentHeader(kind_))) form_ = DataForm::Current;
    else if (platform::EqualsCI(header, OldHeader(kind_))) form_ = DataForm::Old;
    else return false;
    return true;
}

DataFileReader::Record DataFileReader::readPlain(std::string& out) {
    out.clear();
    if (in_.atEnd()) return Record::End;
    // Taken before the length byte so lastRecord spans the length byte and cipher text; after a
    // truncated record it spans to the end of the data.
    last_ = in_.position();
    const uint8_t n = in_.readUInt8();
    if (!has(n)) return Record::Truncated;  // nothing after a broken length is trusted
    // A record is sound only when it is exactly the cipher text of its
    // plain bytes.
    const std::string_view cipher = std::string_view(*bytes_).substr(in_.position(), n);
    // The position moves past the cipher before decoding, so an undecodable record is skipped
    // instead of ending the reading.
    in_.setPosition(in_.position() + n);
    if (!Enigma::DecodeExact(cipher, seed_, out)) {
        out.clear();
        return Record::Undecodable;
    }
    return Record::Ok;
}

DataFileReader::Record DataFileReader::readText(std::string& out) {
    const Record r = readPlain(out);
    // Only an Ok old-form record is converted; End, Truncated and Undecodable keep out empty.
    if (r == Record::Ok && form_ == DataForm::Old) out = TextEnco::gEncUTF8alt(out, "Shift_JIS");
    return r;
}

DataFileReader::Record DataFileReader::readNumber(int64_t& out) {
    std::string text;
    const Record r = readPlain(text);
    // A failed read gives 0, the same as text that is no number.
    out = r == Record::Ok ? shell::PrefNumberFromText(text) : 0;
    return r;
}

bool DataFileReader::has(size_t n) {
    if (in_.remaining() >= n) return true;
    // Jumping to the end makes every later read see no data left.
    in_.setPosition(in_.size());
    return false;
}

bool DataFileReader::readInt32(int32_t& out) {
    const bool ok = has(4);
    out = ok ? in_.readInt32() : 0;
    return ok;
}

bool DataFileReader::readInt16(int16_t& out) {
    const bool ok = has(2);
    out = ok ? in_.readInt16() : 0;
    return ok;
}

} // namespace dataeditor
