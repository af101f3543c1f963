#include "dataeditor/wizdmodel.h"

#include "shell/prefrecords.h"

#include <algorithm>

namespace dataeditor {

namespace {

bool isRow(const WizdRows& rows, int64_t i) { return i >= 0 && static_cast<size_t>(i) < rows.size(); }

auto at(WizdRows& rows, int64_t i) { return rows.begin() + static_cast<std::ptrdiff_t>(i); }

// A number in a hidden cell: decimal text, any fraction cut off.
int64_t numberOf(const std::string& text) { return shell::PrefNumberFromText(text); }

// The fields of an answer reference "q:j"; fewer or more when damaged.
std::vector<std::string> referenceFields(const std::string& link) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t colon; (colon = link.find(':', from)) != std::string::npos; from = colon + 1)
        fields.push_back(link.substr(from, colon - from));
    fields.push_back(link.substr(from));
    return fields;
}

WizdQuestion* entry(WizdModel& model, int64_t q) {
    return q >= 0 && static_cast<size_t>(q) < model.items.size() ? &model.items[static_cast<size_t>(q)] : nullptr;
}
const WizdQuestion* entry(const WizdModel& model, int64_t q) { return entry(const_cast<WizdModel&>(model), q); }

// The first row after row that is no answer row: the next question row or
// the end of the rows.
int64_t endOfAnswers(const WizdRows& rows, int64_t row) {
    int64_t i = row + 1;
    while (isRow(rows, i) && !rows[static_cast<size_t>(i)].isQuestion()) ++i;
    return i;
}

// The question row above an answer row, found after the move.
bool leavesItsQuestion(const WizdRows& rows, int64_t newPos, int64_t src) {
    WizdRows after = rows;
    const WizdRow moved = after[static_cast<size_t>(src)];
    after.erase(at(after, src));
    after.insert(at(after, newPos), moved);
    const int64_t p = WizdGetParentRow(after, newPos);
    return p < 0 || after[static_cast<size_t>(p)].link != referenceFields(moved.link)[0];
}

// Whether the question row src, dropped at newPos, would stand above answer
// rows of another question, which would then seem to be its own.
bool splitsAnswers(const WizdRows& rows, int64_t newPos, int64_t src) {
    WizdRows after = rows;
    const WizdRow moved = after[static_cast<size_t>(src)];
    after.erase(at(after, src));
    if (!isRow(after, newPos)) return false;
    const WizdRow& below = after[static_cast<size_t>(newPos)];
    return !below.isQuestion() && referenceFields(below.link)[0] != moved.link;
}

} // namespace

int64_t WriteWizdEmax(const WizdModel& model) { return static_cast<int64_t>(model.items.size()); }

std::vector<std::pair<size_t, const WizdQuestion*>> WizdQuestionsInRowOrder(const WizdModel& model,
                                                                            const WizdRows& rows) {
    std::vector<std::pair<size_t, const WizdQuestion*>> order;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].isQuestion())
            if (const WizdQuestion* q = entry(model, numberOf(rows[i].link))) order.emplace_back(i, q);
    return order;
}

WizdRows WizdInitListBox(const WizdModel& model) {
    WizdRows rows;
    rows.reserve(model.items.size());
    for (size_t q = 0; q < model.items.size(); ++q)
        rows.push_back({model.items[q].quest, "", std::to_string(q), kWizdCollapsed});
    return rows;
}

void WizdExpRow(const WizdModel& model, WizdRows& rows, int64_t row) {
    if (!isRow(rows, row)) return;
    const int64_t q = numberOf(rows[static_cast<size_t>(row)].link);
    const WizdQuestion* question = entry(model, q);
    if (!question) return;
    WizdRows answers;
    for (size_t j = 1; j <= question->answers.size(); ++j) {
        const WizdAnswer& a = question->answers[j - 1];
        answers.push_back({a.disp, a.ans, std::to_string(q) + ":" + std::to_string(j), ""});
    }
    rows.insert(at(rows, row + 1), answers.begin(), answers.end());
}

