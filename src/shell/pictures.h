#pragma once
// Pictures loaded from the bundle's resources, each kept once loaded; a load
// that gave nothing is tried again on the next call.
#include <QPixmap>

namespace shell {

QPixmap fileAny();
QPixmap folderM();
QPixmap folderY();
QPixmap naviboard();
QPixmap navicard();
QPixmap advanced();
QPixmap advanced2L();

// Any picture of the bundle's resources by file name, kept the same way.
QPixmap bundlePicture(const char* fileName);

} // namespace shell
