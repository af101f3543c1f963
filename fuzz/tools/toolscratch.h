#pragma once
// A private scratch folder for the tool targets, which link no Qt and so not
// the program's fuzz support: made once per process in the temporary folder
// and removed at its end.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tmpfsscratch.h"

namespace fuzzing {

inline const std::filesystem::path& toolScratch() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-fuzz-tool-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        removeAtExit(pattern);
        return std::filesystem::path(pattern);
    }();
    return dir;
}

} // namespace fuzzing
