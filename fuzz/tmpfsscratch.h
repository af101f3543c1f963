#pragma once
// Targets that write files on every execution (the data files, the text
// forms, the tag folder, the tool's TIFF files) keep their scratch folder in
// memory where the system has such a folder: the program's whole-file writes
// flush to the disk, and on a disk those flushes, not the readers, would
// take most of each execution. Since the folder then lives in memory, it
// goes when the process ends normally (after a crash it stays, for a look).
// Include once per target: it defines libFuzzer's initialisation hook, which
// the replay runner calls as well.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzztarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 1);
    return 0;
}

namespace fuzzing {

inline void removeAtExit(const std::filesystem::path& folder) {
    static std::vector<std::filesystem::path> folders;
    static const bool registered = std::atexit([] {
        std::error_code ec;
        for (const std::filesystem::path& f : folders) std::filesystem::remove_all(f, ec);
    }) == 0;
    (void)registered;
    folders.push_back(folder);
}

// ensureApp() whose scratch folder goes at the end.
inline void ensureAppWithScratch() {
    ensureApp();
    static const bool once = (removeAtExit(scratchDir()), true);
    (void)once;
}

} // namespace fuzzing
