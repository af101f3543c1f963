#include "dataeditor/datafile.h"

#include "dataeditor/datafilereader.h"
#include "dataeditor/datafilewriter.h"

#include <functional>

namespace dataeditor {

namespace {

using Record = DataFileReader::Record;

// The common road of both list files: header check, then every record up to
// the end of the file, each non-empty text handed to addRow. Rows are only
// replaced once the header is accepted.
template <typename Row>
LoadStatus loadRecords(const platform::FolderItem& file, DataKind kind, std::vector<Row>& rows,
                       const platform::CancelToken* cancel, const std::function<Row(std::string&&)>& makeRow) {
    std::optional<DataFileReader> in = DataFileReader::open(file, kind);
    if (!in) return LoadStatus::CannotOpen;
    if (!in->readHeader()) return LoadStatus::WrongFile;
    std::vector<Row> read;
    LoadStatus status = LoadStatus::Loaded;
    while (!in->atEnd()) {
        std::string text;
        const Record r = in->readText(text);
        if (r == Record::Truncated) break;
        if (r == Record::Ok && !text.empty()) read.push_back(makeRow(std::move(text)));
        platform::Yield();
        if (cancel && cancel->cancelled()) {
            status = LoadStatus::Cancelled;
            break;
        }
    }
    rows = std::move(read);
    return status;
}

// Every record is checked before the file is touched: a text the length
// byte cannot hold would corrupt every record after it.
// recordOf puts the row's record text into text, or answers false for a row
// that is not stored; tooLong names the row's text that did not fit.
template <typename Row>
WriteResult writeRecords(const platform::FolderItem& file, DataKind kind, const std::vector<Row>& rows,
                         const std::string& mode, const std::function<bool(const Row&, std::string&)>& recordOf,
                         const std::function<WriteResult(size_t, const Row&)>& tooLong) {
    DataFileWriter out(kind);
    // The records' size first, so that the file's bytes are laid out in one
    // block that never moves.
    std::string text;
    size_t bytes = 0;
    for (const Row& row : rows)
        if (recordOf(row, text)) bytes += DataFileWriter::RecordBytes(text.size());
    out.reserve(bytes);
    for (size_t i = 0; i < rows.size(); ++i)
        if (recordOf(rows[i], text) && !out.writeText(text)) return tooLong(i, rows[i]);
    int error = 0;
    if (!out.commit(file, mode, &error)) return WriteResult::failed(error);
    return {};
}

} // namespace

void WordRecord(const WordRow& row, std::string& out) { out.assign(row.item).append(1, '\t').append(row.tag); }

std::string WordRecord(const WordRow& row) {
    std::string out;
    WordRecord(row, out);
    return out;
}

WordRow SplitWordRecord(std::string text) {
    WordRow row;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) {
        row.item = std::move(text);
        return row;
    }
    const size_t second = text.find('\t', tab + 1);
    row.tag = text.substr(tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1);
    // The item keeps the record's own bytes.
    text.resize(tab);
    row.item = std::move(text);
    return row;
}

LoadStatus LoadCkid(const platform::FolderItem& file, std::vector<std::string>& rows,
                    const platform::CancelToken* cancel) {
    return loadRecords<std::string>(file, DataKind::Ckid, rows, cancel,
                                    [](std::string&& text) { return std::move(text); });
}

LoadStatus LoadWord(const platform::FolderItem& file, std::vector<WordRow>& rows,
                    const platform::CancelToken* cancel) {
    return loadRecords<WordRow>(file, DataKind::Word, rows, cancel,
                                [](std::string&& text) { return SplitWordRecord(std::move(text)); });
}

WriteResult WriteCkid(const platform::FolderItem& file, const std::vector<std::string>& rows,
                      const std::string& mode) {
    return writeRecords<std::string>(file, DataKind::Ckid, rows, mode,
                                     [](const std::string& row, std::string& text) {
                                         text = row;
                                         return !row.empty();  // empty items are not stored
                                     },
                                     [](size_t i, const std::string& row) {
                                         return WriteResult::tooLong(i, TooLongField::Item, row);
                                     });
}

WriteResult WriteWord(const platform::FolderItem& file, const std::vector<WordRow>& rows,
                      const std::string& mode) {
    return writeRecords<WordRow>(file, DataKind::Word, rows, mode,
                                 [](const WordRow& row, std::string& text) {
                                     WordRecord(row, text);
                                     return true;
                                 },
                                 [](size_t i, const WordRow& row) {
                                     // Item and tag share the record: both are named, unless one is empty.
                                     if (row.item.empty()) return WriteResult::tooLong(i, TooLongField::Tag, row.tag);
                                     if (row.tag.empty()) return WriteResult::tooLong(i, TooLongField::Item, row.item);
                                     return WriteResult::tooLong(i, TooLongField::ItemAndTag, row.item, row.tag);
                                 });
}

} // namespace dataeditor
