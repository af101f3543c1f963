/*
 * Reads and interprets a container's header entry: two enciphered PStrings read in order,
 * description then password, which the accessors split or compare ignoring letter case.
 */
#include "docshared/containerheader.h"

#include "docshared/entrystream.h"
#include "platform/text.h"

namespace docshared {

bool ContainerHeader::isKind(std::string_view k) const { return platform::EqualsCI(kind(), k); }

bool ContainerHeader::hasPassword() const { return !platform::EqualsCI(password, "no"); }

// Field 3 of a description such as "card:x:enigma"; with fewer than three fields it is empty, so
// there is no match.
bool ContainerHeader::enigma() const { return platform::EqualsCI(NthField(description, ":", 3), "enigma"); }

std::optional<ContainerHeader> ReadContainerHeader(const platform::VolumeEntry& entry) {
    auto stream = OpenEntry(entry);
    if (!stream) return std::nullopt;
    ContainerHeader h;
    h.description = stream->readEncipheredPString();
    h.password = stream->readEncipheredPString();
    return h;
}

} // namespace docshared
