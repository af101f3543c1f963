// The password gate before a card document is read: the check card and
// board documents share, with the card's words and messages.
#include "carddoc/carddb.h"

#include "carddoc/carddbinternal.h"
#include "docshared/passwordcheck.h"

namespace carddoc {

bool IsSerialCardFile(const platform::FolderItem& file) { return docshared::IsSerialFile(file, docshared::kCardKind); }

} // namespace carddoc

bool CardDB::CheckPasswd() { return docshared::CheckPasswd(pPath, docshared::kCardKind, &parsed_); }

int64_t CardDB::CheckPasswdII(const platform::FolderItem& file) {
    return docshared::CheckContainerPassword(file, docshared::kCardKind);
}

int64_t CardDB::CheckPasswdIII(const platform::FolderItem& file) { return docshared::CheckSerialPassword(file); }

bool CardDB::HoldsPassword() { return docshared::SerialHoldsPassword(platform::FolderItem(pPath), &parsed_); }

bool CardDB::DocPassChk(const std::string& password) { return docshared::DocPassChk(password); }
