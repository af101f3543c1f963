// A save ended at any step of its way (its process killed there) never
// loses the document: afterwards the document holds its old or its new
// contents whole, or the old ones are whole in the noted copy, beside it or
// in the program's private folder; nothing under a copy's name is ever a
// part of the old contents; the next start, or the next save of the
// document, removes what the save left and tells of the copy; a save still
// running is left alone.
#include "platform/files.h"
#include "support/killedsave.h"
#include "support/otheruser.h"
#include "support/temphome.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using testsupport::kNobody;
using testsupport::reachableFolder;

std::string pattern(const std::string& word, size_t size) {
    std::string s;
    while (s.size() < size) s += word;
    s.resize(size);
    return s;
}

// Several write pieces each, of different lengths: a file written in part
// is neither.
const std::string kOld = pattern("古い内容 old ", 150 * 1024);
const std::string kNew = pattern("新しい内容 new ", 300 * 1024);

std::string text(const fs::path& p) { return readFile(FolderItem(p)).value_or("<unreadable>"); }

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const FolderItem::Listed& e : FolderItem(folder).listing()) names.push_back(e.name);
    return names;
}

bool hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

bool anyHidden(const fs::path& folder) {
    const std::vector<std::string> names = namesIn(folder);
    return std::any_of(names.begin(), names.end(), hidden);
}

ino_t inodeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// How a child process ended: its exit code, or 128 + the signal that ended
// it; and what it wrote to its pipe.
struct ChildEnd {
    int status = -1;
    std::string output;
};

// Runs body in a child process with dataHome as its user data folder, as
// the ordinary user nobody when asked (250: the user could not be taken
// on); body gets the pipe it may write to.
ChildEnd inChild(bool asNobody, const fs::path& dataHome, const std::function<int(int out)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (asNobody ? !testsupport::becomeNobody(dataHome) : ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1) != 0)
            ::_exit(250);
        ::_exit(body(fds[1]));
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        end.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return end;
}

