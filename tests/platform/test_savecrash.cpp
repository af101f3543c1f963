// A save ended at any step of its way (its process killed there) never
// loses the document: afterwards the document holds its old or its new
// contents whole, or the old ones are whole in the noted copy, beside it or
// in the program's private folder; nothing under a copy's name is ever a
// part of the old contents; the next start, or the next save of the
// document, removes what the save left but for a new file that holds the
// whole new contents, and tells of the copy and of that file; a save still
// running is left alone.
#include "platform/files.h"
#include "support/killedsave.h"
#include "support/otheruser.h"
#include "support/temphome.h"
#include "platform/filesinternal.h"
#include "platform/prompts.h"
#include "platformui/unfinishedsaves.h"

#include <QProcess>
#include <algorithm>
#include <fstream>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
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

// A save of kNew replacing the file, in a child (as nobody when asked),
// killed once its new file has its temporary name.
bool replacementKilledWhileNamed(const fs::path& dataHome, const fs::path& file, bool asNobody = false) {
    const fs::path folder = file.parent_path();
    const auto hiddenCount = [&] {
        const std::vector<std::string> names = namesIn(folder);
        return std::count_if(names.begin(), names.end(), hidden);
    };
    const auto before = hiddenCount();
    const ChildEnd save = inChild(asNobody, dataHome, [&](int) {
        setSaveStepHook([&] {
            if (hiddenCount() > before) ::raise(SIGKILL);
        });
        return writeFileAtomic(FolderItem(file), kNew) ? 0 : 1;
    });
    return save.status == 128 + SIGKILL;
}

// An unfinished save as a start tells it: the document, the copy of its
// old contents, the files left that hold the whole new ones, how many
// other files left it names, and whether a later save of the document
// finished.
struct Told {
    fs::path document, copy;
    std::vector<fs::path> whole;
    size_t others = 0;
    bool later = false;
};

// What unfinishedSaves answers in a child (the notes are the user's own).
std::vector<Told> unfinishedIn(bool asNobody, const fs::path& dataHome, const FolderItem& document = FolderItem()) {
    const ChildEnd end = inChild(asNobody, dataHome, [&](int out) {
        for (const UnfinishedSave& s : unfinishedSaves(document)) {
            put(out, s.document.nativePath() + "\n" + s.copy.nativePath() + "\n" +
                         (s.laterSaveFinished ? "later\n" : "-\n") + std::to_string(s.left.size()) + "\n");
            for (const LeftFile& f : s.left) put(out, (f.whole ? "whole " : "other ") + f.file.nativePath() + "\n");
        }
        return 0;
    });
    EXPECT_EQ(end.status, 0);
    std::vector<Told> found;
    std::istringstream lines(end.output);
    for (std::string document, copy, later, count; std::getline(lines, document) && std::getline(lines, copy) &&
                                                   std::getline(lines, later) && std::getline(lines, count);) {
        Told t{document, copy};
        t.later = later == "later";
        std::string file;
        for (size_t n = std::stoul(count); n > 0 && std::getline(lines, file); --n) {
            if (file.starts_with("whole ")) t.whole.emplace_back(file.substr(6));
            else ++t.others;
        }
        found.push_back(t);
    }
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
    // rename (refused or not) or before the document is written into.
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
        {"another name (hard link)", false, Place::Beside, true, true},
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
        SaveCase sticky{"another user's file in a sticky folder", true, Place::Beside, false, true};
        sticky.folderMode = 01777;
        sticky.fileMode = 0666;
        cases.push_back(sticky);
        SaveCase linked{"another name, saved by a user", true, Place::Beside, true, true};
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

        bool torn = false, leftover = false, leftWhole = false, tornBesideWhole = false;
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

            // The next start: what the save left goes, but for a new file
            // that holds the whole new contents; the copy is told of, and
            // so is that file.
            const auto found = unfinishedIn(c.asNobody, dataHome);
            std::vector<fs::path> whole, toldWhole;
            for (const std::string& name : namesIn(folder))
                if (hidden(name)) whole.push_back(folder / name);
            for (const fs::path& p : whole) EXPECT_EQ(text(p), kNew) << p << " is not the whole new contents";
            if (!whole.empty() && copies.empty()) EXPECT_EQ(now, kOld);
            leftWhole = leftWhole || !whole.empty();
            EXPECT_EQ(found.size(), std::max(copies.size(), whole.empty() ? size_t(0) : size_t(1)));
            for (const Told& t : found) {
                EXPECT_EQ(t.document, file);
                if (!copies.empty()) EXPECT_NE(std::find(copies.begin(), copies.end(), t.copy), copies.end()) << t.copy;
                EXPECT_EQ(t.others, 0u);
                // No later save of the document: none is told as overtaken.
                EXPECT_FALSE(t.later);
                toldWhole.insert(toldWhole.end(), t.whole.begin(), t.whole.end());
            }
            // Each file left with the whole new contents is named.
            std::sort(toldWhole.begin(), toldWhole.end());
            std::sort(whole.begin(), whole.end());
            EXPECT_EQ(toldWhole, whole);
            if (now != kOld && now != kNew) {
                torn = true;
                tornBesideWhole = tornBesideWhole || !whole.empty();
                EXPECT_EQ(copies.size(), 1u) << "the old contents are nowhere whole";
            }

            // As it was for the next step: the old contents, no copy, no note.
            rewrite(file, kOld);
            for (const fs::path& copy : copies) fs::remove(copy);
            for (const fs::path& p : whole) fs::remove(p);
            EXPECT_TRUE(unfinishedIn(c.asNobody, dataHome).empty());
            EXPECT_EQ(namesIn(folder), names);
        }
        // The steps met what they are there for: a file half written, a new
        // file under its temporary name, and both at once where the new
        // file is written into the document.
        EXPECT_EQ(torn, c.copy != Place::None);
        EXPECT_EQ(leftover, c.named);
        EXPECT_EQ(leftWhole, c.named);
        EXPECT_EQ(tornBesideWhole, c.named && c.copy != Place::None);
        if (c.copy == Place::Private) {
            EXPECT_EQ(modeOf(dataHome / kProgramName), 0700u);
            EXPECT_EQ(modeOf(privateFolder), 0700u);
        }
        ::chmod(folder.c_str(), 0755);
    }
}

// A file the user may write but not read is written into without a copy
// of its old contents: killed meanwhile, the new file beside it is not told
// as the whole new contents of a document that kept its earlier ones.
TEST(SaveKilled, AWriteOnlyDocumentWrittenIntoIsNeverToldAsKeptAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs an ordinary user to run as";
    testsupport::TempHome home;
    const fs::path dataHome = reachableFolder(home, "data", kNobody, 0700);
    const fs::path folder = reachableFolder(home, "docs", kNobody, 0755);
    const fs::path file = folder / "note.txt";
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    fs::create_hard_link(file, folder / "other.txt");
    ASSERT_EQ(::chown(file.c_str(), kNobody, testsupport::kNoGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, false,
                                              [&] { return testsupport::becomeNobody(dataHome); }));
    EXPECT_NE(text(file), kOld);
    for (int start = 0; start < 2; ++start)
        for (const Told& told : unfinishedIn(true, dataHome)) EXPECT_TRUE(told.whole.empty()) << told.document;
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
        // The document, its other name, the copy and the new contents whole
        // under a temporary name.
        EXPECT_EQ(namesIn(folder).size(), 4 + c.taken.size());
        const auto found = unfinishedIn(false, dataHome, FolderItem(file));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].copy, folder / c.copy);
        ASSERT_EQ(found[0].whole.size(), 1u);
        const fs::path whole = found[0].whole[0];
        EXPECT_EQ(whole.parent_path(), folder);
        EXPECT_TRUE(hidden(whole.filename().string())) << whole;
        EXPECT_EQ(text(whole), kNew);
        // Each told of until the user removes it.
        fs::remove(folder / c.copy);
        const auto rest = unfinishedIn(false, dataHome);
        ASSERT_EQ(rest.size(), 1u);
        EXPECT_EQ(rest[0].copy, fs::path());
        EXPECT_EQ(rest[0].whole, std::vector<fs::path>{whole});
        fs::remove(whole);
        EXPECT_TRUE(unfinishedIn(false, dataHome).empty());
    }
}

// A new file that holds the whole new contents of a save killed before its
// rename stays for the user through the next saves, of other documents and
// of its own.
TEST(SaveKilled, TheNextSaveOfTheDocumentKeepsTheWholeNewContentsTheLastOneLeft) {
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

    ASSERT_TRUE(writeFileAtomic(FolderItem(other), "other"));
    EXPECT_EQ(namesIn(folder), left);
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), "again"));
    EXPECT_EQ(namesIn(folder), left);
    EXPECT_EQ(text(folder / left[0]), kNew);
    EXPECT_EQ(text(file), "again");
    const std::vector<UnfinishedSave> found = unfinishedSaves(FolderItem(file));
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].left.size(), 1u);
    EXPECT_EQ(found[0].left[0].file.path(), folder / left[0]);
    EXPECT_TRUE(found[0].left[0].whole);
}

