#include "platformui/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

void OpenWithDesktop(const std::string& nativePath, std::function<void()> failed) {
    const QString path = QString::fromStdString(nativePath);
    const QString launcher = QStandardPaths::findExecutable("xdg-open");
    if (launcher.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && failed) failed();
        return;
    }
    // The launcher may wait for the application it starts: it runs beside
    // the program, which learns of its end from the event loop.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(launcher);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        // A launcher stopped because the program ends has nothing to tell.
        if (QCoreApplication::closingDown()) return;
        if ((status != QProcess::NormalExit || code != 0) && failed) failed();
    });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        if (failed) failed();
    }
}

} // namespace platform
