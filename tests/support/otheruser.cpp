#include "support/otheruser.h"

#include <cstdlib>
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

fs::path reachableFolder(const TempHome& home, const std::string& name, uid_t owner, mode_t mode) {
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const fs::path folder = fs::path(home.path()) / name;
    fs::create_directories(folder);
    EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    return folder;
}

bool becomeNobody(const fs::path& dataHome) { return becomeUser(kNobody, kNoGroup, {}, dataHome); }

bool becomeUser(uid_t user, gid_t group, const std::vector<gid_t>& groups, const fs::path& dataHome) {
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0 &&
           (dataHome.empty() || ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1) == 0);
}

} // namespace testsupport