namespace {

// The killed save of a document written into, with the copy of its old
// contents beside it and its new ones whole under a temporary name, and a
// replacement of plain.txt killed while its new file, whole, had its
// temporary name.
// The saves are the user nobody's when asked (the folder must be theirs).
void leaveTwoUnfinishedSaves(const fs::path& dataHome, const fs::path& file, const fs::path& plain,
                             bool asNobody = false) {
    const fs::path folder = file.parent_path();
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    fs::create_hard_link(file, folder / "other.txt");
    ASSERT_TRUE(writeFileAtomic(FolderItem(plain), kOld));
    if (asNobody)
        for (const fs::path& p : {file, plain}) ASSERT_EQ(::chown(p.c_str(), kNobody, testsupport::kNoGroup), 0);
    ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, false, [&] {
        return !asNobody || testsupport::becomeNobody(dataHome);
    }));
    ASSERT_TRUE(replacementKilledWhileNamed(dataHome, plain, asNobody));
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
// folder is back, its copy is told, and so is the whole new file, and each
// note goes as ever once its file is.
TEST(SaveKilled, ANoteStaysWhileItsDocumentsFolderIsAway) {
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const fs::path folder = fs::path(home.path()) / "disk", away = fs::path(home.path()) / "disk, renamed";
    fs::create_directories(folder);
    const fs::path file = folder / "note.txt", copy = folder / "note.txt~";
    leaveTwoUnfinishedSaves(dataHome, file, folder / "plain.txt");
    const fs::path notes = saveNotesFolder().path();
    const std::vector<std::string> left = namesIn(folder);
    ASSERT_EQ(namesIn(notes).size(), 3u);

    fs::rename(folder, away);
    EXPECT_TRUE(unfinishedSaves().empty());
    EXPECT_EQ(namesIn(notes).size(), 3u);
    EXPECT_EQ(namesIn(away), left);
    fs::rename(away, folder);
    if (const auto covered = unfinishedWithFolderCovered(folder)) {
        EXPECT_EQ(covered->first, 0u);
        EXPECT_EQ(covered->second, 3u);
    }

    const std::vector<UnfinishedSave> found = unfinishedSaves();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].document.path(), file);
    EXPECT_EQ(found[0].copy.path(), copy);
    EXPECT_EQ(text(copy), kOld);
    EXPECT_EQ(found[1].document.path(), folder / "plain.txt");
    for (const UnfinishedSave& s : found) {
        ASSERT_EQ(s.left.size(), 1u);
        EXPECT_TRUE(s.left[0].whole);
        EXPECT_EQ(text(s.left[0].file.path()), kNew);
    }
    EXPECT_EQ(namesIn(folder), left);
    EXPECT_EQ(namesIn(notes).size(), 3u);
    fs::remove(copy);
    for (const UnfinishedSave& s : found) fs::remove(s.left[0].file.path());
    EXPECT_TRUE(unfinishedSaves().empty());
    EXPECT_TRUE(namesIn(notes).empty());
}

// A note stays, naming and removing nothing, while its document's folder
// cannot be looked into, whatever the cause: not the user's to enter (for
// real as another user where the tests run as the superuser, and
// simulated), a share that does not answer (simulated), a link now on its
// way (never followed). At the first start the folder can be looked into
// again, its copy is told, and so is the whole new file.
TEST(SaveKilled, ANoteStaysWhileItsDocumentsFolderCannotBeLookedInto) {
    const struct {
        const char* label;
        int simulated;  // the error looking into the folder gives
        bool link;      // the folder moved, a link to it in its place
        bool denied;    // the folder closed to the user, who is not the superuser
    } cases[] = {
        {"permission denied", EACCES, false, false}, {"not connected", ENOTCONN, false, false},
        {"input/output error", EIO, false, false},   {"stale file handle", ESTALE, false, false},
        {"a link on the way", 0, true, false},       {"permission denied, for real", 0, false, true},
    };
    for (const auto& c : cases) {
        if (c.denied && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.label);
        testsupport::TempHome home;
        const fs::path dataHome = c.denied ? reachableFolder(home, "nobody's data", kNobody, 0700)
                                           : fs::path(home.path()) / ".local" / "share";
        const fs::path folder = c.denied ? reachableFolder(home, "disk", kNobody, 0755) : fs::path(home.path()) / "disk";
        const fs::path moved = fs::path(home.path()) / "moved";
        fs::create_directories(folder);
        const fs::path file = folder / "note.txt", copy = folder / "note.txt~";
        leaveTwoUnfinishedSaves(dataHome, file, folder / "plain.txt", c.denied);
        const fs::path notes = dataHome / kProgramName / "保存の記録";
        const std::vector<std::string> left = namesIn(folder);
        ASSERT_EQ(namesIn(notes).size(), 3u);

        if (c.simulated) setReadErrorHook([&](const fs::path& p) { return p == folder ? c.simulated : 0; });
        if (c.link) {
            fs::rename(folder, moved);
            fs::create_directory_symlink(moved, folder);
        }
        if (c.denied) ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
        for (int start = 0; start < 2; ++start) EXPECT_TRUE(unfinishedIn(c.denied, dataHome).empty());
        setReadErrorHook(nullptr);
        EXPECT_EQ(namesIn(notes).size(), 3u);
        EXPECT_EQ(namesIn(c.link ? moved : folder), left);

        if (c.link) {
            fs::remove(folder);
            fs::rename(moved, folder);
        }
        if (c.denied) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        const auto found = unfinishedIn(c.denied, dataHome);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].document, file);
        EXPECT_EQ(found[0].copy, copy);
        EXPECT_EQ(found[1].document, folder / "plain.txt");
        EXPECT_EQ(found[1].copy, fs::path());
        for (const Told& t : found) {
            ASSERT_EQ(t.whole.size(), 1u);
            EXPECT_EQ(t.others, 0u);
            EXPECT_EQ(text(t.whole[0]), kNew);
        }
        EXPECT_EQ(text(copy), kOld);
        EXPECT_EQ(namesIn(folder), left);
        EXPECT_EQ(namesIn(notes).size(), 3u);
    }
}

namespace {

constexpr uid_t kOwner = 4241;
constexpr gid_t kGroup = 4242;

gid_t groupOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_gid;
}

uid_t ownerOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_uid;
}

} // namespace

// The copy beside a document is for exactly whoever could read the
// document: it has the document's group and access list; where the group
// cannot be given, the document's group gets what it had by a named entry,
// and the copy's own group what everybody else had, never more; where no
// access list can be set, the mode gives no more than the document's list
// gives its owner, its group and everybody else (never its mask).
TEST(SaveKilled, TheCopyBesideTheDocumentHasItsGroupAndAccessList) {
    testsupport::TempHome home;
    const bool root = ::geteuid() == 0;
    const gid_t own = ::getegid();
    const std::string ownId = std::to_string(own);
    const struct {
        std::string list;  // the document's, abbreviated as getfacl -c would
        gid_t group;
        bool groupRefused;  // simulated: the user may not give the group
        bool listRefused;   // simulated: the file system keeps no access list
        std::string copyList;
        gid_t copyGroup;
        bool anotherOwner = false;  // the document is another user's, which the superuser gives the copy
    } cases[] = {
        {"u::rw-,g::r--,o::---", own, false, false, "u::rw-,g::r--,o::---", own},
        {"u::rw-,g::---,o::r--", own, false, false, "u::rw-,g::---,o::r--", own},
        {"u::rw-,g::rw-,o::---", kGroup, false, false, "u::rw-,g::rw-,o::---", kGroup},
        {"u::rw-,g::rw-,o::---", kGroup, true, false, "u::rw-,g::---,g:4242:rw-,m::rw-,o::---", own},
        {"u::rw-,g::rw-,o::r--", kGroup, true, false, "u::rw-,g::r--,g:4242:rw-,m::rw-,o::r--", own},
        {"u::rwx,g::r-x,o::--x", kGroup, true, false, "u::rwx,g::--x,g:4242:r-x,m::r-x,o::--x", own},
        // Named readers; the owning group shut out, the mask open.
        {"u::rw-,u:4244:r--,g::---,m::rw-,o::---", kGroup, false, false, "u::rw-,u:4244:r--,g::---,m::rw-,o::---",
         kGroup},
        {"u::rw-,u:4244:r--,g::---,m::rw-,o::---", kGroup, false, false, "u::rw-,u:4244:r--,g::---,m::rw-,o::---",
         kGroup, true},
        {"u::rw-,u:4244:rw-,g::r--,g:4245:r--,m::r--,o::---", kGroup, true, false,
         "u::rw-,u:4244:r--,g::---,g:4242:r--,g:4245:r--,m::r--,o::---", own},
        // A group of the user's own named: its members keep what it gave.
        {"u::rw-,g::---,g:" + ownId + ":r--,m::r--,o::r--", kGroup, true, false,
         "u::rw-,g::r--,g:" + ownId + ":r--,g:4242:---,m::r--,o::r--", own},
        // No list can be set.
        {"u::rw-,g::rw-,o::---", kGroup, true, true, "u::rw-,g::---,o::---", own},
        {"u::rw-,g::rw-,o::r--", kGroup, true, true, "u::rw-,g::r--,o::r--", own},
        {"u::rwx,g::r-x,o::--x", kGroup, true, true, "u::rwx,g::--x,o::--x", own},
        {"u::rw-,u:4244:rw-,g::---,m::rw-,o::---", kGroup, false, true, "u::rw-,g::---,o::---", kGroup},
        {"u::rw-,u:4244:rw-,g::---,m::rw-,o::r--", own, false, true, "u::rw-,g::---,o::r--", own},
    };
    int n = 0;
    for (const auto& c : cases) {
        if ((c.group != own || c.anotherOwner) && !root) continue;  // only the superuser gives any owner or group
        SCOPED_TRACE(c.list + (c.groupRefused ? ", group refused" : "") + (c.listRefused ? ", list refused" : ""));
        const fs::path folder = fs::path(home.path()) / ("f" + std::to_string(n++));
        fs::create_directories(folder);
        const fs::path file = folder / "note.txt";
        ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
        fs::create_hard_link(file, folder / "other");
        ASSERT_EQ(::chown(file.c_str(), c.anotherOwner ? kOwner : static_cast<uid_t>(-1), c.group), 0);
        if (!testsupport::setAccessList(file, c.list)) GTEST_SKIP() << "the file system keeps no access lists";
        if (c.groupRefused) setOwnershipFailureHook([&](const fs::path& p) { return p == file; });
        if (c.listRefused) setAttributeWriteFailureHook([&](const fs::path& p) { return p == file; });
        ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, false));
        setOwnershipFailureHook(nullptr);
        setAttributeWriteFailureHook(nullptr);
        EXPECT_EQ(testsupport::accessList(folder / "note.txt~"), c.copyList);
        EXPECT_EQ(groupOf(folder / "note.txt~"), c.copyGroup);
        EXPECT_EQ(ownerOf(folder / "note.txt~"), c.anotherOwner ? kOwner : ::geteuid());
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
    EXPECT_EQ(found[0].copy, copy);
}

