// The wizard's rows and model together: expanding, renumbering, deleting,
// adding, editing and moving, each checked on both the rows (shown one a
// word: link, mark, "=", texts) and the question entries.
#include "dataeditor/wizdmodel.h"

#include "support/dataeditorprint.h"

#include <gtest/gtest.h>

using namespace dataeditor;

namespace {

// Drives the wizard's row list and its WizdModel through the editing functions and checks both
// after each step. Rows come from WizdInitListBox as one collapsed row per question. Expanding
// inserts answer rows linked as question:answer, counting answers from 1, and every edit must keep
// those links and the model's answers in step. Show flattens each row to one word, so a collapsed
// question row with link 0 reads 0c=Q0 and an answer row reads 2:1=b1/1. Tree bundles the Sample
// model with its rows and expands the chosen question rows before a case runs.
std::string Show(const WizdRows& rows) {
    std::string out;
    for (const WizdRow& r : rows) {
        if (!out.empty()) out += " ";
        out += r.link + r.mark + "=" + r.text + (r.body.empty() ? "" : "/" + r.body);
    }
    return out;
}

// One question as its text and a colon, then each answer as disp/ans; a question without answers
// shows as Q1: with nothing after it.
std::string Show(const WizdQuestion& q) {
    std::string out = q.quest + ":";
    for (const WizdAnswer& a : q.answers) out += " " + a.disp + "/" + a.ans;
    return out;
}

// Q0 with answers a1..a4, Q1 without, Q2 with b1, b2.
WizdModel Sample() {
    WizdModel m;
    m.items = {{"Q0", {{"a1", "1"}, {"a2", "2"}, {"a3", "3"}, {"a4", "4"}}}, {"Q1", {}}, {"Q2", {{"b1", "1"}, {"b2", "2"}}}};
    return m;
}

struct Tree {
    WizdModel model = Sample();
    WizdRows rows = WizdInitListBox(model);
    // Expands the question rows whose numbers are given, from the bottom up
    // so that the row indices stay those of the collapsed tree.
    Tree& expand(std::vector<int64_t> rowsToExpand) {
        // Walking backwards assumes the list is in ascending order, as every case gives it, so
        // expanding a lower row first leaves the upper indices unchanged.
        for (auto it = rowsToExpand.rbegin(); it != rowsToExpand.rend(); ++it) WizdExpandRow(model, rows, *it);
        return *this;
    }
};

} // namespace

TEST(WizdModelTest, QuestionRowsExpandIntoTheirAnswersAndCollapseAgain) {
    Tree t;
    EXPECT_EQ(Show(t.rows), "0c=Q0 1c=Q1 2c=Q2");
    WizdExpandRow(t.model, t.rows, 2);
    // Expanding turns mark c into e and inserts the question's answers right below it, each link
    // naming the question and the answer's place from 1.
    EXPECT_EQ(Show(t.rows), "0c=Q0 1c=Q1 2e=Q2 2:1=b1/1 2:2=b2/2");
    WizdExpandRow(t.model, t.rows, 1);  // no answers: no rows
    // The mark still changes to e.
    EXPECT_EQ(Show(t.rows), "0c=Q0 1e=Q1 2e=Q2 2:1=b1/1 2:2=b2/2");
    WizdCollapseRow(t.rows, 2);
    WizdExpandRow(t.model, t.rows, 2);
    WizdExpandRow(t.model, t.rows, 2);  // twice over makes the rows once
    EXPECT_EQ(Show(t.rows), "0c=Q0 1e=Q1 2e=Q2 2:1=b1/1 2:2=b2/2");
    WizdCollapseRow(t.rows, 2);
    WizdCollapseRow(t.rows, 1);
    EXPECT_EQ(Show(t.rows), "0c=Q0 1c=Q1 2c=Q2");
    // Expanding and collapsing change only the rows; the model stays equal to Sample.
    EXPECT_EQ(t.model.items, Sample().items);
}

TEST(WizdModelTest, TheParentRowIsTheNearestQuestionRowAbove) {
    Tree t;
    t.expand({0});  // 0 Q0, 1-4 answers, 5 Q1, 6 Q2
    struct Case {
        int64_t row, parent;
    } cases[] = {{0, -1}, {1, 0}, {4, 0}, {5, 0}, {6, 5}, {7, 6}, {99, 6}, {-1, -1}};
    // The search starts on the row above the given one, so a question row's parent is the previous
    // question row (5 gives 0). Indices past the end (7, 99) give the last question row, 6, and
    // both 0 and -1 give -1.
    for (const Case& c : cases) EXPECT_EQ(WizdGetParentRow(t.rows, c.row), c.parent) << c.row;
}

