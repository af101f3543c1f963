#include "shell/designfont.h"

#include <QWidget>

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

} // namespace shell
