// Draws the program's pictures as PNG files: the list and preferences
// pictures here, the toolbar pictures in toolbar_pictures.cpp.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// A square ARGB32 image cleared to transparent, so any pixel not painted stays see-through in the
// saved PNG.
QImage canvas(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// The tab (y 6 to 12) is drawn first and the body (from y 9) over it, so only a 3-pixel strip of
// the tab shows above the body; both outlines use the body colour darkened.
void folder(const QString& file, QColor body, QColor tab) {
    QImage img = canvas(32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(body.darker(140), 1));
    p.setBrush(tab);
    p.drawRoundedRect(QRectF(3, 6, 12, 6), 2, 2);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 9, 26, 18), 2, 2);
    p.end();
    img.save(file);
}

// The .5 offsets put 1-pixel strokes on pixel centres so they stay sharp under antialiasing. With
// a grid, vertical lines fall at x 11.5, 16.5, 21.5 and horizontal ones at y 14.5, 19.5, 24.5;
// without, ruled lines fall at y 13.5, 17.5, 21.5, 25.5.
void page(const QString& file, QColor accent, bool grid) {
    QImage img = canvas(32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 3.5, 19, 25));
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(7, 4, 18, 5));
    p.setPen(QPen(accent.darker(120), 1));
    if (grid) {
        for (int x = 11; x < 25; x += 5) p.drawLine(QPointF(x + 0.5, 10), QPointF(x + 0.5, 28));
        for (int y = 14; y < 28; y += 5) p.drawLine(QPointF(7, y + 0.5), QPointF(25, y + 0.5));
    } else {
        for (int y = 13; y < 27; y += 4) p.drawLine(QPointF(9, y + 0.5), QPointF(23, y + 0.5));
    }
    p.end();
    img.save(file);
}

// A sheet whose top right corner is cut from (19.5, 3.5) to (25.5, 9.5); the two extra lines draw
// the folded flap's edges.
void anyFile(const QString& file) {
    QImage img = canvas(32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(7.5, 3.5);
    path.lineTo(19.5, 3.5);
    path.lineTo(25.5, 9.5);
    path.lineTo(25.5, 28.5);
    path.lineTo(7.5, 28.5);
    path.closeSubpath();
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(19.5, 3.5), QPointF(19.5, 9.5));
    p.drawLine(QPointF(19.5, 9.5), QPointF(25.5, 9.5));
    p.end();
    img.save(file);
}

// Drawn in a 32-unit space centred on the origin and scaled to size, so size 64 gives the same
// gear at twice the resolution.
void gear(const QString& file, int size, QColor color) {
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(size / 2.0, size / 2.0);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Eight teeth turned 45° each make a full turn; each runs 14 to 6 units from the centre,
    // overlapping the disc of radius 10.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-2.5, -14, 5, 8), 1, 1);
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 10, 10);
    p.setBrush(Qt::transparent);
    // In Clear mode the next fill erases to transparent, so the black ellipse punches a hole of
    // radius 4 instead of painting.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(0, 0), 4, 4);
    p.end();
    img.save(file);
}

} // namespace

bool drawToolbarPictures(const QString& out);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Only the first argument is read; any further ones are ignored.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-pictures RESOURCE-FOLDER\n");
        return 2;
    }
    QString dir = QString::fromLocal8Bit(argv[1]) + "/";
    anyFile(dir + "fileAny.png");
    folder(dir + "folderM.png", QColor(120, 160, 215), QColor(150, 185, 230));
    folder(dir + "folderY.png", QColor(95, 170, 235), QColor(130, 195, 245));
    page(dir + "naviboard.png", QColor(230, 140, 60), true);
    page(dir + "navicard.png", QColor(80, 160, 90), false);
    gear(dir + "advanced.png", 32, QColor(100, 100, 105));
    gear(dir + "advanced2L.png", 64, QColor(80, 80, 85));
    // The exit status is 0 only when every toolbar picture was saved.
    return drawToolbarPictures(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
