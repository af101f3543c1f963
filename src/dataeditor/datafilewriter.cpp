#include "dataeditor/datafilewriter.h"

#include "foundation/enigma.h"
#include "platform/binarystream.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "shell/filetypes.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace dataeditor {

bool IsSaveMode(const std::string& mode) { return platform::EqualsCI(mode, "save"); }

DataFileWriter::DataFileWriter(DataKind kind) : DataFileWriter(kind, Enigma::PrefKey()) {}

DataFileWriter::DataFileWriter(DataKind kind, std::string key) : seed_(Enigma::Initialize(key)) {
    writeText(CurrentHeader(kind));
}

// The record's room is made at once and its cipher text encoded straight
// into it.
bool DataFileWriter::writeText(std::string_view text) {
    if (text.size() > kMaxRecordBytes) return refuse();
    const size_t at = out_.size();
    last_ = at;
    out_.resize(at + RecordBytes(text.size()));
    out_[at] = static_cast<char>(2 * text.size());
    Enigma::EncodeInto(text, seed_, out_.data() + at + 1);
    return true;
}

bool DataFileWriter::writeText(QStringView first, char separator, QStringView second) {
    // A UTF-8 text is never shorter than its UTF-16 one: a longer one is
    // refused unconverted, and one that fits is converted here.
    const size_t units = size_t(first.size()) + 1 + size_t(second.size());
    if (units > kMaxRecordBytes) return refuse();
    char text[3 * kMaxRecordBytes];
    size_t size = platform::Utf8Into(text, first);
    text[size++] = separator;
    size += platform::Utf8Into(text + size, second);
    return writeText(std::string_view(text, size));
}

bool DataFileWriter::refuse() {
    failed_ = true;
    return false;
}

bool DataFileWriter::writeNumber(int64_t value) { return writeText(std::to_string(value)); }

void DataFileWriter::writeInt32(int32_t value) {
    platform::BinaryWriter number;
    number.writeInt32(value);
    out_ += number.data();
}

void DataFileWriter::writeInt16(int16_t value) {
    platform::BinaryWriter number;
    number.writeInt16(value);
    out_ += number.data();
}

bool DataFileWriter::commit(const platform::FolderItem& file, const std::string& mode, int* error) const {
    if (error) *error = 0;
    if (failed_ || file.isNull()) return false;
    // Replacing works through the folder's permission, not the file's: a
    // file the user may not change is refused here, as the system would
    // refuse writing into it.
    if (file.exists() && !platform::userMayWrite(file)) {
        if (error) *error = EACCES;
        return false;
    }
    // The atomic replace carries the old file's attributes, among them its
    // type and creator, over to the new one; a shorter file leaves no tail.
    if (IsSaveMode(mode) && file.isRegularFile()) {
        // A rewrite in place goes through a link to the file it names
        // instead of putting a plain file in the link's place.
        std::error_code ec;
        const std::filesystem::path target = file.isLink() ? std::filesystem::canonical(file.path(), ec) : file.path();
        return platform::writeFileAtomic(ec ? file : platform::FolderItem(target), out_, error);
    }
    return FileTypes::CreateBinaryFile(file, "PrefFile", out_, error);
}

} // namespace dataeditor
