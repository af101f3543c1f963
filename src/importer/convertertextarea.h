#pragma once
// The converter window's editable text area. Its text goes in and out as
// the text readers take it: a line break (CR LF, CR, LF, the line separator
// and the paragraph separator) is a line end (LF), and every other character
// passes unchanged. Qt's text document would take the noncharacters U+FDD0
// and U+FDD1 for frame marks and break the line there; the area holds each
// as an inline object (NoncharacterBox) that shows a box and stands for the
// character wherever the text leaves the area: the window's text, a copy, a
// cut or a drag. Text pasted or dropped in keeps them the same way.
#include <QPlainTextEdit>
#include <QString>

class QMimeData;
class QTextCursor;

namespace importer {

class ConverterTextArea : public QPlainTextEdit {
public:
    explicit ConverterTextArea(QWidget* parent = nullptr);

    // Replaces the whole text, its line breaks taken as line ends.
    void setAreaText(const QString& text);
    // The whole text, each line end an LF.
    QString areaText() const;

    // Every line break (CR LF, CR, the line and paragraph separators) as LF.
    static QString UnifiedLineEnds(QString text);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The characters from..to of the document, the noncharacters in place
    // of their objects, each block break an LF.
    QString textBetween(int from, int to) const;
    // Inserts text at the cursor, each noncharacter as its object.
    static void insertKeepingNoncharacters(QTextCursor& cursor, const QString& text);
};

} // namespace importer