TEST(WizdModelTest, RenumberingWithNoQuestionAboveChangesNothing) {
    Tree t;
    WizdRows rows = {{"stray", "x", "0:1", ""}, {"Q0", "", "0", "c"}};
    // Neither the stray answer row with no question above it nor the collapsed Q0 row, whose
    // answers have no rows, changes the rows or the model's four answers.
    WizdRemakeDictAns(t.model, rows, 0);
    WizdRemakeDictAns(t.model, rows, 1);
    EXPECT_EQ(Show(rows), "0:1=stray/x 0c=Q0");
    EXPECT_EQ(t.model.items, Sample().items);
}

TEST(WizdModelTest, TheDeleteKeyRemovesAQuestionOrAnAnswer) {
    struct Case {
        const char* what;
        std::vector<int64_t> expanded;
        int64_t row;
        std::string rows;
        std::vector<std::string> model;
    } cases[] = {
        {"the first of three collapsed questions", {}, 0, "0c=Q1 1c=Q2", {"Q1:", "Q2: b1/1 b2/2"}},
        {"an expanded question goes with its answers", {0, 2}, 0, "0c=Q1 1e=Q2 1:1=b1/1 1:2=b2/2", {"Q1:", "Q2: b1/1 b2/2"}},
        {"the middle question", {2}, 1, "0c=Q0 1e=Q2 1:1=b1/1 1:2=b2/2", {"Q0: a1/1 a2/2 a3/3 a4/4", "Q2: b1/1 b2/2"}},
        {"answer 2 of 4", {0}, 2, "0e=Q0 0:1=a1/1 0:2=a3/3 0:3=a4/4 1c=Q1 2c=Q2",
         {"Q0: a1/1 a3/3 a4/4", "Q1:", "Q2: b1/1 b2/2"}},
        {"the last answer of the last question", {2}, 4, "0c=Q0 1c=Q1 2e=Q2 2:1=b1/1",
         {"Q0: a1/1 a2/2 a3/3 a4/4", "Q1:", "Q2: b1/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.expand(c.expanded);
        // Every case returns true. Later question rows get new links (Q1 becomes 0 once Q0 goes),
        // and the remaining answers of the same question close up their numbers.
        EXPECT_TRUE(WizdDeleteRow(t.model, t.rows, c.row));
        EXPECT_EQ(Show(t.rows), c.rows);
        std::vector<std::string> model;
        for (const WizdQuestion& q : t.model.items) model.push_back(Show(q));
        EXPECT_EQ(model, c.model);
    }
    Tree t;
    EXPECT_FALSE(WizdDeleteRow(t.model, t.rows, -1));
    // Row 3 is one past the three collapsed rows; like -1 it is refused, and nothing changes.
    EXPECT_FALSE(WizdDeleteRow(t.model, t.rows, 3));
    EXPECT_EQ(Show(t.rows), "0c=Q0 1c=Q1 2c=Q2");

    // The only answer of the last question: its count falls to 0.
    WizdModel m;
    m.items = {{"Q", {{"only", "one"}}}};
    WizdRows rows = WizdInitListBox(m);
    WizdExpandRow(m, rows, 0);
    WizdDeleteRow(m, rows, 1);
    // The question row stays marked e, with no answer rows under it.
    EXPECT_EQ(Show(rows), "0e=Q");
    EXPECT_TRUE(m.items[0].answers.empty());
}

TEST(WizdModelTest, AnEditIsStoredIntoTheEditedRow) {
    Tree t;
    t.expand({0});  // 0 Q0, 1-4 answers, 5 Q1, 6 Q2
    // Column 0 of a question row sets the model's question text. Column 1 of question row 6 only
    // sets that row's body, and the model keeps Q2.
    EXPECT_TRUE(WizdStoreCell(t.model, t.rows, 5, 0, "新しい質問"));
    EXPECT_TRUE(WizdStoreCell(t.model, t.rows, 6, 1, "shown only"));
    // On answer rows, column 0 sets the answer's disp and column 1 its ans, with the answer found
    // through the row's link (0:3, 0:4).
    EXPECT_TRUE(WizdStoreCell(t.model, t.rows, 3, 0, "選択肢"));
    EXPECT_TRUE(WizdStoreCell(t.model, t.rows, 4, 1, "本文"));
    EXPECT_EQ(Show(t.model.items[0]), "Q0: a1/1 a2/2 選択肢/3 a4/本文");
    EXPECT_EQ(t.model.items[1].quest, "新しい質問");
    EXPECT_EQ(t.model.items[2].quest, "Q2");
    EXPECT_EQ(t.rows[6].body, "shown only");
    EXPECT_EQ(Show(t.rows), "0e=Q0 0:1=a1/1 0:2=a2/2 0:3=選択肢/3 0:4=a4/本文 1c=新しい質問 2c=Q2/shown only");
}

TEST(WizdModelTest, PlusQAddsAnEmptyQuestionBelowTheSelectedQuestionsAnswers) {
    struct Case {
        const char* what;
        std::vector<int64_t> expanded;
        int64_t selected, place;
        std::string rows;
    } cases[] = {
        {"collapsed question", {}, 0, 1, "0c=Q0 3c= 1c=Q1 2c=Q2"},
        {"expanded question", {2}, 2, 5, "0c=Q0 1c=Q1 2e=Q2 2:1=b1/1 2:2=b2/2 3c="},
        {"an answer with more answers after it", {0}, 2, 5,
         "0e=Q0 0:1=a1/1 0:2=a2/2 0:3=a3/3 0:4=a4/4 3c= 1c=Q1 2c=Q2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.expand(c.expanded);
        // The new question is appended as model item 3, and its row gets link 3 wherever it is
        // placed. The row goes after the selected question's last answer row, or right below the
        // question when it is collapsed, and the other links keep their numbers. The return is the
        // new row's index, for example 5 after Q2 and its answers at rows 3 and 4.
        EXPECT_EQ(WizdAddQuestion(t.model, t.rows, c.selected), c.place);
        EXPECT_EQ(Show(t.rows), c.rows);
        ASSERT_EQ(t.model.items.size(), 4u);
        EXPECT_EQ(t.model.items[3], WizdQuestion{});
    }
    Tree t;
    // With no selection nothing is added, and -1 comes back.
    EXPECT_EQ(WizdAddQuestion(t.model, t.rows, -1), -1);
    EXPECT_EQ(t.model.items.size(), 3u);
}

TEST(WizdModelTest, PlusAAddsAnEmptyAnswerBelowTheSelectedRow) {
    struct Case {
        const char* what;
        std::vector<int64_t> expanded;
        int64_t selected;
        std::string rows;
        std::string question;
    } cases[] = {
        {"collapsed question: expanded, the new answer is answer 1", {}, 2,
         "0c=Q0 1c=Q1 2e=Q2 2:1= 2:2=b1/1 2:3=b2/2", "Q2: / b1/1 b2/2"},
        {"answer 2 of 4: the new answer is answer 3", {0}, 2,
         "0e=Q0 0:1=a1/1 0:2=a2/2 0:3= 0:4=a3/3 0:5=a4/4 1c=Q1 2c=Q2", "Q0: a1/1 a2/2 / a3/3 a4/4"},
        {"question without answers", {}, 1, "0c=Q0 1e=Q1 1:1= 2c=Q2", "Q1: /"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.expand(c.expanded);
        // In every case the new row is the one after the selection. A collapsed question is
        // expanded first, so its new answer becomes answer 1 and the existing answers are
        // renumbered after it.
        EXPECT_EQ(WizdAddAnswer(t.model, t.rows, c.selected), c.selected + 1);
        EXPECT_EQ(Show(t.rows), c.rows);
        // std::stoll stops at the colon, so the link 2:1 gives question index 2.
        const int64_t q = std::stoll(t.rows[static_cast<size_t>(c.selected + 1)].link);
        EXPECT_EQ(Show(t.model.items[static_cast<size_t>(q)]), c.question);
    }
}

TEST(WizdModelTest, RefusedMovesChangeNothing) {
    struct Case {
        const char* what;
        std::vector<int64_t> expanded;
        int64_t src, newPos, parent;
        WizdMove result;
    } cases[] = {
        // rows with {0, 2} expanded: 0 Q0, 1-4 a1..a4, 5 Q1, 6 Q2, 7 b1, 8 b2
        {"a question among another question's answers", {0, 2}, 5, 6, 6, WizdMove::QuestionIntoAnswers},
        {"the same, reported at the top level", {0, 2}, 5, 2, -1, WizdMove::QuestionIntoAnswers},
        {"an answer above the first question", {0, 2}, 2, 0, -1, WizdMove::AnswerAcrossQuestions},
        {"an answer under another question", {0, 2}, 2, 6, 5, WizdMove::AnswerAcrossQuestions},
        // Just below the next question row, counted once the answer is taken out.
        {"the last answer just below the next question row", {0, 2}, 4, 5, 5, WizdMove::AnswerAcrossQuestions},
        {"the first answer just below the next question row", {0}, 1, 5, 4, WizdMove::AnswerAcrossQuestions},
        {"drop beyond the rows", {0}, 1, 7, -1, WizdMove::NotMoved},
        {"no row selected", {0}, -1, 1, -1, WizdMove::NotMoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.expand(c.expanded);
        const WizdRows before = t.rows;
        // Refusal depends on the position, not only on the parent argument: the second case passes
        // -1 and is still refused. newPos is counted with the moved row already taken out. In the
        // {0} tree, removing answer row 1 leaves Q1 at 4, so 5 lies below Q1 and is refused, and 7
        // is beyond the six remaining rows.
        EXPECT_EQ(WizdMoveRow(t.model, t.rows, c.src, c.newPos, c.parent), c.result);
        // A refused move leaves the rows and the model exactly as they were.
        EXPECT_EQ(t.rows, before);
        EXPECT_EQ(t.model.items, Sample().items);
    }
    EXPECT_EQ(WizdMoveMessage(WizdMove::QuestionIntoAnswers), "設問は答えには移動できません。");
    EXPECT_EQ(WizdMoveMessage(WizdMove::AnswerAcrossQuestions), "答えは設問を跨いで移動できません。");
    // Only the two refusals have text; Moved gives an empty string.
    EXPECT_EQ(WizdMoveMessage(WizdMove::Moved), "");
}

TEST(WizdModelTest, AcceptedMovesKeepRowsAndAnswersInStep) {
    struct Case {
        const char* what;
        std::vector<int64_t> expanded;
        int64_t src, newPos;
        std::string rows;
        std::string q0;
    } cases[] = {
        {"answer 3 of 4 to the first place", {0}, 3, 1,
         "0e=Q0 0:1=a3/3 0:2=a1/1 0:3=a2/2 0:4=a4/4 1c=Q1 2c=Q2", "Q0: a3/3 a1/1 a2/2 a4/4"},
        {"answer 1 to the last place", {0}, 1, 4,
         "0e=Q0 0:1=a2/2 0:2=a3/3 0:3=a4/4 0:4=a1/1 1c=Q1 2c=Q2", "Q0: a2/2 a3/3 a4/4 a1/1"},
        {"a collapsed question to the top", {}, 2, 0, "2c=Q2 0c=Q0 1c=Q1", "Q0: a1/1 a2/2 a3/3 a4/4"},
        {"an expanded question down past the others", {0}, 0, 6,
         "1c=Q1 2c=Q2 0e=Q0 0:1=a1/1 0:2=a2/2 0:3=a3/3 0:4=a4/4", "Q0: a1/1 a2/2 a3/3 a4/4"},
        {"an expanded question up to the top", {2}, 2, 0, "2e=Q2 2:1=b1/1 2:2=b2/2 0c=Q0 1c=Q1",
         "Q0: a1/1 a2/2 a3/3 a4/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t;
        t.expand(c.expanded);
        // Answer moves reorder the model's answers and renumber their links in the new order.
        // Question moves carry their answer rows with them but keep their links and the model's
        // question order, so items[0] stays Q0.
        EXPECT_EQ(WizdMoveRow(t.model, t.rows, c.src, c.newPos, -1), WizdMove::Moved);
        EXPECT_EQ(Show(t.rows), c.rows);
        // For answer 1 to place 4, taking row 1 out puts Q1 at 4, so the answer goes after a4 and
        // stays in Q0.
        EXPECT_EQ(Show(t.model.items[0]), c.q0);
        EXPECT_EQ(t.model.items.size(), 3u);
    }
}

TEST(WizdModelTest, AnExpandedQuestionWithTwoAnswersMovedDownPastThreeQuestions) {
    WizdModel m;
    m.items = {{"A", {{"x", "1"}, {"y", "2"}}}, {"B", {}}, {"C", {}}, {"D", {}}};
    WizdRows rows = WizdInitListBox(m);
    WizdExpandRow(m, rows, 0);  // A x y B C D
    // Dropped below D: index 5 once A is taken out.
    EXPECT_EQ(WizdRemoveRowAns(rows, 5, 0, "9"), 5);  // no rows of question 9
    // newPos is counted with only the question row A taken out: x y B C D puts 5 just below D, and
    // A's answer rows follow it there.
    EXPECT_EQ(WizdMoveRow(m, rows, 0, 5, -1), WizdMove::Moved);
    EXPECT_EQ(Show(rows), "1c=B 2c=C 3c=D 0e=A 0:1=x/1 0:2=y/2");
    // Row 5 compared with itself is the same question; row 0 (B, question 1) and row 5 (answer y
    // of question 0) belong to different questions.
    EXPECT_FALSE(WizdMoveDifferentQ(rows, 5, 5));
    EXPECT_TRUE(WizdMoveDifferentQ(rows, 0, 5));
}

TEST(WizdModelTest, RemovingAQuestionEntryMovesTheLaterOnesDown) {
    WizdModel m = Sample();
    WizdRemoveDictQue(m, 1);
    // Indices 5 and -1 fall outside the two remaining items and are ignored; removing 1 moved Q2
    // down to index 1.
    WizdRemoveDictQue(m, 5);
    WizdRemoveDictQue(m, -1);
    ASSERT_EQ(m.items.size(), 2u);
    EXPECT_EQ(m.items[1].quest, "Q2");
    // WriteWizdEmax follows the item count, here 2.
    EXPECT_EQ(WriteWizdEmax(m), 2);
}
