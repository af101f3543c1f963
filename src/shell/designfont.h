#pragma once
// The one font rule of every window and dialog. Their designs measure
// geometry in points at 72 per inch, and on this system a point of the
// design is one pixel; a design font of n points is therefore n pixels
// high, whatever the screen's resolution, so that texts keep the room the
// design gives them.
#include <QFont>

class QWidget;

namespace shell {

// The system font at the design size `points` (as pixels).
QFont DesignFont(int points, bool italic = false);
// Gives w (and the children that inherit its font) the design font.
void UseDesignFont(QWidget* w, int points, bool italic = false);
// Places w at the design's rectangle (in its parent's coordinates), made
// as high as its text needs when the design's height is less.
void PlaceControl(QWidget* w, int left, int top, int width, int height);

} // namespace shell
