#pragma once
// The item-list ("ckid") and word-list ("word") files, read into and written
// from plain rows; the window puts the rows into its lists.
//
// The loaders show no message: they answer what happened, and the window
// shows WrongFileMessage(kind) for WrongFile (and its own message for
// CannotOpen). On WrongFile and CannotOpen the rows are left as they were; on
// Loaded and Cancelled they are replaced by what was read.
//
// Damaged files load what is sound: a record that runs past the end of the
// file ends the reading, a record that does not decode is skipped.
#include <QStringView>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dataeditor/datakind.h"
#include "dataeditor/writeresult.h"
#include "platform/files.h"
#include "platform/yield.h"

namespace dataeditor {

// One row of the word list: the item and its tag. Stored as item, TAB, tag.
struct WordRow {
    std::string item, tag;
    bool operator==(const WordRow&) const = default;
};

// A stored word-list line: the item, TAB, the tag.
std::string WordRecord(const WordRow& row);
// The same line put into out, whose room is kept for the next.
void WordRecord(const WordRow& row, std::string& out);
// A line split at TABs: the item before the first (the whole line when it
// has none), the tag between the first and the second; the rest is dropped.
WordRow SplitWordRecord(std::string text);

enum class LoadStatus {
    Loaded,      // header accepted, every sound record read
    WrongFile,   // the header is not the kind's (or does not decode)
    CannotOpen,  // the file cannot be read
    Cancelled,   // the token was set: the rows read so far are kept
};

// Item list: one row per non-empty record, in file order.
LoadStatus LoadCkid(const platform::FolderItem& file, std::vector<std::string>& rows,
                    const platform::CancelToken* cancel = nullptr);
// Word list: one row per non-empty record; the record is split at TABs into
// the item (before the first), the tag (between the first and the second);
// text after a second TAB is dropped.
LoadStatus LoadWord(const platform::FolderItem& file, std::vector<WordRow>& rows,
                    const platform::CancelToken* cancel = nullptr);
// The records of a word file as read, one for each row LoadWord gave: a
// row's record is there where a save of the row's texts, unchanged, writes
// it byte for byte as it stands (the current form, one TAB), and empty
// elsewhere. A row kept as QStrings writes it only where both texts read
// back as they are (platform::ReadsBackAsIs).
struct WordRecordsRead {
    int64_t seed = 0;  // of the key they were read with (DataFileWriter::seed)
    std::string bytes;  // the records kept, one after another
    std::vector<size_t> ends;  // where row i's record ends in bytes (it starts where row i - 1's ends)
    std::string_view record(size_t i) const {
        const size_t start = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(start, ends[i] - start);
    }
};
LoadStatus LoadWord(const platform::FolderItem& file, std::vector<WordRow>& rows, WordRecordsRead& records,
                    const platform::CancelToken* cancel = nullptr);

// Writes the current form ("ckid3", UTF-8 texts). Empty rows are not stored.
// Every row is checked before anything is written. Mode as in
// DataFileWriter::commit: "save" keeps the existing file's type and creator,
// any other mode creates a "PrefFile".
WriteResult WriteCkid(const platform::FolderItem& file, const std::vector<std::string>& rows,
                      const std::string& mode);
// Writes the current form ("word3"): every row, empty ones as a lone TAB.
WriteResult WriteWord(const platform::FolderItem& file, const std::vector<WordRow>& rows,
                      const std::string& mode);
// Row i of a word list that a writer takes one row at a time (a list's
// cells): its item and tag, valid until the next call.
using WordCellsAt = std::function<void(size_t i, QStringView& item, QStringView& tag)>;
// Records of rows kept from an earlier save while the rows' cells stay as
// they were (a list's rows keep them), so that a save of rows unchanged
// since takes each record as it was made instead of making it again.
class WordRecordsKept {
public:
    virtual ~WordRecordsKept() = default;
    // Row i's record as the writer made it with the key of seed; empty when
    // none is kept for that key.
    virtual std::string_view record(size_t i, int64_t seed) const = 0;
    // Keeps row i's record, just made from its cells with the key of seed.
    virtual void keep(size_t i, int64_t seed, std::string_view record) = 0;
};
// The same for the `count` rows cellsAt gives, each converted to UTF-8
// (as QString::toUtf8 converts) as its record is written: no copy of the
// rows made first. With kept, a row's kept record is written as it is, and
// every record made is handed to it to keep.
WriteResult WriteWord(const platform::FolderItem& file, size_t count, const WordCellsAt& cellsAt,
                      const std::string& mode, WordRecordsKept* kept = nullptr);

} // namespace dataeditor
