// The main window keeps a shown text only as its view's document holds it,
// with notes of its line breaks: every text made of the characters a plain
// text document changes comes back from the document byte for byte.
#include "zovozazor/breaknotes.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>
#include <string>

using zovozazor::BreakNotes;

namespace {

// The text as the view holds it and given back from there.
std::string throughTheView(const std::string& text) {
    const std::optional<BreakNotes> notes = BreakNotes::Of(text);
    if (!notes) return "(no notes)";
    QPlainTextEdit view;
    view.setPlainText(QString::fromStdString(text));
    return notes->TextFrom(view.document()->toRawText());
}

// The same with the view given the characters BreakNotes::Shown makes, a
// paragraph for a block of lines; its plain text is also that of the view
// given the text itself.
std::string throughTheViewShown(const std::string& text) {
    QString shown;
    const std::optional<BreakNotes> notes = BreakNotes::Shown(text, shown);
    if (!notes) return "(no notes)";
    QPlainTextEdit view, plain;
    view.setPlainText(shown);
    plain.setPlainText(QString::fromStdString(text));
    if (view.toPlainText() != plain.toPlainText()) return "(another plain text)";
    return notes->TextFrom(view.document()->toRawText());
}

} // namespace

TEST(BreakNotes, EveryLineBreakAndOddCharacterComesBackAsItWas) {
    const char* cases[] = {
        "",
        "one line",
        "two\nlines\n",
        "\n\n\n",
        "cr\rcrlf\r\nlf\nls\u2028ps\u2029fdd0\uFDD0fdd1\uFDD1end",
        "\r\n\r\r\n\n\r",                       // breaks only
        "\r",                                    // CR alone at the end
        "\uFEFFbyte-order mark first",
        "no\u00A0break\tTAB\uFFFCobject\uFFFDreplacement",
        "絵文字😀と日本語\r\n改行",
    };
    for (const char* c : cases) {
        EXPECT_EQ(throughTheView(c), c);
        EXPECT_EQ(throughTheViewShown(c), c);
    }
    EXPECT_EQ(throughTheView(std::string("nul\0inside\r", 11)), std::string("nul\0inside\r", 11));
    EXPECT_EQ(throughTheViewShown(std::string("nul\0inside\r", 11)), std::string("nul\0inside\r", 11));
}

TEST(BreakNotes, RandomTextsOfTheOddPiecesComeBackAsTheyWere) {
    const char* pieces[] = {"a", "あ", "\n", "\r", "\r\n", "\u2028", "\u2029", "\uFDD0", "\uFDD1",
                            "\u00A0", "\uFFFC", "\t", "😀", "\uFEFF", " "};
    std::mt19937 random(51);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(throughTheView(text), text) << round;
        ASSERT_EQ(throughTheViewShown(text), text) << round;
    }
}

TEST(BreakNotes, TextThatIsNoValidUtf8HasNoNotes) {
    EXPECT_FALSE(BreakNotes::Of("bad \xFF byte").has_value());
    EXPECT_FALSE(BreakNotes::Of("cut \xE3\x81").has_value());
    EXPECT_TRUE(BreakNotes::Of("whole \xE3\x81\x82").has_value());
    QString shown = QStringLiteral("left");
    EXPECT_FALSE(BreakNotes::Shown("bad \xFF byte", shown).has_value());
    EXPECT_EQ(shown, QStringLiteral("left"));
}

TEST(BreakNotes, TheViewHoldsAParagraphForEachBlockOfLines) {
    // Pages of lines parted by an empty line, as card and board texts are;
    // a block without an empty line, and a line of many units, are cut.
    const std::string page = "出来事\t2024\t1\t1\nタイトル\n本文の一行目\n二行目\n\n";
    std::string pages;
    for (int i = 0; i < 10; ++i) pages += page;
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string longLines = std::string(5000, 'x') + "\n" + std::string(5000, 'y') + "\nz";
    struct Case {
        const std::string* text;
        int paragraphs;
    } cases[] = {{&pages, 11}, {&lines, 4}, {&longLines, 3}};
    for (const Case& c : cases) {
        QString shown;
        ASSERT_TRUE(BreakNotes::Shown(*c.text, shown));
        QPlainTextEdit view;
        view.setPlainText(shown);
        EXPECT_EQ(view.document()->blockCount(), c.paragraphs) << c.text->substr(0, 20);
        EXPECT_EQ(throughTheViewShown(*c.text), *c.text);
    }
}
