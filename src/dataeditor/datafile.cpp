#include "dataeditor/datafile.h"

#include "dataeditor/datafilereader.h"
#include "dataeditor/datafilewriter.h"

#include <QString>

#include <functional>

namespace dataeditor {

namespace {

using Record = DataFileReader::Record;

// The common road of both list files: header check, then every record up to
// the end of the file, each non-empty text handed to makeRow with the reader
// (where its last record is the text's). Rows are only replaced once the
// header is accepted.
template <typename Row, typename MakeRow>
LoadStatus loadRecords(const platform::FolderItem& file, DataKind kind, std::vector<Row>& rows,
                       const platform::CancelToken* cancel, MakeRow makeRow) {
    std::optional<DataFileReader> in = DataFileReader::open(file, kind);
    if (!in) return LoadStatus::CannotOpen;
    if (!in->readHeader()) return LoadStatus::WrongFile;
    std::vector<Row> read;
    LoadStatus status = LoadStatus::Loaded;
    while (!in->atEnd()) {
        std::string text;
        const Record r = in->readText(text);
        if (r == Record::Truncated) break;
        if (r == Record::Ok && !text.empty()) read.push_back(makeRow(std::move(text), *in));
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
// byte cannot hold would corrupt every record after it. write(out, i)
// writes row i's record into out (nothing for a row that is not stored) and
// answers false when it is too long; tooLong(i) then names the row's text
// that did not fit. reserve: room for the records, taken at once so that
// the file's bytes are laid out in one block that never moves.
template <typename Write, typename TooLong>
WriteResult writeRecords(const platform::FolderItem& file, DataKind kind, size_t count, size_t reserve,
                         const std::string& mode, Write write, TooLong tooLong) {
    DataFileWriter out(kind);
    out.reserve(reserve);
    for (size_t i = 0; i < count; ++i)
        if (!write(out, i)) return tooLong(i);
    int error = 0;
    if (!out.commit(file, mode, &error)) return WriteResult::failed(error);
    return {};
}

// A word row whose record is too long, its texts named.
WriteResult wordTooLong(size_t i, const std::string& item, const std::string& tag) {
    // Item and tag share the record: both are named, unless one is empty.
    if (item.empty()) return WriteResult::tooLong(i, TooLongField::Tag, tag);
    if (tag.empty()) return WriteResult::tooLong(i, TooLongField::Item, item);
    return WriteResult::tooLong(i, TooLongField::ItemAndTag, item, tag);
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
                                    [](std::string&& text, const DataFileReader&) { return std::move(text); });
}

LoadStatus LoadWord(const platform::FolderItem& file, std::vector<WordRow>& rows,
                    const platform::CancelToken* cancel) {
    return loadRecords<WordRow>(file, DataKind::Word, rows, cancel, [](std::string&& text, const DataFileReader&) {
        return SplitWordRecord(std::move(text));
    });
}

LoadStatus LoadWord(const platform::FolderItem& file, std::vector<WordRow>& rows, WordRecordsRead& records,
                    const platform::CancelToken* cancel) {
    WordRecordsRead read;
    const LoadStatus status =
        loadRecords<WordRow>(file, DataKind::Word, rows, cancel, [&](std::string&& text, const DataFileReader& in) {
            if (read.ends.empty()) {
                read.seed = in.seed();
                read.bytes.reserve(in.lastRecord().size() + in.remaining());
            }
            // A save writes item, TAB, tag: a text of one TAB comes back.
            const size_t tab = text.find('\t');
            if (in.form() == DataForm::Current && tab != std::string::npos && text.find('\t', tab + 1) == std::string::npos)
                read.bytes.append(in.lastRecord());
            read.ends.push_back(read.bytes.size());
            return SplitWordRecord(std::move(text));
        });
    if (status == LoadStatus::Loaded || status == LoadStatus::Cancelled) records = std::move(read);
    return status;
}

WriteResult WriteCkid(const platform::FolderItem& file, const std::vector<std::string>& rows,
                      const std::string& mode) {
    size_t bytes = 0;
    for (const std::string& row : rows) bytes += DataFileWriter::RecordBytes(row.size());
    return writeRecords(
        file, DataKind::Ckid, rows.size(), bytes, mode,
        // Empty items are not stored.
        [&](DataFileWriter& out, size_t i) { return rows[i].empty() || out.writeText(rows[i]); },
        [&](size_t i) { return WriteResult::tooLong(i, TooLongField::Item, rows[i]); });
}

WriteResult WriteWord(const platform::FolderItem& file, const std::vector<WordRow>& rows,
                      const std::string& mode) {
    size_t bytes = 0;
    for (const WordRow& row : rows) bytes += DataFileWriter::RecordBytes(row.item.size() + 1 + row.tag.size());
    std::string text;
    return writeRecords(
        file, DataKind::Word, rows.size(), bytes, mode,
        [&](DataFileWriter& out, size_t i) {
            WordRecord(rows[i], text);
            return out.writeText(text);
        },
        [&](size_t i) { return wordTooLong(i, rows[i].item, rows[i].tag); });
}

WriteResult WriteWord(const platform::FolderItem& file, size_t count, const WordCellsAt& cellsAt,
                      const std::string& mode, WordRecordsKept* kept) {
    QStringView item, tag;
    // Room for every record at its longest: the rows' sizes are not known
    // before they are read.
    return writeRecords(
        file, DataKind::Word, count, count * DataFileWriter::RecordBytes(kMaxRecordBytes), mode,
        [&](DataFileWriter& out, size_t i) {
            if (kept) {
                if (const std::string_view record = kept->record(i, out.seed()); !record.empty()) {
                    out.writeRecord(record);
                    return true;
                }
            }
            cellsAt(i, item, tag);
            if (!out.writeText(item, '\t', tag)) return false;
            if (kept) kept->keep(i, out.seed(), out.lastRecord());
            return true;
        },
        [&](size_t i) {
            cellsAt(i, item, tag);
            return wordTooLong(i, item.toString().toStdString(), tag.toString().toStdString());
        });
}

} // namespace dataeditor
