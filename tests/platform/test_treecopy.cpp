/*
 * Tests copyTree, renameNoReplace and FolderItem::isVisible against real files under a temporary
 * home. Each test builds a source tree with the local write helper, runs one call, then checks the
 * returned result fields together with what ended up on disk: bytes, links, owners, modes, times
 * and extended attributes. Failures are forced through global path-predicate hooks. Each test sets
 * a hook just before the call it targets and resets it to nullptr right after, so later calls and
 * later tests see the real file system.
 */
#include "platform/files.h"
#include "platform/treecopy.h"
#include "support/temphome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string, so a
// missing copy shows up as a mismatched value rather than a crash.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates any missing parent folders first, so one call can lay down a nested entry such as
// from/sub/whole. An existing file is truncated and rewritten.
void write(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

} // namespace

// A link to a folder outside the source must be copied as a link and not followed, so
// outside/secret never reaches the target. A FIFO must be skipped and reported in skipped rather
// than opened.
TEST(TreeCopy, LinksStayLinksAndSpecialFilesAreNeverOpened) {
    testsupport::TempHome home;
    const fs::path root(home.path());
    write(root / "outside" / "secret", "not to be copied");
    const fs::path from = root / "from";
    write(from / "doc", "bytes");
    // The link's target is absolute and points outside the copied tree, so following it would pull
    // in foreign files.
    fs::create_directory_symlink(root / "outside", from / "folder link");
    fs::create_symlink("doc", from / "file link");
    ASSERT_EQ(::mkfifo((from / "pipe").c_str(), 0600), 0);  // opening it would wait forever

    const CopyTreeResult r = copyTree(FolderItem(from), FolderItem(root / "to"));
    ASSERT_TRUE(r.ok) << r.failedPath << ": " << r.error;
    EXPECT_TRUE(r.madeTarget);
    EXPECT_EQ(readAll(root / "to" / "doc"), "bytes");
    EXPECT_TRUE(fs::is_symlink(root / "to" / "folder link"));
    // The link text is kept exactly as written: the absolute path, not rewritten to point inside
    // the copy.
    EXPECT_EQ(fs::read_symlink(root / "to" / "folder link"), root / "outside");
    EXPECT_EQ(fs::read_symlink(root / "to" / "file link"), "doc");
    // symlink_status is used so that even a dangling link named pipe would count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "to" / "pipe")));
    EXPECT_EQ(r.skipped, std::vector<fs::path>{from / "pipe"});
}

