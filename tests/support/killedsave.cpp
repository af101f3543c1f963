/*
 * Forks a child that installs platform file hooks and then calls writeFileAtomic. The in-place
 * write hook raises SIGKILL as soon as the target file itself is written. The parent reports
 * success only when the child died of that signal. Any exit instead, including a failure of
 * `first` or a write that returns, reads as false.
 */
#include "support/killedsave.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool SaveKilledMidway(const platform::FolderItem& file, const std::string& data, bool folderRefusesNewFiles,
                      const std::function<bool()>& first) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (first && !first()) ::_exit(1);
        if (folderRefusesNewFiles) {
            const std::filesystem::path folder = file.parent().path();
            // Only creating files in the target's own folder is refused with EACCES. Other paths
            // are allowed.
            platform::setNewFileRefusalHook([folder](const std::filesystem::path& p) { return p == folder ? EACCES : 0; });
        }
        platform::setInPlaceWriteFailureHook([target = file.path()](const std::filesystem::path& p) {
            // Writes to any other path go through; returning false lets them proceed.
            if (p == target) ::raise(SIGKILL);
            return false;
        });
        platform::writeFileAtomic(file, data);
        ::_exit(1);  // the save never went in place
    }
    int status = 0;
    // A failed fork (negative pid) or a failed wait also reads as false.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace testsupport
