#pragma once
// Keyed archives written the way an archiver that keeps no table of the
// values it has written writes them: every value met becomes an object of
// its own (each key text, number, text and data), so a key that ten
// thousand records hold is ten thousand objects, each with its reference.
// Only the class descriptions are shared, one per class chain. Apple's
// archiver writes values that repeat this way when they are different
// objects with equal contents; the property list under it still writes
// equal texts, numbers and data once.
#include "platform/keyedarchive.h"

#include <QByteArray>

#include <optional>

namespace testsupport {

// The archive of root, every value an object of its own. Data holding the
// keyed archive of an attributed string (a page's or an item's text) hold
// it written the same way.
QByteArray ArchiveWithoutUniquing(const platform::ArchiveValue& root);

// A keyed archive written anew without uniquing; std::nullopt when it does
// not read.
std::optional<QByteArray> RewriteWithoutUniquing(const QByteArray& archive);

} // namespace testsupport
