// The one atomic write every save goes through: links kept, files marked
// read-only refused, owner, group and mode kept, every legal name, relative
// paths, nothing left behind by a process killed midway; the nameless file;
// the causes told for failures.
#include "platform/files.h"
#include "support/temphome.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The expected vectors in these tests are in name order, so the comparisons rely on listing
// returning names in that order.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const FolderItem::Listed& e : FolderItem(folder).listing()) names.push_back(e.name);
    return names;
}

// Runs body in a child process and answers whether the child died of
// SIGKILL (which body is expected to raise on itself).
bool killedInChild(const std::function<void()>& body) {
    // The child runs body and leaves with _exit, so it never returns into the test runner.
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(1);  // body did not raise the signal
    }
    int status = 0;
    // A failed fork or waitpid counts as "not killed", so the test fails instead of reading an
    // unset status.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

// Each case rewrites the target and then saves through a link stored in a different form. The
// target must be replaced where it lives, and the link must be left as a link.
TEST(WriteFileAtomic, ALinkStaysAndTheFileItNamesIsReplacedInItsOwnFolder) {
    testsupport::TempHome home;
    const fs::path docs = home.path() + "/docs", real = home.path() + "/real";
    fs::create_directories(docs);
    fs::create_directories(real);
    const fs::path file = real / "note.txt";
    const struct {
        const char* label;
        fs::path link;
        fs::path to;  // as stored in the link
    } cases[] = {
        {"absolute", docs / "abs.txt", file},
        {"relative", docs / "rel.txt", "../real/note.txt"},
        {"link to a link", docs / "chain.txt", "abs.txt"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Rewriting "old" and setting mode 0600 each round means every case replaces an existing
        // file whose mode must survive (checked below).
        ASSERT_TRUE(writeFileAtomic(FolderItem(file), "old"));
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        // The "link to a link" case points at abs.txt, which the first case made, so the order of
        // the cases matters.
        fs::create_symlink(c.to, c.link);
        // A different text each round, so content left by an earlier round cannot pass the read
        // check.
        const std::string text = "new " + std::to_string(n++);
        int error = -1;
        // error starts at -1, so the check for 0 shows the call sets it on success too.
        ASSERT_TRUE(writeFileAtomic(FolderItem(c.link), text, &error));
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.to);
        EXPECT_EQ(readFile(FolderItem(file)).value(), text);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // Only note.txt is in real: no scratch file is left, and nothing was written next to the
        // link in docs.
        EXPECT_EQ(namesIn(real), std::vector<std::string>{"note.txt"});
    }
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{"abs.txt", "chain.txt", "rel.txt"}));

    // A link to nothing gets the file it names; the link stays.
    fs::create_symlink("made.txt", real / "dangling");
    // The dangling link's relative target, made.txt, is resolved in the link's own folder, real.
    ASSERT_TRUE(writeFileAtomic(FolderItem(real / "dangling"), "made"));
    EXPECT_TRUE(fs::is_symlink(real / "dangling"));
    EXPECT_EQ(readFile(FolderItem(real / "made.txt")).value(), "made");

    // Links that never end are refused and nothing is made.
    fs::create_symlink("loop-b", real / "loop-a");
    fs::create_symlink("loop-a", real / "loop-b");
    int error = 0;
    EXPECT_FALSE(writeFileAtomic(FolderItem(real / "loop-a"), "x", &error));
    EXPECT_EQ(error, ELOOP);
    // The failed write left no file and no scratch copy in the folder.
    EXPECT_EQ(namesIn(real), (std::vector<std::string>{"dangling", "loop-a", "loop-b", "made.txt", "note.txt"}));
}