// Documents shared by access list, the second account's save of the
// first's document killed midway: every account reads the copy exactly as
// it reads the document (the owner, the saver, a reader named in the list, a
// member of the document's group the list shuts out, the saver's own group,
// a stranger). Where the list shuts a group out while everybody else reads,
// the saver's own group gets no more than that group had; where no list
// can be set, the copy is read by no account that could not read the
// document.
TEST(SaveKilled, AnAccessListSharesTheCopyWithExactlyTheDocumentsReaders) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as several users needs the superuser";
    testsupport::TempHome home;
    constexpr uid_t kSaver = 4243, kReader = 4244, kShutOut = 4245, kStranger = 4246, kSaversMate = 4247;
    const struct Account {
        const char* name;
        uid_t user;
        gid_t group;
        std::vector<gid_t> groups;
    } accounts[] = {
        {"owner", kOwner, kOwner, {kOwner}},
        {"saver", kSaver, kSaver, {kSaver}},
        {"named reader", kReader, kReader, {kReader}},
        {"document's group", kShutOut, kShutOut, {kShutOut, kGroup}},
        {"saver's group", kSaversMate, kSaver, {kSaver}},
        {"stranger", kStranger, kStranger, {kStranger}},
    };
    const struct {
        std::string list;
        bool listRefused;  // simulated: the file system keeps no access list
        bool exact;        // else: never wider
    } cases[] = {
        {"u::rw-,u:4243:rw-,u:4244:r--,g::---,m::rw-,o::---", false, true},
        {"u::rw-,g::r--,g:4243:rw-,m::rw-,o::---", false, true},
        {"u::rw-,u:4243:rw-,u:4244:r--,g::r--,m::rw-,o::r--", false, true},
        // The saver's group, which nothing names, reads as the group shut out.
        {"u::rw-,u:4243:rw-,g::---,m::rw-,o::r--", false, false},
        {"u::rw-,u:4243:rw-,u:4244:r--,g::---,m::rw-,o::---", true, false},
        {"u::rw-,g::r--,g:4243:rw-,m::rw-,o::r--", true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list + (c.listRefused ? ", list refused" : ""));
        const fs::path folder = reachableFolder(home, "shared" + std::to_string(n++), kOwner, 0755);
        // The saver may make files in the folder.
        ASSERT_TRUE(testsupport::setAccessList(folder, "u::rwx,u:4243:rwx,g::r-x,m::rwx,o::r-x"));
        const fs::path file = folder / "note.txt", copy = folder / "note.txt~";
        ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
        ASSERT_EQ(::chown(file.c_str(), kOwner, kGroup), 0);
        ASSERT_TRUE(testsupport::setAccessList(file, c.list));
        const fs::path saverData = reachableFolder(home, "saver" + std::to_string(n), kSaver, 0700);
        ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, false, [&] {
            if (c.listRefused) setAttributeWriteFailureHook([&](const fs::path& p) { return p == file; });
            return testsupport::becomeUser(kSaver, kSaver, {kSaver}, saverData);
        }));
        ASSERT_EQ(text(copy), kOld);
        for (const Account& a : accounts) {
            const bool document = testsupport::readsAs(a.user, a.group, a.groups, file);
            const bool theCopy = testsupport::readsAs(a.user, a.group, a.groups, copy);
            if (c.exact) EXPECT_EQ(theCopy, document) << a.name << "; the copy's list " << testsupport::accessList(copy);
            else EXPECT_TRUE(document || !theCopy) << a.name << "; the copy's list " << testsupport::accessList(copy);
        }
        if (!c.listRefused) EXPECT_TRUE(testsupport::readsAs(kOwner, kOwner, {kOwner}, copy));
    }
}

namespace {

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t end = line.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream fields(line.substr(end + 1));
        char state = 0;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

// What the watcher of an unnamed file's name holds and where it stands:
// its descriptors (what each leads to) and whether it leads a session of
// its own, outside the saving process's group.
std::string watcherSeenFrom(pid_t save) {
    const std::vector<pid_t> watchers = childrenOf(save);
    if (watchers.size() != 1) return std::to_string(watchers.size()) + " watchers";
    const pid_t w = watchers[0];
    std::vector<std::string> held;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/" + std::to_string(w) + "/fd")) {
        const std::string to = fs::read_symlink(e.path()).string();
        held.push_back(to.starts_with("socket:") ? "socket" : to);
    }
    std::sort(held.begin(), held.end());
    std::string seen = ::getsid(w) == w && ::getpgid(w) != ::getpgid(save) ? "own session:" : "the save's group:";
    for (const std::string& h : held) seen += " " + h;
    return seen;
}

} // namespace

// Where the notes folder takes no note, a replacement still goes on: its new
// file, named only on its way to the rename, is left nowhere by a save
// killed at any step, together with its whole process group (as the
// desktop ends a program's job): the watcher of the name is in a session of
// its own and holds no descriptor but the folder and its line to the save.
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
        // The child leads a group of its own, which the kill ends; the
        // watcher, outside it, is waited for as the child's orphan.
        const ChildEnd save = inChild(false, dataHome, [&](int out) {
            if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 3;
            const pid_t saver = ::fork();
            if (saver == 0) {
                ::setpgid(0, 0);
                const fs::path notes = saveNotesFolder().path();
                setNewFileRefusalHook([notes](const fs::path& p) { return p == notes ? EROFS : 0; });
                int steps = 0;
                setSaveStepHook([&] {
                    if (++steps != step) return;
                    if (anyHidden(folder)) put(out, "named, the watcher in its " + watcherSeenFrom(::getpid()) + "\n");
                    ::kill(0, SIGKILL);
                });
                ::_exit(writeFileAtomic(FolderItem(file), kNew) ? 0 : 1);
            }
            int status = 0, saverStatus = -1;
            for (pid_t ended; (ended = ::wait(&status)) > 0;)
                if (ended == saver) saverStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return saverStatus;
        });
        if (save.status == 0) {
            EXPECT_EQ(text(file), kNew);
            break;
        }
        ASSERT_EQ(save.status, 128 + SIGKILL);
        if (!save.output.empty()) {
            killedWhileNamed = true;
            EXPECT_EQ(save.output, "named, the watcher in its own session: " + folder.string() + " socket\n");
        }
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
    // The next start finds the note there, and names what the killed
    // save left.
    const std::vector<UnfinishedSave> found = unfinishedSaves();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].left.size(), 1u);
    EXPECT_TRUE(found[0].left[0].whole);
    EXPECT_EQ(text(found[0].left[0].file.path()), kNew);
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

// Puts a note into the notes folder as a save of an earlier version would
// have left it (of the first form, or of the second, which names no file
// system here), or as a note from elsewhere (restored, synced, written by
// another process) says.
void plantNote(const std::string& name, bool copy, const fs::path& document, const fs::path& file,
               std::pair<std::uint64_t, std::uint64_t> identity, int form = 1) {
    std::vector<std::string> fields = {"save-note " + std::to_string(form), copy ? "copy" : "temporary",
                                       document.string(), file.string(), std::to_string(identity.first),
                                       std::to_string(identity.second)};
    if (form == 2) fields.insert(fields.end(), {"", ""});
    fields.push_back("end");
    std::string note;
    for (const std::string& field : fields) note += field + '\0';
    testsupport::writeTestFile(FolderItem(saveNotesFolder().path() / (name + ".note")), note);
}

// Puts a note of the latest form into the notes folder for a file of the
// kind given ("copy", "temporary", "copy in making") on a file system that
// tells nothing of its files, as a share's.
void plantShareNote(const std::string& name, const std::string& kind, const fs::path& document,
                    const fs::path& file) {
    const auto [device, inode] = identityOf(file);
    const std::vector<std::string> fields = {"save-note 4", kind, document.string(), file.string(),
                                             std::to_string(device), std::to_string(inode), "", "", "unstable", "",
                                             "end"};
    std::string note;
    for (const std::string& field : fields) note += field + '\0';
    testsupport::writeTestFile(FolderItem(saveNotesFolder().path() / (name + ".note")), note);
}

// Puts a note of the latest form into the notes folder for a file of the
// kind given ("temporary", "whole temporary", ...) that it knows by its
// device and inode alone.
void plantLatestNote(const std::string& name, const std::string& kind, const fs::path& document,
                     const fs::path& file) {
    const auto [device, inode] = identityOf(file);
    const std::vector<std::string> fields = {"save-note 5", kind, document.string(), file.string(),
                                             std::to_string(device), std::to_string(inode), "", "", "inode", "", "",
                                             "end"};
    std::string note;
    for (const std::string& field : fields) note += field + '\0';
    testsupport::writeTestFile(FolderItem(saveNotesFolder().path() / (name + ".note")), note);
}

} // namespace

// A start removes a temporary file whose note does not say it holds the
// whole new contents (a save cut short), with its note; one whose note says
// so stays, named with its document, and so does its note.
TEST(SaveKilled, AStartRemovesATemporaryFileCutShortAndNamesAWholeOne) {
    testsupport::TempHome home;
    const fs::path docs = fs::path(home.path()) / "docs";
    const fs::path cut = docs / "cut.txt", whole = docs / "whole.txt";
    const fs::path cutShort = docs / ".0123456789", wholeNew = docs / ".abcdefghij";
    for (const fs::path& p : {cut, whole}) testsupport::writeTestFile(FolderItem(p), kOld);
    testsupport::writeTestFile(FolderItem(cutShort), "part");
    testsupport::writeTestFile(FolderItem(wholeNew), kNew);
    plantLatestNote("cut", "temporary", cut, cutShort);
    plantLatestNote("whole", "whole temporary", whole, wholeNew);

    const std::vector<UnfinishedSave> found = unfinishedSaves();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].document.path(), whole);
    EXPECT_TRUE(found[0].copy.isNull());
    ASSERT_EQ(found[0].left.size(), 1u);
    EXPECT_EQ(found[0].left[0].file.path(), wholeNew);
    EXPECT_TRUE(found[0].left[0].whole);
    EXPECT_FALSE(fs::exists(cutShort));
    EXPECT_EQ(text(wholeNew), kNew);
    EXPECT_EQ(namesIn(saveNotesFolder().path()), std::vector<std::string>{"whole.note"});
}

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
        const std::vector<std::string> kept = {"c3.note", "t3.note"};
        if (atNextSave) {
            // Saves of the documents the notes name, as the notes name them.
            ASSERT_TRUE(writeFileAtomic(FolderItem(document), kNew));
            ASSERT_TRUE(writeFileAtomic(FolderItem(linkedDocument), "theirs, saved"));
            EXPECT_EQ(namesIn(notes), kept);
        }
        EXPECT_TRUE(unfinishedSaves().empty());
        for (const fs::path& p : {victim, zero, another, passwd, privateCopy}) EXPECT_EQ(text(p), "keep") << p;
        EXPECT_TRUE(fs::is_symlink(linkedVictim));
        EXPECT_EQ(text(docs / "note.txt~"), "copy");
        EXPECT_EQ(text(elsewhere / "note.txt~"), "theirs");
        // Dropped as damaged, but for those with a link on the way to their
        // folder: that folder cannot be looked into without following it,
        // so they stay, naming and removing nothing.
        EXPECT_EQ(namesIn(notes), kept);

        // What a save of the document does leave, noted alike (in the
        // earlier forms), is removed and named as ever.
        const fs::path left = docs / ".leftbysave";
        testsupport::writeTestFile(FolderItem(left), "part");
        plantNote("own1", false, document, left, id(left));
        plantNote("own2", true, document, docs / "note.txt~", id(docs / "note.txt~"), 2);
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

