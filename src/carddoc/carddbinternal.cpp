/*
 * Gives the shared current-date text from the foundation date helper.
 */
#include "carddoc/carddbinternal.h"

#include "foundation/dates.h"

namespace carddoc {

std::string NowDateText() { return Globals::gNowDate(); }

} // namespace carddoc