// Owner, group and mode of each entry of a copy, as "cp -a" keeps them: the
// superuser keeps both; a user keeps the group where they belong to it, and
// where the group stays their own its bits go, as do the set-user, set-group
// and sticky bits wherever owner or group stay theirs.
TEST(TreeCopy, OwnerAndGroupAreKeptWhereTheUserMayGiveThem) {
    // Making files owned by other users and groups needs chown, which only the superuser may do
    // here.
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make the fixture";
    testsupport::TempHome home;
    const fs::path root(home.path());
    ASSERT_EQ(::chmod(root.c_str(), 0711), 0);  // the user below reaches in
    constexpr uid_t kUser = 4242;
    constexpr gid_t kOwnGroup = 4242, kTeam = 4343, kOther = 4444;
    struct Owned {
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool operator==(const Owned&) const = default;
    };
    // Example row "left the group": the source is kUser:kOther with mode 0664. The copying user is
    // not in kOther, so the group falls back to kOwnGroup and the group bits go, giving 0604. Row
    // "root's setuid" copied by kUser gets owner kUser, so set-user is dropped, and with the group
    // also the copier's own, 04755 becomes 0705.
    const struct {
        const char* place;  // "" for the copied folder itself; a trailing "/" for a folder
        Owned source;
        Owned asUser;         // copied by kUser, a member of kTeam only
        Owned notGivenAsRoot;  // copied by the superuser where nothing can be handed over
    } cases[] = {
        {"", {0, 0, 0755}, {kUser, kOwnGroup, 0705}, {0, 0, 0755}},
        {"team", {kUser, kTeam, 0664}, {kUser, kTeam, 0664}, {0, 0, 0604}},
        {"team setgid", {kUser, kTeam, 02775}, {kUser, kTeam, 02775}, {0, 0, 0705}},
        {"root's in team", {0, kTeam, 0644}, {kUser, kTeam, 0644}, {0, 0, 0604}},
        {"left the group", {kUser, kOther, 0664}, {kUser, kOwnGroup, 0604}, {0, 0, 0604}},
        {"root's setuid", {0, 0, 04755}, {kUser, kOwnGroup, 0705}, {0, 0, 04755}},
        {"shared/", {kUser, kOther, 03775}, {kUser, kOwnGroup, 0705}, {0, 0, 0705}},
        {"shared/inner", {kUser, kTeam, 0660}, {kUser, kTeam, 0660}, {0, 0, 0600}},
    };
    const fs::path from = root / "from";
    for (const auto& c : cases) {
        const std::string place = c.place;
        const fs::path p = from / place;
        // An empty place is from itself and a trailing slash marks a folder. The copied root
        // folder therefore gets its own owner and mode too.
        if (place.empty() || place.back() == '/') fs::create_directories(p);
        else write(p, place);
        // chown runs before chmod so that a change of owner cannot clear set-id bits that chmod
        // has just set.
        ASSERT_EQ(::chown(p.c_str(), c.source.uid, c.source.gid), 0);
        ASSERT_EQ(::chmod(p.c_str(), c.source.mode), 0);
    }
    fs::create_symlink("team", from / "link");
    // lchown changes the link itself, not the file "team" it points to. The copy's link owner is
    // checked separately through linkOwner.
    ASSERT_EQ(::lchown((from / "link").c_str(), kUser, kTeam), 0);
    const auto owned = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        // The 07777 mask keeps the permission, set-id and sticky bits and drops the file-type
        // bits, so folders and files compare alike.
        return Owned {st.st_uid, st.st_gid, st.st_mode & 07777};
    };
    const auto linkOwner = [&](const fs::path& to) {
        const Owned o = owned(to / "link");
        return std::pair(o.uid, o.gid);
    };

    // The superuser keeps everything.
    CopyTreeResult r = copyTree(FolderItem(from), FolderItem(root / "by root"));
    ASSERT_TRUE(r.ok) << r.failedPath << ": " << r.error;
    for (const auto& c : cases) EXPECT_EQ(owned(root / "by root" / c.place), c.source) << c.place;
    EXPECT_EQ(linkOwner(root / "by root"), std::pair(kUser, kTeam));

    // Where nothing can be handed over, the copier's own owner and group.
    setOwnershipFailureHook([](const fs::path&) { return true; });
    // With every ownership hand-over failing, each entry gets root:root. Group bits go wherever
    // the group differs from the source's, as in 0664 becoming 0604.
    r = copyTree(FolderItem(from), FolderItem(root / "not given"));
    setOwnershipFailureHook(nullptr);
    ASSERT_TRUE(r.ok) << r.failedPath << ": " << r.error;
    for (const auto& c : cases) EXPECT_EQ(owned(root / "not given" / c.place), c.notGivenAsRoot) << c.place;

    // A user in one supplementary group, in a process of its own.
    const fs::path mine = root / "user's";
    fs::create_directories(mine);
    ASSERT_EQ(::chown(mine.c_str(), kUser, kOwnGroup), 0);
    // The child drops to kUser in its own process, so the test process stays the superuser for the
    // checks that follow.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t groups[] = {kTeam};
        // Groups must be set before setuid, because once the uid is kUser the process can no
        // longer change its groups. Exit code 3 means the identity change failed, 2 means the copy
        // failed.
        if (::setgroups(1, groups) != 0 || ::setgid(kOwnGroup) != 0 || ::setuid(kUser) != 0) ::_exit(3);
        ::_exit(copyTree(FolderItem(from), FolderItem(mine / "copy")).ok ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Only a normal exit with status 0 means the child both became kUser and copied successfully.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const auto& c : cases) EXPECT_EQ(owned(mine / "copy" / c.place), c.asUser) << c.place;
    EXPECT_EQ(linkOwner(mine / "copy"), std::pair(kUser, kTeam));
    // The file is still copied whole even though its folder's mode changed from 03775 to 0705 on
    // the way.
    EXPECT_EQ(readAll(mine / "copy" / "shared" / "inner"), "shared/inner");
}

