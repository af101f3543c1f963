// libplist, the reference set beside our property-list code in the
// benchmarks (where it is installed; the program never links it).
#pragma once

#ifdef QM_HAVE_LIBPLIST
#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace referenceplist {

// Every nested archive (a data object holding a binary list) of a parsed
// keyed archive, parsed in turn; the caller frees them.
inline std::vector<plist_t> nestedOf(plist_t root) {
    std::vector<plist_t> nested;
    // Walked with the iterator: indexing a large array is slow there.
    plist_t objects = plist_dict_get_item(root, "$objects");
    plist_array_iter it = nullptr;
    plist_array_new_iter(objects, &it);
    for (plist_t item = nullptr;;) {
        plist_array_next_item(objects, it, &item);
        if (!item) break;
        if (plist_get_node_type(item) != PLIST_DATA) continue;
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(item, &bytes, &length);
        if (length > 8 && std::memcmp(bytes, "bplist0", 7) == 0) {
            plist_t inner = nullptr;
            plist_from_bin(bytes, uint32_t(length), &inner);
            if (inner) nested.push_back(inner);
        }
        std::free(bytes);
    }
    std::free(it);
    return nested;
}

} // namespace referenceplist
#endif
