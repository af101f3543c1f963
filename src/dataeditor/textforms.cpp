/*
 * Reads and writes the plain-text forms of the item list, word list and wizard. Reading goes
 * through ReadTextLines, which converts the bytes to UTF-8, drops a leading mark and unifies line
 * ends before splitting. The loaders then shape those lines into rows or questions and hand them
 * over only once the lines were read. Writing passes every text through HoldableText by way of a
 * RowTexts collector, which notes the rows that came out different. WriteTextLines then ends each
 * line with LF and creates the file typed as plain text.
 */
#include "dataeditor/textforms.h"

#include "foundation/filehelpers.h"
#include "foundation/textenco.h"
#include "platform/yield.h"
#include "shell/filetypes.h"
#include "shell/prefrecords.h"

#include <QString>

#include <algorithm>

namespace dataeditor {

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// The text with every line end a single LF.
std::string unifiedText(const std::string& bytes, const std::string& encoding) {
    std::string utf8 = TextEnco::gEncText(bytes, encoding, "UTF-8");
    // The lists hold valid UTF-8 only, whatever the file's bytes were.
    utf8 = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toStdString();
    // Only the three bytes at the very start go, after the conversion to UTF-8.
    if (utf8.starts_with(kByteOrderMark)) utf8.erase(0, 3);
    std::string text;
    Globals::gUnifyCRLF(utf8, text);
    return text;
}

// A count line of a wizard text. A count beyond the text's own line count
// cannot come from the text's blocks: it is taken as that line count, so a
// load never makes more than the text is long (a negative count reads as 0).
int64_t countOf(const std::string& line, size_t lineCount) {
    // With a text of 5 lines, "12" gives 5 and "-2" gives 0, so a count can never size a vector
    // beyond the text.
    return std::clamp<int64_t>(shell::PrefNumberFromText(line), 0, static_cast<int64_t>(lineCount));
}

// Lines taken in order; past the end every line is empty.
class LineCursor {
public:
    explicit LineCursor(const std::vector<std::string>& lines) : lines_(lines) {}
    // Past the end the index stops moving, so every later call also gives an empty string.
    std::string next() { return at_ < lines_.size() ? lines_[at_++] : std::string(); }

private:
    // A reference: the lines must outlive the cursor.
    const std::vector<std::string>& lines_;
    size_t at_ = 0;
};

// Collects the texts of one row (or question) as its kind's form writes
// them, and notes the row when any of them changed on the way.
class RowTexts {
public:
    RowTexts(DataKind kind, std::vector<size_t>* changed) : kind_(kind), changed_(changed) {}
    // The changed flag stays set across the row's texts until endRow, so one changed text marks
    // the whole row.
    std::string operator()(const std::string& text) {
        std::string out = HoldableText(kind_, text);
        changedRow_ = changedRow_ || out != text;
        return out;
    }
    // Ends the row numbered row.
    void endRow(size_t row) {
        // Each row is pushed at most once; with no changed vector, only the flag is reset.
        if (changedRow_ && changed_) changed_->push_back(row);
        changedRow_ = false;
    }

private:
    DataKind kind_;
    std::vector<size_t>* changed_;
    bool changedRow_ = false;
};

// The count line is the number of questions that have a row, not the model's question count. For
// two questions, the first with one answer, the lines are "2", Q1, "1", choice, body, Q2, "0".
std::vector<std::string> wizdLines(const WizdModel& model, const WizdRows& rows, std::vector<size_t>* changed) {
    const auto order = WizdQuestionsInRowOrder(model, rows);
    std::vector<std::string> lines{std::to_string(order.size())};
    RowTexts held(DataKind::Wizd, changed);
    size_t n = 0;
    for (const auto& [row, question] : order) {
        lines.push_back(held(question->quest));
        lines.push_back(std::to_string(question->answers.size()));
        for (const WizdAnswer& a : question->answers) {
            lines.push_back(held(a.disp));
            lines.push_back(held(a.ans));
        }
        // Questions are numbered by their place in row order, not by their row.
        held.endRow(n++);
    }
    return lines;
}

std::vector<WizdQuestion> wizdQuestions(const std::vector<std::string>& lines) {
    LineCursor in(lines);
    // For lines {"2", "Q", "1"}, two questions are made. The first is "Q" with one answer whose
    // choice and body read empty past the end; the second has empty text and 0 answers.
    std::vector<WizdQuestion> items(static_cast<size_t>(countOf(in.next(), lines.size())));
    for (WizdQuestion& q : items) {
        q.quest = in.next();
        q.answers.resize(static_cast<size_t>(countOf(in.next(), lines.size())));
        for (WizdAnswer& a : q.answers) {
            a.disp = in.next();
            a.ans = in.next();
        }
        platform::Yield();
    }
    return items;
}

} // namespace

// Only these two kinds keep a TAB; every other kind turns one into a space.
bool CellKeepsTab(DataKind kind) { return kind == DataKind::Ckid || kind == DataKind::Wizd; }