void put(int out, const std::string& s) {
    for (size_t done = 0; done < s.size();) {
        const ssize_t n = ::write(out, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// A save of kNew replacing the file, in a child, killed once its new file
// has its temporary name.
bool replacementKilledWhileNamed(const fs::path& dataHome, const fs::path& file) {
    const fs::path folder = file.parent_path();
    const ChildEnd save = inChild(false, dataHome, [&](int) {
        setSaveStepHook([&] {
            if (anyHidden(folder)) ::raise(SIGKILL);
        });
        return writeFileAtomic(FolderItem(file), kNew) ? 0 : 1;
    });
    return save.status == 128 + SIGKILL;
}

// What unfinishedSaves answers in a child (the notes are the user's own):
// document and copy, a line each.
std::vector<std::pair<fs::path, fs::path>> unfinishedIn(bool asNobody, const fs::path& dataHome,
                                                         const FolderItem& document = FolderItem()) {
    const ChildEnd end = inChild(asNobody, dataHome, [&](int out) {
        for (const UnfinishedSave& s : unfinishedSaves(document))
            put(out, s.document.nativePath() + "\n" + s.copy.nativePath() + "\n");
        return 0;
    });
    EXPECT_EQ(end.status, 0);
    std::vector<std::pair<fs::path, fs::path>> found;
    std::istringstream lines(end.output);
    for (std::string document, copy; std::getline(lines, document) && std::getline(lines, copy);)
        found.emplace_back(document, copy);
    return found;
}

// Every copy of note.txt's old contents: beside it, and in the private
// folder.
std::vector<fs::path> copiesOf(const fs::path& folder, const fs::path& privateFolder) {
    std::vector<fs::path> copies;
    for (const std::string& name : namesIn(folder))
        if (name.starts_with("note.txt~")) copies.push_back(folder / name);
    for (const std::string& name : namesIn(privateFolder)) copies.push_back(privateFolder / name);
    return copies;
}

fs::path privateFolderIn(const fs::path& dataHome) { return dataHome / kProgramName / "保存前の内容"; }

// Puts bytes into the file in place, keeping its other names.
void rewrite(const fs::path& p, const std::string& bytes) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0) << p;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

enum class Place { None, Beside, Private };

struct SaveCase {
    std::string label;
    bool asNobody = false;  // saved by a real ordinary user
    Place copy = Place::None;
    bool hardLink = false;
    // The new file is written whole under a temporary name before the
    // rename (refused or not).
    bool named = false;
    // Set up in the child: the simulated refusals.
    std::function<void(const fs::path& folder, const fs::path& file)> hooks;
    // The folder's owner and mode, the file's owner and mode (root only).
    uid_t folderOwner = 0;
    mode_t folderMode = 0755;
    uid_t fileOwner = 0;
    mode_t fileMode = 0644;
};

} // namespace

TEST(SaveKilled, AtEveryStepTheDocumentOrAWholeCopyOfItsOldContentsRemains) {
    testsupport::TempHome home;
    std::vector<SaveCase> cases = {
        {"ordinary replacement", false, Place::None, false, true},
        {"another name (hard link)", false, Place::Beside, true},
        {"a folder that takes no new file (simulated)", false, Place::Private, false, false,
         [](const fs::path& folder, const fs::path&) {
             setNewFileRefusalHook([folder](const fs::path& p) { return p == folder ? EACCES : 0; });
         }},
        {"another user's file in a sticky folder (simulated)", false, Place::Beside, false, true,
         [](const fs::path&, const fs::path& file) {
             setReplaceRefusalHook([file](const fs::path& p) { return p == file; });
         }},
    };
    if (::geteuid() == 0) {
        SaveCase readOnly{"a folder the user may not change", true, Place::Private};
        readOnly.folderOwner = readOnly.fileOwner = kNobody;
        readOnly.folderMode = 0555;
        cases.push_back(readOnly);
        SaveCase sticky{"another user's file in a sticky folder", true, Place::Beside};
        sticky.folderMode = 01777;
        sticky.fileMode = 0666;
        cases.push_back(sticky);
        SaveCase linked{"another name, saved by a user", true, Place::Beside, true};
        linked.folderOwner = linked.fileOwner = kNobody;
        cases.push_back(linked);
    }
    int n = 0;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string tag = std::to_string(n++);
        const fs::path folder = reachableFolder(home, "docs" + tag, c.folderOwner, 0755);
        const fs::path file = folder / "note.txt", other = folder / "other.txt";
        fs::path dataHome = fs::path(home.path()) / ".local" / "share";
        if (c.asNobody) {
            dataHome = reachableFolder(home, "data" + tag, kNobody, 0700);
        }
        ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
        ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        if (c.hardLink) fs::create_hard_link(file, other);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const std::vector<std::string> names = namesIn(folder);
        const ino_t inode = inodeOf(file);
        const fs::path privateFolder = privateFolderIn(dataHome);
        const fs::path copyFolder = c.copy == Place::Private ? privateFolder : folder;

        bool torn = false, leftover = false;
        for (int step = 1;; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            ASSERT_LT(step, 500);
            const ChildEnd save = inChild(c.asNobody, dataHome, [&](int) {
                if (c.hooks) c.hooks(folder, file);
                int steps = 0;
                setSaveStepHook([&] {
                    if (++steps == step) ::raise(SIGKILL);
                });
                return writeFileAtomic(FolderItem(file), kNew) ? 0 : 1;
            });
            if (save.status == 0) {
                // The save came to its end: the new contents, nothing else.
                EXPECT_EQ(text(file), kNew);
                EXPECT_EQ(namesIn(folder), names);
                EXPECT_TRUE(copiesOf(folder, privateFolder).empty());
                EXPECT_TRUE(unfinishedIn(c.asNobody, dataHome).empty());
                break;
            }
            ASSERT_EQ(save.status, 128 + SIGKILL);

            const std::string now = text(file);
            if (c.hardLink) EXPECT_EQ(text(other), now);
            if (c.copy != Place::None) EXPECT_EQ(inodeOf(file), inode);
            const std::vector<fs::path> copies = copiesOf(folder, privateFolder);
            for (const fs::path& copy : copies) {
                EXPECT_EQ(copy.parent_path(), copyFolder) << copy;
                EXPECT_TRUE(text(copy) == kOld) << copy << " is not the whole old contents";
            }
            leftover = leftover || anyHidden(folder);

            // The next start: what the save left goes, the copy is told of.
            const auto found = unfinishedIn(c.asNobody, dataHome);
            EXPECT_FALSE(anyHidden(folder));
            EXPECT_EQ(found.size(), copies.size());
            for (const auto& [document, copy] : found) {
                EXPECT_EQ(document, file);
                EXPECT_NE(std::find(copies.begin(), copies.end(), copy), copies.end()) << copy;
            }
            if (now != kOld && now != kNew) {
                torn = true;
                EXPECT_EQ(copies.size(), 1u) << "the old contents are nowhere whole";
            }

            // As it was for the next step: the old contents, no copy, no note.
            rewrite(file, kOld);
            for (const fs::path& copy : copies) fs::remove(copy);
            EXPECT_TRUE(unfinishedIn(c.asNobody, dataHome).empty());
            EXPECT_EQ(namesIn(folder), names);
        }
        // The steps met what they are there for: a file half written, and a
        // new file under its temporary name.
        EXPECT_EQ(torn, c.copy != Place::None);
        EXPECT_EQ(leftover, c.named);
        if (c.copy == Place::Private) {
            EXPECT_EQ(modeOf(dataHome / kProgramName), 0700u);
            EXPECT_EQ(modeOf(privateFolder), 0700u);
        }
        ::chmod(folder.c_str(), 0755);
    }
}