// Mode 0444 leaves no one able to write. Both the file and a link to it must be refused with
// EACCES, and the text must be unchanged.
TEST(WriteFileAtomic, AFileMarkedReadOnlyIsRefusedWithTheReason) {
    testsupport::TempHome home;
    const fs::path file = home.path() + "/locked.txt", link = home.path() + "/link.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), "kept"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink(file, link);
    for (const fs::path& p : {file, link}) {
        SCOPED_TRACE(p);
        int error = 0;
        EXPECT_FALSE(writeFileAtomic(FolderItem(p), "replaced", &error));
        EXPECT_EQ(error, EACCES);
        // The same cause is also kept as the last write failure.
        EXPECT_EQ(lastWriteFailure(), EACCES);
        EXPECT_EQ(failureReason(error), "アクセス権がありません");
    }
    EXPECT_EQ(readFile(FolderItem(file)).value(), "kept");
    // .config and .local come from TempHome; beyond them, only the file and its link remain.
    EXPECT_EQ(namesIn(home.path()), (std::vector<std::string>{".config", ".local", "link.txt", "locked.txt"}));
    // A success clears the last failure.
    ASSERT_TRUE(writeFileAtomic(FolderItem(home.path() + "/other"), "x"));
    EXPECT_EQ(lastWriteFailure(), 0);
}

// The limit is in bytes: 255 'a's and 85 three-byte characters (255 bytes) are saved, while 256
// bytes fail with ENAMETOOLONG.
TEST(WriteFileAtomic, EveryNameTheFileSystemTakesCanBeSaved) {
    testsupport::TempHome home;
    std::string japanese;
    for (int i = 0; i < 85; ++i) japanese += "書";  // 3 bytes each
    const struct {
        std::string name;
        int error;  // 0: saved
    } cases[] = {
        {std::string(255, 'a'), 0},
        {japanese, 0},
        {std::string(256, 'b'), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        const FolderItem f(home.path() + "/" + c.name);
        // Each name is written twice, so both creating a file and replacing an existing one are
        // tried.
        for (const char* text : {"first", "second"}) {  // made, then replaced
            int error = -1;
            EXPECT_EQ(writeFileAtomic(f, text, &error), c.error == 0);
            EXPECT_EQ(error, c.error);
            if (c.error == 0) EXPECT_EQ(readFile(f).value(), text);
        }
    }
    // The four names are .config, .local, the 255-byte ASCII name and the Japanese name; the
    // 256-byte name was never made.
    EXPECT_EQ(namesIn(home.path()).size(), 4u);  // .config, .local and the two saved
}

// The working folder is changed, and the results are stored and only checked after it is restored,
// so no check runs while the test sits in the temporary home.
TEST(WriteFileAtomic, ARelativePathIsTakenFromTheWorkingFolder) {
    testsupport::TempHome home;
    fs::create_directories(home.path() + "/sub");
    const fs::path before = fs::current_path();
    fs::current_path(home.path());
    const bool bare = writeFileAtomic(FolderItem("bare.txt"), "bare");
    // The callback form: the writer is handed a WritePiece, and the pieces it writes are joined,
    // so "nes" and "ted" give "nested".
    const bool nested = writeFileAtomic(FolderItem("sub/nested.txt"), [](const WritePiece& write) {
        return write("nes", 3) && write("ted", 3);
    });
    fs::current_path(before);
    EXPECT_TRUE(bare);
    EXPECT_TRUE(nested);
    EXPECT_EQ(readFile(FolderItem(home.path() + "/bare.txt")).value(), "bare");
    EXPECT_EQ(readFile(FolderItem(home.path() + "/sub/nested.txt")).value(), "nested");
    EXPECT_EQ(namesIn(home.path() + "/sub"), std::vector<std::string>{"nested.txt"});
}

// Both cases are tried: replacing an existing file and making a new one.
TEST(WriteFileAtomic, AProcessKilledDuringASaveLeavesNothingBehind) {
    testsupport::TempHome home;
    const fs::path folder = home.path() + "/docs";
    fs::create_directories(folder);
    const FolderItem existing(folder / "existing.txt");
    ASSERT_TRUE(writeFileAtomic(existing, "old"));
    for (const fs::path& p : {existing.path(), folder / "new.txt"}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(killedInChild([&] {
            writeFileAtomic(FolderItem(p), [](const WritePiece& write) {
                // A 1 MiB (1 << 20 = 1048576 bytes) piece is written before the kill, so data was
                // already on its way to disk when the process died. The folder must still hold
                // only existing.txt, with its old text.
                const std::string piece(1 << 20, 'x');
                if (!write(piece.data(), piece.size())) return false;
                ::raise(SIGKILL);
                return true;
            });
        }));
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"existing.txt"});
        EXPECT_EQ(readFile(existing).value(), "old");
    }
}