namespace {

// A disk image attached to a free loop device for as long as the object
// lives; the system lets the device go once nothing holds it.
class LoopDevice {
public:
    explicit LoopDevice(const fs::path& image) {
        const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        // Another process may take the free device first.
        for (int attempt = 0; attempt < 8 && fd_ < 0 && backing >= 0 && control >= 0; ++attempt) {
            const int n = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (n < 0) break;
            path_ = "/dev/loop" + std::to_string(n);
            const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) break;
            loop_config config {};
            config.fd = static_cast<__u32>(backing);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) fd_ = fd;
            else ::close(fd);
        }
        if (control >= 0) ::close(control);
        if (backing >= 0) ::close(backing);
    }
    ~LoopDevice() {
        if (fd_ >= 0) ::close(fd_);
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    bool attached() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Runs body in a child with a mount namespace of its own, where the mounts
// it makes go with it however it ends: 77 where it cannot be had.
ChildEnd inMountNamespace(const fs::path& dataHome, const std::function<int(int out)>& body) {
    return inChild(false, dataHome, [&](int out) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        return body(out);
    });
}

// A 16 MiB ext4 image made by mkfs.ext4 with the options given, in the
// test's home, and the folder to mount it on: nothing where it cannot be
// made.
std::optional<std::pair<fs::path, fs::path>> ext4Image(const testsupport::TempHome& home, QStringList options = {}) {
    const fs::path image = fs::path(home.path()) / "disk.img", disk = fs::path(home.path()) / "disk";
    fs::create_directories(disk);
    std::ofstream(image).close();
    fs::resize_file(image, 16 << 20);
    options << "-q" << "-F" << QString::fromStdString(image.string());
    if (QProcess::execute("mkfs.ext4", options) != 0) return std::nullopt;
    return std::make_pair(image, disk);
}

} // namespace

// A disk mounted again as another device (the loop device 7:n, then 7:m):
// while it is away, its mount point is another file system, and the notes
// stay; once it is back, the file system is told by its own identifier, the
// copy is named for sure, and so is the whole new file. In a mount
// namespace of the test's own, where the tests may mount (the superuser).
TEST(SaveKilled, ANoteOfADiskMountedAgainAsAnotherDeviceIsTold) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs the superuser";
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const auto made = ext4Image(home);
    if (!made) GTEST_SKIP() << "no mkfs.ext4";
    const fs::path image = made->first, disk = made->second;
    const fs::path file = disk / "note.txt", copy = disk / "note.txt~";
    const ChildEnd run = inMountNamespace(dataHome, [&](int out) {
        LoopDevice first(image);
        if (!first.attached() || ::mount(first.path().c_str(), disk.c_str(), "ext4", 0, nullptr) != 0) return 77;
        leaveTwoUnfinishedSaves(dataHome, file, disk / "plain.txt");
        const dev_t before = identityOf(disk).first;
        if (::umount(disk.c_str()) != 0) return 3;
        // Not mounted: the mount point is another file system.
        put(out, "away: " + std::to_string(unfinishedSaves().size()) + " told, " +
                     std::to_string(namesIn(saveNotesFolder().path()).size()) + " notes\n");
        LoopDevice second(image);
        if (!second.attached() || second.path() == first.path() ||
            ::mount(second.path().c_str(), disk.c_str(), "ext4", 0, nullptr) != 0)
            return 77;
        put(out, std::string("another device: ") + (identityOf(disk).first != before ? "yes" : "no") + "\n");
        for (const UnfinishedSave& s : unfinishedSaves()) {
            put(out, s.document.nativePath() + (s.copy.isNull() ? "" : " " + s.copy.nativePath()) +
                         (s.mayBe ? " may be" : ""));
            for (const LeftFile& f : s.left)
                put(out, f.whole && text(f.file.path()) == kNew ? ", the whole new file" : ", another file");
            put(out, "\n");
        }
        const std::vector<std::string> names = namesIn(disk);
        put(out, "left: " + std::to_string(std::count_if(names.begin(), names.end(), hidden)) + " temporary files, " +
                     std::to_string(namesIn(saveNotesFolder().path()).size()) + " notes, the copy " +
                     (text(copy) == kOld ? "whole" : "not whole") + "\n");
        ::umount(disk.c_str());
        return 0;
    });
    if (run.status == 77) GTEST_SKIP() << "no loop device can be mounted here";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "away: 0 told, 3 notes\n"
                          "another device: yes\n" +
                              file.string() + " " + copy.string() + ", the whole new file\n" +
                              (disk / "plain.txt").string() +
                              ", the whole new file\n"
                              "left: 2 temporary files, 3 notes, the copy whole\n");
}

// Where a disk mounted again has another device number and nothing tells
// its file system (a note made before notes named file systems, a share
// without an identifier), a file under the copy's name is told as what may
// be the copy, with the document's message; a temporary file is left where
// it is and named with it, as what may hold the new contents, and a file
// under a temporary name in the copies folder as what may be a part of the
// copy in the making. A save that left such files and no copy names them
// alone.
TEST(SaveKilled, ACopyOnADiskNothingTellsIsToldAsWhatMayBeIt) {
    testsupport::TempHome home;
    const fs::path docs = fs::path(home.path()) / "docs";
    fs::create_directories(docs);
    const fs::path document = docs / "note.txt", copy = docs / "note.txt~", temporary = docs / ".abcdefghij";
    const fs::path copying = privateCopiesFolder().path() / ".klmnopqrst";
    const fs::path plain = docs / "plain.txt", plainTemporary = docs / ".0123456789";
    testsupport::writeTestFile(FolderItem(document), "torn");
    testsupport::writeTestFile(FolderItem(copy), kOld);
    for (const fs::path& p : {temporary, copying, plainTemporary}) testsupport::writeTestFile(FolderItem(p), "part");
    const auto elsewhere = [](const fs::path& p) {
        auto id = identityOf(p);
        ++id.first;  // the device number the disk had before
        return id;
    };
    plantNote("copy", true, document, copy, elsewhere(copy));
    plantNote("temporary", false, document, temporary, elsewhere(temporary));
    plantNote("gone", true, docs / "gone.txt", docs / "gone.txt~", elsewhere(copy));
    plantShareNote("copying", "copy in making", document, copying);
    plantShareNote("plain", "temporary", plain, plainTemporary);
    const fs::path notes = saveNotesFolder().path();

    const std::vector<UnfinishedSave> found = unfinishedSaves();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].document.path(), document);
    EXPECT_EQ(found[0].copy.path(), copy);
    EXPECT_TRUE(found[0].mayBe);
    ASSERT_EQ(found[0].left.size(), 2u);
    EXPECT_EQ(found[1].document.path(), plain);
    EXPECT_TRUE(found[1].copy.isNull());
    ASSERT_EQ(found[1].left.size(), 1u);
    EXPECT_EQ(found[1].left[0].file.path(), plainTemporary);
    EXPECT_FALSE(found[1].left[0].oldContents);
    for (const fs::path& p : {temporary, copying, plainTemporary}) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(namesIn(notes).size(), 5u);

    ScopedScriptedPrompts prompts;
    TellUnfinishedSaves(nullptr);
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].text, "「" + document.string() + "」の保存が最後まで終わっていません。");
    EXPECT_EQ(prompts.shown[0].explanation,
              "保存の途中でプログラムが終了したため、書類の一部だけが新しい内容になっているおそれがあります。「" +
                  copy.string() +
                  "」にファイルがあります。保存が最後まで終わらなかったときに残った、保存する前の内容かもしれません。「" +
                  temporary.string() +
                  "」に、保存の途中で書いていたファイルが残っています。保存していた新しい内容が入っているかもしれません。「" +
                  copying.string() +
                  "」に、保存する前の内容を写している途中だったファイルが残っています。"
                  "これらのファイルは、必要がなくなったら削除してください"
                  "（それまでは、起動したときとこの書類を開いたときにお知らせします）。");
    EXPECT_EQ(prompts.shown[1].text, "「" + plain.string() + "」の保存が最後まで終わっていません。");
    EXPECT_EQ(prompts.shown[1].explanation,
              "「" + plainTemporary.string() +
                  "」に、保存の途中で書いていたファイルが残っています。保存していた新しい内容が入っているかもしれません。"
                  "このファイルは、必要がなくなったら削除してください"
                  "（それまでは、起動したときとこの書類を開いたときにお知らせします）。");
    EXPECT_EQ(text(copy), kOld);

    // Once the user removes them, nothing is told; the notes of the files
    // on the disk nothing tells stay for later (their folder may be the
    // mount point of a disk that is away), the others go.
    for (const fs::path& p : {copy, temporary, copying, plainTemporary}) fs::remove(p);
    EXPECT_TRUE(unfinishedSaves().empty());
    EXPECT_EQ(namesIn(notes), (std::vector<std::string>{"copy.note", "gone.note", "temporary.note"}));
}

// A disk's UUID is read from the device manager's listing: the name of the
// link that leads to the disk's own node, never another kind of node, and
// nothing for a file system without a disk.
TEST(SaveKilled, ADisksUuidIsTheNameOfTheLinkToItsNode) {
    struct stat disk {};
    if (::stat("/dev/loop0", &disk) != 0 || !S_ISBLK(disk.st_mode)) GTEST_SKIP() << "no disk node to lead to";
    testsupport::TempHome home;
    const fs::path listing = fs::path(home.path()) / "by-uuid";
    fs::create_directories(listing);
    fs::create_symlink("/dev/null", listing / "0000-NULL");
    fs::create_symlink(listing / "nowhere", listing / "1111-GONE");
    fs::create_symlink("/dev/loop0", listing / "2222-LOOP");
    EXPECT_EQ(detail::fileSystemUuid(disk.st_rdev, listing), "2222-LOOP");
    EXPECT_EQ(detail::fileSystemUuid(::makedev(::major(disk.st_rdev), ::minor(disk.st_rdev) + 1000), listing), "");
    EXPECT_EQ(detail::fileSystemUuid(::makedev(0, 40), listing), "");
    EXPECT_EQ(detail::fileSystemUuid(disk.st_rdev, listing / "missing"), "");
}