TEST(SaveKilled, TheCopyTakesAVisibleNameBesideTheUsersOwn) {
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    std::string longName;
    for (int i = 0; i < 85; ++i) longName += "書";  // 255 bytes, the longest name
    const struct {
        std::string name;
        std::vector<std::string> taken;  // the user's own files
        std::string copy;
    } cases[] = {
        {"note.txt", {}, "note.txt~"},
        {"note.txt", {"note.txt~"}, "note.txt~2"},
        {"note.txt", {"note.txt~", "note.txt~2"}, "note.txt~3"},
        // One character less for "~": never half a character.
        {longName, {}, longName.substr(0, 84 * 3) + "~"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        const fs::path folder = fs::path(home.path()) / ("f" + std::to_string(n++));
        fs::create_directories(folder);
        const fs::path file = folder / c.name;
        ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
        fs::create_hard_link(file, folder / "other");
        for (const std::string& name : c.taken) ASSERT_TRUE(writeFileAtomic(FolderItem(folder / name), "mine"));
        ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, false));
        EXPECT_EQ(text(folder / c.copy), kOld);
        EXPECT_EQ(modeOf(folder / c.copy), modeOf(file));
        for (const std::string& name : c.taken) EXPECT_EQ(text(folder / name), "mine");
        EXPECT_EQ(namesIn(folder).size(), 3 + c.taken.size());
        const auto found = unfinishedIn(false, dataHome, FolderItem(file));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].second, folder / c.copy);
        // Told of until the user removes it.
        fs::remove(folder / c.copy);
        EXPECT_TRUE(unfinishedIn(false, dataHome).empty());
    }
}

TEST(SaveKilled, TheNextSaveOfTheDocumentRemovesWhatTheLastOneLeft) {
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const fs::path folder = fs::path(home.path()) / "docs";
    fs::create_directories(folder);
    const fs::path file = folder / "note.txt", other = folder / "other.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    ASSERT_TRUE(writeFileAtomic(FolderItem(other), kOld));
    // Ended with the whole new file under its temporary name.
    ASSERT_TRUE(replacementKilledWhileNamed(dataHome, file));
    const std::vector<std::string> left = namesIn(folder);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(text(folder / left[0]), kNew);
    EXPECT_EQ(text(file), kOld);

    // Another document's save leaves it; this document's removes it.
    ASSERT_TRUE(writeFileAtomic(FolderItem(other), "other"));
    EXPECT_EQ(namesIn(folder), left);
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), "again"));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"note.txt", "other.txt"}));
    EXPECT_EQ(text(file), "again");
}

