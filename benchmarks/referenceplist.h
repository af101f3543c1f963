// libplist, the reference set beside our property-list code in the
// benchmarks (where it is installed; the program never links it). It is used
// the way a careful reader of the documents would use it: pointers into its
// nodes rather than copies, the object list walked with its iterator
// (indexing a large array is linear there), and each nested archive freed as
// soon as it has been read.
#pragma once

#ifdef QM_HAVE_LIBPLIST
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace referenceplist {

// Calls visit(item) for every entry of a parsed keyed archive's object list.
template <class Visit>
void forEachObject(plist_t archive, Visit visit) {
    plist_t objects = plist_dict_get_item(archive, "$objects");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY) return;
    plist_array_iter it = nullptr;
    plist_array_new_iter(objects, &it);
    for (plist_t item = nullptr;;) {
        plist_array_next_item(objects, it, &item);
        if (!item) break;
        visit(item);
    }
    std::free(it);
}

// The bytes of a data object that holds a binary list (a nested archive),
// without a copy; empty for anything else.
inline std::string_view nestedBytes(plist_t item) {
    if (plist_get_node_type(item) != PLIST_DATA) return {};
    uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(item, &length);
    if (!bytes || length <= 8 || length > UINT32_MAX || std::memcmp(bytes, "bplist0", 7) != 0) return {};
    return {bytes, size_t(length)};
}

// Every byte of a string object read once (summed into touched), no copy.
inline void touchString(plist_t item, uint64_t& touched) {
    if (plist_get_node_type(item) != PLIST_STRING) return;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    uint64_t sum = length;
    for (uint64_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(text[i]);
    touched += sum;
}

// What a reader that turns a card's pages into text does with the parsed
// document: every string of the outer object list (the pages' headers and
// titles) read once, and every nested archive (a page's styled text) parsed,
// every string of its object list read once, and freed before the next one
// is parsed, so one page's tree is held at a time. Answers how many nested
// archives were read; touched receives a sum over the bytes read, for the
// caller to keep from being optimised away.
inline size_t readAsText(plist_t root, uint64_t& touched) {
    size_t count = 0;
    forEachObject(root, [&](plist_t item) {
        touchString(item, touched);
        const std::string_view bytes = nestedBytes(item);
        if (bytes.empty()) return;
        plist_t inner = nullptr;
        plist_from_bin(bytes.data(), uint32_t(bytes.size()), &inner);
        if (!inner) return;
        forEachObject(inner, [&](plist_t nestedItem) { touchString(nestedItem, touched); });
        plist_free(inner);
        ++count;
    });
    return count;
}

// The parsed document from its bytes, read as text (readAsText) and freed.
// Answers the number of nested archives read, or -1 when the bytes do not
// parse.
inline long parseAsText(std::string_view document, uint64_t& touched) {
    if (document.size() > UINT32_MAX) return -1;
    plist_t root = nullptr;
    plist_from_bin(document.data(), uint32_t(document.size()), &root);
    if (!root) return -1;
    const size_t count = readAsText(root, touched);
    plist_free(root);
    return long(count);
}

// The outer list alone parsed from the document's bytes and freed: the
// least any reader of the file must do. Answers whether it parsed.
inline bool parseOuterOnly(std::string_view document) {
    if (document.size() > UINT32_MAX) return false;
    plist_t root = nullptr;
    plist_from_bin(document.data(), uint32_t(document.size()), &root);
    if (!root) return false;
    plist_free(root);
    return true;
}

// A nested archive of a parsed document, parsed, beside the data object of
// the outer list that holds its bytes.
struct Nested {
    plist_t holder;
    plist_t tree;
};

// Every nested archive of a parsed document, parsed and kept (what a writer
// starts from); the caller frees the trees.
inline std::vector<Nested> nestedTrees(plist_t root) {
    std::vector<Nested> nested;
    forEachObject(root, [&](plist_t item) {
        const std::string_view bytes = nestedBytes(item);
        if (bytes.empty()) return;
        plist_t inner = nullptr;
        plist_from_bin(bytes.data(), uint32_t(bytes.size()), &inner);
        if (inner) nested.push_back({item, inner});
    });
    return nested;
}

// Writes the document the way our writer does: every nested archive
// serialized and put into the outer list in place of the bytes it held, then
// the outer list serialized; produce receives the outer bytes. Answers
// whether every step made its bytes.
template <class Produce>
bool writeDocument(plist_t root, const std::vector<Nested>& nested, Produce produce) {
    for (const Nested& n : nested) {
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(n.tree, &bytes, &length);
        if (!bytes) return false;
        plist_set_data_val(n.holder, bytes, length);
        plist_to_bin_free(bytes);
    }
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    if (!bytes) return false;
    const bool ok = produce(static_cast<const char*>(bytes), size_t(length));
    plist_to_bin_free(bytes);
    return ok;
}

} // namespace referenceplist
#endif
