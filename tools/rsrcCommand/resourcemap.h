#pragma once
// The resources of one type in a resource fork: the fork's header (offsets
// and lengths of the data and the map), the map's type list and each type's
// reference list, and each resource's length-prefixed data. Every offset and
// length is checked against the fork.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rsrcfork {

struct Resource {
    int16_t id = 0;
    std::string_view data;  // inside the fork
};

struct ResourceList {
    bool ok = false;
    std::vector<Resource> resources;  // in map order
    std::string why;                  // when not ok
};

// The resources of the four-character type, each id once: a reference list
// that several entries share is read once, and a reference to an id already
// taken is dropped. A damaged fork, and one whose reference lists overlap,
// are refused as a whole. The work is bounded by the map's size.
ResourceList resourcesOfType(std::string_view fork, std::string_view type);

} // namespace rsrcfork
