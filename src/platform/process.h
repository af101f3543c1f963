#pragma once
// Runs a program with an argument list (never through a shell) and collects
// its output.
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started = false;   // false when the program could not be run at all
    bool timedOut = false;
    int exitCode = -1;
    std::string stdOut;
    std::string stdErr;
    bool ok() const { return started && !timedOut && exitCode == 0; }
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         int timeoutMs = 30000);

} // namespace platform