namespace {

// The killed save of a document, with the copy of its old contents beside
// it, and a replacement of plain.txt killed while its new file had its
// temporary name.
void leaveTwoUnfinishedSaves(const fs::path& dataHome, const fs::path& file, const fs::path& plain) {
    const fs::path folder = file.parent_path();
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    fs::create_hard_link(file, folder / "other.txt");
    ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, false));
    ASSERT_TRUE(writeFileAtomic(FolderItem(plain), kOld));
    ASSERT_TRUE(replacementKilledWhileNamed(dataHome, plain));
    ASSERT_TRUE(anyHidden(folder));
}

// What unfinishedSaves answers, and the notes it leaves, with an empty file
// system mounted over the folder, as on the mount point of a disk not
// mounted: nothing where no mount can be made.
std::optional<std::pair<size_t, size_t>> unfinishedWithFolderCovered(const fs::path& folder) {
    const ChildEnd look = inChild(false, fs::path(SpecialFolder::ApplicationSupport().path()), [&](int out) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, nullptr) != 0)
            return 77;
        const size_t found = unfinishedSaves().size();
        put(out, std::to_string(found) + " " + std::to_string(namesIn(saveNotesFolder().path()).size()));
        return 0;
    });
    if (look.status != 0) return std::nullopt;
    std::istringstream numbers(look.output);
    std::pair<size_t, size_t> counts;
    numbers >> counts.first >> counts.second;
    return counts;
}

} // namespace

// A note whose document's folder is away at a start (a folder renamed for a
// while, a disk not mounted) stays, naming and removing nothing; once the
// folder is back, its copy is told and its temporary file removed, and it
// goes as ever once the copy is.
TEST(SaveKilled, ANoteStaysWhileItsDocumentsFolderIsAway) {
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const fs::path folder = fs::path(home.path()) / "disk", away = fs::path(home.path()) / "disk, renamed";
    fs::create_directories(folder);
    const fs::path file = folder / "note.txt", copy = folder / "note.txt~";
    leaveTwoUnfinishedSaves(dataHome, file, folder / "plain.txt");
    const fs::path notes = saveNotesFolder().path();
    const std::vector<std::string> left = namesIn(folder);
    ASSERT_EQ(namesIn(notes).size(), 2u);

    fs::rename(folder, away);
    EXPECT_TRUE(unfinishedSaves().empty());
    EXPECT_EQ(namesIn(notes).size(), 2u);
    EXPECT_EQ(namesIn(away), left);
    fs::rename(away, folder);
    if (const auto covered = unfinishedWithFolderCovered(folder)) {
        EXPECT_EQ(covered->first, 0u);
        EXPECT_EQ(covered->second, 2u);
    }

    const std::vector<UnfinishedSave> found = unfinishedSaves();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].document.path(), file);
    EXPECT_EQ(found[0].copy.path(), copy);
    EXPECT_EQ(text(copy), kOld);
    EXPECT_FALSE(anyHidden(folder));
    EXPECT_EQ(namesIn(notes).size(), 1u);
    fs::remove(copy);
    EXPECT_TRUE(unfinishedSaves().empty());
    EXPECT_TRUE(namesIn(notes).empty());
}

namespace {

constexpr uid_t kOwner = 4241;
constexpr gid_t kGroup = 4242;

gid_t groupOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_gid;
}

} // namespace

