#pragma once
// The "header" entry of a container, the first entry card and board readers
// read.
#include <optional>
#include <string>
#include <string_view>

#include "docshared/numbertext.h"
#include "platform/volume.h"

namespace docshared {

// The "header" entry shared by card and board documents: two enciphered
// PStrings, the description "kind:second:mark" and the password ("no" when
// the document has none).
struct ContainerHeader {
    std::string description;
    std::string password;

    // The first field, "card" or "board".
    std::string kind() const { return NthField(description, ":", 1); }
    // Whether the first field names that kind (letter case aside, as labels
    // are compared).
    bool isKind(std::string_view k) const;
    // True when the third field is "enigma": the page or item texts are
    // stored enciphered with the preference key.
    bool enigma() const;
    // The password "no" stands for none (letter case aside, as passwords
    // are compared).
    bool hasPassword() const;
};
// Reads the header entry; nothing when it does not open.
std::optional<ContainerHeader> ReadContainerHeader(const platform::VolumeEntry& entry);

} // namespace docshared
