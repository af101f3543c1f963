// Board text as the converter window reads it: the window's text (UTF-8,
// line ends unified) into the items of a new board document, saved in the
// serialized variant as a conversion saves it, and read back through the
// main window's path: the text shown must be the new board's own.
#include "documentpath.h"

#include <cstdio>
#include <cstdlib>

#include "boarddoc/boarddb.h"
#include "importer/textreaders.h"
#include "doctext/doctext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureDocumentApp();
    BoardDB board;
    board.InitAppBclassEx();
    // Nothing cancels here, and no input comes near the text ceiling.
    if (importer::PutBoardText(fuzzing::converterText(fuzzing::bytes(data, size)), board) !=
        importer::BoardTextResult::Read)
        std::abort();
    const std::string path = fuzzing::writeScratch("converted.qmbs", "");
    board.pDoc = platform::FolderItem(path);
    if (!board.SaveBDBclass()) {
        std::fprintf(stderr, "the converted board was not saved\n");
        std::abort();
    }
    if (fuzzing::boardTextAt(path) != doctext::BoardTextOf(board).value_or(std::string())) {
        std::fprintf(stderr, "the saved board reads back other text\n");
        std::abort();
    }
    return 0;
}
