/*
 * Makes uniquely named folders under the temporary directory and records each in a process-wide
 * list, which an exit handler removes. The handler is registered with the first folder made. Files
 * written with writeFileOrAbort land in full or stop the process.
 */
#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fuzzing {

namespace {

// A function-local static, so the list exists from its first use and is never used before it is
// built.
std::vector<std::string>& madeFolders() {
    static std::vector<std::string> folders;
    return folders;
}

void removeMadeFolders() {
    std::error_code ignored;
    for (const std::string& f : madeFolders()) std::filesystem::remove_all(f, ignored);
}

} // namespace

std::string makeScratchFolder(const char* prefix) {
    std::error_code ec;
    // TMPDIR is set only when the user has not set it, and only when /dev/shm exists.
    // temp_directory_path reads TMPDIR on POSIX.
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec)) setenv("TMPDIR", "/dev/shm", 1);
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX inside the buffer, so pattern then holds the real
    // folder name.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    // The list is empty only before the first folder is recorded, so the exit handler is
    // registered once.
    if (madeFolders().empty()) std::atexit(removeMadeFolders);
    madeFolders().push_back(pattern);
    return pattern;
}

void writeFileOrAbort(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    // Checked after close, so a failure while flushing also aborts.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

} // namespace fuzzing
