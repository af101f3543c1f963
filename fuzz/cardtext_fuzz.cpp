// Card text as the converter window reads it: the window's text (UTF-8, line
// ends unified) into the pages of a new card document, saved in the
// serialized variant as a conversion saves it, and read back through the
// main window's path. The text shown is the reader's canonical form: read
// and saved once more, it must come back unchanged.
#include "documentpath.h"

#include <cstdio>
#include <cstdlib>

#include "carddoc/carddb.h"
#include "importer/textreaders.h"

namespace {

// The text the main window shows for the document the converter makes of
// text.
std::string converted(const std::string& text) {
    CardDB doc;
    doc.InitAppClassEx();
    importer::PutCardText(text, doc);
    const std::string path = fuzzing::writeScratch("converted.qmcs", "");
    doc.pDoc = platform::FolderItem(path);
    if (!doc.SaveFileClass()) {
        std::fprintf(stderr, "the converted document was not saved\n");
        std::abort();
    }
    return fuzzing::cardTextAt(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureDocumentApp();
    const std::string shown = converted(fuzzing::converterText(fuzzing::bytes(data, size)));
    if (converted(shown) != shown) {
        std::fprintf(stderr, "the shown card text does not come back through the converter\n");
        std::abort();
    }
    return 0;
}
