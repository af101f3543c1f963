#pragma once
// Targets that write files on every execution (the data files, the text
// forms, the tag folder, the tool's TIFF files) keep their scratch folder in
// memory where the system has such a folder: the program's whole-file writes
// flush to the disk, and on a disk those flushes, not the readers, would
// take most of each execution. Include once per target: it defines
// libFuzzer's initialisation hook, which the replay runner calls as well.
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 1);
    return 0;
}
