/*
 * Turns a folder tree into a map from relative path to a one-line description, so two listings are
 * equal only when kind, permission bits, modification time, user attributes and contents or link
 * targets all match. It also writes files that carry a Finder type. describeEntry builds each line
 * from lstat, userAttributes and fileBytes. listTree walks the tree and calls it for the root and
 * for every entry below.
 */
#include "support/treelisting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names come back separated by NULs. Only user.* names are kept, and the map sorts them, so the
// text does not depend on the order in which the file system lists them. A failed listing,
// including one longer than the 4096-byte buffer, gives an empty string, and a failed read gives
// an empty value.
std::string userAttributes(const fs::path& p) {
    char names[4096];
    const ssize_t len = ::llistxattr(p.c_str(), names, sizeof names);
    std::map<std::string, std::string> attrs;
    for (ssize_t i = 0; len > 0 && i < len; i += static_cast<ssize_t>(strlen(names + i)) + 1) {
        if (strncmp(names + i, "user.", 5) != 0) continue;
        char val[4096];
        const ssize_t vl = ::lgetxattr(p.c_str(), names + i, val, sizeof val);
        attrs[names + i] = std::string(val, static_cast<size_t>(std::max<ssize_t>(vl, 0)));
    }
    std::string out;
    for (const auto& [k, v] : attrs) out += k + "=" + v + ";";
    return out;
}

} // namespace

std::string describeEntry(const fs::path& p, bool attributes) {
    struct stat st {};
    // Uses lstat rather than stat, so a link is described as itself and never followed.
    if (::lstat(p.c_str(), &st) != 0) return "missing";
    std::string d = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec) + " " + (attributes ? userAttributes(p) : std::string()) + " ";
    if (S_ISLNK(st.st_mode)) return d + "-> " + fs::read_symlink(p).string();
    if (S_ISREG(st.st_mode))
        return d + std::to_string(std::hash<std::string>{}(fileBytes(p))) + ":" + std::to_string(st.st_size);
    return d + "folder";
}

TreeListing listTree(const fs::path& root, bool attributes) {
    TreeListing out;
    // Uses symlink_status, so a dangling link at the root still counts as present.
    if (!fs::exists(fs::symlink_status(root))) return out;
    out["."] = describeEntry(root, attributes);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out[it->path().lexically_relative(root).generic_string()] = describeEntry(it->path(), attributes);
    return out;
}

void setMacType(const fs::path& p, const std::string& type, bool invisible) {
    std::string info(32, '\0');
    info.replace(0, 4, type);
    info.replace(4, 4, "vTz8");
    if (invisible) info[8] = 0x40;
    ASSERT_EQ(::setxattr(p.c_str(), "user.com.apple.FinderInfo", info.data(), info.size(), 0), 0) << p;
}

void writeTypedDocument(const fs::path& p, const std::string& type, bool invisible) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "document " << p.filename().string() << " of type " << type;
    setMacType(p, type, invisible);
}

} // namespace testsupport
