#include "importer/convertertextarea.h"

#include "importer/noncharacterbox.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace importer {

namespace {

bool holdsNoncharacter(const QString& text) { return std::any_of(text.begin(), text.end(), NoncharacterBox::Stands); }

} // namespace

ConverterTextArea::ConverterTextArea(QWidget* parent) : QPlainTextEdit(parent) { NoncharacterBox::InstallOn(document()); }

QString ConverterTextArea::UnifiedLineEnds(QString text) {
    // CR LF is replaced first; replacing a lone CR first would turn CR LF into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar end : {QChar('\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        text.replace(end, QChar('\n'));
    return text;
}

void ConverterTextArea::setAreaText(const QString& text) {
    const QString unified = UnifiedLineEnds(text);
    if (!holdsNoncharacter(unified)) return setPlainText(unified);
    // Each line end is one block break, so the document's positions are the
    // text's indexes: the stand-ins take their formats where the
    // noncharacters stood, outside the undo history as the text itself is.
    QString shown = unified;
    std::replace_if(shown.begin(), shown.end(), NoncharacterBox::Stands, QChar(QChar::ObjectReplacementCharacter));
    setPlainText(shown);
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    for (qsizetype i = 0; i < unified.size(); ++i) {
        if (!NoncharacterBox::Stands(unified[i])) continue;
        c.setPosition(int(i));
        c.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(NoncharacterBox::Format(unified[i]));
    }
    c.endEditBlock();
    doc->setUndoRedoEnabled(true);
}

QString ConverterTextArea::areaText() const {
    const QString raw = document()->toRawText();
    if (!raw.contains(QChar(QChar::ObjectReplacementCharacter))) return UnifiedLineEnds(raw);
    // characterCount includes the document's closing block break, so one is taken off.
    return UnifiedLineEnds(textBetween(0, document()->characterCount() - 1));
}

QString ConverterTextArea::textBetween(int from, int to) const {
    QString out;
    // A block break becomes LF only before a block that begins after from, so a range starting
    // mid-block gets no leading LF.
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        if (b.position() > from) out += QChar('\n');
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int start = std::max(from, f.position());
            const int end = std::min(to, f.position() + f.length());
            if (start >= end) continue;
            QString piece = f.text().mid(start - f.position(), end - start);
            // Only a fragment whose object type names a noncharacter gets its U+FFFC back as that
            // character; others keep U+FFFC.
            if (const QChar c = NoncharacterBox::CharacterOf(f.charFormat().objectType()); !c.isNull())
                std::replace(piece.begin(), piece.end(), QChar(QChar::ObjectReplacementCharacter), c);
            out += piece;
        }
    }
    return out;
}

void ConverterTextArea::insertKeepingNoncharacters(QTextCursor& cursor, const QString& text) {
    qsizetype start = 0;
    // i runs one past the end to flush the last run: for "a", U+FDD0, "b", i=1 inserts "a" then
    // the box, and i=3 inserts "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !NoncharacterBox::Stands(text[i])) continue;
        if (i > start) cursor.insertText(text.mid(start, i - start));
        if (i < text.size())
            cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), NoncharacterBox::Format(text[i]));
        start = i + 1;
    }
}

QMimeData* ConverterTextArea::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    if (!c.selectedText().contains(QChar(QChar::ObjectReplacementCharacter)))
        return QPlainTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(textBetween(c.selectionStart(), c.selectionEnd()));
    return data;
}

void ConverterTextArea::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText() || !holdsNoncharacter(source->text()))
        return QPlainTextEdit::insertFromMimeData(source);
    QTextCursor c = textCursor();
    // One edit block makes the whole paste a single undo step.
    c.beginEditBlock();
    insertKeepingNoncharacters(c, source->text());
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

} // namespace importer
