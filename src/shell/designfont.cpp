/*
 * Makes fonts whose pixel size equals the design's point size, applies them to widgets, and places
 * controls at design rectangles raised to their size hint's height.
 */
#include "shell/designfont.h"

#include <QWidget>

#include <algorithm>

namespace shell {

QFont DesignFont(int points, bool italic) {
    QFont f;
    f.setPixelSize(points);
    f.setItalic(italic);
    return f;
}

void UseDesignFont(QWidget* w, int points, bool italic) {
    if (w) w->setFont(DesignFont(points, italic));
}

void PlaceControl(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, width, std::max(height, w->sizeHint().height()));
}

} // namespace shell