namespace {

// A FUSE file system that passes everything to a folder, as a share that
// gives its files no inode numbers of their own (see fuse_passthrough),
// mounted for as long as the object lives. Its process ends with the one
// that made the object, which takes the mount with it.
class FuseShare {
public:
    FuseShare(const fs::path& folder, const fs::path& mountPoint) : mountPoint_(mountPoint) {
        int ready[2];
        if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            const int fd = ::dup(ready[1]);  // without close-on-exec
            const std::string readyFd = std::to_string(fd);
            ::execl(QM_FUSE_PASSTHROUGH, QM_FUSE_PASSTHROUGH, folder.c_str(), mountPoint.c_str(), readyFd.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        char byte = 0;
        ssize_t n = 0;
        while ((n = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        mounted_ = pid_ > 0 && n == 1;
    }
    ~FuseShare() { unmount(); }
    FuseShare(const FuseShare&) = delete;
    FuseShare& operator=(const FuseShare&) = delete;
    bool mounted() const { return mounted_; }
    void unmount() {
        if (pid_ <= 0) return;
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        mounted_ = false;
    }

private:
    fs::path mountPoint_;
    pid_t pid_ = -1;
    bool mounted_ = false;
};

// What a start tells, in a process of its own: a line for each document,
// with its copy and what the files left hold, and the notes it leaves.
std::string aStartTells(const fs::path& dataHome) {
    const ChildEnd start = inChild(false, dataHome, [&](int out) {
        for (const UnfinishedSave& s : unfinishedSaves()) {
            std::string line = "told: " + s.document.name();
            if (!s.copy.isNull()) line += ", " + s.copy.name() + (s.mayBe ? " may be" : " for sure");
            std::vector<std::string> left;
            for (const LeftFile& f : s.left)
                left.push_back(f.oldContents                  ? "a part of the copy"
                               : text(f.file.path()) != kNew  ? "other contents"
                               : f.whole                      ? "the whole new contents for sure"
                                                              : "the new contents whole");
            std::sort(left.begin(), left.end());
            for (const std::string& l : left) line += ", left: " + l;
            put(out, line + "\n");
        }
        put(out, std::to_string(namesIn(saveNotesFolder().path()).size()) + " notes\n");
        return 0;
    });
    return start.status == 0 ? start.output : "the start failed\n";
}

// The user's data folder in the test's home, and the folder a FUSE share
// passes to with the folder to mount it on, made.
struct ShareFolders {
    fs::path dataHome, folder, share;
};
ShareFolders shareFolders(const testsupport::TempHome& home) {
    const ShareFolders made{fs::path(home.path()) / ".local" / "share", fs::path(home.path()) / "shared",
                            fs::path(home.path()) / "share"};
    fs::create_directories(made.folder);
    fs::create_directories(made.share);
    return made;
}

// The NUL-separated fields of the notes in the notes folder.
std::vector<std::vector<std::string>> notesNow() {
    std::vector<std::vector<std::string>> notes;
    for (const std::string& name : namesIn(saveNotesFolder().path())) {
        std::vector<std::string> fields;
        std::istringstream in(text(saveNotesFolder().path() / name));
        for (std::string field; std::getline(in, field, '\0');) fields.push_back(field);
        notes.push_back(fields);
    }
    return notes;
}

} // namespace

// On a share whose files have no inode numbers of their own (a FUSE file
// system without use_ino, which numbers the copy's name anew), the note
// knows the copy as its name shows it, and no inode number settles it: the
// torn document is told at every start, as what may be its old contents,
// while a file is under the copy's name; the temporary files of the two
// saves (the share makes no unnamed files) are left, with their notes, and
// named. After the share is mounted anew (every file numbered anew),
// nothing is removed, not even where a note of an earlier form names a
// file's new number, which is named as a file left. Once the user removes
// the copy and the files left, nothing more is told.
TEST(SaveKilled, ATornDocumentOnAShareWithoutInodeNumbersIsToldAtEveryStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system needs the superuser";
    testsupport::TempHome home;
    const ShareFolders made = shareFolders(home);
    const fs::path dataHome = made.dataHome, folder = made.folder, share = made.share;
    const fs::path file = share / "note.txt", copy = share / "note.txt~";
    const ChildEnd run = inMountNamespace(dataHome, [&](int out) {
        std::optional<FuseShare> mount(std::in_place, folder, share);
        if (!mount->mounted()) return 77;
        leaveTwoUnfinishedSaves(dataHome, file, share / "plain.txt");
        const std::vector<std::string> left = namesIn(share);
        put(out, std::string("torn: ") + (text(file) != kOld && text(file) != kNew ? "yes" : "no") + "\n");
        for (const std::vector<std::string>& note : notesNow())
            if (note.size() > 5 && note[1] == "copy")
                put(out, std::string("the copy's note has its name's number: ") +
                             (note[5] == std::to_string(inodeOf(copy)) ? "yes" : "no") + "\n");
        put(out, aStartTells(dataHome));
        put(out, aStartTells(dataHome));

        mount->unmount();
        mount.emplace(folder, share);
        if (!mount->mounted()) return 3;
        // A note of an earlier form naming a file by the number it has now.
        testsupport::writeTestFile(FolderItem(share / ".abcdefghij"), "theirs");
        plantNote("earlier", false, file, share / ".abcdefghij", identityOf(share / ".abcdefghij"));
        put(out, aStartTells(dataHome));
        put(out, std::string("nothing removed: ") + (namesIn(share).size() == left.size() + 1 ? "yes" : "no") +
                     ", the copy " + (text(copy) == kOld ? "whole" : "not whole") + "\n");
        fs::remove(copy);
        for (const std::string& name : namesIn(share))
            if (hidden(name)) fs::remove(share / name);
        put(out, aStartTells(dataHome).starts_with("told") ? "told again\n" : "nothing told\n");
        return 0;
    });
    if (run.status == 77) GTEST_SKIP() << "no FUSE file system can be mounted here";
    EXPECT_EQ(run.status, 0);
    const std::string told = "told: note.txt, note.txt~ may be, left: the new contents whole\n"
                             "told: plain.txt, left: other contents\n";
    EXPECT_EQ(run.output, "torn: yes\n"
                          "the copy's note has its name's number: yes\n" +
                              told + "3 notes\n" + told + "3 notes\n" +
                              "told: note.txt, note.txt~ may be, left: other contents, left: the new contents whole\n"
                              "told: plain.txt, left: other contents\n4 notes\n"
                              "nothing removed: yes, the copy whole\n"
                              "nothing told\n");
}

// A folder deleted and made again on an ext4 disk, its new files given the
// inode numbers of the files a killed save left (an unrelated "u~", an
// unrelated file under each noted temporary name): they are not those
// files, told by their birth time, or by their generation where inodes
// keep no birth time (128-byte inodes). Nothing is told, nothing removed.
TEST(SaveKilled, FilesGivenTheNotedInodeNumbersAgainAreNotTheNotedFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs the superuser";
    for (const char* inodeSize : {"256", "128"}) {
        SCOPED_TRACE(std::string("inodes of ") + inodeSize + " bytes");
        testsupport::TempHome home;
        const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
        // One block group, where a freed inode number is the first one given again.
        const auto made = ext4Image(home, {"-b", "4096", "-I", inodeSize});
        if (!made) GTEST_SKIP() << "no mkfs.ext4";
        const fs::path image = made->first, disk = made->second;
        const fs::path folder = disk / "docs", file = folder / "u", copy = folder / "u~";
        const ChildEnd run = inMountNamespace(dataHome, [&](int out) {
            LoopDevice loop(image);
            if (!loop.attached() || ::mount(loop.path().c_str(), disk.c_str(), "ext4", 0, nullptr) != 0) return 77;
            fs::create_directories(folder);
            leaveTwoUnfinishedSaves(dataHome, file, folder / "plain.txt");
            std::map<ino_t, std::string> left;
            for (const std::string& name : namesIn(folder))
                if (name == "u~" || hidden(name)) left[inodeOf(folder / name)] = name;
            fs::remove_all(folder);
            fs::create_directories(folder);
            // New files until those numbers are given again, then put under
            // the old names.
            size_t given = 0;
            for (int n = 0; n < 64 && given < left.size(); ++n) {
                const fs::path made = folder / ("new" + std::to_string(n));
                testsupport::writeTestFile(FolderItem(made), "theirs");
                if (const auto old = left.find(inodeOf(made)); old != left.end()) {
                    fs::rename(made, folder / old->second);
                    ++given;
                }
            }
            put(out, "numbers given again: " + std::to_string(given) + " of " + std::to_string(left.size()) + "\n");
            put(out, aStartTells(dataHome));
            bool kept = true;
            for (const auto& [inode, name] : left) kept = kept && text(folder / name) == "theirs";
            put(out, std::string("nothing removed: ") + (kept ? "yes" : "no") + "\n");
            ::umount(disk.c_str());
            return 0;
        });
        if (run.status == 77) GTEST_SKIP() << "no loop device can be mounted here";
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "numbers given again: 3 of 3\n0 notes\nnothing removed: yes\n");
    }
}

// The user's data folder on a disk of its own (an ext4 disk on a loop
// device, a FUSE share) takes the copy of a document whose folder takes no
// new file, and the save is killed while it writes into the document. The
// disk is mounted again as another device (a share after a restart, a disk
// plugged in again): at every start the copy in the copies folder is told,
// for sure where the file system's identifier and the copy's birth time
// tell it, as what may be it where nothing does (the share); so does the
// message for the document that does not read. Nothing is removed; once the
// user removes the copy, nothing is told and no note is left.
TEST(SaveKilled, ACopyInTheCopiesFolderIsToldAfterTheDataFolderIsMountedAgainAsAnotherDevice) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs the superuser";
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "a FUSE share" : "an ext4 disk");
        testsupport::TempHome home;
        const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
        const fs::path backing = fs::path(home.path()) / "shared data", side = fs::path(home.path()) / "mounted anew";
        const fs::path file = fs::path(home.path()) / "docs" / "note.txt";
        const fs::path copy = privateFolderIn(dataHome) / "note.txt~";
        for (const fs::path& p : {dataHome, backing, side, file.parent_path()}) fs::create_directories(p);
        fs::path image;
        if (!share) {
            const auto made = ext4Image(home);
            if (!made) GTEST_SKIP() << "no mkfs.ext4";
            image = made->first;
        }
        const ChildEnd run = inMountNamespace(dataHome, [&](int out) {
            std::optional<LoopDevice> firstDisk, secondDisk;
            std::optional<FuseShare> firstShare, secondShare;
            const auto mountDisk = [&](std::optional<LoopDevice>& disk) {
                disk.emplace(image);
                return disk->attached() && ::mount(disk->path().c_str(), dataHome.c_str(), "ext4", 0, nullptr) == 0;
            };
            if (share ? !firstShare.emplace(backing, dataHome).mounted() : !mountDisk(firstDisk)) return 77;
            // Nothing of this process's holds the data folder's disk.
            testsupport::writeTestFile(FolderItem(file), kOld);
            if (!testsupport::SaveKilledMidway(FolderItem(file), kNew, true)) return 3;
            put(out, std::string("torn: ") + (text(file) != kOld && text(file) != kNew ? "yes" : "no") +
                         ", the copy in the copies folder " + (text(copy) == kOld ? "whole" : "not whole") + "\n");
            const dev_t before = identityOf(dataHome).first;
            // The new mount is made while the old one still holds its
            // device number.
            if (share) {
                if (!secondShare.emplace(backing, side).mounted()) return 4;
                firstShare->unmount();
                if (::mount(side.c_str(), dataHome.c_str(), nullptr, MS_MOVE, nullptr) != 0) return 5;
            } else if (::umount(dataHome.c_str()) != 0 || !mountDisk(secondDisk)) {
                return 77;
            }
            put(out, std::string("another device: ") + (identityOf(dataHome).first != before ? "yes" : "no") + "\n");
            put(out, aStartTells(dataHome));
            put(out, aStartTells(dataHome));
            put(out, std::string("nothing removed: the copy ") + (text(copy) == kOld ? "whole" : "not whole") + "\n");
            {
                ScopedScriptedPrompts prompts;
                TellUnreadableUnfinished(nullptr, FolderItem(file), "この書類は読み込めません。", "",
                                         [](const FolderItem&) { return true; });
                const bool named = prompts.shown.size() == 1 &&
                                   prompts.shown[0].explanation.find("「" + copy.string() + "」") != std::string::npos;
                put(out, std::string("the unreadable document's message names the copy: ") + (named ? "yes" : "no") + "\n");
            }
            fs::remove(copy);
            put(out, aStartTells(dataHome));
            if (!share) ::umount(dataHome.c_str());
            return 0;
        });
        if (run.status == 77) GTEST_SKIP() << "no disk or share can be mounted here";
        EXPECT_EQ(run.status, 0);
        const std::string told = std::string("told: note.txt, note.txt~ ") + (share ? "may be" : "for sure") + "\n1 notes\n";
        EXPECT_EQ(run.output, "torn: yes, the copy in the copies folder whole\n"
                              "another device: yes\n" +
                                  told + told +
                                  "nothing removed: the copy whole\n"
                                  "the unreadable document's message names the copy: yes\n"
                                  "0 notes\n");
    }
}

