// What a save keeps of the file as the user had it: a new file's mode from
// the umask, the access list of a replaced one, no device or pipe replaced,
// and the new contents written into the existing file where a rename could
// not keep it (other names, an owner the user cannot give, a folder that
// refuses the new file), with the old contents whole in a copy meanwhile
// and the new ones whole in a file of their own where the folder takes one.
#include "platform/files.h"
#include "support/otheruser.h"
#include "support/temphome.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using testsupport::kNobody;
using testsupport::kNoGroup;
using testsupport::reachableFolder;
constexpr const char* kAccessList = "system.posix_acl_access";

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const FolderItem::Listed& e : FolderItem(folder).listing()) names.push_back(e.name);
    return names;
}

struct stat statOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

std::string text(const fs::path& p) { return readFile(FolderItem(p)).value_or("<unreadable>"); }

// A child process's end: the code it exited with, or 128 + the signal
// that ended it.
int waitFor(pid_t pid) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The user data folder of the ordinary user nobody, beside the test's own
// (made when missing): where a save of theirs keeps its notes and copies.
fs::path nobodyDataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const fs::path folder = fs::path(data ? data : "/tmp").parent_path() / "nobody-data";
    fs::create_directories(folder);
    EXPECT_EQ(::chown(folder.c_str(), kNobody, kNoGroup), 0);
    return folder;
}

// Runs body in a child process, as the ordinary user nobody when asked
// (with a data folder of theirs); answers the child's end as waitFor tells
// it (250 when the user could not be taken on).
int inChild(bool asNobody, const std::function<int()>& body) {
    const fs::path data = asNobody ? nobodyDataHome() : fs::path();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (asNobody && !testsupport::becomeNobody(data)) ::_exit(250);
        ::_exit(body());
    }
    return waitFor(pid);
}

// A save's end as a child's exit code: 0 saved, else the cause (255 for
// none, 254 for a target that is no plain file).
int saveCode(const fs::path& p, const std::string& data) {
    int error = 0;
    if (writeFileAtomic(FolderItem(p), data, &error)) return 0;
    return error == 0 ? 255 : error == kNotRegularFile ? 254 : error;
}

// An access list in the system's attribute form: a version, then entries
// of tag, permissions and id.
std::string accessList(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries) {
    std::string bytes;
    const auto put = [&bytes](uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return bytes;
}

std::string attribute(const fs::path& p, const char* name) {
    char value[1024];
    const ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<size_t>(n));
}

