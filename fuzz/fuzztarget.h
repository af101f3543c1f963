#pragma once
// What the fuzz targets share. Each *_fuzz.cpp defines
//     extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// and is built twice: with libFuzzer's driver (QM_FUZZ builds) and with
// replaymain.cpp, which runs the saved inputs of tests/data/fuzz/<target>
// as part of the test suite.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzing {

// The input as bytes.
inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Makes, once per process, what the readers expect of a running program: an
// offscreen QApplication, HOME and the XDG folders inside a private scratch
// folder (no reader ever touches the user's own files), and the silent
// prompts, which answer every dialog with its cancel button.
void ensureApp();

// The private scratch folder (made by ensureApp).
const std::string& scratchDir();

// Writes bytes to scratchDir()/name, replacing what was there, and answers
// the file's path. Aborts when the write fails: a target that cannot stage
// its input tests nothing.
std::string writeScratch(const std::string& name, std::string_view bytes);

} // namespace fuzzing