namespace {

// A save of kNew replacing the file, in a child, killed at its rename: the
// whole new file is under its temporary name.
bool replacementKilledAtTheRename(const fs::path& dataHome, const fs::path& file) {
    const ChildEnd save = inChild(false, dataHome, [&](int) {
        setReplaceRefusalHook([file](const fs::path& p) {
            if (p == file) ::raise(SIGKILL);
            return false;
        });
        return writeFileAtomic(FolderItem(file), kNew) ? 0 : 1;
    });
    return save.status == 128 + SIGKILL;
}

} // namespace

// On a share where nothing tells a file as the program's own, what a killed
// save was writing stays where it is: the new file holding the whole new
// text, of a save killed at its rename and of one killed while it wrote
// into the document (beside the copy), and, of one killed while it copied
// the old contents, that copy in the making. Each start names them, and
// where they are, with the copy, until the user removes them; then nothing
// is named and no note is left.
TEST(SaveKilled, AFileASaveLeftOnAShareIsNamedUntilTheUserRemovesIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system needs the superuser";
    testsupport::TempHome home;
    const ShareFolders made = shareFolders(home);
    const fs::path dataHome = made.dataHome, folder = made.folder, share = made.share;
    const fs::path file = share / "note.txt", plain = share / "plain.txt", copying = share / "copying.txt";
    const ChildEnd run = inMountNamespace(dataHome, [&](int out) {
        FuseShare mount(folder, share);
        if (!mount.mounted()) return 77;
        for (const fs::path& p : {file, plain, copying})
            if (!writeFileAtomic(FolderItem(p), kOld)) return 3;
        fs::create_hard_link(file, share / "other.txt");
        fs::create_hard_link(copying, share / "another.txt");
        if (!testsupport::SaveKilledMidway(FolderItem(file), kNew, false) ||
            !replacementKilledAtTheRename(dataHome, plain))
            return 3;
        // Killed once the copy of the old contents is on its way, beside
        // the new file (the share makes no unnamed files).
        const auto hiddenNow = [&] {
            const std::vector<std::string> names = namesIn(share);
            return std::count_if(names.begin(), names.end(), hidden);
        };
        const auto hiddenBefore = hiddenNow();
        const ChildEnd copyingKilled = inChild(false, dataHome, [&](int) {
            setSaveStepHook([&] {
                if (hiddenNow() == hiddenBefore + 2) ::raise(SIGKILL);
            });
            return writeFileAtomic(FolderItem(copying), kNew) ? 0 : 1;
        });
        if (copyingKilled.status != 128 + SIGKILL) return 3;
        put(out, std::string("plain.txt as it was: ") + (text(plain) == kOld ? "yes" : "no") + "\n");
        put(out, aStartTells(dataHome));
        put(out, aStartTells(dataHome));
        {
            // Each file left is named where it is, in its document's notice.
            ScopedScriptedPrompts prompts;
            TellUnfinishedSaves(nullptr);
            const std::vector<UnfinishedSave> saves = unfinishedSaves();
            bool named = prompts.shown.size() == saves.size();
            for (size_t i = 0; named && i < saves.size(); ++i)
                for (const LeftFile& f : saves[i].left)
                    named = named && prompts.shown[i].explanation.find("「" + f.file.nativePath() + "」に、") !=
                                         std::string::npos;
            put(out, std::string("the notices name where the files are: ") + (named ? "yes" : "no") + "\n");
        }
        fs::remove(share / "note.txt~");
        put(out, aStartTells(dataHome));
        for (const std::string& name : namesIn(share))
            if (hidden(name)) fs::remove(share / name);
        put(out, aStartTells(dataHome));
        return 0;
    });
    if (run.status == 77) GTEST_SKIP() << "no FUSE file system can be mounted here";
    EXPECT_EQ(run.status, 0);
    const std::string copyingTold = "told: copying.txt, left: a part of the copy, left: the new contents whole\n";
    const std::string told = copyingTold +
                             "told: note.txt, note.txt~ may be, left: the new contents whole\n"
                             "told: plain.txt, left: the new contents whole\n5 notes\n";
    EXPECT_EQ(run.output, "plain.txt as it was: yes\n" + told + told +
                              "the notices name where the files are: yes\n" + copyingTold +
                              "told: note.txt, left: the new contents whole\n"
                              "told: plain.txt, left: the new contents whole\n4 notes\n"
                              "0 notes\n");
}

// A replacement killed at its rename on the user's own disk: the document
// keeps its earlier contents, and its whole new contents are under the
// save's temporary name. Every start names that file, for sure, where it
// is, and removes nothing; once the user removes it, nothing is named and
// no note is left.
TEST(SaveKilled, TheWholeNewContentsOfASaveKilledAtItsRenameAreNamedUntilTheUserRemovesThem) {
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const fs::path folder = fs::path(home.path()) / "docs", file = folder / "plain.txt";
    fs::create_directories(folder);
    ASSERT_TRUE(writeFileAtomic(FolderItem(file), kOld));
    ASSERT_TRUE(replacementKilledAtTheRename(dataHome, file));
    fs::path fresh;
    for (const std::string& name : namesIn(folder))
        if (hidden(name)) fresh = folder / name;
    ASSERT_FALSE(fresh.empty());
    const std::vector<std::string> left = namesIn(folder);
    EXPECT_EQ(left.size(), 2u);

    const std::string told = "told: plain.txt, left: the whole new contents for sure\n1 notes\n";
    EXPECT_EQ(aStartTells(dataHome) + aStartTells(dataHome), told + told);
    EXPECT_EQ(namesIn(folder), left);
    EXPECT_EQ(text(fresh), kNew);
    EXPECT_EQ(text(file), kOld);
    {
        ScopedScriptedPrompts prompts;
        TellUnfinishedSaves(nullptr);
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, "「" + file.string() + "」の保存が最後まで終わっていません。");
        EXPECT_EQ(prompts.shown[0].explanation,
                  "書類は保存する前の内容のままです。保存していた新しい内容は、すべて「" + fresh.string() +
                      "」（隠しファイル）に残っています。このファイルは、必要がなくなったら削除してください"
                      "（それまでは、起動したときとこの書類を開いたときにお知らせします）。");
    }

    fs::remove(fresh);
    EXPECT_EQ(aStartTells(dataHome), "0 notes\n");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"plain.txt"});
}

// A save whose copy went to the program's copies folder, made with HOME
// spelled one way (through a symbolic link, or directly), and starts with
// HOME spelled the other: the copies folder is the same folder, and every
// start tells the copy, for sure, its note kept.
TEST(SaveKilled, ACopiesFolderNoteHoldsHoweverHomeIsSpelled) {
    for (const bool savedThroughTheLink : {true, false}) {
        SCOPED_TRACE(savedThroughTheLink ? "saved through the link" : "started through the link");
        testsupport::TempHome home;
        const fs::path base(home.path());
        fs::create_directories(base / "real home");
        fs::create_directory_symlink(base / "real home", base / "home link");
        const fs::path direct = base / "real home" / ".local" / "share", linked = base / "home link" / ".local" / "share";
        fs::create_directories(direct);
        const fs::path file = base / "docs" / "note.txt";
        testsupport::writeTestFile(FolderItem(file), kOld);
        const fs::path savedWith = savedThroughTheLink ? linked : direct;
        ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, true, [&] {
            return ::setenv("XDG_DATA_HOME", savedWith.c_str(), 1) == 0;
        }));
        ASSERT_EQ(text(privateFolderIn(direct) / "note.txt~"), kOld);
        const fs::path startedWith = savedThroughTheLink ? direct : linked;
        const std::string told = "told: note.txt, note.txt~ for sure\n1 notes\n";
        EXPECT_EQ(aStartTells(startedWith) + aStartTells(startedWith), told + told);
        EXPECT_EQ(text(privateFolderIn(direct) / "note.txt~"), kOld);
    }
}

