#pragma once
// The archives Apple's frameworks made, in the shared fixtures (read from
// there, never copied into the repository).
#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// The bytes of the fixture of that name; empty when it cannot be read.
inline QByteArray AppleArchive(const char* name) {
    QFile f(QString::fromUtf8(QM_SHARED_DIR "/fixtures/apple-archives/") + QString::fromUtf8(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace testsupport