// The copy beside a document is for whoever could read the document: it
// has the document's mode and group; where the group cannot be given, the
// group's bits are those of everybody else, never more.
TEST(SaveKilled, TheCopyBesideTheDocumentHasItsModeAndGroup) {
    testsupport::TempHome home;
    const bool root = ::geteuid() == 0;
    const gid_t own = ::getegid();
    const struct {
        mode_t mode;
        gid_t group;
        bool groupRefused;  // simulated: the user may not give the group
        mode_t copyMode;
        gid_t copyGroup;
    } cases[] = {
        {0640, own, false, 0640, own},
        {0604, own, false, 0604, own},
        {0660, kGroup, false, 0660, kGroup},
        {0660, kGroup, true, 0600, own},
        {0664, kGroup, true, 0644, own},
        {0751, kGroup, true, 0711, own},
    };
    int n = 0;
    for (const auto& c : cases) {
        if (c.group != own && !root) continue;  // only the superuser gives any group
        SCOPED_TRACE(std::to_string(n));
        const fs::path folder = fs::path(home.path()) / ("f" + std::to_string(n++));
        fs::create_directories(folder);
        const fs::path file = folder / "note.txt";
        ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
        fs::create_hard_link(file, folder / "other");
        ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.groupRefused) setOwnershipFailureHook([&](const fs::path& p) { return p == file; });
        ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, false));
        setOwnershipFailureHook(nullptr);
        EXPECT_EQ(modeOf(folder / "note.txt~"), c.copyMode);
        EXPECT_EQ(groupOf(folder / "note.txt~"), c.copyGroup);
        EXPECT_EQ(text(folder / "note.txt~"), kOld);
    }
}

// Two users of a folder their group shares (set-group-ID, 2775): the
// second's save of the first's document (0660) is killed. The document's
// owner reads the whole old contents in the copy; the saver's notes tell
// the saver of it, the owner's nothing.
TEST(SaveKilled, InAFolderAGroupSharesTheDocumentsOwnerReadsTheCopy) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs the superuser";
    testsupport::TempHome home;
    const fs::path folder = reachableFolder(home, "shared", kOwner, 0755);
    ASSERT_EQ(::chown(folder.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    const fs::path file = folder / "note.txt", copy = folder / "note.txt~";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    ASSERT_EQ(::chown(file.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    const fs::path saverData = reachableFolder(home, "saver", kNobody, 0700);
    const fs::path ownerData = reachableFolder(home, "owner", kOwner, 0700);
    ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, false, [&] {
        return testsupport::becomeUser(kNobody, testsupport::kNoGroup, {kGroup}, saverData);
    }));
    const std::string torn = text(file);
    EXPECT_TRUE(torn != kOld && torn != kNew);
    EXPECT_EQ(groupOf(copy), kGroup);
    EXPECT_EQ(modeOf(copy), 0660u);

    const ChildEnd owner = inChild(false, ownerData, [&](int out) {
        if (!testsupport::becomeUser(kOwner, kOwner, {kGroup}, ownerData)) return 250;
        put(out, std::to_string(unfinishedSaves().size()) + "\n" + readFile(FolderItem(copy)).value_or("<unreadable>"));
        return 0;
    });
    EXPECT_EQ(owner.status, 0);
    EXPECT_TRUE(owner.output == "0\n" + kOld) << owner.output.substr(0, 40);
    const auto found = unfinishedIn(true, saverData);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].second, copy);
}

// Where the notes folder takes no note, a replacement still goes on: its new
// file, named only on its way to the rename, is left nowhere by a save
// killed at any step.
TEST(SaveKilled, WithoutANoteTheReplacementsNewFileIsLeftNowhere) {
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const fs::path folder = fs::path(home.path()) / "docs";
    fs::create_directories(folder);
    const fs::path file = folder / "note.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    const std::vector<std::string> names = namesIn(folder);
    bool killedWhileNamed = false;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        ASSERT_LT(step, 100);
        // The pipe closes once every process that holds it has ended, the
        // watcher of the new file's name too: what is left now stays.
        const ChildEnd save = inChild(false, dataHome, [&](int out) {
            const fs::path notes = saveNotesFolder().path();
            setNewFileRefusalHook([notes](const fs::path& p) { return p == notes ? EROFS : 0; });
            int steps = 0;
            setSaveStepHook([&] {
                if (++steps != step) return;
                if (anyHidden(folder)) put(out, "named");
                ::raise(SIGKILL);
            });
            return writeFileAtomic(FolderItem(file), kNew) ? 0 : 1;
        });
        if (save.status == 0) {
            EXPECT_EQ(text(file), kNew);
            break;
        }
        ASSERT_EQ(save.status, 128 + SIGKILL);
        killedWhileNamed = killedWhileNamed || save.output == "named";
        EXPECT_EQ(namesIn(folder), names);
        EXPECT_TRUE(text(file) == kOld || text(file) == kNew);
        rewrite(file, kOld);
    }
    EXPECT_TRUE(killedWhileNamed);
    EXPECT_TRUE(namesIn(saveNotesFolder().path()).empty());
}

