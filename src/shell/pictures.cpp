/*
 * Loads named pictures from the bundle's resources and keeps each one in a cache keyed by file
 * name.
 */
#include "shell/pictures.h"

#include "platform/files.h"

#include <QString>
#include <map>
#include <string>

namespace shell {

QPixmap bundlePicture(const char* fileName) {
    static std::map<std::string, QPixmap> kept;
    // operator[] inserts a null pixmap on first use, so null means either not yet loaded or a
    // failed load; both are retried on every call, and a missing file gives back a null pixmap.
    QPixmap& pm = kept[fileName];
    if (pm.isNull()) {
        platform::FolderItem f = platform::BundleResources().child(fileName);
        if (f.exists()) pm.load(QString::fromStdString(f.nativePath()));
    }
    return pm;
}

QPixmap fileAny() { return bundlePicture("fileAny.png"); }
QPixmap folderM() { return bundlePicture("folderM.png"); }
QPixmap folderY() { return bundlePicture("folderY.png"); }
QPixmap naviboard() { return bundlePicture("naviboard.png"); }
QPixmap navicard() { return bundlePicture("navicard.png"); }
QPixmap advanced() { return bundlePicture("advanced.png"); }
QPixmap advanced2L() { return bundlePicture("advanced2L.png"); }

} // namespace shell