TEST(TreeCopy, ATargetThatKeepsNoAttributesGetsEverythingElse) {
    testsupport::TempHome home;
    const fs::path root(home.path());
    const fs::path from = root / "from";
    write(from / "typed", "bytes");
    write(from / "plain", "more bytes");
    // The attribute is set before the chmod to 0444 below, because writing a user attribute needs
    // write permission on the file.
    ASSERT_EQ(::setxattr((from / "typed").c_str(), "user.com.apple.FinderInfo", "Brd3vTz8", 8, 0), 0);
    ASSERT_EQ(::chmod((from / "typed").c_str(), 0444), 0);
    // The access and modification times differ only in nanoseconds, so the check on st_mtim shows
    // that the modification time, not the access time, is the one kept.
    const struct timespec times[2] = {{1'500'000'000, 1}, {1'500'000'000, 2}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (from / "typed").c_str(), times, 0), 0);
    const fs::path to = root / "to";
    // The prefix test rfind(to, 0) == 0 makes attribute writes fail only for paths inside the
    // target, so the reads from the source still work.
    setAttributeWriteFailureHook([&](const fs::path& p) { return p.string().rfind(to.string(), 0) == 0; });
    const CopyTreeResult r = copyTree(FolderItem(from), FolderItem(to));
    setAttributeWriteFailureHook(nullptr);

    ASSERT_TRUE(r.ok) << r.failedPath << ": " << r.error;
    // Only "typed" is listed because "plain" has no extended attributes to lose. Its contents,
    // mode and time are still expected to be kept.
    EXPECT_EQ(r.attributesNotKept, std::vector<fs::path>{from / "typed"});
    EXPECT_EQ(readAll(to / "typed"), "bytes");
    EXPECT_EQ(readAll(to / "plain"), "more bytes");
    EXPECT_EQ(::lgetxattr((to / "typed").c_str(), "user.com.apple.FinderInfo", nullptr, 0), -1);
    struct stat st {};
    ASSERT_EQ(::lstat((to / "typed").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'500'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 2);
}

// Both an existing folder and an existing plain file at the target must make the copy fail without
// touching anything. madeTarget stays false because nothing was created.
TEST(TreeCopy, AnExistingTargetIsNeitherMergedIntoNorReplaced) {
    testsupport::TempHome home;
    const fs::path root(home.path());
    write(root / "from" / "doc", "new");
    write(root / "to" / "doc", "old");
    write(root / "file", "a file");

    for (const fs::path& target : {root / "to", root / "file"}) {
        const CopyTreeResult r = copyTree(FolderItem(root / "from"), FolderItem(target));
        EXPECT_FALSE(r.ok) << target;
        EXPECT_FALSE(r.madeTarget);
        EXPECT_EQ(r.failedPath, target);
    }
    EXPECT_EQ(readAll(root / "to" / "doc"), "old");
    EXPECT_EQ(readAll(root / "file"), "a file");
}