// The notes folder that saves keep open follows its path: moved away, the
// next save notes its files in a new one, where the next start looks.
TEST(SaveKilled, ANotesFolderMovedAwayIsMadeAgainWhereTheNextStartLooks) {
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const fs::path programFolder = dataHome / kProgramName, notes = programFolder / "保存の記録";
    const fs::path folder = fs::path(home.path()) / "docs";
    fs::create_directories(folder);
    const fs::path file = folder / "note.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    ASSERT_TRUE(fs::is_directory(notes));
    fs::rename(notes, programFolder / "moved");
    ASSERT_TRUE(replacementKilledWhileNamed(dataHome, file));
    ASSERT_TRUE(fs::is_directory(notes));
    EXPECT_EQ(namesIn(notes).size(), 1u);
    EXPECT_TRUE(namesIn(programFolder / "moved").empty());
    // The next save finds the note there and removes what the killed one left.
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), "again"));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"note.txt"});
    EXPECT_TRUE(namesIn(notes).empty());
}

TEST(SaveKilled, ASaveStillRunningIsLeftAlone) {
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const fs::path folder = fs::path(home.path()) / "docs";
    fs::create_directories(folder);
    const fs::path file = folder / "note.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    fs::create_hard_link(file, folder / "other.txt");
    int resume[2];
    ASSERT_EQ(::pipe(resume), 0);
    // The child stops once the copy has its name and the new contents go in,
    // and goes on when told.
    int paused[2];
    ASSERT_EQ(::pipe(paused), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        ::close(paused[0]);
        ::close(resume[1]);
        bool waited = false;
        setSaveStepHook([&] {
            if (waited || !fs::exists(folder / "note.txt~")) return;
            waited = true;
            char byte = 'p';
            if (::write(paused[1], &byte, 1) != 1 || ::read(resume[0], &byte, 1) != 1) ::_exit(3);
        });
        ::_exit(writeFileAtomic(FolderItem(file), kNew) ? 0 : 1);
    }
    ::close(paused[1]);
    ::close(resume[0]);
    char byte = 0;
    ASSERT_EQ(::read(paused[0], &byte, 1), 1);
    // Another process looks, as a second start would: nothing to tell, and
    // the copy and the new file stay where the save needs them.
    EXPECT_TRUE(unfinishedIn(false, dataHome).empty());
    EXPECT_EQ(text(folder / "note.txt~"), kOld);
    // And so does this one.
    EXPECT_TRUE(unfinishedSaves().empty());
    EXPECT_TRUE(fs::exists(folder / "note.txt~"));
    ASSERT_EQ(::write(resume[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(paused[0]);
    ::close(resume[1]);
    EXPECT_EQ(text(file), kNew);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"note.txt", "other.txt"}));
}