// The data stays readable through file(), yet the folder lists no name while the file lives, none
// after it goes, and none after a killed process.
TEST(UnnamedFile, HoldsItsDataWithoutANameAndLeavesNothingBehind) {
    testsupport::TempHome home;
    const fs::path folder = home.path() + "/scratch";
    fs::create_directories(folder);
    {
        UnnamedFile f;
        ASSERT_TRUE(f.make(FolderItem(folder), "一時のテキスト\r\n"));
        EXPECT_EQ(readFile(f.file()).value(), "一時のテキスト\r\n");
        EXPECT_TRUE(namesIn(folder).empty());
        // Made again: the first file goes, the second holds the new data.
        ASSERT_TRUE(f.make(FolderItem(folder), "second"));
        EXPECT_EQ(readFile(f.file()).value(), "second");
    }
    EXPECT_TRUE(killedInChild([&] {
        UnnamedFile f;
        if (f.make(FolderItem(folder), "x")) ::raise(SIGKILL);
    }));
    EXPECT_TRUE(namesIn(folder).empty());

    UnnamedFile missing;
    int error = 0;
    // A folder that does not exist gives ENOENT, and file() stays null.
    EXPECT_FALSE(missing.make(FolderItem(folder / "gone"), "x", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(missing.file().isNull());
}

TEST(WriteFileAtomic, ASaveKeepsTheReplacedFilesOwnerAndGroup) {
    // Only the superuser can hand a file to another owner and to a group it is not in, so without
    // it the test is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner and group needs the superuser";
    testsupport::TempHome home;
    constexpr uid_t kOwner = 4321;
    constexpr gid_t kShare = 4242;  // a group the saving user is not in
    const fs::path file = home.path() + "/shared.txt", link = home.path() + "/link.txt";
    fs::create_symlink(file, link);
    const struct {
        const char* label;
        mode_t mode;
        bool groupGiven;  // false: the system refuses to give the group
        mode_t kept;
    } cases[] = {
        {"shared with the group", 0664, true, 0664},
        {"set-group and executable", 02775, true, 02775},
        // A group the system refuses to give: the file is written in place
        // and keeps it.
        {"group refused", 0664, false, 0664},
        {"group refused, set-group", 02775, false, 02775},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(writeFileAtomic(FolderItem(file), "old"));
        ASSERT_EQ(::chown(file.c_str(), kOwner, kShare), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        // The hook reports an ownership failure for the target in the "group refused" cases. The
        // hook is cleared before any assertion, so an early return cannot leave it set for later
        // cases.
        setOwnershipFailureHook([&](const fs::path& p) { return !c.groupGiven && p == file; });
        const bool saved = writeFileAtomic(FolderItem(link), "new");
        setOwnershipFailureHook(nullptr);
        ASSERT_TRUE(saved);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(readFile(FolderItem(file)).value(), "new");
        // The mask 07777 keeps the set-group bit, so 02775 must survive the save just as 0664
        // does.
        EXPECT_EQ(st.st_mode & 07777, c.kept);
        EXPECT_EQ(st.st_gid, kShare);
        EXPECT_EQ(st.st_uid, kOwner);
        EXPECT_EQ(namesIn(home.path()), (std::vector<std::string>{".config", ".local", "link.txt", "shared.txt"}));
        // The file is removed so that the next case starts from a new file, which is then given
        // the owner, group and mode anew.
        ASSERT_TRUE(fs::remove(file));
    }
    // A new file is the saving user's.
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), "made"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // A file made from scratch gets the effective user, here the superuser (0).
    EXPECT_EQ(st.st_uid, 0u);
}

TEST(FailureReason, EveryCauseASaveAnOpenOrACopyMeetsIsToldInJapanese) {
    // The texts told before stay as they were.
    const std::pair<int, const char*> kept[] = {
        {EACCES, "アクセス権がありません"},
        {EPERM, "アクセス権がありません"},
        {ENOSPC, "ディスクの空き容量が足りません"},
        {EDQUOT, "使用できるディスク容量の上限に達しました"},
        {EROFS, "読み出し専用のディスクです"},
        {EEXIST, "同じ名前の項目が既にあります"},
        {ENOENT, "項目が見つかりません"},
        {EOPNOTSUPP, "この操作はサポートされていません"},
        {EIO, "ディスクの読み書きでエラーが起きました"},
    };
    for (const auto& [error, words] : kept) EXPECT_EQ(failureReason(error), words) << error;
    // kNotRegularFile is this code's own cause value, listed alongside the system's errno values.
    const int causes[] = {ELOOP,  ENAMETOOLONG, EISDIR,   ENOTDIR,   EFBIG,        EXDEV,     EMFILE,
                          ENFILE, ENOMEM,       EBUSY,    ETXTBSY,   EINVAL,       ENOTEMPTY, EMLINK,
                          ESTALE, ENOTCONN,     ETIMEDOUT, ENXIO,    EOVERFLOW,    EAGAIN,    EINTR,
                          ECONNABORTED, EREMOTEIO, EHOSTDOWN, EWOULDBLOCK, kNotRegularFile};
    for (int error : causes) {
        const std::string reason = failureReason(error);
        SCOPED_TRACE(reason);
        // Each reason differs from the system's text, is not empty, contains no "Unknown" and has
        // no Latin letters, so each is a Japanese text of its own.
        EXPECT_NE(reason, std::strerror(error)) << error;
        EXPECT_EQ(reason.find("Unknown"), std::string::npos);
        ASSERT_FALSE(reason.empty());
        const auto latin = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; };
        EXPECT_TRUE(std::none_of(reason.begin(), reason.end(), latin));
        // The note is the reason wrapped in full-width parentheses.
        EXPECT_EQ(failureNote(error), "（" + reason + "）");
    }
    // Anything else keeps the system's words; no cause, no note.
    EXPECT_EQ(failureReason(EDOM), std::strerror(EDOM));
    // A cause of 0 gives an empty note.
    EXPECT_EQ(failureNote(0), "");

    // The causes as the saves meet them.
    testsupport::TempHome home;
    const fs::path root(home.path());
    fs::create_directories(root / "folder");
    ASSERT_TRUE(writeFileAtomic(FolderItem(root / "file"), "x"));
    // The link "loop" names itself, so resolving it never ends.
    fs::create_symlink("loop", root / "loop");
    const std::pair<fs::path, const char*> met[] = {
        {root / "folder", "ファイルではなくフォルダです"},
        {root / "file" / "inside", "パスの途中にフォルダではない項目があります"},
        {root / "loop", "シンボリックリンクが循環しています"},
        {root / std::string(256, 'n'), "名前が長すぎます"},
        {root / "missing" / "file", "項目が見つかりません"},
    };
    // Each path makes a real save fail, and the cause it meets must map to the listed text.
    for (const auto& [path, words] : met) {
        int error = 0;
        EXPECT_FALSE(writeFileAtomic(FolderItem(path), "x", &error)) << path;
        EXPECT_EQ(failureReason(error), words) << path;
    }
}