void WizdExpandRow(const WizdModel& model, WizdRows& rows, int64_t row) {
    if (!isRow(rows, row)) return;
    WizdCollapseRow(rows, row);  // a row is never expanded twice over
    rows[static_cast<size_t>(row)].mark = kWizdExpanded;
    WizdExpRow(model, rows, row);
}

void WizdCollapseRow(WizdRows& rows, int64_t row) {
    if (!isRow(rows, row)) return;
    rows[static_cast<size_t>(row)].mark = kWizdCollapsed;
    rows.erase(at(rows, row + 1), at(rows, endOfAnswers(rows, row)));
}

int64_t WizdGetParentRow(const WizdRows& rows, int64_t row) {
    for (int64_t i = std::min<int64_t>(row, static_cast<int64_t>(rows.size())) - 1; i >= 0; --i)
        if (rows[static_cast<size_t>(i)].isQuestion()) return i;
    return -1;
}

bool WizdMoveDifferentQ(const WizdRows& rows, int64_t newPos, int64_t src) {
    const int64_t p = WizdGetParentRow(rows, newPos);
    if (p < 0) return true;
    return !isRow(rows, src) ||
           rows[static_cast<size_t>(p)].link != referenceFields(rows[static_cast<size_t>(src)].link)[0];
}

int64_t WizdRemoveRowAns(WizdRows& rows, int64_t newPos, int64_t src, const std::string& number) {
    int64_t removed = 0;
    // Removed from the last row up, so an index compared with newPos is
    // still the row's index in the list that newPos counts in. Only rows
    // above the moved one shift it: normally all of them when it moved down
    // past its answers, none when it moved up.
    (void)src;
    for (int64_t i = static_cast<int64_t>(rows.size()) - 1; i >= 0; --i) {
        const std::vector<std::string> f = referenceFields(rows[static_cast<size_t>(i)].link);
        if (f.size() == 2 && f[0] == number) {
            rows.erase(at(rows, i));
            if (i < newPos) ++removed;
        }
    }
    return newPos - removed;
}

void WizdRemakeDictAns(WizdModel& model, WizdRows& rows, int64_t row) {
    const int64_t p = WizdGetParentRow(rows, row);
    if (p < 0) return;  // no question above: nothing to renumber
    WizdQuestion* question = entry(model, numberOf(rows[static_cast<size_t>(p)].link));
    if (!question) return;
    question->answers.clear();
    for (int64_t i = p + 1; i < endOfAnswers(rows, p); ++i)
        question->answers.push_back({rows[static_cast<size_t>(i)].text, rows[static_cast<size_t>(i)].body});
    WizdExpandRow(model, rows, p);
}

void WizdRemoveDictQue(WizdModel& model, int64_t q) {
    if (!entry(model, q)) return;
    model.items.erase(model.items.begin() + static_cast<std::ptrdiff_t>(q));
}

bool WizdDeleteRow(WizdModel& model, WizdRows& rows, int64_t s) {
    if (!isRow(rows, s)) return false;
    if (!rows[static_cast<size_t>(s)].isQuestion()) {
        rows.erase(at(rows, s));
        WizdRemakeDictAns(model, rows, s);
        return true;
    }
    const int64_t q = numberOf(rows[static_cast<size_t>(s)].link);
    rows.erase(at(rows, s), at(rows, endOfAnswers(rows, s)));
    WizdRemoveDictQue(model, q);
    // Every row goes on naming its own entry.
    for (WizdRow& r : rows) {
        std::vector<std::string> f = referenceFields(r.link);
        const int64_t n = numberOf(f[0]);
        if (n <= q) continue;
        f[0] = std::to_string(n - 1);
        r.link = f[0];
        for (size_t i = 1; i < f.size(); ++i) r.link += ":" + f[i];
    }
    return true;
}

