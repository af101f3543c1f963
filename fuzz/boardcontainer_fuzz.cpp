// Board documents of the container variant, through the main window's path:
// the list's kind of a ".qmb" file, the password check and the load of
// the volume's entries, and the board text the window shows.
#include "documentpath.h"

#include <cstdlib>

#include "foundation/abspath.h"
#include "zovozazor/window1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureDocumentApp();
    // Link data resolves without the helper tool (no process per input).
    Globals::setAbsPathResolver([](const std::string& d) { return "/fuzz/" + Globals::gHexOfData(d.substr(0, 16)); });
    const std::string path = fuzzing::writeScratch("input.qmb", fuzzing::bytes(data, size));
    // The harness must reach the container reader, or it tests nothing.
    if (zovozazor::Window1::MakeListKind(platform::FolderItem(path)) != 1) std::abort();
    (void)fuzzing::boardTextAt(path);
    return 0;
}