QString HoldableCellText(DataKind kind, const QString& text) {
    const bool keepTab = CellKeepsTab(kind);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // "a\r\nb" gives "a b", while "a\r\rb" gives "a  b", since each lone CR is a space of its
        // own.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // CR LF: one space, at the LF
        const bool refused = c == u'\r' || c == u'\n' || (c == u'\t' && !keepTab);
        out += refused ? QChar(u' ') : c;
    }
    return out;
}

// Most texts hold nothing to change: they pass without a conversion.
std::string HoldableText(DataKind kind, const std::string& text) {
    const bool keepTab = CellKeepsTab(kind);
    // It tests the same characters that HoldableCellText replaces, so a clean text comes back
    // equal and RowTexts does not mark it.
    const bool clean = std::none_of(text.begin(), text.end(), [keepTab](char c) {
        return c == '\r' || c == '\n' || (c == '\t' && !keepTab);
    });
    if (clean) return text;
    return HoldableCellText(kind, QString::fromStdString(text)).toStdString();
}

std::optional<std::vector<std::string>> ReadTextLines(const platform::FolderItem& file, const std::string& encoding,
                                                      const std::string* bytesRead) {
    std::optional<std::string> bytes;
    // The file is read only when no bytes were given. The pointer then refers to the local copy,
    // which lives until the function returns; a failed read leaves it null.
    if (!bytesRead && !file.isNull() && file.isRegularFile() && (bytes = platform::readFile(file))) bytesRead = &*bytes;
    if (!bytesRead) return std::nullopt;
    const std::string text = unifiedText(*bytesRead, encoding);
    std::vector<std::string> lines;
    size_t from = 0;
    // "a\nb\n" and "a\nb" both give {"a", "b"}, while "" and "\n" both give one empty line.
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    if (from < text.size() || lines.empty()) lines.push_back(text.substr(from));
    return lines;
}

bool WriteTextLines(const platform::FolderItem& file, const std::vector<std::string>& lines, int* error) {
    std::string out;
    // The last line gets its LF too; no lines write an empty file.
    for (const std::string& line : lines) out += line + "\n";
    // With no plain-text type known, the file is created with an empty type name.
    const std::string typeName = FileTypes::TextPlain() ? FileTypes::TextPlain()->Name : std::string();
    return FileTypes::CreateBinaryFile(file, typeName, out, error);
}

bool WriteCkidText(const platform::FolderItem& file, const std::vector<std::string>& rows, int* error,
                   std::vector<size_t>* changed) {
    std::vector<std::string> lines;
    RowTexts held(DataKind::Ckid, changed);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Empty items are not written, so a load of the file has fewer rows. Each written row
        // still reports its own list index.
        if (rows[r].empty()) continue;
        lines.push_back(held(rows[r]));
        held.endRow(r);
    }
    return WriteTextLines(file, lines, error);
}

bool WriteWordText(const platform::FolderItem& file, const std::vector<WordRow>& rows, int* error,
                   std::vector<size_t>* changed) {
    std::vector<std::string> lines;
    RowTexts held(DataKind::Word, changed);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Both texts are held as word-list texts, so a TAB inside one becomes a space and the
        // record's separator stays the only TAB.
        lines.push_back(WordRecord({held(rows[r].item), held(rows[r].tag)}));
        held.endRow(r);
    }
    return WriteTextLines(file, lines, error);
}

bool WriteWizdText(const platform::FolderItem& file, const WizdModel& model, const WizdRows& rows, int* error,
                   std::vector<size_t>* changed) {
    return WriteTextLines(file, wizdLines(model, rows, changed), error);
}

LoadStatus LoadCkidText(const platform::FolderItem& file, const std::string& encoding,
                        std::vector<std::string>& rows, const std::string* bytesRead) {
    std::optional<std::vector<std::string>> lines = ReadTextLines(file, encoding, bytesRead);
    if (!lines) return LoadStatus::CannotOpen;
    // The caller's rows are replaced only here, after the lines were read.
    rows = std::move(*lines);
    return LoadStatus::Loaded;
}

LoadStatus LoadWordText(const platform::FolderItem& file, const std::string& encoding, std::vector<WordRow>& rows,
                        const std::string* bytesRead) {
    std::optional<std::vector<std::string>> lines = ReadTextLines(file, encoding, bytesRead);
    if (!lines) return LoadStatus::CannotOpen;
    std::vector<WordRow> read;
    // The lines are moved into the split, and the new rows replace the old ones as a whole.
    for (std::string& line : *lines) read.push_back(SplitWordRecord(std::move(line)));
    rows = std::move(read);
    return LoadStatus::Loaded;
}

LoadStatus LoadWizdText(const platform::FolderItem& file, const std::string& encoding, WizdModel& model,
                        const std::string* bytesRead) {
    const std::optional<std::vector<std::string>> lines = ReadTextLines(file, encoding, bytesRead);
    if (!lines) return LoadStatus::CannotOpen;
    // The items are replaced first, so WriteWizdEmax works on the questions just read.
    model.items = wizdQuestions(*lines);
    model.max = WriteWizdEmax(model);
    return LoadStatus::Loaded;
}

std::string TextImportTitle(const platform::FolderItem& item) {
    std::string body, extension;
    // Only the body is kept; the extension is dropped.
    Globals::gExtractBodyAndExtn(item.name(), body, extension);
    return body;
}

} // namespace dataeditor
