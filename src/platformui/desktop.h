#pragma once
// Files handed to the desktop's own application for them (a document
// viewer, the web browser, the file manager).
#include <functional>
#include <string>

namespace platform {

// Opens the file or folder at an absolute path with the desktop's
// application for it. The desktop's launcher ("xdg-open") runs with the path
// as its one argument; without it Qt's own ways are tried. `failed` runs
// when the desktop has no way to open it: at once when there is no launcher
// or it cannot start, later from the event loop when the launcher ends with
// an error (it found no application for the file).
void OpenWithDesktop(const std::string& nativePath, std::function<void()> failed);

} // namespace platform