int64_t WizdAddQuestion(WizdModel& model, WizdRows& rows, int64_t s) {
    if (!isRow(rows, s)) return -1;
    // Below the answers that follow s: those of an expanded question, or the
    // rest of a selected answer's question.
    const int64_t place = endOfAnswers(rows, s);
    rows.insert(at(rows, place), WizdRow{"", "", std::to_string(model.items.size()), kWizdCollapsed});
    model.items.push_back({});
    return place;
}

int64_t WizdAddAnswer(WizdModel& model, WizdRows& rows, int64_t s) {
    if (!isRow(rows, s)) return -1;
    if (rows[static_cast<size_t>(s)].mark == kWizdCollapsed) WizdExpandRow(model, rows, s);
    const int64_t p = WizdGetParentRow(rows, s + 1);
    if (p < 0) return -1;
    const int64_t q = numberOf(rows[static_cast<size_t>(p)].link);
    WizdQuestion* question = entry(model, q);
    if (!question) return -1;
    question->answers.push_back({});
    rows.insert(at(rows, s + 1), WizdRow{"", "", std::to_string(q) + ":" + std::to_string(question->answers.size()), ""});
    WizdRemakeDictAns(model, rows, s + 1);
    return s + 1;
}

bool WizdStoreCell(WizdModel& model, WizdRows& rows, int64_t row, int column, const std::string& text) {
    if (!isRow(rows, row)) return true;
    WizdRow& r = rows[static_cast<size_t>(row)];
    (column == 0 ? r.text : r.body) = text;
    if (r.isQuestion()) {
        if (WizdQuestion* question = entry(model, numberOf(r.link)); question && column == 0) question->quest = r.text;
        return true;
    }
    const std::vector<std::string> f = referenceFields(r.link);
    WizdQuestion* question = f.size() == 2 ? entry(model, numberOf(f[0])) : nullptr;
    const int64_t j = f.size() == 2 ? numberOf(f[1]) : 0;
    if (!question || j < 1 || static_cast<size_t>(j) > question->answers.size()) return true;
    WizdAnswer& a = question->answers[static_cast<size_t>(j - 1)];
    if (column == 0) a.disp = r.text;
    else a.ans = r.body;
    return true;
}

WizdMove WizdMoveRow(WizdModel& model, WizdRows& rows, int64_t src, int64_t newPos, int64_t parent) {
    if (!isRow(rows, src) || newPos < 0 || static_cast<size_t>(newPos) >= rows.size()) return WizdMove::NotMoved;
    const WizdRow moved = rows[static_cast<size_t>(src)];
    if (moved.isQuestion() && (parent != -1 || splitsAnswers(rows, newPos, src))) return WizdMove::QuestionIntoAnswers;
    // The question above the drop is looked for before the row is taken out
    // and again after it is put back: just below the next question row, only
    // the second finds that the answer would change question.
    if (!moved.isQuestion() && (WizdMoveDifferentQ(rows, newPos, src) || leavesItsQuestion(rows, newPos, src)))
        return WizdMove::AnswerAcrossQuestions;

    rows.erase(at(rows, src));
    rows.insert(at(rows, newPos), moved);
    if (!moved.isQuestion()) {
        WizdRemakeDictAns(model, rows, newPos);
    } else if (moved.mark == kWizdExpanded) {
        // Its answer rows stayed behind: they are made anew below it.
        const int64_t now = WizdRemoveRowAns(rows, newPos, src, moved.link);
        WizdExpandRow(model, rows, now);
    }
    return WizdMove::Moved;
}

std::string WizdMoveMessage(WizdMove result) {
    switch (result) {
    case WizdMove::QuestionIntoAnswers: return "設問は答えには移動できません。";
    case WizdMove::AnswerAcrossQuestions: return "答えは設問を跨いで移動できません。";
    default: return "";
    }
}

} // namespace dataeditor
