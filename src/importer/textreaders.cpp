#include "importer/textreaders.h"

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"

namespace importer {

platform::AttributedText HandOverText(const std::string& text) {
    return platform::AttributedText(QString::fromStdString(text));
}

bool IsCardHeaderLine(const std::string&) { return false; }

void PutCardText(const std::string&, CardDB&) {}

bool PutBoardText(const std::string&, BoardDB&) { return true; }

} // namespace importer