TEST(SaveKilled, WhereNoCopyCanBeMadeTheFileIsLeftAsItWas) {
    testsupport::TempHome home;
    const fs::path folder = fs::path(home.path()) / "docs";
    fs::create_directories(folder);
    const fs::path file = folder / "note.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    const fs::path privateFolder = privateFolderIn(fs::path(home.path()) / ".local" / "share");
    // Neither the document's folder nor the private one takes a file.
    setNewFileRefusalHook([&](const fs::path& p) { return p == folder || p == privateFolder ? EACCES : 0; });
    int error = 0;
    const bool saved = writeFileAtomic(FolderItem(file), kNew, &error);
    setNewFileRefusalHook(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(text(file), kOld);
    EXPECT_TRUE(namesIn(privateFolder).empty());
    EXPECT_TRUE(unfinishedSaves().empty());
}

// A copy is kept only with a note that names it: where the program's notes
// folder takes none (the data folder read-only, refusing or full), a save
// that writes into the file fails before its first byte changes, and says
// why and where; a save that needs no copy goes on without the note.
TEST(SaveKilled, WhereNoNoteOfTheCopyCanBeKeptTheFileIsLeftAsItWas) {
    testsupport::TempHome home;
    const fs::path folder = fs::path(home.path()) / "docs";
    fs::create_directories(folder);
    const fs::path file = folder / "note.txt", other = folder / "other.txt", single = folder / "single.txt";
    const fs::path notes = saveNotesFolder().path();
    const fs::path privateFolder = privateFolderIn(fs::path(home.path()) / ".local" / "share");
    const struct {
        std::string label;
        int cause;
        bool replaces;  // a file of one name is replaced, needing no copy
        std::function<void()> fault;
    } cases[] = {
        {"read-only", EROFS, true,
         [&] { setNewFileRefusalHook([&](const fs::path& p) { return p == notes ? EROFS : 0; }); }},
        {"refusing", EACCES, true,
         [&] { setNewFileRefusalHook([&](const fs::path& p) { return p == notes ? EACCES : 0; }); }},
        {"full", ENOSPC, true, [&] { setDiskFullHook([&](const fs::path& p) { return p.parent_path() == notes; }); }},
        // The copy would go to the private folder: unnoted there too.
        {"full, the document's folder taking no new file", ENOSPC, false,
         [&] {
             setDiskFullHook([&](const fs::path& p) { return p.parent_path() == notes; });
             setNewFileRefusalHook([&](const fs::path& p) { return p == folder ? EACCES : 0; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
        ASSERT_TRUE(writeFileAtomic(FolderItem(single), kOld));
        if (!fs::exists(other)) fs::create_hard_link(file, other);
        c.fault();
        int error = 0;
        const bool saved = writeFileAtomic(FolderItem(file), kNew, &error);
        // Replaced, not written into: no copy, no note needed.
        const bool replaced = writeFileAtomic(FolderItem(single), kNew);
        setNewFileRefusalHook(nullptr);
        setDiskFullHook(nullptr);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, kNoteNotWritten | c.cause);
        EXPECT_EQ(failureReason(error),
                  "保存の記録をフォルダ「" + notes.string() + "」に書き込めません：" + failureReason(c.cause));
        EXPECT_TRUE(text(file) == kOld);
        EXPECT_TRUE(text(other) == kOld);
        EXPECT_EQ(replaced, c.replaces);
        EXPECT_TRUE(text(single) == (c.replaces ? kNew : kOld));
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"note.txt", "other.txt", "single.txt"}));
        EXPECT_TRUE(namesIn(privateFolder).empty());
        EXPECT_TRUE(namesIn(notes).empty());
        EXPECT_TRUE(unfinishedSaves().empty());
    }
    // Once the folder takes notes again, the save writes into the file.
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kNew));
    EXPECT_TRUE(text(other) == kNew);
}

namespace {

std::pair<std::uint64_t, std::uint64_t> identityOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return {st.st_dev, st.st_ino};
}

// Puts a note into the notes folder as a save would have left it, or as a
// note from elsewhere (restored, synced, written by another process) says.
void plantNote(const std::string& name, bool copy, const fs::path& document, const fs::path& file,
               std::pair<std::uint64_t, std::uint64_t> identity) {
    std::string note;
    for (const std::string& field : {std::string("save-note 1"), std::string(copy ? "copy" : "temporary"),
                                     document.string(), file.string(), std::to_string(identity.first),
                                     std::to_string(identity.second), std::string("end")})
        note += field + '\0';
    testsupport::writeTestFile(FolderItem(saveNotesFolder().path() / (name + ".note")), note);
}

} // namespace

