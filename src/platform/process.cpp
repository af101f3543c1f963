/*
 * Runs the program through QProcess with the given arguments, waiting first for it to start and
 * then to finish, each wait bounded by timeoutMs, and collects both output streams; a process that
 * outlives the wait is killed.
 */
#include "platform/process.h"

#include <QProcess>
#include <QStringList>

namespace platform {

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         int timeoutMs) {
    ProcessResult r;
    QStringList qargs;
    for (const auto& a : args) qargs << QString::fromStdString(a);
    QProcess p;
    p.setProgram(QString::fromStdString(program));
    p.setArguments(qargs);
    p.start();
    if (!p.waitForStarted(timeoutMs)) return r;
    r.started = true;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(1000);
    }
    r.stdOut = p.readAllStandardOutput().toStdString();
    r.stdErr = p.readAllStandardError().toStdString();
    // A timed-out or crashed run leaves exitCode at -1.
    if (!r.timedOut)
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace platform