// The copies folder a disk of its own (an ext4 disk on a loop device,
// mounted on it): while the disk is away, its empty mount point is no
// copies folder, and the note stays, nothing told; once the disk is
// mounted again, the copy is told for sure.
TEST(SaveKilled, ACopiesFolderWhoseDiskIsAwayKeepsItsNotes) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs the superuser";
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const auto made = ext4Image(home);
    if (!made) GTEST_SKIP() << "no mkfs.ext4";
    const fs::path image = made->first, copies = privateFolderIn(dataHome);
    const fs::path file = fs::path(home.path()) / "docs" / "note.txt";
    fs::create_directories(copies);
    ASSERT_EQ(::chmod(copies.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(copies.parent_path().c_str(), 0700), 0);
    testsupport::writeTestFile(FolderItem(file), kOld);
    const ChildEnd run = inMountNamespace(dataHome, [&](int out) {
        std::optional<LoopDevice> first(std::in_place, image);
        if (!first->attached() || ::mount(first->path().c_str(), copies.c_str(), "ext4", 0, nullptr) != 0) return 77;
        if (!testsupport::SaveKilledMidway(FolderItem(file), kNew, true)) return 3;
        put(out, std::string("the copy on its disk: ") + (text(copies / "note.txt~") == kOld ? "whole" : "not whole") + "\n");
        if (::umount(copies.c_str()) != 0) return 4;
        first.reset();
        put(out, "away: " + aStartTells(dataHome) + aStartTells(dataHome));
        LoopDevice second(image);
        if (!second.attached() || ::mount(second.path().c_str(), copies.c_str(), "ext4", 0, nullptr) != 0) return 77;
        put(out, "back: " + aStartTells(dataHome));
        ::umount(copies.c_str());
        return 0;
    });
    if (run.status == 77) GTEST_SKIP() << "no loop device can be mounted here";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "the copy on its disk: whole\n"
                          "away: 1 notes\n1 notes\n"
                          "back: told: note.txt, note.txt~ for sure\n1 notes\n");
}

namespace {

// The contents of a document's n-th save.
std::string nthSave(int n) { return pattern("第" + std::to_string(n) + "版の内容 ", 100 * 1024 + static_cast<size_t>(n) * 1000); }

// A save of the file in a process of its own, as by the program started
// anew.
bool savedByAProcessOfItsOwn(const fs::path& dataHome, const fs::path& file, const std::string& contents) {
    return inChild(false, dataHome, [&](int) { return writeFileAtomic(FolderItem(file), contents) ? 0 : 1; }).status == 0;
}

// The notices a start shows, each as its text and explanation.
std::vector<std::pair<std::string, std::string>> noticesShown(const FolderItem& document = FolderItem()) {
    ScopedScriptedPrompts prompts;
    TellUnfinishedSaves(nullptr, document);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& s : prompts.shown) shown.emplace_back(s.text, s.explanation);
    return shown;
}

std::string quotedPath(const fs::path& p) { return "「" + p.string() + "」"; }

constexpr const char* kUntilRemoved =
    "必要がなくなったら削除してください（それまでは、起動したときとこの書類を開いたときにお知らせします）。";

} // namespace

// A memo saved five times, its sixth save killed (at its rename; where the
// memo has a second name, while it was written into), then saved twice
// more, each save by the program started anew. Before the later saves, and
// after saves of another memo of the same name in another folder, the
// notice is what it was; after them, every start, and the opening of the
// memo under either name, names what the sixth save left, kept as it was,
// as what an earlier save left, older than the memo now. Once the user
// removes those files, nothing is told and no note is left.
TEST(SaveKilled, AfterLaterSavesWhatAKilledSaveLeftIsToldAsAnEarlierSavesOlderThanTheDocument) {
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "a second name: written into" : "replaced");
        testsupport::TempHome home;
        const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
        const fs::path folder = fs::path(home.path()) / "書類", elsewhere = fs::path(home.path()) / "別の書類";
        const fs::path memo = folder / "メモ.txt", link = folder / "メモの別名.txt", namesake = elsewhere / "メモ.txt";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        for (int n = 1; n <= 5; ++n) ASSERT_TRUE(savedByAProcessOfItsOwn(dataHome, memo, nthSave(n)));
        ASSERT_TRUE(writeFileAtomic(FolderItem(namesake), nthSave(1)));
        if (secondName) {
            fs::create_hard_link(memo, link);
            ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(memo), kNew, false));
        } else {
            ASSERT_TRUE(replacementKilledAtTheRename(dataHome, memo));
        }
        fs::path fresh;
        for (const std::string& name : namesIn(folder))
            if (hidden(name)) fresh = folder / name;
        ASSERT_FALSE(fresh.empty());
        const fs::path copy = folder / "メモ.txt~";
        ASSERT_EQ(fs::exists(copy), secondName);
        const std::vector<std::string> left = namesIn(folder);
        const std::string heading = quotedPath(memo) + "の保存が最後まで終わっていません。";
        const std::string before =
            secondName ? "保存の途中でプログラムが終了したため、書類の一部だけが新しい内容になっているおそれがあります。"
                         "保存する前の内容は、そのまま" +
                             quotedPath(copy) + "に残っています。保存していた新しい内容は、すべて" + quotedPath(fresh) +
                             "（隠しファイル）に残っています。これらのファイルは、" + kUntilRemoved
                       : "書類は保存する前の内容のままです。保存していた新しい内容は、すべて" + quotedPath(fresh) +
                             "（隠しファイル）に残っています。このファイルは、" + kUntilRemoved;
        // Saves of another document of the same name tell it nothing.
        for (int n = 2; n <= 3; ++n) ASSERT_TRUE(savedByAProcessOfItsOwn(dataHome, namesake, nthSave(n)));
        EXPECT_EQ(noticesShown(), (std::vector<std::pair<std::string, std::string>>{{heading, before}}));

        for (int n = 7; n <= 8; ++n) ASSERT_TRUE(savedByAProcessOfItsOwn(dataHome, memo, nthSave(n)));
        EXPECT_EQ(text(memo), nthSave(8));
        if (secondName) EXPECT_EQ(text(link), nthSave(8));
        const std::string earlier = quotedPath(memo) + "の以前の保存が最後まで終わっていませんでした。";
        const std::string after =
            "その後の保存は最後まで終わっていて、書類はそれより新しい内容になっています。" +
            (secondName ? "終わらなかった保存をする前の内容は、そのまま" + quotedPath(copy) + "に残っています。"
                        : std::string()) +
            "終わらなかった保存で書いていた内容は、すべて" + quotedPath(fresh) + "（隠しファイル）に残っています。" +
            (secondName ? "これらのファイルは、どれも" : "このファイルは") + "書類の今の内容より古いものです。" +
            kUntilRemoved;
        const std::vector<std::pair<std::string, std::string>> told{{earlier, after}};
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(aStartTells(dataHome), std::string("told: メモ.txt") + (secondName ? ", メモ.txt~ for sure" : "") +
                                                 ", left: the whole new contents for sure\n" +
                                                 (secondName ? "2" : "1") + " notes\n");
            EXPECT_EQ(noticesShown(), told);
        }
        EXPECT_EQ(noticesShown(FolderItem(memo)), told);
        if (secondName) EXPECT_EQ(noticesShown(FolderItem(link)), told);
        // So it stays whatever the memo holds later (another program's save).
        rewrite(memo, "edited elsewhere");
        EXPECT_EQ(noticesShown(), told);
        EXPECT_TRUE(noticesShown(FolderItem(namesake)).empty());
        // Kept as they were.
        EXPECT_EQ(namesIn(folder), left);
        EXPECT_EQ(text(fresh), kNew);
        if (secondName) EXPECT_EQ(text(copy), nthSave(5));

        fs::remove(fresh);
        if (secondName) fs::remove(copy);
        EXPECT_EQ(aStartTells(dataHome), "0 notes\n");
        EXPECT_TRUE(noticesShown().empty());
    }
}

namespace {

// A later save's contents, of another length than kNew and kOld.
const std::string kLater = pattern("後の保存 later ", 200 * 1024);

struct LaterSaveCase {
    std::string label;
    bool hardLink = false;
    bool folderRefuses = false;  // the folder takes no new file: both copies in the copies folder
    bool renameRefused = false;  // the folder refuses the rename: written into from the new file
};

} // namespace

