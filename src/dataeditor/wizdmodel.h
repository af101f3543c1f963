#pragma once
// The question-and-answer wizard in memory, and the rows through which the
// window's two-level tree shows it, with every edit of the tree as a plain
// operation on both.
//
// The model holds one entry per question (its number is its index) with the
// question text and its answers, each a choice text and an answer body. The
// rows are the tree flattened from the top: a question row per question and,
// directly below an expanded question, one answer row per answer. Their
// hidden cells link them to the model: column 2 holds the question number
// ("3") on a question row and the answer reference ("3:2", question 3,
// answer 2) on an answer row; column 3 holds the expansion mark ("c" or "e")
// on a question row and is empty on an answer row.
//
// Kept by every operation: each entry has exactly one question row; answer
// rows stand only below an expanded question and mirror its answers; the
// order of the question rows is the order in which the wizard is saved.
// Operations given a row index outside the rows do nothing.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dataeditor {

struct WizdAnswer {
    std::string disp;  // the choice text
    std::string ans;   // the answer body
    bool operator==(const WizdAnswer&) const = default;
};

struct WizdQuestion {
    std::string quest;
    std::vector<WizdAnswer> answers;  // answer j is answers[j - 1]; their count is "max"
    bool operator==(const WizdQuestion&) const = default;
};

struct WizdModel {
    std::vector<WizdQuestion> items;  // index = question number
    // The window's count: a wizard load sets it to the question count read.
    int64_t max = 0;
};

struct WizdRow {
    std::string text;  // column 0: question text or choice text
    std::string body;  // column 1: answer body; empty (shown, never stored) on a question row
    std::string link;  // column 2: question number or answer reference
    std::string mark;  // column 3: "c" collapsed, "e" expanded; empty on an answer row
    bool isQuestion() const { return !mark.empty(); }
    bool operator==(const WizdRow&) const = default;
};
using WizdRows = std::vector<WizdRow>;

inline constexpr const char* kWizdCollapsed = "c";
inline constexpr const char* kWizdExpanded = "e";

// The question count: the number of entries.
int64_t WriteWizdEmax(const WizdModel& model);

// The entries that the question rows name, in row order, each with its
// row's index: the order in which the wizard is written. A row naming no
// entry is passed over; answer rows are never read.
std::vector<std::pair<size_t, const WizdQuestion*>> WizdQuestionsInRowOrder(const WizdModel& model,
                                                                            const WizdRows& rows);

// One collapsed question row per question, in question-number order.
WizdRows WizdInitListBox(const WizdModel& model);
// Inserts the answer rows of the question row at row directly below it,
// answer 1 first, each referring to q:j. Leaves the mark alone.
void WizdExpRow(const WizdModel& model, WizdRows& rows, int64_t row);
// The tree's expand and collapse: the mark set to "e" and the answer rows
// made, or the mark set to "c" and the answer rows below dropped. The model
// keeps the answers either way.
void WizdExpandRow(const WizdModel& model, WizdRows& rows, int64_t row);
void WizdCollapseRow(WizdRows& rows, int64_t row);

// The nearest question row above row (never row itself); -1 when none.
int64_t WizdGetParentRow(const WizdRows& rows, int64_t row);
// Whether the answer row src, dropped at newPos (its index once src is taken
// out), would stand under another question's row or above every question.
bool WizdMoveDifferentQ(const WizdRows& rows, int64_t newPos, int64_t src);
// Removes every answer row of question number (its column-2 text) and answers
// where the moved question row newPos stands afterwards.
int64_t WizdRemoveRowAns(WizdRows& rows, int64_t newPos, int64_t src, const std::string& number);
// Takes the answers of the question above row from its answer rows, in row
// order (the n-th answer row becomes answer n), then rebuilds those rows so
// that they refer to q:1 up to q:<count>. Nothing changes when no question
// row stands above row.
void WizdRemakeDictAns(WizdModel& model, WizdRows& rows, int64_t row);
// Removes entry q; the entries after it move down by one.
void WizdRemoveDictQue(WizdModel& model, int64_t q);

// The edits of the tree. Each answers whether it changed anything; the window
// marks its contents changed when it did.

// The delete key on row s: a question goes with its answer rows and its
// entry, the question numbers above it fall by one; an answer goes and its
// question's answers are renumbered.
bool WizdDeleteRow(WizdModel& model, WizdRows& rows, int64_t s);
// "+Q" with row s selected: a new collapsed question row with empty text
// below s and below every answer row that follows s, so that no question's
// answers are split; a new entry at the end of the model. Answers the new
// row's index, -1 when s is no row.
int64_t WizdAddQuestion(WizdModel& model, WizdRows& rows, int64_t s);
// "+A" with row s selected: a collapsed question is expanded first; a new
// empty answer row at s + 1 becomes the answer of that place (1 below the
// question row), the answers after it moving up by one. Answers s + 1, -1
// when s is no row.
int64_t WizdAddAnswer(WizdModel& model, WizdRows& rows, int64_t s);
// Stores the edited cell's text into the edited row and the model: a
// question row's column 0 becomes its question text (column 1 is shown only);
// an answer row's column 0 its choice text, any other column its body.
// Always answers true: every edit marks the contents changed.
bool WizdStoreCell(WizdModel& model, WizdRows& rows, int64_t row, int column, const std::string& text);

enum class WizdMove {
    Moved,
    NotMoved,                // src or newPos is no row
    QuestionIntoAnswers,     // "設問は答えには移動できません。"
    AnswerAcrossQuestions,   // "答えは設問を跨いで移動できません。"
};
// A drag of row src to newPos (its index once src is taken out) under the
// question row parent (-1 at the top level). Refused moves change nothing.
// An answer never leaves its question, whichever way it is dropped, and a
// question is never put above another question's answer rows.
WizdMove WizdMoveRow(WizdModel& model, WizdRows& rows, int64_t src, int64_t newPos, int64_t parent);
// The caution message of a refused move; "" for the others.
std::string WizdMoveMessage(WizdMove result);

} // namespace dataeditor
