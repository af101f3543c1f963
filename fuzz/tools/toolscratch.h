#pragma once
// A private scratch folder for the tool targets, which link no Qt and so not
// the program's fuzz support: made once per process in the temporary folder
// and removed at its end.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch.h"

namespace fuzzing {

inline const std::filesystem::path& toolScratch() {
    static const std::filesystem::path dir = makeScratchFolder("qm-fuzz-tool");
    return dir;
}

} // namespace fuzzing