void makeFile(const fs::path& p, const std::string& data, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_TRUE(writeFileAtomic(FolderItem(p), data));
    ASSERT_EQ(::chown(p.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
}

} // namespace

TEST(SaveKeeps, ANewFileTakesTheModeTheUmaskGivesAndAReplacedOneKeepsItsOwn) {
    testsupport::TempHome home;
    const fs::path kept = fs::path(home.path()) / "kept.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(kept), "old"));
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const struct {
        mode_t umask;
        mode_t made;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        const fs::path made = fs::path(home.path()) / ("new" + std::to_string(n++) + ".txt");
        const mode_t before = ::umask(c.umask);
        const bool madeSaved = writeFileAtomic(FolderItem(made), "secret");
        const bool keptSaved = writeFileAtomic(FolderItem(kept), "replaced");
        ::umask(before);
        ASSERT_TRUE(madeSaved);
        ASSERT_TRUE(keptSaved);
        EXPECT_EQ(statOf(made).st_mode & 07777, c.made);
        EXPECT_EQ(statOf(kept).st_mode & 07777, 0640u);
    }
}

TEST(SaveKeeps, AReplacedFileKeepsItsAccessListAlsoWhereItCannotBeSetOnANewFile) {
    testsupport::TempHome home;
    const fs::path file = fs::path(home.path()) / "shared.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), "old"));
    // user::rw- user:nobody:rw- group::r-- mask::rw- other::r--
    const std::string list = accessList({{0x01, 6, ~0u}, {0x02, 6, kNobody}, {0x04, 4, ~0u}, {0x10, 6, ~0u},
                                         {0x20, 4, ~0u}});
    if (::setxattr(file.c_str(), kAccessList, list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
    // Not every file system that keeps access lists keeps user attributes.
    const bool userAttributes = ::setxattr(file.c_str(), "user.note", "kept", 4, 0) == 0;
    const std::string before = attribute(file, kAccessList);
    const mode_t mode = statOf(file).st_mode & 07777;
    ASSERT_EQ(mode, 0664u);  // the mask shows as the group's bits

    for (bool settable : {true, false}) {
        SCOPED_TRACE(settable ? "replaced" : "written in place");
        const ino_t inode = statOf(file).st_ino;
        setAttributeWriteFailureHook([&](const fs::path& p) { return !settable && p == file; });
        const bool saved = writeFileAtomic(FolderItem(file), settable ? "new" : "newer");
        setAttributeWriteFailureHook(nullptr);
        ASSERT_TRUE(saved);
        EXPECT_EQ(text(file), settable ? "new" : "newer");
        EXPECT_EQ(statOf(file).st_ino == inode, !settable);
        EXPECT_EQ(attribute(file, kAccessList), before);
        if (userAttributes) EXPECT_EQ(attribute(file, "user.note"), "kept");
        EXPECT_EQ(statOf(file).st_mode & 07777, mode);
        EXPECT_EQ(namesIn(home.path()), (std::vector<std::string>{".config", ".local", "shared.txt"}));
    }
    // A file without a list gets none from the folder's default list.
    const fs::path folder = fs::path(home.path()) / "inherits";
    fs::create_directories(folder);
    const fs::path plain = folder / "plain.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(plain), "old"));
    ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_default", list.data(), list.size(), 0), 0);
    ASSERT_TRUE(writeFileAtomic(FolderItem(plain), "new"));
    EXPECT_EQ(attribute(plain, kAccessList), "");

    // The user named in the list may still write the file.
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
    EXPECT_EQ(inChild(true, [&] { return saveCode(file, "by nobody"); }), 0);
    EXPECT_EQ(text(file), "by nobody");
    EXPECT_EQ(attribute(file, kAccessList), before);
}

TEST(SaveKeeps, ATargetThatIsNoPlainFileIsRefusedAndStays) {
    testsupport::TempHome home;
    const fs::path root(home.path());
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0666), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (root / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const bool device = ::geteuid() == 0 && ::mknod((root / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    fs::create_symlink("pipe", root / "pipe link");
    fs::create_symlink(root / "null", root / "device link");
    const std::vector<std::string> before = namesIn(root);

    struct Case {
        const char* name;
        mode_t type;
    };
    std::vector<Case> cases = {{"pipe", S_IFIFO}, {"pipe link", S_IFIFO}, {"socket", S_IFSOCK}};
    if (device) cases.insert(cases.end(), {{"null", S_IFCHR}, {"device link", S_IFCHR}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        EXPECT_FALSE(writeFileAtomic(FolderItem(root / c.name), "text", &error));
        EXPECT_EQ(error, kNotRegularFile);
        EXPECT_EQ(failureNote(error), "（装置やパイプなど、通常のファイルではない項目は置き換えられません）");
        struct stat st {};
        ASSERT_EQ(::stat((root / c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
    ::close(sock);
    EXPECT_EQ(namesIn(root), before);
    if (!device) GTEST_SKIP() << "no device node could be made: the device cases were not run";
}

TEST(SaveKeeps, WhereARenameCannotKeepTheFileTheNewContentsAreWrittenIntoIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other owners need the superuser to make";
    testsupport::TempHome home;
    struct Case {
        const char* label;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t fileOwner;
        mode_t fileMode;
        bool hardLink;
        bool asNobody;  // saved by an ordinary user
    };
    const Case cases[] = {
        {"another name", 0, 0755, 0, 0640, true, false},
        {"another owner's file in the user's folder", kNobody, 0755, 0, 0666, false, true},
        {"another owner's file in a shared folder with the sticky bit", 0, 01777, 0, 0666, false, true},
        {"the user's file in a folder the user may not change", kNobody, 0555, kNobody, 0644, false, true},
        {"another name, saved by an ordinary user", kNobody, 0755, kNobody, 0600, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = reachableFolder(home, ("f" + std::to_string(n++)).c_str(), c.folderOwner, 0755);
        const fs::path file = folder / "note.txt";
        makeFile(file, "old contents", c.fileOwner, c.fileOwner, c.fileMode);
        if (c.hardLink) fs::create_hard_link(file, folder / "other.txt");
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const std::vector<std::string> names = namesIn(folder);
        const struct stat before = statOf(file);

        const std::string fresh = std::string("new contents ") + c.label;
        EXPECT_EQ(inChild(c.asNobody, [&] { return saveCode(file, fresh); }), 0);
        const struct stat after = statOf(file);
        EXPECT_EQ(text(file), fresh);
        if (c.hardLink) EXPECT_EQ(text(folder / "other.txt"), fresh);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(namesIn(folder), names);  // no copy of the old contents left
        ::chmod(folder.c_str(), 0755);
    }
}

TEST(SaveKeeps, AWriteInPlaceThatStopsLeavesTheOldContentsWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "the read-only folder case needs an ordinary user to run as";
    testsupport::TempHome home;
    // Larger than one piece of the copy, so that a stop leaves the file half
    // old, half new.
    const std::string old(100 * 1024, 'o'), fresh(300 * 1024, 'n');
    const fs::path folder = reachableFolder(home, "linked", 0, 0755);
    const fs::path file = folder / "note.txt", other = folder / "other.txt";
    makeFile(file, old, 0, 0, 0644);
    fs::create_hard_link(file, other);
    const auto stopAt = [&](bool kill) {
        setInPlaceWriteFailureHook([kill, file](const fs::path& p) {
            if (kill && p == file) ::raise(SIGKILL);
            return p == file;
        });
    };

    // The new contents each killed save left whole under a temporary name
    // (hidden), and the names beside them.
    std::vector<std::string> wholeNew;
    const auto visibleNames = [&] {
        std::vector<std::string> visible;
        for (const std::string& name : namesIn(folder)) {
            if (!name.starts_with(".")) visible.push_back(name);
            else if (std::find(wholeNew.begin(), wholeNew.end(), name) == wholeNew.end()) wholeNew.push_back(name);
        }
        return visible;
    };

    // Killed: the file is half written, the old contents are whole beside
    // it, the new ones in a file of their own.
    EXPECT_EQ(inChild(false, [&] {
                  stopAt(true);
                  return saveCode(file, fresh);
              }),
              128 + SIGKILL);
    EXPECT_EQ(visibleNames(), (std::vector<std::string>{"note.txt", "note.txt~", "other.txt"}));
    ASSERT_EQ(wholeNew.size(), 1u);
    EXPECT_EQ(text(folder / wholeNew[0]), fresh);
    EXPECT_EQ(text(folder / "note.txt~"), old);
    EXPECT_EQ(statOf(folder / "note.txt~").st_mode & 07777, 0644u);  // the document's
    const std::string torn = text(file);
    EXPECT_NE(torn, old);
    EXPECT_NE(torn, fresh);
    EXPECT_EQ(text(other), torn);

    // A second save takes the next visible name for its copy: the first one
    // stays.
    EXPECT_EQ(inChild(false, [&] {
                  stopAt(true);
                  return saveCode(file, fresh);
              }),
              128 + SIGKILL);
    EXPECT_EQ(visibleNames(), (std::vector<std::string>{"note.txt", "note.txt~", "note.txt~2", "other.txt"}));
    ASSERT_EQ(wholeNew.size(), 2u);
    for (const std::string& name : wholeNew) EXPECT_EQ(text(folder / name), fresh);
    EXPECT_EQ(text(folder / "note.txt~2"), torn);
    EXPECT_EQ(text(folder / "note.txt~"), old);
    fs::remove(folder / "note.txt~2");
    fs::remove(folder / "note.txt~");
    for (const std::string& name : wholeNew) fs::remove(folder / name);
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), old));

    // A failed write puts the old contents back and removes the copy; where
    // the folder takes no copy, they come back from the copy in the
    // program's own folder.
    int error = 0;
    stopAt(false);
    EXPECT_FALSE(writeFileAtomic(FolderItem(file), fresh, &error));
    setInPlaceWriteFailureHook(nullptr);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(text(other), old);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"note.txt", "other.txt"}));

    const fs::path shut = reachableFolder(home, "shut", kNobody, 0755);
    makeFile(shut / "note.txt", old, kNobody, kNoGroup, 0644);
    ASSERT_EQ(::chmod(shut.c_str(), 0555), 0);
    EXPECT_EQ(inChild(true, [&] {
                  setInPlaceWriteFailureHook([&](const fs::path& p) { return p == shut / "note.txt"; });
                  return saveCode(shut / "note.txt", fresh);
              }),
              EIO);
    EXPECT_EQ(text(shut / "note.txt"), old);
    EXPECT_EQ(namesIn(shut), std::vector<std::string>{"note.txt"});
    EXPECT_TRUE(namesIn(nobodyDataHome() / kProgramName / "保存前の内容").empty());
    ::chmod(shut.c_str(), 0755);
}