// The "folder onto an empty folder" case matters because POSIX rename silently replaces an empty
// target folder. The expected result there is still Exists.
TEST(RenameNoReplace, NeverReplacesAnExistingEntry) {
    testsupport::TempHome home;
    const fs::path root(home.path());
    struct Case {
        const char* what;
        bool fromFolder;
        const char* existing;  // what stands at the new name: "", "file", "folder", "empty folder"
        RenameResult expected;
    } cases[] = {
        {"file to a free name", false, "", RenameResult::Renamed},
        {"file onto a file", false, "file", RenameResult::Exists},
        {"file onto a folder", false, "empty folder", RenameResult::Exists},
        {"folder to a free name", true, "", RenameResult::Renamed},
        {"folder onto an empty folder", true, "empty folder", RenameResult::Exists},
        {"folder onto a folder", true, "folder", RenameResult::Exists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both names are cleared on every round so the entries from the previous case cannot leak
        // into this one.
        fs::remove_all(root / "a");
        fs::remove_all(root / "b");
        if (c.fromFolder) write(root / "a" / "inside", "moved");
        else write(root / "a", "moved");
        const std::string there = c.existing;
        if (there == "file") write(root / "b", "kept");
        if (there == "folder") write(root / "b" / "inside", "kept");
        if (there == "empty folder") fs::create_directories(root / "b");

        EXPECT_EQ(renameNoReplace(FolderItem(root / "a"), FolderItem(root / "b")), c.expected);
        if (c.expected == RenameResult::Renamed) {
            EXPECT_FALSE(fs::exists(root / "a"));
            EXPECT_EQ(readAll(c.fromFolder ? root / "b" / "inside" : root / "b"), "moved");
        } else {
            EXPECT_TRUE(fs::exists(root / "a"));
            if (there == "file") EXPECT_EQ(readAll(root / "b"), "kept");
            if (there == "folder") EXPECT_EQ(readAll(root / "b" / "inside"), "kept");
            if (there == "empty folder") EXPECT_TRUE(fs::is_empty(root / "b"));
        }
    }
    // root/a is left over from the last case as a folder. With every write failing, the rename
    // must report Failed and create nothing at c.
    setWriteFailureHook([](const fs::path&) { return true; });
    EXPECT_EQ(renameNoReplace(FolderItem(root / "a"), FolderItem(root / "c")), RenameResult::Failed);
    setWriteFailureHook(nullptr);
    EXPECT_FALSE(fs::exists(root / "c"));
}

// Hiding comes either from a leading dot or from the flag in the Finder-info attribute. A type
// code alone must leave the entry shown.
TEST(FolderItemVisibility, DotNamesAndTheFinderFlagHideAnEntry) {
    testsupport::TempHome home;
    const fs::path root(home.path());
    write(root / "shown", "");
    write(root / ".dot", "");
    write(root / "flagged", "");
    write(root / "typed", "");
    std::string info(32, '\0');
    info.replace(0, 4, "Brd3");
    ASSERT_EQ(::setxattr((root / "typed").c_str(), "user.com.apple.FinderInfo", info.data(), 32, 0), 0);
    // "flagged" gets the same 32 bytes as "typed" except byte 8, so that byte alone is what the
    // test expects to hide it.
    info[8] = 0x40;
    ASSERT_EQ(::setxattr((root / "flagged").c_str(), "user.com.apple.FinderInfo", info.data(), 32, 0), 0);

    EXPECT_TRUE(FolderItem(root / "shown").isVisible());
    EXPECT_TRUE(FolderItem(root / "typed").isVisible());
    EXPECT_FALSE(FolderItem(root / ".dot").isVisible());
    EXPECT_FALSE(FolderItem(root / "flagged").isVisible());
}

TEST(TreeCopy, AFileCutOffByAFullDiskIsRemovedFromThePartialCopy) {
    testsupport::TempHome home;
    const fs::path root(home.path());
    const fs::path from = root / "from", to = root / "to";
    const std::string big(102'400 * 2, 'c');
    write(from / "大量のカード.qmcs", big);
    write(from / "sub" / "whole", "whole");
    const fs::path cut = to / "大量のカード.qmcs";
    // Only the large file in the target hits a full disk. The small file under sub copies
    // normally, whichever order the copy takes.
    setDiskFullHook([&](const fs::path& p) { return p == cut; });

    CopyTreeResult r = copyTree(FolderItem(from), FolderItem(to));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.madeTarget);
    EXPECT_EQ(r.failedPath, cut);
    EXPECT_EQ(r.error, ENOSPC);
    // The cut-off file was removed, so nothing partial is reported as left behind.
    EXPECT_TRUE(r.incompleteLeft.empty());
    EXPECT_FALSE(fs::exists(cut));
    // Whatever else the partial copy holds is whole.
    for (const auto& e : fs::recursive_directory_iterator(to))
        if (e.is_regular_file()) EXPECT_EQ(readAll(e.path()), readAll(from / e.path().lexically_relative(to)));

    // Where the cut-off file cannot be removed either, the result names it.
    fs::remove_all(to);
    int writes = 0;
    // writes counts only calls for cut. The first call lets the file be made; every later call
    // fails, including the removal.
    setWriteFailureHook([&](const fs::path& p) { return p == cut && ++writes > 1; });  // made, then not removed
    r = copyTree(FolderItem(from), FolderItem(to));
    setWriteFailureHook(nullptr);
    setDiskFullHook(nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(r.incompleteLeft, cut);
    EXPECT_EQ(fs::file_size(cut), 4096u);
    // The source file is left unchanged by a failed copy.
    EXPECT_EQ(readAll(from / "大量のカード.qmcs"), big);
}
