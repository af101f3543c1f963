/*
 * Maps U+FDD0 and U+FDD1 to consecutive user object types and back. It installs one handler on a
 * document's layout that sizes each object one "0" wide by the font's ascent and draws it as a
 * rectangle inset by one unit.
 */
#include "importer/noncharacterbox.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

namespace importer {

QChar NoncharacterBox::CharacterOf(int objectType) {
    for (const char16_t c : {u'\uFDD0', u'\uFDD1'})
        if (ObjectType(QChar(c)) == objectType) return QChar(c);
    return QChar();
}

QTextCharFormat NoncharacterBox::Format(QChar c) {
    QTextCharFormat f;
    f.setObjectType(ObjectType(c));
    return f;
}

void NoncharacterBox::InstallOn(QTextDocument* doc) {
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // The handler is a child of the layout, which owns it; finding one means both types are
    // already registered.
    if (layout->findChild<NoncharacterBox*>(QString(), Qt::FindDirectChildrenOnly)) return;
    auto* box = new NoncharacterBox(layout);
    for (const char16_t c : {u'\uFDD0', u'\uFDD1'}) layout->registerHandler(ObjectType(QChar(c)), box);
}

QSizeF NoncharacterBox::intrinsicSize(QTextDocument* doc, int /*posInDocument*/, const QTextFormat& /*format*/) {
    const QFontMetricsF m(doc->defaultFont());
    return QSizeF(m.horizontalAdvance(u'0'), m.ascent());
}

void NoncharacterBox::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* /*doc*/, int /*posInDocument*/,
                                 const QTextFormat& /*format*/) {
    painter->drawRect(rect.adjusted(1, 1, -1, -1));
}

} // namespace importer
