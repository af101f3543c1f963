#pragma once
// A stand-in for the desktop's launcher ("xdg-open") for one test: PATH holds
// only a folder with the launcher asked for, which writes the number of its
// arguments and its first argument to "args" in that folder.
#include <filesystem>
#include <string>

namespace testsupport {

enum class Launcher { None, Fails, Opens };

class ScopedLauncher {
public:
    ScopedLauncher(const std::filesystem::path& folder, Launcher kind);
    ~ScopedLauncher();
    ScopedLauncher(const ScopedLauncher&) = delete;
    ScopedLauncher& operator=(const ScopedLauncher&) = delete;

private:
    std::string oldPath_;
};

// Waits for the launchers the program started to end (at most 30 s each: a
// bound for a launcher that never does), then lets their ends be handled.
void waitForLaunchers();

// What the launcher in folder was given: the number of its arguments and the
// first one; empty when it never ran.
std::pair<std::string, std::string> launcherArguments(const std::filesystem::path& folder);

} // namespace testsupport
