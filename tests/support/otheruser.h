#pragma once
// Saves by an ordinary user, for tests that run as the superuser: the user
// nobody, a folder of the test's home that user can reach, and a child
// process taking that user on.
#include <filesystem>
#include <string>
#include <vector>
#include <sys/types.h>

#include "support/temphome.h"

namespace testsupport {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// The folder `name` of the test's home, with that owner and mode; the home
// is opened to everyone so that an ordinary user reaches it.
std::filesystem::path reachableFolder(const TempHome& home, const std::string& name, uid_t owner, mode_t mode);

// In a child process: becomes the user nobody, with dataHome as the user
// data folder where it is given. False when the user could not be taken on.
bool becomeNobody(const std::filesystem::path& dataHome = {});
// The same for any user by number, with its group and the further groups
// it belongs to: no account is needed for the numbers.
bool becomeUser(uid_t user, gid_t group, const std::vector<gid_t>& groups,
                const std::filesystem::path& dataHome = {});

// Gives the file the access list written as getfacl and setfacl write it
// ("u::rw-,u:4244:r--,g::---,m::rw-,o::---"): false where the file system
// keeps none.
bool setAccessList(const std::filesystem::path& file, const std::string& list);
// The file's access list in that form, abbreviated, ids by number.
std::string accessList(const std::filesystem::path& file);

// Whether the user by number, with its group and further groups, may open
// the file for reading (asked in a child process that takes the user on).
bool readsAs(uid_t user, gid_t group, const std::vector<gid_t>& groups, const std::filesystem::path& file);

} // namespace testsupport
