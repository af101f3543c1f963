/*
 * Lets tests running as the superuser act as other users. They can give a folder an owner and
 * mode, drop to a user with setgroups, setgid and setuid, set and read POSIX access lists through
 * libacl, and test read access. Dropping identity changes the whole process, so readsAs does it in
 * a forked child and the test process keeps its rights.
 */
#include "support/otheruser.h"

#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <acl/libacl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

fs::path reachableFolder(const TempHome& home, const std::string& name, uid_t owner, mode_t mode) {
    // The home becomes rwxr-xr-x so that other users can pass through it to the folder.
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const fs::path folder = fs::path(home.path()) / name;
    fs::create_directories(folder);
    // EXPECT rather than ASSERT: a failed chown or chmod marks the test failed but still returns
    // the folder.
    EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    return folder;
}

bool becomeNobody(const fs::path& dataHome) { return becomeUser(kNobody, kNoGroup, {}, dataHome); }

bool becomeUser(uid_t user, gid_t group, const std::vector<gid_t>& groups, const fs::path& dataHome) {
    // Supplementary groups and the group must be set while privilege remains, before setuid gives
    // it up. The chain stops at the first failing call, and an empty dataHome leaves XDG_DATA_HOME
    // as it is.
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0 &&
           (dataHome.empty() || ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1) == 0);
}

bool setAccessList(const fs::path& file, const std::string& list) {
    acl_t acl = ::acl_from_text(list.c_str());
    EXPECT_NE(acl, nullptr) << list;
    const bool set = acl && ::acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    // The parsed list is freed whether or not setting it succeeded.
    if (acl) ::acl_free(acl);
    return set;
}

std::string accessList(const fs::path& file) {
    acl_t acl = ::acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return "<none>";
    // Comma-separated, abbreviated and with numeric ids: the same form setAccessList accepts.
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    const std::string list = text ? text : "<none>";
    ::acl_free(text);
    ::acl_free(acl);
    return list;
}

bool readsAs(uid_t user, gid_t group, const std::vector<gid_t>& groups, const fs::path& file) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!becomeUser(user, group, groups)) ::_exit(2);
        ::_exit(::open(file.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "user " << user;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