// An earlier save killed (at its rename, or while it wrote into the
// document), then a later save of the document killed at every step of its
// way, in each way a save can go: at each, two starts name every file the
// earlier save left, kept as it was, and tell it as an earlier save's,
// older than the document, exactly where the document holds the later
// save's whole contents; the files the later save left are told as its
// own, never with the earlier save's.
TEST(SaveKilled, AtEveryStepOfALaterSaveWhatAnEarlierOneLeftIsToldTruly) {
    testsupport::TempHome home;
    const std::vector<LaterSaveCase> cases = {
        {"replaced", false, false, false},
        {"another name (hard link)", true, false, false},
        {"a folder that takes no new file (simulated)", false, true, false},
        {"a folder that refuses the rename (simulated)", false, false, true},
    };
    int n = 0;
    for (const LaterSaveCase& c : cases) {
        SCOPED_TRACE(c.label);
        bool toldLaterBeforeItsEnd = false, toldEarlierWhileKilled = false;
        for (int step = 1;; ++step) {
            SCOPED_TRACE("the later save killed at step " + std::to_string(step));
            ASSERT_LT(step, 500);
            const std::string tag = std::to_string(n++);
            const fs::path folder = fs::path(home.path()) / ("docs" + tag), file = folder / "note.txt";
            const fs::path dataHome = fs::path(home.path()) / ("data" + tag);
            fs::create_directories(folder);
            testsupport::writeTestFile(FolderItem(file), kOld);
            if (c.hardLink) fs::create_hard_link(file, folder / "other.txt");
            if (c.hardLink || c.folderRefuses) {
                ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, c.folderRefuses, [&] {
                    return ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1) == 0;
                }));
            } else {
                ASSERT_TRUE(replacementKilledAtTheRename(dataHome, file));
            }
            // What the earlier save left, and what it holds.
            std::map<fs::path, std::string> earlier;
            for (const fs::path& f : {folder, privateFolderIn(dataHome)})
                for (const std::string& name : namesIn(f))
                    if (hidden(name) || name.ends_with("~")) earlier[f / name] = text(f / name);
            // The copy of the old contents where it wrote into the document, and
            // its whole new contents where a new file could be made.
            ASSERT_EQ(earlier.size(), c.hardLink ? 2u : 1u);

            const ChildEnd save = inChild(false, dataHome, [&](int) {
                if (c.folderRefuses)
                    setNewFileRefusalHook([folder](const fs::path& p) { return p == folder ? EACCES : 0; });
                if (c.renameRefused) setReplaceRefusalHook([file](const fs::path& p) { return p == file; });
                int steps = 0;
                setSaveStepHook([&] {
                    if (++steps == step) ::raise(SIGKILL);
                });
                return writeFileAtomic(FolderItem(file), kLater) ? 0 : 1;
            });
            ASSERT_TRUE(save.status == 0 || save.status == 128 + SIGKILL) << save.status;
            const bool finished = text(file) == kLater;
            if (save.status == 0) EXPECT_TRUE(finished);
            // A save that finished has told the earlier one's notes so,
            // whatever the document holds later (another program's save).
            if (save.status == 0) rewrite(file, "edited elsewhere");
            for (int start = 0; start < 2; ++start) {
                SCOPED_TRACE("start " + std::to_string(start + 1));
                std::map<fs::path, std::string> named;
                for (const Told& t : unfinishedIn(false, dataHome)) {
                    EXPECT_EQ(t.document, file);
                    std::vector<fs::path> files = t.whole;
                    if (!t.copy.empty()) files.push_back(t.copy);
                    bool earlierSaves = false, laterSaves = false;
                    for (const fs::path& f : files) {
                        (earlier.contains(f) ? earlierSaves : laterSaves) = true;
                        named[f] = text(f);
                    }
                    // Told as an earlier save's exactly where the document
                    // holds the later one's contents, and then never with
                    // the later save's own files, which are never told so.
                    // (Two saves that did not finish, neither overtaken, are
                    // told together, as before.)
                    EXPECT_EQ(t.later, earlierSaves && finished) << files.front();
                    if (t.later || finished) EXPECT_FALSE(earlierSaves && laterSaves) << files.front();
                }
                for (const auto& [f, contents] : earlier) {
                    ASSERT_TRUE(named.contains(f)) << f << " is not named";
                    EXPECT_TRUE(named[f] == contents) << f << " changed";
                }
            }
            // Once told so, it stays so, whatever the document holds later
            // (another program's save).
            if (finished) {
                rewrite(file, "edited elsewhere");
                for (const Told& t : unfinishedIn(false, dataHome))
                    if (earlier.contains(t.copy.empty() ? t.whole.front() : t.copy)) EXPECT_TRUE(t.later);
            }
            if (save.status == 0) {
                EXPECT_TRUE(finished);
                break;
            }
            toldLaterBeforeItsEnd = toldLaterBeforeItsEnd || finished;
            toldEarlierWhileKilled = toldEarlierWhileKilled || !finished;
        }
        // Kill points met both: the later contents in the document's place
        // before the save's end, and the document without them.
        EXPECT_TRUE(toldLaterBeforeItsEnd);
        EXPECT_TRUE(toldEarlierWhileKilled);
    }
}

// A document torn by a save killed while it wrote into it, moved by the
// user afterwards: to another folder, or with its folder renamed. Where it
// is now, it is told its save, for sure, as its notes know it by its
// identity: the copy in the program's copies folder, or beside it (looked
// for beside it where it is now, where the folder moved), and the new
// contents the save left; nothing is removed. Another document of its
// name, elsewhere, is told nothing of them, and is not offered its copy.
TEST(SaveKilled, ADocumentMovedAfterAKilledSaveIsToldItsOwnCopy) {
    const struct {
        const char* label;
        bool copiesFolder;   // the folder took no new file: the copy went to the copies folder
        bool folderRenamed;  // else the document moved to another folder
    } cases[] = {
        {"the copy in the copies folder, the document moved", true, false},
        {"the copy in the copies folder, its folder renamed", true, true},
        {"the copy beside it, the document moved", false, false},
        {"the copy beside it, its folder renamed", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempHome home;
        const fs::path base(home.path()), folder = base / "書類", file = folder / "card.qmc";
        testsupport::writeTestFile(FolderItem(file), kOld);
        if (!c.copiesFolder) fs::create_hard_link(file, folder / "別名.qmc");
        ASSERT_TRUE(testsupport::SaveKilledMidway(FolderItem(file), kNew, c.copiesFolder));
        fs::path copy = c.copiesFolder ? privateCopiesFolder().path() / "card.qmc~" : folder / "card.qmc~", fresh;
        for (const std::string& name : namesIn(folder))
            if (hidden(name)) fresh = folder / name;
        ASSERT_EQ(text(copy), kOld);
        ASSERT_EQ(fresh.empty(), c.copiesFolder);

        fs::path moved;
        if (c.folderRenamed) {
            const fs::path renamed = base / "改名した書類";
            fs::rename(folder, renamed);
            moved = renamed / "card.qmc";
            if (!c.copiesFolder) copy = renamed / copy.filename();
            if (!fresh.empty()) fresh = renamed / fresh.filename();
        } else {
            fs::create_directories(base / "移した先");
            moved = base / "移した先" / "card.qmc";
            fs::rename(file, moved);
        }
        const fs::path namesake = base / "他の書類" / "card.qmc";
        testsupport::writeTestFile(FolderItem(namesake), kOld);
        for (int look = 0; look < 2; ++look) {
            const std::vector<UnfinishedSave> found = unfinishedSaves(FolderItem(moved));
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].document.path(), moved);
            EXPECT_EQ(found[0].copy.path(), copy);
            EXPECT_FALSE(found[0].mayBe);
            EXPECT_FALSE(found[0].laterSaveFinished);
            ASSERT_EQ(found[0].left.size(), fresh.empty() ? 0u : 1u);
            if (!fresh.empty()) EXPECT_EQ(found[0].left[0].file.path(), fresh);
            if (!fresh.empty()) EXPECT_TRUE(found[0].left[0].whole);
            EXPECT_TRUE(unfinishedSaves(FolderItem(namesake)).empty());
            EXPECT_TRUE(copiesUnderItsNames(FolderItem(namesake)).empty());
        }
        EXPECT_EQ(text(copy), kOld);
        if (!fresh.empty()) EXPECT_EQ(text(fresh), kNew);
    }
}

// A note that does not know its document's identity (of a form before),
// whose document is no longer where the note names it: the copy it names
// in the copies folder may be the contents of a document of that name
// elsewhere, moved, and is offered to it under its names, never told as
// its own for sure; where a document is under the path the note names,
// the copy is that document's, and offered to no other.
TEST(SaveKilled, ACopyWhoseDocumentIsGoneFromItsPathMayBeThatOfADocumentOfItsName) {
    testsupport::TempHome home;
    const fs::path base(home.path()), noted = base / "前の場所" / "card.qmc", here = base / "今の場所" / "card.qmc";
    const fs::path copy = privateCopiesFolder().path() / "card.qmc~";
    testsupport::writeTestFile(FolderItem(copy), kOld);
    testsupport::writeTestFile(FolderItem(here), "torn");
    fs::create_directories(noted.parent_path());
    plantNote("copy", true, noted, copy, identityOf(copy), 2);
    EXPECT_TRUE(unfinishedSaves(FolderItem(here)).empty());
    EXPECT_EQ(copiesUnderItsNames(FolderItem(here)), std::vector<FolderItem>{FolderItem(copy)});
    testsupport::writeTestFile(FolderItem(noted), "another card");
    EXPECT_TRUE(copiesUnderItsNames(FolderItem(here)).empty());
    ASSERT_EQ(unfinishedSaves(FolderItem(noted)).size(), 1u);
}

// On a disk whose files have no birth time (ext4 with small inodes), a note
// knows its document by its generation: the document moved with its folder
// is still told its save for sure, the copy and the new file beside it
// where they are now; a document of its name elsewhere is told nothing.
TEST(SaveKilled, ADocumentMovedOnADiskWithoutBirthTimesIsKnownByItsGeneration) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs the superuser";
    testsupport::TempHome home;
    const fs::path dataHome = fs::path(home.path()) / ".local" / "share";
    const auto made = ext4Image(home, {"-I", "128"});
    if (!made) GTEST_SKIP() << "no mkfs.ext4";
    const fs::path image = made->first, disk = made->second;
    const ChildEnd run = inMountNamespace(dataHome, [&](int out) {
        LoopDevice loop(image);
        if (!loop.attached() || ::mount(loop.path().c_str(), disk.c_str(), "ext4", 0, nullptr) != 0) return 77;
        const fs::path folder = disk / "書類", file = folder / "card.qmc";
        testsupport::writeTestFile(FolderItem(file), kOld);
        fs::create_hard_link(file, folder / "別名.qmc");
        if (!testsupport::SaveKilledMidway(FolderItem(file), kNew, false)) return 3;
        struct statx sx {};
        if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &sx) != 0) return 3;
        put(out, std::string("birth time: ") + ((sx.stx_mask & STATX_BTIME) ? "yes" : "no") + "\n");
        const fs::path renamed = disk / "改名した書類";
        fs::rename(folder, renamed);
        testsupport::writeTestFile(FolderItem(disk / "他" / "card.qmc"), kOld);
        for (const UnfinishedSave& s : unfinishedSaves(FolderItem(renamed / "card.qmc"))) {
            put(out, s.document.path().lexically_relative(disk).string() + ", " +
                         s.copy.path().lexically_relative(disk).string() + (s.mayBe ? " may be" : " for sure"));
            for (const LeftFile& f : s.left)
                put(out, f.file.path().parent_path() == renamed && f.whole && text(f.file.path()) == kNew
                             ? ", the whole new file beside it"
                             : ", another file");
            put(out, "\n");
        }
        put(out, std::to_string(unfinishedSaves(FolderItem(disk / "他" / "card.qmc")).size()) + " told elsewhere\n");
        ::umount(disk.c_str());
        return 0;
    });
    if (run.status == 77) GTEST_SKIP() << "no loop device can be mounted here";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "birth time: no\n"
                          "改名した書類/card.qmc, 改名した書類/card.qmc~ for sure, the whole new file beside it\n"
                          "0 told elsewhere\n");
}
