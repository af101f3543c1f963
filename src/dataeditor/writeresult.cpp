/*
 * Builds the message shown for a text too long to store. TooLongMessage puts the one-based row in
 * front of the field's words, and each text quoted in them passes through ElidedStart and then
 * WithBreakPoints. Both walk grapheme boundaries with QTextBoundaryFinder over a QString copy, so
 * neither the cut nor an inserted break splits a combined character.
 */
#include "dataeditor/writeresult.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace dataeditor {

namespace {

constexpr int kGraphemesBetweenBreaks = 16;

// Eliding comes first, so break points are counted only over the quoted start, and the added "…"
// continues the last run.
std::string quoted(const std::string& text) { return "「" + WithBreakPoints(ElidedStart(text)) + "」"; }

std::string fieldWords(const WriteResult& r) {
    const std::string answer = "設問の答え" + std::to_string(r.answer);
    switch (r.field) {
    case TooLongField::Item: return "項目" + quoted(r.text);
    case TooLongField::Tag: return "タグ" + quoted(r.text);
    case TooLongField::ItemAndTag: return "項目" + quoted(r.text) + "とタグ" + quoted(r.tag);
    case TooLongField::Question: return "設問" + quoted(r.text);
    case TooLongField::Choice: return answer + "の選択肢文" + quoted(r.text);
    case TooLongField::Body: return answer + "の本文" + quoted(r.text);
    }
    // Reached only for a field value outside the enumerators: the text is quoted without naming a
    // field.
    return quoted(r.text);
}

} // namespace

std::string TooLongMessage(const WriteResult& r) {
    // row is a zero-based index, so row 1 reads as "2行目".
    return std::to_string(r.row + 1) + "行目の" + fieldWords(r) + "が長すぎるため、保存できませんでした。";
}

std::string ElidedStart(const std::string& text) {
    const QString in = QString::fromStdString(text);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, in);
    qsizetype end = 0;
    // Each toNextBoundary call moves one grapheme ahead. The loop stops after kQuotedGraphemes
    // steps, or at the end of the string, or on -1 (no further boundary). With 30 graphemes, end
    // stops at the 24th boundary, which is short of the size, so the text is cut.
    for (size_t n = 0; n < kQuotedGraphemes && end >= 0 && end < in.size(); ++n) end = graphemes.toNextBoundary();
    // Exactly 24 graphemes put end at the size, so the whole text is returned with no "…". An
    // empty text never enters the loop and comes back as it is.
    if (end < 0 || end >= in.size()) return text;
    return in.left(end).toStdString() + "…";
}

std::string WithBreakPoints(const std::string& text) {
    const QString in = QString::fromStdString(text);
    QString out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, in);
    int run = 0;
    for (qsizetype at = 0, next; at < in.size(); at = next) {
        next = graphemes.toNextBoundary();
        // A missing boundary counts as the end of the string, so the last grapheme is still
        // copied.
        if (next < 0) next = in.size();
        const QString grapheme = in.mid(at, next - at);
        out += grapheme;
        run = grapheme.front().isSpace() ? 0 : run + 1;
        // No break follows the final grapheme. Sixteen non-space graphemes get no U+200B, while
        // seventeen get one after the sixteenth.
        if (run == kGraphemesBetweenBreaks && next < in.size()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out.toStdString();
}

} // namespace dataeditor
