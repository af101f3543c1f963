#pragma once
// Builders of preference files for tests (and sample data): the notebook
// application's "pref3"/"pref2"/"pref" and the program's own "prefEx3"/"prefEx",
// written through the program's own record writer, plus raw records for
// damaged files.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace testsupport {

struct PrefFileSpec {
    std::string header;
    std::vector<int64_t> ints;
    std::vector<std::string> strings;
    std::set<int> blockSlots;
    bool hasPairs = false;
    std::vector<std::string> pairs;  // flattened: pair j is entries 2j and 2j+1
    // Counts as the file announces them; by default the sizes above.
    std::optional<int64_t> intCount, stringCount, pairCount;
};

// A notebook preference file of 101 integers, 41 strings (17 to 19 blocks)
// and no pairs, all zero and empty; header "pref:2".
PrefFileSpec NotebookPrefSpec();
// The program's own file: header "pref", 31 integers, 10 strings (slot 1 a
// block), all zero and empty.
PrefFileSpec PrefExSpec();

// The file's bytes (key: the preference key unless given). Fails the test
// when a value does not fit its record.
std::string BuildPrefFile(const PrefFileSpec& spec);
std::string BuildPrefFile(const PrefFileSpec& spec, const std::string& key);
// Writes the file (creating its folder).
void WritePrefFile(const platform::FolderItem& f, const PrefFileSpec& spec);

// A whole file read back record by record, every count as the file gives it
// (nothing clamped); header empty and decoded false when a record is missing.
struct DecodedPrefFile {
    PrefFileSpec spec;
    bool decoded = false;
    std::string trailing;  // bytes after the last section
};
DecodedPrefFile DecodePrefFile(const std::string& data, const std::set<int>& blockSlots, bool hasPairs);

// Raw records for damaged files: an item with the given length byte over the
// enciphered value (the length may disagree with the bytes), and a block with
// the given 32-bit length.
std::string RawItem(uint8_t lengthByte, std::string_view value);
std::string RawBlock(int32_t length, std::string_view value);
// An enciphered well-formed item / number / block.
std::string ItemBytes(std::string_view value);
std::string NumberBytes(int64_t value);
std::string BlockBytes(std::string_view value);

} // namespace testsupport