// A note is trusted only as far as the save that wrote it: it removes a
// temporary file only in the noted document's own folder, reached without
// links, when the file there is the one noted; it names a copy only beside
// the document under its "~" names or in the program's copies folder. Any
// other note goes, removing nothing and naming nothing, at the start and at
// the next save of its document alike.
TEST(SaveKilled, ANoteRemovesAndNamesOnlyWhatItsOwnSaveMade) {
    for (const bool atNextSave : {false, true}) {
        SCOPED_TRACE(atNextSave ? "the next save" : "the start");
        testsupport::TempHome home;
        const fs::path base(home.path());
        const fs::path docs = base / "docs", elsewhere = base / "elsewhere";
        fs::create_directories(docs);
        fs::create_directories(elsewhere);
        fs::create_directory_symlink(elsewhere, base / "folder link");
        const fs::path document = docs / "note.txt", linkedDocument = base / "folder link" / "note.txt";
        ASSERT_TRUE(writeFileAtomic(FolderItem(document), kOld));
        // Files that no save of the documents made, some of the shape of a
        // temporary name.
        const fs::path victim = elsewhere / ".Xauthority", linkedVictim = docs / ".abcdefghij";
        const fs::path zero = docs / ".0123456789", another = docs / ".9876543210", passwd = elsewhere / "passwd";
        const fs::path privateCopy = privateFolderIn(base / ".local" / "share") / "passwd";
        for (const fs::path& p : {victim, zero, another, passwd, privateCopy})
            testsupport::writeTestFile(FolderItem(p), "keep");
        fs::create_symlink(victim, linkedVictim);
        testsupport::writeTestFile(FolderItem(elsewhere / "note.txt"), "theirs");
        testsupport::writeTestFile(FolderItem(elsewhere / "note.txt~"), "theirs");
        testsupport::writeTestFile(FolderItem(docs / "note.txt~"), "copy");

        const auto id = identityOf;
        // Temporary files: in another folder, also by "..", through a
        // folder link, a file link; without identity; another file's.
        plantNote("t1", false, document, victim, id(victim));
        plantNote("t2", false, document, docs / "../elsewhere/.Xauthority", id(victim));
        plantNote("t3", false, linkedDocument, base / "folder link" / ".Xauthority", id(victim));
        plantNote("t4", false, document, linkedVictim, id(victim));
        plantNote("t5", false, document, zero, {0, 0});
        plantNote("t6", false, document, another, id(document));
        // Copies: in another folder (under a "~" name or not), through a
        // folder link; without identity; another file's; not under a "~"
        // name, in the private folder and beside the document.
        plantNote("c1", true, document, passwd, id(passwd));
        plantNote("c2", true, document, elsewhere / "note.txt~", id(elsewhere / "note.txt~"));
        plantNote("c3", true, linkedDocument, base / "folder link" / "note.txt~", id(elsewhere / "note.txt~"));
        plantNote("c4", true, document, docs / "note.txt~", {0, 0});
        plantNote("c5", true, document, docs / "note.txt~", id(document));
        plantNote("c6", true, document, privateCopy, id(privateCopy));
        plantNote("c7", true, document, zero, id(zero));

        const fs::path notes = saveNotesFolder().path();
        if (atNextSave) {
            // Saves of the documents the notes name, as the notes name them.
            ASSERT_TRUE(writeFileAtomic(FolderItem(document), kNew));
            ASSERT_TRUE(writeFileAtomic(FolderItem(linkedDocument), "theirs, saved"));
            EXPECT_TRUE(namesIn(notes).empty());
        }
        EXPECT_TRUE(unfinishedSaves().empty());
        for (const fs::path& p : {victim, zero, another, passwd, privateCopy}) EXPECT_EQ(text(p), "keep") << p;
        EXPECT_TRUE(fs::is_symlink(linkedVictim));
        EXPECT_EQ(text(docs / "note.txt~"), "copy");
        EXPECT_EQ(text(elsewhere / "note.txt~"), "theirs");
        // Dropped as damaged.
        EXPECT_TRUE(namesIn(notes).empty());

        // What a save of the document does leave, noted alike, is removed
        // and named as ever.
        const fs::path left = docs / ".leftbysave";
        testsupport::writeTestFile(FolderItem(left), "part");
        plantNote("own1", false, document, left, id(left));
        plantNote("own2", true, document, docs / "note.txt~", id(docs / "note.txt~"));
        if (atNextSave) {
            ASSERT_TRUE(writeFileAtomic(FolderItem(document), kOld));
            EXPECT_FALSE(fs::exists(left));
        }
        const std::vector<UnfinishedSave> found = unfinishedSaves();
        EXPECT_FALSE(fs::exists(left));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].document.path(), document);
        EXPECT_EQ(found[0].copy.path(), docs / "note.txt~");
    }
}
