#pragma once
// A folder tree as text, for tests that must show a tree unchanged (or
// changed only as expected): each entry's kind and permission bits, its
// modification time to the nanosecond, its user.* attributes (the type and
// creator codes among them), and a hash of a file's bytes with its length
// or a link's target. Also typed documents: files with the type code that
// the folder copy's extension walk reads.
#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

// Keyed by the entry's place under root ("." for root itself); empty when
// root is missing.
using TreeListing = std::map<std::string, std::string>;

// Without `attributes`, the user.* attributes are left out (for copies onto
// file systems that keep none).
std::string describeEntry(const std::filesystem::path& p, bool attributes = true);
TreeListing listTree(const std::filesystem::path& root, bool attributes = true);

// Gives `p` a Mac type (and the invisible flag) in its finder information.
void setMacType(const std::filesystem::path& p, const std::string& type, bool invisible = false);
// A small file of that type, its folders made as needed.
void writeTypedDocument(const std::filesystem::path& p, const std::string& type, bool invisible = false);

} // namespace testsupport
