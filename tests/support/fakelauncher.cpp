/*
 * Puts a shell script named "xdg-open" in a folder and makes that folder the whole PATH while a
 * ScopedLauncher lives, then restores the old PATH when it is destroyed. Each run of the script
 * overwrites "args" in the folder with its argument count and first argument, which
 * launcherArguments reads back. waitForLaunchers lets those runs end first, by waiting on the
 * QProcess children of the application.
 */
#include "support/fakelauncher.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace testsupport {

ScopedLauncher::ScopedLauncher(const fs::path& folder, Launcher kind)
    : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    fs::create_directories(folder);
    if (kind != Launcher::None) {
        const fs::path script = folder / "xdg-open";
        // The script's exit status is 3 for Launcher::Fails and 0 for Launcher::Opens. The
        // redirect replaces "args" on each run, so only the last launch is seen.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (folder / "args").string()
                              << "\"\nexit " << (kind == Launcher::Fails ? 3 : 0) << "\n";
        // Without the execute bit, a search of PATH would find no runnable launcher.
        fs::permissions(script, fs::perms::owner_all);
    }
    // PATH is replaced, not extended, so with Launcher::None no launcher can be found at all.
    setenv("PATH", folder.c_str(), 1);
}

ScopedLauncher::~ScopedLauncher() { setenv("PATH", oldPath_.c_str(), 1); }

void waitForLaunchers() {
    // Waited for without an event loop: one that a start-up's quit has told
    // to end would not run.
    for (QProcess* p : qApp->findChildren<QProcess*>())
        if (p->state() != QProcess::NotRunning) p->waitForFinished(30000);
    QCoreApplication::processEvents();
}

std::pair<std::string, std::string> launcherArguments(const fs::path& folder) {
    std::ifstream in(folder / "args");
    std::string count, first;
    std::getline(in, count);
    std::getline(in, first);
    return {count, first};
}

} // namespace testsupport
