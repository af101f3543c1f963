// Draws the toolbar pictures: black strokes on a transparent 36 x 36 field
// (18 points at twice the pixel density), used as template images that the
// toolbar tints.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

constexpr int kSize = 36;

QPen pen() { return QPen(Qt::black, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A page with its top right corner folded.
void page(QPainter& p) {
    QPainterPath path;
    path.moveTo(8, 4);
    path.lineTo(21, 4);
    path.lineTo(28, 11);
    path.lineTo(28, 32);
    path.lineTo(8, 32);
    path.closeSubpath();
    p.drawPath(path);
    QPainterPath fold;
    fold.moveTo(21, 4);
    fold.lineTo(21, 11);
    fold.lineTo(28, 11);
    p.drawPath(fold);
}

void arrow(QPainter& p, qreal x, qreal from, qreal to, qreal head) {
    p.drawLine(QPointF(x, from), QPointF(x, to));
    const qreal dir = to < from ? 1 : -1;  // head opens away from the tip
    p.drawLine(QPointF(x, to), QPointF(x - head, to + dir * head));
    p.drawLine(QPointF(x, to), QPointF(x + head, to + dir * head));
}

void arrowUpDoc(QPainter& p) {
    page(p);
    arrow(p, 18, 27, 14, 4.5);
}

void arrowDownDoc(QPainter& p) {
    page(p);
    arrow(p, 18, 13, 27, 4.5);
}

// An open tray, its rim broken in the middle of the top.
QPainterPath tray() {
    QPainterPath box;
    box.moveTo(12, 14);
    box.lineTo(7, 14);
    box.lineTo(7, 32);
    box.lineTo(29, 32);
    box.lineTo(29, 14);
    box.lineTo(24, 14);
    return box;
}

void squareAndArrowUp(QPainter& p) {
    p.drawPath(tray());
    arrow(p, 18, 23, 3.5, 5);
}

// An open tray with an arrow coming down into it; filled, the tray is solid.
void squareAndArrowDown(QPainter& p, bool filled) {
    const QPainterPath box = tray();
    if (filled) {
        QPainterPath solid = box;
        solid.closeSubpath();
        p.save();
        p.setBrush(Qt::black);
        p.drawPath(solid);
        p.restore();
        // The arrow is cut out of the solid tray.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        arrow(p, 18, 16, 26, 4.5);
        p.restore();
        arrow(p, 18, 3.5, 16, 0);
        return;
    }
    p.drawPath(box);
    arrow(p, 18, 3.5, 23, 5);
}

void squareAndArrowDownOutline(QPainter& p) { squareAndArrowDown(p, false); }
void squareAndArrowDownFilled(QPainter& p) { squareAndArrowDown(p, true); }

// A bent arrow turning up and to the right.
void arrowshapeTurnUpRight(QPainter& p) {
    QPainterPath path;
    path.moveTo(6, 30);
    path.lineTo(6, 22);
    path.cubicTo(6, 15, 11, 12, 18, 12);
    path.lineTo(29, 12);
    p.drawPath(path);
    p.drawLine(QPointF(29, 12), QPointF(22, 5));
    p.drawLine(QPointF(29, 12), QPointF(22, 19));
}

void folder(QPainter& p) {
    QPainterPath path;
    path.moveTo(4, 29);
    path.lineTo(4, 9);
    path.lineTo(13, 9);
    path.lineTo(16, 12);
    path.lineTo(32, 12);
    path.lineTo(32, 29);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(4, 16), QPointF(32, 16));
}

bool draw(const QString& folderPath, const char* name, const std::function<void(QPainter&)>& fn) {
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen());
        p.setBrush(Qt::NoBrush);
        fn(p);
    }
    const QString path = folderPath + "/" + QString::fromLatin1(name) + ".png";
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

bool drawToolbarPictures(const QString& out) {
    return draw(out, "arrow.up.doc", arrowUpDoc) && draw(out, "square.and.arrow.up", squareAndArrowUp) &&
           draw(out, "arrow.down.doc", arrowDownDoc) && draw(out, "folder", folder) &&
           draw(out, "square.and.arrow.down", squareAndArrowDownOutline) &&
           draw(out, "square.and.arrow.down_.fill", squareAndArrowDownFilled) &&
           draw(out, "arrowshape.turn.up.right", arrowshapeTurnUpRight);
}
