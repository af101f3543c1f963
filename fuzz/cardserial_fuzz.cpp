// Card documents of the serialized variant, through the main window's path:
// the list's kind of a ".qmcs" file, the password check (the start-up
// password "fuzz" opens a protected document; any other is refused by the
// silent prompts), the keyed archive's load and the card text the
// window shows.
#include "documentpath.h"

#include <cstdlib>

#include "zovozazor/window1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureDocumentApp();
    const std::string path = fuzzing::writeScratch("input.qmcs", fuzzing::bytes(data, size));
    if (zovozazor::Window1::MakeListKind(platform::FolderItem(path)) != 32) std::abort();
    (void)fuzzing::cardTextAt(path);
    return 0;
}
