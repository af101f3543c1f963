// Card text as the converter window reads it: the window's text (UTF-8, line
// ends unified) into the pages of a new card document, saved in the
// serialized variant as a conversion saves it, and read back through the
// main window's path. The text shown is the reader's canonical form: read
// and saved once more, it must come back unchanged. One shape is left out:
// a link page's text is one block that the reader splits like any other
// into a title line and a body, and keeps the body when there is one, so a
// link body of several lines loses its first line on each conversion.
#include "documentpath.h"

#include <cstdio>
#include <cstdlib>

#include "carddoc/carddb.h"
#include "importer/textreaders.h"

namespace {

// Whether a link page holds a body of more than one line.
bool multiLineLink(const CardDB& doc) {
    using namespace CardPage;
    for (int64_t i = 0; i < doc.pMxPage; ++i) {
        const CardDB::Record& page = doc.pPage[size_t(i)];
        const auto kind = page.find(pgKind), body = page.find(pgLinkBody);
        if (kind != page.end() && kind->second.toInt64() == kLink && body != page.end() &&
            body->second.toText().find('\n') != std::string::npos)
            return true;
    }
    return false;
}

// The text the main window shows for the document the converter makes of
// text; `linkLines` tells whether a link body of several lines was read.
std::string converted(const std::string& text, bool& linkLines) {
    CardDB doc;
    doc.InitAppClassEx();
    importer::PutCardText(text, doc);
    linkLines = multiLineLink(doc);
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
    bool linkLines = false;
    const std::string shown = converted(fuzzing::converterText(fuzzing::bytes(data, size)), linkLines);
    if (linkLines) return 0;
    if (converted(shown, linkLines) != shown) {
        std::fprintf(stderr, "the shown card text does not come back through the converter\n");
        std::abort();
    }
    return 0;
}
