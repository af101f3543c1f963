/*
 * Holds the installed dialog in one function-local static that both calls share.
 */
#include "foundation/opendialog.h"

namespace Globals {

namespace {
OpenDialogRunner& runner() {
    static OpenDialogRunner r;
    return r;
}
} // namespace

void setOpenDialogRunner(OpenDialogRunner r) { runner() = std::move(r); }

void gOpenDialogWithAview(const std::vector<std::string>& rows, std::string& path, int64_t& index,
                          bool folders) {
    // Cleared first, so when no dialog is installed, or the dialog assigns nothing, path stays
    // empty and index -1.
    path.clear();
    index = -1;
    if (runner()) runner()(rows, path, index, folders);
}

} // namespace Globals
