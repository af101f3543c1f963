#pragma once
// The private scratch folder of a fuzz target (no Qt, so the tool targets
// share it): made in $TMPDIR, which defaults to memory (/dev/shm) where the
// system has it — the program's whole-file writes flush to the disk, and on
// a disk those flushes, not the readers, would take most of an execution —
// and removed when the process ends normally (after a crash it stays, for a
// look).
#include <string>
#include <string_view>

namespace fuzzing {

// Makes a new folder named prefix-XXXXXX; aborts when it cannot.
std::string makeScratchFolder(const char* prefix);

// Writes bytes to path, replacing what was there; aborts when the write
// fails: a target or seed writer that cannot stage its file tests nothing.
void writeFileOrAbort(const std::string& path, std::string_view bytes);

} // namespace fuzzing
