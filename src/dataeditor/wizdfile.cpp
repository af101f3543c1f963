#include "dataeditor/wizdfile.h"

#include "dataeditor/datafilereader.h"
#include "dataeditor/datafilewriter.h"
#include "platform/yield.h"

#include <optional>

namespace dataeditor {

namespace {

using Record = DataFileReader::Record;

// A record the counts call for. One that does not decode reads as an empty
// text (a count: 0) and keeps its place; one that is missing or runs past
// the end means the file is damaged.
bool readValue(DataFileReader& in, std::string& text) {
    const Record r = in.readText(text);
    return r == Record::Ok || r == Record::Undecodable;
}
bool readCount(DataFileReader& in, int64_t& n) {
    const Record r = in.readNumber(n);
    return r == Record::Ok || r == Record::Undecodable;
}

// Every record takes at least its length byte: a count of items of two
// records each is bounded by half the bytes left before anything is made.
bool fits(const DataFileReader& in, int64_t count) {
    return count <= static_cast<int64_t>(in.remaining() / 2);
}

std::optional<std::vector<WizdQuestion>> parseQuestions(DataFileReader& in) {
    int64_t n = 0;
    if (!readCount(in, n) || n < 0 || !fits(in, n)) return std::nullopt;
    std::vector<WizdQuestion> items(static_cast<size_t>(n));
    for (WizdQuestion& q : items) {
        int64_t m = 0;
        if (!readValue(in, q.quest) || !readCount(in, m) || !fits(in, m)) return std::nullopt;
        for (int64_t j = 1; j <= m; ++j) {
            WizdAnswer a;
            if (!readValue(in, a.disp) || !readValue(in, a.ans)) return std::nullopt;
            q.answers.push_back(std::move(a));
        }
        platform::Yield();
    }
    return items;
}

} // namespace

LoadStatus LoadWizd(const platform::FolderItem& file, WizdModel& model) {
    std::optional<DataFileReader> in = DataFileReader::open(file, DataKind::Wizd);
    if (!in) return LoadStatus::CannotOpen;
    if (!in->readHeader()) return LoadStatus::WrongFile;
    std::optional<std::vector<WizdQuestion>> items = parseQuestions(*in);
    if (!items) return LoadStatus::WrongFile;
    model.items = std::move(*items);
    model.max = WriteWizdEmax(model);
    return LoadStatus::Loaded;
}

WriteResult WriteWizd(const platform::FolderItem& file, const WizdModel& model, const WizdRows& rows,
                      const std::string& mode) {
    // The count in front of the blocks is theirs: the question count while
    // every question has its row.
    const auto order = WizdQuestionsInRowOrder(model, rows);
    DataFileWriter out(DataKind::Wizd);
    out.writeNumber(static_cast<int64_t>(order.size()));
    for (const auto& [row, question] : order) {
        if (!out.writeText(question->quest)) return WriteResult::tooLong(row, TooLongField::Question, question->quest);
        out.writeNumber(static_cast<int64_t>(question->answers.size()));
        for (size_t j = 0; j < question->answers.size(); ++j) {
            const WizdAnswer& a = question->answers[j];
            const int64_t number = static_cast<int64_t>(j + 1);
            if (!out.writeText(a.disp)) return WriteResult::tooLong(row, TooLongField::Choice, a.disp, {}, number);
            if (!out.writeText(a.ans)) return WriteResult::tooLong(row, TooLongField::Body, a.ans, {}, number);
        }
    }
    int error = 0;
    if (!out.commit(file, mode, &error)) return WriteResult::failed(error);
    return {};
}

} // namespace dataeditor
