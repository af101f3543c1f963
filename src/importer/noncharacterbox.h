#pragma once
// The inline object that stands in a text document for a noncharacter
// (U+FDD0, U+FDD1) that the document would otherwise take for a frame mark:
// an object replacement character whose format names the noncharacter by
// its object type, drawn as an empty box a digit wide. Typing next to it
// never carries the object type on (QTextCursor::insertText drops it), so
// only the object itself stands for the noncharacter.
#include <QObject>
#include <QTextFormat>
#include <QTextObjectInterface>

class QTextDocument;

namespace importer {

class NoncharacterBox : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Whether the character is one the document cannot hold as itself.
    static bool Stands(QChar c) { return c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1; }
    // The object type of a character's stand-in, and back (the character,
    // or a null QChar for any other object type).
    static int ObjectType(QChar c) { return QTextFormat::UserObject + 1 + (c.unicode() - 0xFDD0); }
    static QChar CharacterOf(int objectType);
    // The format that makes an object replacement character stand for c.
    static QTextCharFormat Format(QChar c);
    // Draws the stand-ins of doc's layout (once per document).
    static void InstallOn(QTextDocument* doc);

    explicit NoncharacterBox(QObject* parent) : QObject(parent) {}
    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;
};

} // namespace importer
