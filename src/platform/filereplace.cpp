#include "platform/filereplace.h"

#include "platform/filesinternal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <tuple>
#include <mutex>
#include <optional>
#include <sys/acl.h>
#include <acl/libacl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCryptographicHash>

namespace fs = std::filesystem;

namespace platform {

using detail::FdCloser;

namespace {

// A file's POSIX access list, as the system keeps it.
constexpr const char* kAccessList = "system.posix_acl_access";

thread_local int lastWriteError = 0;

// ---- Test hook ---------------------------------------------------------------

std::mutex& stepMutex() {
    static std::mutex m;
    return m;
}
std::function<void()>& stepHook() {
    static std::function<void()> hook;
    return hook;
}

// A step of a save that changed something on disk.
void saveStep() {
    std::function<void()> hook;
    {
        std::lock_guard lock(stepMutex());
        hook = stepHook();
    }
    if (hook) hook();
}

// ---- The program's own folders -------------------------------------------------

// Notes of the saves that are running: what each has on disk that a process
// ended midway would leave behind.
constexpr const char* kNotesFolderName = "保存の記録";
// Copies of old contents that the document's own folder did not take.
constexpr const char* kCopiesFolderName = "保存前の内容";

// Opens the folder `name` inside the open folder parentFd, made when asked
// and missing, as a folder of the user's own that nobody else may enter
// (0700; a looser one of the user's is closed). -1 with cause set.
int openPrivateFolder(int parentFd, const char* name, bool make, int& cause) {
    if (make && ::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
        cause = errno;
        return -1;
    }
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        cause = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        cause = EACCES;
        ::close(fd);
        return -1;
    }
    return fd;
}

fs::path programFolderPath(const char* name) {
    return SpecialFolder::ApplicationSupport().path() / kProgramName / name;
}

// The folder a save writes in, by its own path (links on the way
// followed), as notes and messages name it.
fs::path folderPath(const fs::path& dir) {
    std::error_code ec;
    fs::path real = fs::canonical(dir, ec);
    if (ec) real = fs::absolute(dir, ec);
    return ec ? dir : real;
}

// Whether the noted folder is the program's copies folder: by the path
// each resolves to (the folders on the way that are there, links
// followed), whichever way HOME was spelled at the save and now.
bool isCopiesFolder(const fs::path& noted) {
    const fs::path copies = programFolderPath(kCopiesFolderName).lexically_normal();
    if (noted == copies) return true;
    std::error_code ec, ec2;
    const fs::path resolved = fs::weakly_canonical(noted, ec), ours = fs::weakly_canonical(copies, ec2);
    return !ec && !ec2 && resolved == ours;
}

// Opens the program's folder `name` under the user's data folder, made
// (with the folders on its way) when asked. -1 with cause set.
int openProgramFolder(const char* name, bool make, int& cause) {
    const fs::path base = SpecialFolder::ApplicationSupport().path();
    if (base.empty()) {
        cause = ENOENT;
        return -1;
    }
    if (make) {
        std::error_code ec;
        fs::create_directories(base, ec);
    }
    const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) {
        cause = errno;
        return -1;
    }
    FdCloser baseCloser(baseFd);
    const int programFd = openPrivateFolder(baseFd, kProgramName, make, cause);
    if (programFd < 0) return -1;
    FdCloser programCloser(programFd);
    return openPrivateFolder(programFd, name, make, cause);
}

// The notes folder stays open between saves, as every save notes its files
// there and looks there for what earlier ones left: the same as opening it
// anew, without opening each folder on its path each time. It is opened
// anew when the user's data folder is another (a changed setting) or its
// path no longer leads to the folder held (removed, moved or replaced).
class HeldNotesFolder {
public:
    int open(bool make, int& cause) {
        const std::string base = SpecialFolder::ApplicationSupport().path().string();
        std::lock_guard lock(mutex_);
        if (fd_ >= 0 && (base != base_ || !pathLeadsToHeld(base))) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) {
            fd_ = openProgramFolder(kNotesFolderName, make, cause);
            if (fd_ < 0) return -1;
            base_ = base;
        }
        // Opened again, not duplicated: a duplicate would share the place
        // its listing has reached with every other.
        const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) cause = errno;
        return fd;
    }

private:
    bool pathLeadsToHeld(const std::string& base) const {
        struct stat held {}, there {};
        return ::fstat(fd_, &held) == 0 && held.st_nlink > 0 &&
               ::stat((fs::path(base) / kProgramName / kNotesFolderName).c_str(), &there) == 0 &&
               there.st_dev == held.st_dev && there.st_ino == held.st_ino;
    }

    std::mutex mutex_;
    std::string base_;
    int fd_ = -1;
};

int openNotesFolder(bool make, int& cause) {
    static HeldNotesFolder held;
    return held.open(make, cause);
}

// ---- Notes ---------------------------------------------------------------------

// The forms of notes, the first first: those of the second name the noted
// file's file system, the third know it by what tells it from every other
// file that had its number, the fourth tell a copy's temporary file from
// the new file's, the fifth tell a new file whose whole contents are
// synced and where the copies folder lay, and the sixth know the document
// by its identity too. Notes of every form are read, each of its own length.
constexpr const char* kNoteForms[] = {"save-note 1", "save-note 2", "save-note 3",
                                      "save-note 4", "save-note 5", "save-note 6"};
constexpr size_t kNoteFields[] = {7, 9, 11, 11, 12, 16};
constexpr int kNoteForm = 6;
constexpr const char* kNoteSuffix = ".note";
constexpr off_t kNoteMaxBytes = 64 * 1024;
// An empty note this young may be one whose name came before its contents.
constexpr time_t kNoteMakingSeconds = 60;

// What tells a file system again once it is mounted anew, perhaps as
// another device (a disk plugged in again, a share mounted after another):
// its UUID where the system lists it, and the identifier statfs gives where
// the file system makes it from its own data (ext4 and btrfs from their
// UUID) rather than from the device it is mounted from. Empty where
// nothing tells.
struct FileSystemName {
    std::string uuid, fsid;
};

// The identifier statfs gives the file system of the open file, with the
// file system's kind, where it is not made from the device number `device`.
std::string stableFsid(int fd, dev_t device) {
    struct statfs sfs {};
    if (::fstatfs(fd, &sfs) != 0) return {};
    std::uint32_t id[2];
    static_assert(sizeof id == sizeof sfs.f_fsid);
    std::memcpy(id, &sfs.f_fsid, sizeof id);
    const std::uint32_t major = ::major(device), minor = ::minor(device);
    // The two ways the system encodes a device number in it.
    const std::uint32_t encoded[] = {(minor & 0xff) | (major << 8) | ((minor & ~0xffu) << 12), (major << 20) | minor};
    if ((id[0] == 0 && id[1] == 0) || (id[1] == 0 && (id[0] == encoded[0] || id[0] == encoded[1]))) return {};
    char text[48];
    std::snprintf(text, sizeof text, "%llx:%08x%08x", static_cast<unsigned long long>(sfs.f_type), id[0], id[1]);
    return text;
}

FileSystemName fileSystemName(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return {detail::fileSystemUuid(st.st_dev), stableFsid(fd, st.st_dev)};
}

// File systems whose inode numbers are not their files' own: FUSE (which
// numbers what it is asked for, anew after a remount or for another name of
// a file, unless the file system gives numbers of its own) and network
// shares (numbers made up by the client where the server gives none).
bool numbersFilesAnew(int fd) {
    constexpr unsigned long kFuse = 0x65735546, kNfs = 0x6969, kSmb = 0x517B, kCifs = 0xFF534D42,
                            kSmb2 = 0xFE534D42, kNineP = 0x01021997;
    struct statfs sfs {};
    if (::fstatfs(fd, &sfs) != 0) return false;
    const unsigned long type = static_cast<unsigned long>(sfs.f_type) & 0xFFFFFFFFul;
    return type == kFuse || type == kNfs || type == kSmb || type == kCifs || type == kSmb2 || type == kNineP;
}

// What tells a file from every other that its file system ever had under
// the same device and inode number (a number is given again to a file made
// after another was removed): its birth time where the file system keeps
// one, else its generation where the file system gives one; where neither
// and the device is none of a disk's, or the file system numbers its files
// anew, nothing does (Unstable), and no inode number settles anything.
struct FileMark {
    enum class Kind { Inode, BirthTime, Generation, Unstable };
    Kind kind = Kind::Inode;
    std::string value;  // the birth time ("seconds.nanoseconds") or the generation
    bool operator==(const FileMark&) const = default;
};

constexpr const char* kMarkNames[] = {"inode", "birth", "generation", "unstable"};

std::string birthTimeText(const struct statx& sx) {
    return std::to_string(sx.stx_btime.tv_sec) + "." + std::to_string(sx.stx_btime.tv_nsec);
}

// The device, inode number and mark of a file: the one under `name` in the
// folder open as dirFd where a name is given (links not followed), else the
// one open as fd. fd, when the file has one open, reads the generation.
// False where the file cannot be looked at.
bool identityOf(int fd, int dirFd, const std::string& name, std::uint64_t& device, std::uint64_t& inode,
                FileMark& mark) {
    constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_BTIME;
    struct statx sx {};
    const bool byName = !name.empty();
    if (byName ? ::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &sx) != 0
               : ::statx(fd, "", AT_EMPTY_PATH, kWanted, &sx) != 0)
        return false;
    device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    inode = sx.stx_ino;
    struct stat opened {};
    const bool sameAsOpen =
        fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == device && opened.st_ino == inode;
    unsigned version = 0;
    // A file that another name numbers anew has no number of its own.
    if ((byName && fd >= 0 && !sameAsOpen) || numbersFilesAnew(fd >= 0 ? fd : dirFd))
        mark = {FileMark::Kind::Unstable, {}};
    else if ((sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0))
        mark = {FileMark::Kind::BirthTime, birthTimeText(sx)};
    else if (fd >= 0 && sameAsOpen && ::ioctl(fd, FS_IOC_GETVERSION, &version) == 0)
        mark = {FileMark::Kind::Generation, std::to_string(version)};
    else if (::major(static_cast<dev_t>(device)) == 0)
        mark = {FileMark::Kind::Unstable, {}};
    else
        mark = {FileMark::Kind::Inode, {}};
    return true;
}

// A file as a note knows it: its device and inode number and what tells it
// from every other file that had that number. A device 0 is not known.
struct Identity {
    std::uint64_t device = 0, inode = 0;
    FileMark mark;
    bool known() const { return device != 0 && inode != 0; }
};

// The identity of the file `name` in the folder open as dirFd (links not
// followed), as a note knows it: a plain file is opened to read its
// generation where its file system keeps no birth time. None where it
// cannot be looked at.
Identity identityIn(int dirFd, const std::string& name) {
    Identity id;
    if (!identityOf(-1, dirFd, name, id.device, id.inode, id.mark)) return {};
    struct stat st {};
    if (id.mark.kind != FileMark::Kind::Inode || ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return id;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    FdCloser closer(fd);
    if (fd >= 0 && !identityOf(fd, dirFd, name, id.device, id.inode, id.mark)) return {};
    return id;
}

// Whether two identities are those of one file: Same where device, inode
// number and a birth time or generation agree; Different where, on one
// device that numbers its files for good, the numbers or those marks
// differ; Unknown where nothing tells (not known, another device, a
// number alone, which a later file may be given again).
enum class SameFile { Same, Different, Unknown };
SameFile compareIdentities(const Identity& a, const Identity& b) {
    using Kind = FileMark::Kind;
    if (!a.known() || !b.known() || a.device != b.device) return SameFile::Unknown;
    if (a.mark.kind == Kind::Unstable || b.mark.kind == Kind::Unstable) return SameFile::Unknown;
    if (a.inode != b.inode) return SameFile::Different;
    if (a.mark.kind == Kind::Inode || b.mark.kind == Kind::Inode || a.mark.kind != b.mark.kind) return SameFile::Unknown;
    return a.mark.value == b.mark.value ? SameFile::Same : SameFile::Different;
}

// What a later save of the noted document has done: nothing yet, begun to
// put its contents (of the size and hash noted) in the document's place,
// or finished.
enum class LaterSave { None, Pending, Finished };

// What a running save has on disk: a temporary file on its way to the
// document's name, or to a copy's name (of the copy of the document's old
// contents in the making), or that copy.
struct Note {
    bool copy = false;
    bool copyInMaking = false;  // a temporary file of the copy of the old contents
    // A temporary file on its way to the document's name that holds the
    // save's whole new contents, synced to disk.
    bool whole = false;
    // For a file in the copies folder: whether that folder was on the disk
    // of the notes folder at the save (not known for the forms before).
    std::optional<bool> copiesWithNotes;
    std::string document;  // absolute paths
    std::string file;
    std::uint64_t device = 0, inode = 0;  // the noted file's; 0 while not known
    FileMark mark;                        // the noted file's (Inode for the forms before)
    FileSystemName fileSystem;            // the noted file's
    // The document's own identity when the save began: none for a new
    // document, and in the forms before.
    Identity documentId;
    // Told by later saves of the document once the save is over (appended
    // to the note, the last one whole counting).
    LaterSave later = LaterSave::None;
    std::uint64_t laterSize = 0;  // Pending: the size and hash of the contents
    std::string laterHash;        // the later save puts in the document's place
    // As read: the bytes of the note that were read as whole; what follows
    // them was cut short (or is no note's).
    size_t length = 0;

    // Notes the file under its noted name in the folder open as dirFd (or,
    // without a name yet, the one open as fd): its identity as that name
    // shows it. False where it cannot be looked at.
    bool identify(int fd, int dirFd, const std::string& name) {
        if (!identityOf(fd, dirFd, name, device, inode, mark)) {
            device = inode = 0;
            return false;
        }
        fileSystem = fileSystemName(fd >= 0 ? fd : dirFd);
        return true;
    }
    bool sameFileAs(const Note& other) const {
        return device == other.device && inode == other.inode && mark == other.mark;
    }
    // Whether other notes the same file of the same save, whatever later
    // saves told of it.
    bool sameSaveAs(const Note& other) const {
        return copy == other.copy && copyInMaking == other.copyInMaking && whole == other.whole &&
               document == other.document && file == other.file && sameFileAs(other);
    }
};

std::string fieldsText(std::initializer_list<std::string> fields) {
    std::string text;
    for (const std::string& field : fields) {
        text += field;
        text += '\0';
    }
    return text;
}

// Fields end in NUL, which no path holds; the last one marks a whole note.
// What later saves tell is appended to it (laterText), never written over it.
std::string noteText(const Note& n) {
    const auto markName = [](const FileMark& m) { return kMarkNames[static_cast<int>(m.kind)]; };
    return fieldsText({kNoteForms[kNoteForm - 1],
                       n.copy           ? "copy"
                       : n.copyInMaking ? "copy in making"
                       : n.whole        ? "whole temporary"
                                        : "temporary",
                       n.document,
                       n.file,
                       std::to_string(n.device),
                       std::to_string(n.inode),
                       n.fileSystem.uuid,
                       n.fileSystem.fsid,
                       markName(n.mark),
                       n.mark.value,
                       !n.copiesWithNotes ? "" : *n.copiesWithNotes ? "with notes" : "apart",
                       std::to_string(n.documentId.device),
                       std::to_string(n.documentId.inode),
                       markName(n.documentId.mark),
                       n.documentId.mark.value,
                       "end"});
}

constexpr const char* kLaterField = "later save";
constexpr size_t kLaterFields = 5;

// What a later save tells a note: appended to it, so that a process ended
// while it is written leaves the note as it was, and the part cut short
// is not read.
std::string laterText(LaterSave later, std::uint64_t size = 0, const std::string& hash = {}) {
    const bool pending = later == LaterSave::Pending;
    return fieldsText({kLaterField, pending ? "pending" : "finished", pending ? std::to_string(size) : "",
                       pending ? hash : "", "end"});
}

bool parseNumber(const std::string& text, std::uint64_t& out) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && p == end;
}

// A mark as a note names it; none where the name is no mark's, or the
// mark and its value do not go together.
std::optional<FileMark> parseMark(const std::string& kindName, const std::string& value) {
    const auto kind = std::find(std::begin(kMarkNames), std::end(kMarkNames), kindName);
    if (kind == std::end(kMarkNames)) return std::nullopt;
    const FileMark mark{static_cast<FileMark::Kind>(kind - std::begin(kMarkNames)), value};
    const bool valued = mark.kind == FileMark::Kind::BirthTime || mark.kind == FileMark::Kind::Generation;
    if (valued == value.empty()) return std::nullopt;
    return mark;
}

std::optional<Note> parseNote(const std::string& text) {
    std::vector<std::string> fields;
    std::vector<size_t> ends;  // where each field's NUL ends
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        fields.push_back(text.substr(start, end - start));
        ends.push_back(end + 1);
    }
    if (fields.empty()) return std::nullopt;
    const auto form = std::find(std::begin(kNoteForms), std::end(kNoteForms), fields[0]);
    if (form == std::end(kNoteForms)) return std::nullopt;
    const int number = static_cast<int>(form - std::begin(kNoteForms)) + 1;
    const size_t size = kNoteFields[number - 1];
    // What later saves told may follow, the last part cut short.
    if (fields.size() < size) return std::nullopt;
    const bool inMaking = number >= 4 && fields[1] == "copy in making";
    const bool whole = number >= 5 && fields[1] == "whole temporary";
    if (fields[size - 1] != "end" || (fields[1] != "copy" && fields[1] != "temporary" && !inMaking && !whole))
        return std::nullopt;
    Note n;
    n.length = ends[size - 1];
    n.copy = fields[1] == "copy";
    n.copyInMaking = inMaking;
    n.whole = whole;
    n.document = fields[2];
    n.file = fields[3];
    if (n.document.empty() || n.document.front() != '/' || n.file.empty() || n.file.front() != '/') return std::nullopt;
    if (!parseNumber(fields[4], n.device) || !parseNumber(fields[5], n.inode)) return std::nullopt;
    if (number >= 2) n.fileSystem = {fields[6], fields[7]};
    if (number >= 3) {
        const std::optional<FileMark> mark = parseMark(fields[8], fields[9]);
        if (!mark) return std::nullopt;
        n.mark = *mark;
    }
    if (number >= 5) {
        const std::string& lay = fields[10];
        if (lay == "with notes" || lay == "apart") n.copiesWithNotes = lay == "with notes";
        else if (!lay.empty()) return std::nullopt;
    }
    if (number >= 6) {
        const std::optional<FileMark> documentMark = parseMark(fields[13], fields[14]);
        if (!parseNumber(fields[11], n.documentId.device) || !parseNumber(fields[12], n.documentId.inode) ||
            !documentMark)
            return std::nullopt;
        n.documentId.mark = *documentMark;
    }
    // What later saves told, each part whole; one of another shape ends it.
    for (size_t at = size; at + kLaterFields <= fields.size(); at += kLaterFields) {
        if (fields[at] != kLaterField || fields[at + kLaterFields - 1] != "end") break;
        const std::string& state = fields[at + 1];
        std::uint64_t laterSize = 0;
        if (state == "finished") {
            n.later = LaterSave::Finished;
        } else if (state == "pending" && parseNumber(fields[at + 2], laterSize) && !fields[at + 3].empty()) {
            n.later = LaterSave::Pending;
            n.laterSize = laterSize;
            n.laterHash = fields[at + 3];
        } else {
            break;
        }
        n.length = ends[at + kLaterFields - 1];
    }
    return n;
}

// A note in the program's notes folder, locked (flock) for as long as the
// save that wrote it runs: a sweep passes over a note that is held, and a
// process lets go of its notes however it ends.
class HeldNote {
public:
    HeldNote() = default;
    ~HeldNote() { drop(); }
    HeldNote(const HeldNote&) = delete;
    HeldNote& operator=(const HeldNote&) = delete;

    // Writes the note: made on the first call, rewritten on later ones;
    // durable syncs it, and its name, to disk first. False, with cause set
    // when given, where no note can be kept (the note is gone then).
    bool write(const Note& note, bool durable, int* cause = nullptr);
    // The note goes.
    void drop();
    // The note stays for the next start or open; the lock goes.
    void keep();

private:
    bool make(int& cause);
    // Writes the note, made first when it has no file yet: the error
    // number of the step that failed, or 0.
    int put(const Note& note, bool durable);
    void close();

    int dirFd_ = -1;
    int fd_ = -1;
    std::string name_;  // empty while the note has none
};

std::string noteName() { return detail::temporaryName().substr(1) + kNoteSuffix; }

bool HeldNote::make(int& cause) {
    if (const int refused = simulatedNewFileRefusal(programFolderPath(kNotesFolderName))) {
        cause = refused;
        return false;
    }
    dirFd_ = openNotesFolder(true, cause);
    if (dirFd_ < 0) return false;
    // Named at once: a sweep leaves a note alone while its save holds it,
    // and an empty one for a while after it was made (before it is held).
    fd_ = detail::createNamedTemporary(dirFd_, name_, 0600, noteName);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
        cause = errno;
        if (fd_ >= 0 && !name_.empty()) ::unlinkat(dirFd_, name_.c_str(), 0);
        close();
        return false;
    }
    return true;
}

bool HeldNote::write(const Note& note, bool durable, int* cause) {
    const int failure = put(note, durable);
    if (failure != 0) {
        drop();
        if (cause) *cause = failure;
        return false;
    }
    saveStep();
    return true;
}

int HeldNote::put(const Note& note, bool durable) {
    int cause = 0;
    if (fd_ < 0) {
        if (!make(cause)) return cause != 0 ? cause : EIO;
    } else if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        // A note written before is emptied first: a sweep passes over a
        // note whose save holds it, so never reads it half written.
        return errno;
    }
    // A note is smaller than the first 4 KiB after which the test hook's
    // disk is full: the hook fills it at once.
    if (diskFullShouldFail(programFolderPath(kNotesFolderName) / name_)) return ENOSPC;
    const std::string text = noteText(note);
    if (!detail::writeAll(fd_, text.data(), text.size(), cause)) return cause != 0 ? cause : EIO;
    if (durable && ::fsync(fd_) != 0) return errno;
    if (durable) ::fsync(dirFd_);
    return 0;
}

void HeldNote::drop() {
    if (fd_ >= 0 && !name_.empty()) {
        ::unlinkat(dirFd_, name_.c_str(), 0);
        saveStep();
    }
    close();
}

void HeldNote::keep() { close(); }

void HeldNote::close() {
    if (fd_ >= 0) ::close(fd_);
    if (dirFd_ >= 0) ::close(dirFd_);
    fd_ = dirFd_ = -1;
    name_.clear();
}

// ---- Files on their way to a name ------------------------------------------------

// The document a save writes, as its notes name it: its path, and its
// identity when the save began (none for a new one).
struct NotedDocument {
    std::string path;
    Identity id;
};

// A temporary name that no note names (the notes folder takes none) is
// watched by a process of its own for as long as the save has it: should
// the save end before the name went (its process killed), the watcher
// removes the file under it, which nothing would find again. The watcher
// is in a session and process group of its own, so that what ends the
// program's group (a kill of the desktop's job) leaves it, and holds no
// descriptor but the folder and its end of the line to the save.
class UnnotedNameWatch {
public:
    UnnotedNameWatch() = default;
    ~UnnotedNameWatch() { end(); }
    UnnotedNameWatch(const UnnotedNameWatch&) = delete;
    UnnotedNameWatch& operator=(const UnnotedNameWatch&) = delete;

    // Watches `name` in the folder open as dirFd for the file of that
    // identity, once the watcher has its own group and descriptors. Where
    // no watcher can be started the save goes on as before.
    void start(int dirFd, const std::string& name, dev_t device, ino_t inode);
    // The save is done with the name (renamed over the document, or
    // removed): the watcher finds nothing of it and ends.
    void end();

private:
    pid_t pid_ = -1;
    int line_ = -1;  // the watcher looks once this end closes, however the save ends
};

// In the watcher: closes every descriptor but the two kept.
void closeAllBut(int keptA, int keptB) {
    const unsigned low = static_cast<unsigned>(std::min(keptA, keptB)), high = static_cast<unsigned>(std::max(keptA, keptB));
    const auto closeRange = [](unsigned first, unsigned last) {
        if (first > last) return;
        if (::close_range(first, last, 0) == 0) return;
        // A system without close_range: each one, as far as the limit goes.
        struct rlimit limit {};
        const unsigned top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1u << 20
                                 ? static_cast<unsigned>(limit.rlim_cur)
                                 : 1u << 20;
        for (unsigned fd = first; fd <= last && fd < top; ++fd) ::close(static_cast<int>(fd));
    };
    if (low > 0) closeRange(0, low - 1);
    if (high > low + 1) closeRange(low + 1, high - 1);
    closeRange(high + 1, ~0u);
}

void UnnotedNameWatch::start(int dirFd, const std::string& name, dev_t device, ino_t inode) {
    end();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe in the child of a process with threads.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(sig, &ignore, nullptr);
        ::setsid();
        closeAllBut(dirFd, fds[0]);
        // Ready: the save goes on only now.
        char byte = 'r';
        ::send(fds[0], &byte, 1, MSG_NOSIGNAL);
        for (ssize_t n; (n = ::read(fds[0], &byte, 1)) != 0;)
            if (n < 0 && errno != EINTR) break;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device &&
            st.st_ino == inode)
            ::unlinkat(dirFd, name.c_str(), 0);
        ::_exit(0);
    }
    ::close(fds[0]);
    if (pid < 0) {
        ::close(fds[1]);
        return;
    }
    pid_ = pid;
    line_ = fds[1];
    char byte = 0;
    while (::read(line_, &byte, 1) < 0 && errno == EINTR) {
    }
}

void UnnotedNameWatch::end() {
    if (pid_ < 0) return;
    ::close(line_);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = line_ = -1;
}

// A new file in an open folder on its way to a name: without one while it is
// written where the file system makes such files, else under a temporary
// one. A temporary name it has is noted, so that what a process ended midway
// leaves is found again, or, where no note can be kept, watched
// (UnnotedNameWatch).
class NewFile {
public:
    NewFile() = default;
    ~NewFile() { discard(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the file in the folder open as dirFd (`folder`, absolute) for a
    // save of `document`: the new contents, or, with oldContents, the copy
    // of the old ones; copiesWithNotes tells, for a file in the copies
    // folder, whether that folder is on the notes' disk. False with cause
    // set.
    bool make(int dirFd, const fs::path& folder, const NotedDocument& document, mode_t mode, int& cause,
              bool oldContents = false, std::optional<bool> copiesWithNotes = std::nullopt);
    int fd() const { return fd_; }
    const std::string& temporaryName() const { return name_; }
    // The file holds the whole new contents, synced: its note says so from
    // now on (synced itself), so that a process ended before the rename, or
    // while they are written into the document, leaves them to be named,
    // not removed. With false, no longer.
    void markWhole(bool whole = true);
    // Gives the file a temporary name, noted first, where it has none.
    bool nameTemporarily(int& cause);
    // Gives the file `name`, never in the place of an entry there (EEXIST);
    // its temporary name and note go.
    bool nameAs(const std::string& name, int& cause);
    // The temporary name was renamed over the document: nothing to remove.
    void renamed();
    // Closes the descriptor; answers the close's errno (0 when it succeeded).
    int close();
    // The file's temporary name and note go, and the descriptor is closed.
    void discard();

private:
    // Notes the temporary name, with the identity of the file under it once
    // named (a file system may number a file anew for each name), else of
    // the file open.
    void note(const std::string& name, bool named);

    int dirFd_ = -1;  // not owned
    fs::path folder_;
    NotedDocument document_;
    bool oldContents_ = false;
    bool whole_ = false;
    std::optional<bool> copiesWithNotes_;
    int fd_ = -1;
    std::string name_;
    HeldNote note_;
    Note noted_;  // as the note holds it
    UnnotedNameWatch watch_;
};

void NewFile::note(const std::string& name, bool named) {
    Note n;
    n.copyInMaking = oldContents_;
    n.whole = whole_;
    n.copiesWithNotes = copiesWithNotes_;
    n.document = document_.path;
    n.documentId = document_.id;
    n.file = (folder_ / name).string();
    if (fd_ >= 0) {
        n.identify(fd_, dirFd_, named ? name : std::string());
    } else if (named && n.file == noted_.file) {
        // Closed: the file as it was noted under that name.
        n.device = noted_.device;
        n.inode = noted_.inode;
        n.mark = noted_.mark;
        n.fileSystem = noted_.fileSystem;
    }
    // Noted so already.
    if (named && n.file == noted_.file && n.whole == noted_.whole && n.sameFileAs(noted_)) return;
    // A note that names whole contents, or named them, lasts as they do.
    const bool durable = whole_ || noted_.whole;
    noted_ = n;
    if (!note_.write(n, durable) && n.inode != 0) watch_.start(dirFd_, name, n.device, n.inode);
}

void NewFile::markWhole(bool whole) {
    whole_ = whole;
    if (!name_.empty()) note(name_, true);
}

bool NewFile::make(int dirFd, const fs::path& folder, const NotedDocument& document, mode_t mode, int& cause,
                   bool oldContents, std::optional<bool> copiesWithNotes) {
    discard();
    dirFd_ = dirFd;
    folder_ = folder;
    document_ = document;
    oldContents_ = oldContents;
    whole_ = false;
    copiesWithNotes_ = copiesWithNotes;
    noted_ = Note();
    if (const int refused = simulatedNewFileRefusal(folder)) {
        cause = refused;
        return false;
    }
    fd_ = detail::createUnnamed(dirFd, mode);
    if (fd_ >= 0) return true;
    // A name before the first byte, noted with the file's identity as soon
    // as the file has one: a note without it removes nothing.
    for (int attempt = 0; errno == EOPNOTSUPP && attempt < 16; ++attempt) {
        const std::string name = detail::temporaryName();
        fd_ = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd_ >= 0) {
            name_ = name;
            note(name, true);
            saveStep();
            return true;
        }
        if (errno == EEXIST) errno = EOPNOTSUPP;
    }
    cause = errno;
    note_.drop();
    return false;
}

bool NewFile::nameTemporarily(int& cause) {
    if (!name_.empty()) return true;
    cause = EEXIST;
    for (int attempt = 0; attempt < 16 && cause == EEXIST; ++attempt) {
        const std::string name = detail::temporaryName();
        note(name, false);
        if (::linkat(AT_FDCWD, detail::procFdPath(fd_).c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = name;
            saveStep();
            note(name, true);
            return true;
        }
        cause = errno;
    }
    note_.drop();
    return false;
}

bool NewFile::nameAs(const std::string& name, int& cause) {
    bool named = false;
    if (name_.empty()) {
        named = ::linkat(AT_FDCWD, detail::procFdPath(fd_).c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    } else {
        named = ::renameat2(dirFd_, name_.c_str(), dirFd_, name.c_str(), RENAME_NOREPLACE) == 0;
        if (!named && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the rename that never replaces: a second
            // name, then the temporary one goes.
            named = ::linkat(dirFd_, name_.c_str(), dirFd_, name.c_str(), 0) == 0;
            if (named) ::unlinkat(dirFd_, name_.c_str(), 0);
        }
    }
    if (!named) {
        cause = errno;
        return false;
    }
    name_.clear();
    saveStep();
    note_.drop();
    watch_.end();
    return true;
}

void NewFile::renamed() {
    name_.clear();
    note_.drop();
    watch_.end();
}

int NewFile::close() {
    const int r = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return r == 0 ? 0 : errno;
}

void NewFile::discard() {
    close();
    if (!name_.empty()) {
        ::unlinkat(dirFd_, name_.c_str(), 0);
        name_.clear();
        saveStep();
    }
    note_.drop();
    watch_.end();
}

// ---- Contents written into a file ----------------------------------------------------

// Contents to put into a file: those of an open file, or bytes in memory.
struct Contents {
    int fd = -1;
    const std::string* bytes = nullptr;
};

// Makes the file open as `to` hold exactly `from`, written from its start,
// and syncs it. When `stage` is given, the in-place test hook is asked
// about it once the first piece is in. False with cause set on failure.
bool fillFile(int to, const Contents& from, int& cause, const fs::path* stage = nullptr) {
    constexpr size_t kPiece = 64 * 1024;
    std::string buffer(from.bytes ? 0 : kPiece, '\0');
    off_t offset = 0;
    for (bool first = true;; first = false) {
        const char* piece = nullptr;
        size_t size = 0;
        if (from.bytes) {
            size = std::min(kPiece, from.bytes->size() - static_cast<size_t>(offset));
            piece = from.bytes->data() + offset;
        } else {
            const ssize_t n = ::pread(from.fd, buffer.data(), buffer.size(), offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                cause = errno;
                return false;
            }
            size = static_cast<size_t>(n);
            piece = buffer.data();
        }
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(to, piece + done, size - done, offset + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                cause = n < 0 ? errno : EIO;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        offset += static_cast<off_t>(size);
        if (size > 0) saveStep();
        if (first && stage && inPlaceWriteShouldFail(*stage)) {
            cause = EIO;
            return false;
        }
        if (size == 0) break;
    }
    if (::ftruncate(to, offset) != 0 || ::fsync(to) != 0) {
        cause = errno;
        return false;
    }
    saveStep();
    return true;
}

// ---- The copy of the old contents ----------------------------------------------------

// Copies tried beside a file before the private folder takes one.
constexpr int kMaxCopyNumber = 100;
constexpr size_t kMaxNameBytes = 255;

// The name of the n-th copy of `name`: "name~", then "name~2", ...; a name
// too long for that loses characters at its end.
std::string copyName(const std::string& name, int n) {
    const std::string suffix = n <= 1 ? "~" : "~" + std::to_string(n);
    std::string base = name;
    if (base.size() + suffix.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes - suffix.size();
        // Not inside a character of several bytes.
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return base + suffix;
}

// The whole old contents of a document written in place: a synced copy
// under a name of its own, beside the document or in the program's private
// folder, and the note that names it.
class OldCopy {
public:
    OldCopy() = default;
    // A copy neither removed nor kept by then stays: the old contents are
    // never lost by a way out nobody thought of.
    ~OldCopy() { keep(); }
    OldCopy(const OldCopy&) = delete;
    OldCopy& operator=(const OldCopy&) = delete;

    // Copies the file open as docFd, the document `name` of the folder open
    // as dirFd (`folder`), beside it, or where that fails for any reason, in
    // the private folder. False with cause set when neither takes it, or
    // when no note of the copy can be kept (kNoteNotWritten with the
    // system's cause).
    bool make(int dirFd, const fs::path& folder, const std::string& name, const NotedDocument& document, int docFd,
              int& cause);
    int fd() const { return file_.fd(); }
    // The copy and its note go.
    void remove();
    // The copy and its note stay for the user.
    void keep();

private:
    bool makeIn(int folderFd, const fs::path& folder, const std::string& name, const NotedDocument& document,
                int docFd, int& cause, std::optional<bool> copiesWithNotes = std::nullopt);

    int privateFd_ = -1;
    int folderFd_ = -1;  // where the copy is; not owned unless privateFd_
    std::string name_;   // the copy's, once it has it
    NewFile file_;
    HeldNote note_;
};

bool OldCopy::make(int dirFd, const fs::path& folder, const std::string& name, const NotedDocument& document,
                   int docFd, int& cause) {
    if (makeIn(dirFd, folder, name, document, docFd, cause)) return true;
    // The private folder's copy would go unnoted too.
    if (cause & kNoteNotWritten) return false;
    privateFd_ = openProgramFolder(kCopiesFolderName, true, cause);
    if (privateFd_ < 0) return false;
    // The notes know the copies folder by its own path, and whether it
    // lies on their disk, or on a disk of its own that may be away later.
    int notesCause = 0;
    const int notesFd = openNotesFolder(true, notesCause);
    FdCloser notesCloser(notesFd);
    struct stat notes {}, copies {};
    const bool withNotes = notesFd >= 0 && ::fstat(notesFd, &notes) == 0 && ::fstat(privateFd_, &copies) == 0 &&
                           notes.st_dev == copies.st_dev;
    return makeIn(privateFd_, folderPath(privateCopiesFolder().path()), name, document, docFd, cause, withNotes);
}

// ---- Who may read the copy -----------------------------------------------------

// One entry of a POSIX access list: its kind (ACL_USER_OBJ, ...), the user
// or group a named entry names, and its read, write and search bits (4, 2, 1).
struct AccessEntry {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    id_t id = 0;
    unsigned perms = 0;
};
using AccessList = std::vector<AccessEntry>;

// The access list of the open file: its extended one, or the one its mode
// bits make (the system answers that where the file has none).
std::optional<AccessList> accessListOf(int fd) {
    acl_t acl = ::acl_get_fd(fd);
    if (!acl) return std::nullopt;
    AccessList list;
    acl_entry_t e;
    bool ok = true;
    for (int which = ACL_FIRST_ENTRY; ok && ::acl_get_entry(acl, which, &e) == 1; which = ACL_NEXT_ENTRY) {
        AccessEntry entry;
        acl_permset_t permset;
        ok = ::acl_get_tag_type(e, &entry.tag) == 0 && ::acl_get_permset(e, &permset) == 0;
        if (ok && (entry.tag == ACL_USER || entry.tag == ACL_GROUP)) {
            void* qualifier = ::acl_get_qualifier(e);
            ok = qualifier != nullptr;
            if (ok) entry.id = *static_cast<id_t*>(qualifier);
            ::acl_free(qualifier);
        }
        for (const acl_perm_t perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            if (ok && ::acl_get_perm(permset, perm) == 1) entry.perms |= perm;
        list.push_back(entry);
    }
    ::acl_free(acl);
    if (!ok) return std::nullopt;
    return list;
}

// Gives the open file the access list: false where the system takes none
// (a file system that keeps none, an entry it cannot hold).
bool setAccessList(int fd, const AccessList& list) {
    acl_t acl = ::acl_init(static_cast<int>(list.size()));
    bool ok = acl != nullptr;
    for (const AccessEntry& entry : list) {
        if (!ok) break;
        acl_entry_t e;
        acl_permset_t permset;
        ok = ::acl_create_entry(&acl, &e) == 0 && ::acl_set_tag_type(e, entry.tag) == 0 &&
             ((entry.tag != ACL_USER && entry.tag != ACL_GROUP) || ::acl_set_qualifier(e, &entry.id) == 0) &&
             ::acl_get_permset(e, &permset) == 0 && ::acl_clear_perms(permset) == 0;
        for (const acl_perm_t perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            if (ok && (entry.perms & perm)) ok = ::acl_add_perm(permset, perm) == 0;
    }
    ok = ok && ::acl_valid(acl) == 0 && ::acl_set_fd(fd, acl) == 0;
    if (acl) ::acl_free(acl);
    return ok;
}

// The access list that lets exactly the readers of a document read a copy
// of it, where the copy has another owner or group than the document (the
// user who saved may not give them): the document's owner and group become
// named entries with what they had, a named entry gives what it gave
// through the document's mask, and the copy's own group gets what every
// member of it had at least, whatever other group it is in (what a named
// entry of its own gave, else no more than everybody else and every group
// of the document had). The user who saved, the copy's owner, reads and
// writes it, as the document. Where owner and group are the document's,
// its list as it is.
AccessList accessListForCopy(const AccessList& doc, uid_t docOwner, gid_t docGroup, uid_t copyOwner,
                             gid_t copyGroup) {
    if (copyOwner == docOwner && copyGroup == docGroup) return doc;
    unsigned ownerPerms = 0, groupPerms = 0, otherPerms = 0, mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    std::map<id_t, unsigned> users, groups;
    for (const AccessEntry& e : doc) {
        if (e.tag == ACL_USER_OBJ) ownerPerms = e.perms;
        if (e.tag == ACL_GROUP_OBJ) groupPerms = e.perms;
        if (e.tag == ACL_OTHER) otherPerms = e.perms;
        if (e.tag == ACL_MASK) mask = e.perms;
        if (e.tag == ACL_USER) users[e.id] = e.perms;
        if (e.tag == ACL_GROUP) groups[e.id] = e.perms;
    }
    // What each entry of the group class really gave.
    groupPerms &= mask;
    for (auto& [id, perms] : users) perms &= mask;
    for (auto& [id, perms] : groups) perms &= mask;
    unsigned copyOwnerPerms = ownerPerms;
    if (copyOwner != docOwner) {
        users[docOwner] = ownerPerms;
        users.erase(copyOwner);
        copyOwnerPerms = ACL_READ | ACL_WRITE;
    }
    unsigned copyGroupPerms = groupPerms;
    if (copyGroup != docGroup) {
        unsigned least = otherPerms & groupPerms;
        for (const auto& [id, perms] : groups) least &= perms;
        const auto own = groups.find(copyGroup);
        copyGroupPerms = own != groups.end() ? own->second : least;
        groups[docGroup] |= groupPerms;
    }
    AccessList list{{ACL_USER_OBJ, 0, copyOwnerPerms}};
    unsigned copyMask = copyGroupPerms;
    for (const auto& [id, perms] : users) {
        list.push_back({ACL_USER, id, perms});
        copyMask |= perms;
    }
    list.push_back({ACL_GROUP_OBJ, 0, copyGroupPerms});
    for (const auto& [id, perms] : groups) {
        list.push_back({ACL_GROUP, id, perms});
        copyMask |= perms;
    }
    if (!users.empty() || !groups.empty()) list.push_back({ACL_MASK, 0, copyMask});
    list.push_back({ACL_OTHER, 0, otherPerms});
    return list;
}

// The mode bits of the access list's owner, owning group and everybody
// else: no wider than the list (a named entry's readers lose the file).
mode_t modeWithin(const AccessList& list) {
    mode_t mode = 0;
    for (const AccessEntry& e : list) {
        if (e.tag == ACL_USER_OBJ) mode |= e.perms << 6;
        if (e.tag == ACL_GROUP_OBJ) mode |= e.perms << 3;
        if (e.tag == ACL_OTHER) mode |= e.perms;
    }
    return mode;
}

// A copy beside the document is for exactly whoever could read the
// document: it gets the document's owner and group where the user may give
// them (the group alone, else neither), and an access list that gives each
// of the document's readers what the document gave (accessListForCopy).
// Where the file system takes no access list, the copy's mode gives its
// owner, group and everybody else what the list gives them, never more.
void shareAsTheDocument(int copyFd, int docFd, const fs::path& document) {
    struct stat doc {}, copy {};
    if (::fstat(docFd, &doc) != 0 || ::fstat(copyFd, &copy) != 0) return;
    if (!ownershipChangeShouldFail(document) && (copy.st_uid != doc.st_uid || copy.st_gid != doc.st_gid) &&
        ::fchown(copyFd, doc.st_uid, doc.st_gid) != 0 && copy.st_gid != doc.st_gid)
        ::fchown(copyFd, static_cast<uid_t>(-1), doc.st_gid);
    if (::fstat(copyFd, &copy) != 0) return;
    const AccessList fromMode{{ACL_USER_OBJ, 0, (doc.st_mode >> 6) & 7u},
                              {ACL_GROUP_OBJ, 0, (doc.st_mode >> 3) & 7u},
                              {ACL_OTHER, 0, doc.st_mode & 7u}};
    const AccessList list = accessListForCopy(accessListOf(docFd).value_or(fromMode), doc.st_uid, doc.st_gid,
                                              copy.st_uid, copy.st_gid);
    if (!attributeWriteShouldFail(document) && setAccessList(copyFd, list)) return;
    // Nor does it keep a list its folder gave it.
    ::fremovexattr(copyFd, kAccessList);
    ::fchmod(copyFd, modeWithin(list));
}

bool OldCopy::makeIn(int folderFd, const fs::path& folder, const std::string& name, const NotedDocument& document,
                     int docFd, int& cause, std::optional<bool> copiesWithNotes) {
    if (!file_.make(folderFd, folder, document, 0600, cause, true, copiesWithNotes) ||
        !fillFile(file_.fd(), Contents{docFd}, cause)) {
        if (cause == 0) cause = errno;
        file_.discard();
        return false;
    }
    // The private folder's copies stay the user's own.
    if (folderFd != privateFd_) shareAsTheDocument(file_.fd(), docFd, document.path);
    cause = EEXIST;
    for (int n = 1; n <= kMaxCopyNumber && cause == EEXIST; ++n) {
        const std::string candidate = copyName(name, n);
        struct stat taken {};
        if (::fstatat(folderFd, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
        // Noted, and the note on disk, before the copy has its name.
        Note note;
        note.copy = true;
        note.copiesWithNotes = copiesWithNotes;
        note.document = document.path;
        note.documentId = document.id;
        note.file = (folder / candidate).string();
        // A copy nobody would be told of is no copy: the save stops here.
        const bool identified = note.identify(file_.fd(), folderFd, {});
        if (!identified) cause = errno;
        if (!identified || !note_.write(note, true, &cause)) {
            cause |= kNoteNotWritten;
            file_.discard();
            return false;
        }
        if (file_.nameAs(candidate, cause)) {
            ::fsync(folderFd);  // the name lasts, as far as the disk allows
            folderFd_ = folderFd;
            name_ = candidate;
            // The note knows the copy as its name shows it, which a file
            // system may number anew.
            const Note unnamed = note;
            if (!note.identify(file_.fd(), folderFd, candidate)) note = unnamed;
            if (note.sameFileAs(unnamed)) return true;
            if (note_.write(note, true, &cause)) return true;
            cause |= kNoteNotWritten;
            remove();
            return false;
        }
    }
    note_.drop();
    file_.discard();
    return false;
}

void OldCopy::remove() {
    if (!name_.empty()) {
        ::unlinkat(folderFd_, name_.c_str(), 0);
        name_.clear();
        saveStep();
    }
    note_.drop();
    keep();
}

void OldCopy::keep() {
    note_.keep();
    file_.discard();
    name_.clear();
    if (privateFd_ >= 0) ::close(privateFd_);
    privateFd_ = folderFd_ = -1;
}

// ---- Replacing ------------------------------------------------------------------------

// The name of every attribute a replaced file hands on to the file that
// replaces it, with its value: the user attributes (among them the type and
// creator codes) and the POSIX access list.
std::vector<std::pair<std::string, std::string>> keptAttributes(const fs::path& p) {
    std::vector<std::pair<std::string, std::string>> kept;
    // The lists are read at the size the system tells; a list that grew
    // in between is read again.
    std::string names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::listxattr(p.c_str(), nullptr, 0);
        if (size <= 0) return kept;
        names.resize(static_cast<size_t>(size));
        const ssize_t got = ::listxattr(p.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) return kept;
        names.clear();
    }
    for (size_t i = 0; i < names.size(); i += std::strlen(names.c_str() + i) + 1) {
        const char* name = names.c_str() + i;
        if (std::strncmp(name, "user.", 5) != 0 && std::strcmp(name, kAccessList) != 0) continue;
        std::string value;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const ssize_t size = ::getxattr(p.c_str(), name, nullptr, 0);
            if (size < 0) break;
            value.resize(static_cast<size_t>(size));
            const ssize_t got = ::getxattr(p.c_str(), name, value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<size_t>(got));
                kept.emplace_back(name, std::move(value));
                break;
            }
            if (errno != ERANGE) break;
        }
    }
    return kept;
}

// Gives the new file open as `fd` the owner, group, attributes and access
// list of the file `target` it replaces, whose status is `old`; false where
// one of them cannot be given (an owner or a group not the user's to give,
// an attribute the file system does not take): then a rename would not
// keep the file as it was.
bool carryOwnershipAndAttributes(int fd, const fs::path& target, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        (ownershipChangeShouldFail(target) || ::fchown(fd, old.st_uid, old.st_gid) != 0))
        return false;
    bool accessList = false;
    for (const auto& [name, value] : keptAttributes(target)) {
        if (attributeWriteShouldFail(target) || ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
        accessList = accessList || name == kAccessList;
    }
    // Nor does the new file keep an access list the folder gave it.
    if (!accessList) ::fremovexattr(fd, kAccessList);
    return true;
}

// Why a file the user may not change is refused: a disk mounted read-only
// says so; anything else is a matter of permission.
int refusalCause(int dirFd) {
    struct statvfs vfs {};
    return ::fstatvfs(dirFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) ? EROFS : EACCES;
}

// A folder's refusal of a new name in it or of a rename over one of its
// files: the user may still write the file itself.
bool folderRefusal(int cause) { return cause == EACCES || cause == EPERM; }

// The document a save writes, as its notes name it.
struct Document {
    int dirFd;
    fs::path folder;   // by its own path (folderPath)
    std::string name;  // in the folder
    fs::path target;   // as the save resolved it (for the test hooks)
    std::string path;  // folder / name
    Identity id;       // the file's when the save began, where there is one
    NotedDocument noted() const { return {path, id}; }
};

// Writes `fresh` into the existing document, whose owner, group, links,
// access and place stay as they are, after a whole, synced copy of its old
// contents (OldCopy), which goes once the new contents are synced. A write
// that fails puts the old contents back from the copy; a copy that could
// not be put back stays for the user, with its note.
// `carrier`, where given, is the temporary file the new contents come from:
// it goes once they are in the document, before the copy of the old ones,
// so that a process ended at any moment leaves a file with each whole.
// beforeWriting, where given, runs once the old contents are kept, just
// before the document's first byte changes.
bool writeInPlace(const Document& doc, const Contents& fresh, int& cause, NewFile* carrier = nullptr,
                  const std::function<void()>& beforeWriting = nullptr) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    bool readable = true;
    int fd = ::openat(doc.dirFd, doc.name.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES) {
        readable = false;  // a file the user may write but not read: nothing to keep
        fd = ::openat(doc.dirFd, doc.name.c_str(), O_WRONLY | kFlags);
    }
    if (fd < 0) {
        cause = errno;
        return false;
    }
    FdCloser closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        cause = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        cause = kNotRegularFile;
        return false;
    }
    OldCopy copy;
    if (readable && !copy.make(doc.dirFd, doc.folder, doc.name, doc.noted(), fd, cause)) return false;
    // Without a copy of the old contents nothing tells a document written
    // into from one left as it was: the new file is not told as the whole
    // new contents beside a document that kept its earlier ones.
    if (!readable && carrier) carrier->markWhole(false);
    if (beforeWriting) beforeWriting();
    if (!fillFile(fd, fresh, cause, &doc.target)) {
        int restoreCause = 0;
        if (readable && fillFile(fd, Contents{copy.fd()}, restoreCause)) copy.remove();
        else copy.keep();
        return false;
    }
    if (carrier) carrier->discard();
    copy.remove();
    return true;
}

// ---- What saves ended midway left -------------------------------------------------------

// Opens the folder at the absolute path `folder` for *at calls (O_PATH)
// without following a symbolic link anywhere on its way. -1 where a link,
// or anything that is no folder, is on the way, or a folder on it cannot be
// looked into (not there, not the user's to enter, a share not answering),
// with errno set. The read hooks' errors for a folder on the way are its.
int openFolderWithoutLinks(const fs::path& folder) {
    if (!folder.is_absolute()) {
        errno = EINVAL;
        return -1;
    }
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    fs::path reached = "/";
    for (const fs::path& part : folder.relative_path()) {
        if (fd < 0) break;
        reached /= part;
        int next = part.empty() ? -1 : ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int cause = part.empty() ? EINVAL : errno;
        if (const int simulated = next >= 0 ? simulatedReadError(reached) : 0) {
            ::close(next);
            next = -1;
            cause = simulated;
        }
        ::close(fd);
        fd = next;
        errno = cause;
    }
    return fd;
}

bool isCopyName(const std::string& name, const std::string& documentName) {
    for (int n = 1; n <= kMaxCopyNumber; ++n)
        if (name == copyName(documentName, n)) return true;
    return false;
}

// Whether the folder open as folderFd (its status `folder`) is on the file
// system of the file a note names: by what names the file system where both
// have it, else by the device number, which a file system mounted anew
// need not keep (unknown where it differs).
enum class SameFileSystem { Yes, No, Unknown };
SameFileSystem onNotedFileSystem(const Note& note, int folderFd, const struct stat& folder) {
    const FileSystemName there = fileSystemName(folderFd);
    const FileSystemName& noted = note.fileSystem;
    if (!noted.uuid.empty() && !there.uuid.empty()) return noted.uuid == there.uuid ? SameFileSystem::Yes : SameFileSystem::No;
    if (!noted.fsid.empty() && !there.fsid.empty()) return noted.fsid == there.fsid ? SameFileSystem::Yes : SameFileSystem::No;
    return folder.st_dev == note.device ? SameFileSystem::Yes : SameFileSystem::Unknown;
}

// What a sweep finds of the file a note names.
enum class Found {
    Damaged,  // no save of the noted document made the file there: the note is no note
    Away,     // its folder cannot be looked into now, or is on another file system: a disk that is away
    Gone,     // its folder is there and holds no such file: the save is dealt with
    There,    // the very file the note names
    MayBe,    // a plain file under its name that nothing tells from another (its disk, or the file)
};

// Whether the plain file `name` in the folder open as folderFd, on the
// noted file system, is the one the note names: its inode number and what
// tells it from every other file that had that number (FileMark). Where
// the file system numbers files anew, or the mark cannot be read now, a
// file under the name may be the noted one, or another (MayBe): it is
// neither removed nor told for sure.
Found isNotedFile(const Note& note, int folderFd, const std::string& name) {
    // Opened to read the generation only; never a device or a pipe.
    const int fd = note.mark.kind == FileMark::Kind::Generation
                       ? ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                       : -1;
    FdCloser closer(fd);
    struct stat opened {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) return Found::MayBe;
    std::uint64_t device = 0, inode = 0;
    FileMark mark;
    if (note.mark.kind == FileMark::Kind::Unstable || numbersFilesAnew(folderFd) ||
        !identityOf(fd, folderFd, name, device, inode, mark) || mark.kind == FileMark::Kind::Unstable)
        return Found::MayBe;
    if (inode != note.inode) return Found::Gone;
    if (note.mark.kind == FileMark::Kind::Inode) return Found::There;
    if (mark.kind != note.mark.kind) return Found::MayBe;
    return mark.value == note.mark.value ? Found::There : Found::Gone;
}

// Looks for the file a note names where a save of the noted document could
// have made it: in the document's own folder, reached without following
// links, or the program's copies folder, under a name of the shape that
// save gives it (a temporary name, or a copy's "~" names). notesDevice is
// the device the note was read from. folderFd gets the folder, open, where
// one is (the caller closes it).
Found lookForNotedFile(const Note& note, dev_t notesDevice, int& folderFd) {
    folderFd = -1;
    // A note whose file has no identity cannot tell it from another.
    if (note.inode == 0) return Found::Damaged;
    const fs::path file = fs::path(note.file).lexically_normal(), document = fs::path(note.document).lexically_normal();
    const std::string name = file.filename().string();
    const bool shaped = note.copy ? isCopyName(name, document.filename().string())
                                  : name.size() == detail::kTemporaryNameSize && name.front() == '.';
    if (!shaped) return Found::Damaged;
    const bool beside = file.parent_path() == document.parent_path();
    if (beside) {
        folderFd = openFolderWithoutLinks(file.parent_path());
    } else if (isCopiesFolder(file.parent_path())) {
        int cause = 0;
        folderFd = openProgramFolder(kCopiesFolderName, false, cause);
        if (folderFd < 0 && cause == ENOENT) return Found::Gone;
    } else {
        return Found::Damaged;
    }
    struct stat folder {};
    if (folderFd < 0 || ::fstat(folderFd, &folder) != 0) return Found::Away;
    // The copies folder is judged as the document's is, by what names its
    // file system, else by its device number, which a disk mounted anew (a
    // share after a restart, a disk plugged in again) need not keep. Where
    // it lay beside the notes at the save, on the disk the note was read
    // from it is here, not the mount point of a disk that is away,
    // whatever names that disk now. Where it was a disk of its own, on the
    // notes' disk it is that disk's mount point, the disk away. A note of
    // the forms before, which does not tell, takes it as here on the
    // notes' disk unless its file system is told as another.
    const SameFileSystem same = onNotedFileSystem(note, folderFd, folder);
    const bool onNotesDisk = !beside && folder.st_dev == notesDevice;
    if (onNotesDisk && note.copiesWithNotes == false && same != SameFileSystem::Yes) return Found::Away;
    const bool here = same == SameFileSystem::Yes ||
                      (onNotesDisk && (note.copiesWithNotes.has_value() ? *note.copiesWithNotes : same != SameFileSystem::No));
    if (!here && same == SameFileSystem::No) return Found::Away;
    const bool known = same == SameFileSystem::Yes;
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && here ? Found::Gone : Found::Away;
    if (!S_ISREG(st.st_mode) || st.st_dev != folder.st_dev) return here ? Found::Gone : Found::Away;
    if (!known) return Found::MayBe;
    return isNotedFile(note, folderFd, name);
}

// How a note is of the document a sweep is for: of another; of it, under
// the path it names, or, where the document is the file under the path
// the note names, under another (a link); or of it where it is now, after
// it was moved or renamed, by the identity the note knows it by.
enum class Match { No, Named, Moved };

// The document a sweep is for: every one when path is empty.
struct SweepFor {
    std::string path;
    std::optional<FileIdentity> identity;
    Identity documentId;  // the document's own, where it is known
    Match matches(const Note& note) const {
        if (path.empty() || note.document == path) return Match::Named;
        if (identity && plainFileIdentity(FolderItem(note.document)) == identity) return Match::Named;
        return compareIdentities(note.documentId, documentId) == SameFile::Same ? Match::Moved : Match::No;
    }
    // Whether a note that is not of the document is surely another's: its
    // document is under the path it names, or its identity tells it from
    // this one. Else the document it names may be this one, moved (from
    // another disk, or noted without its identity).
    bool isAnothers(const Note& note) const {
        return matches(note) == Match::No &&
               (plainFileIdentity(FolderItem(note.document)) ||
                compareIdentities(note.documentId, documentId) == SameFile::Different);
    }
};

// Hands each note of the notes folder, open to read, in the order of
// their names, to visit, with the notes folder open and its device; none
// where the notes folder cannot be opened.
void forEachNote(const std::function<void(int notesFd, dev_t notesDevice, const std::string& name, int fd)>& visit) {
    int cause = 0;
    const int notesFd = openNotesFolder(false, cause);
    if (notesFd < 0) return;
    FdCloser notesCloser(notesFd);
    struct stat notesFolder {};
    if (::fstat(notesFd, &notesFolder) != 0) return;
    std::vector<std::string> names;
    if (DIR* dir = ::fdopendir(::dup(notesFd))) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > std::strlen(kNoteSuffix) && name.ends_with(kNoteSuffix)) names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const int fd = ::openat(notesFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        FdCloser closer(fd);
        visit(notesFd, notesFolder.st_dev, name, fd);
    }
}

// The note in the open file of status st, where it is a whole note of a
// plain file that is still there.
std::optional<Note> readNote(int fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_nlink == 0 || st.st_size > kNoteMaxBytes) return std::nullopt;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return parseNote(text);
}

// ---- What later saves tell the notes of earlier ones -------------------------------------

// What later saves append to a note stays well below what a note may hold.
constexpr off_t kNoteTellingMaxBytes = kNoteMaxBytes / 2;

// Appends `told` to the note `name` of the notes folder open as notesFd,
// open as fd, whose whole part (what parseNote read) is `length` bytes: a
// part cut short after it goes. Synced. The caller holds the note's lock.
void appendToNote(int notesFd, const std::string& name, int fd, size_t length, const std::string& told) {
    // Written through a descriptor of its own where the one held only reads.
    const int out = ::openat(notesFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    FdCloser closer(out);
    struct stat held {}, st {};
    if (out < 0 || ::fstat(fd, &held) != 0 || ::fstat(out, &st) != 0 || st.st_dev != held.st_dev ||
        st.st_ino != held.st_ino || static_cast<off_t>(length + told.size()) > kNoteTellingMaxBytes)
        return;
    for (size_t done = 0; done < told.size();) {
        const ssize_t n = ::pwrite(out, told.data() + done, told.size() - done, static_cast<off_t>(length + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
    if (::ftruncate(out, static_cast<off_t>(length + told.size())) != 0) return;
    ::fsync(out);
    saveStep();
}

// The hash by which a later save's contents are known again: BLAKE2b-256, in
// hexadecimal.
class ContentsHash {
public:
    void add(const char* p, size_t size) { hash_.addData(QByteArrayView(p, static_cast<qsizetype>(size))); }
    std::string hex() const { return hash_.result().toHex().toStdString(); }

private:
    QCryptographicHash hash_{QCryptographicHash::Blake2b_256};
};

// Whether the plain file `document`, its folder reached without links,
// holds exactly contents of that size and hash.
bool holdsContents(const fs::path& document, std::uint64_t size, const std::string& hash) {
    const int dirFd = openFolderWithoutLinks(document.parent_path());
    FdCloser dirCloser(dirFd);
    const int fd = dirFd < 0 ? -1
                             : ::openat(dirFd, document.filename().c_str(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    FdCloser closer(fd);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != size)
        return false;
    ContentsHash read;
    std::string buffer(64 * 1024, '\0');
    std::uint64_t offset = 0;
    for (ssize_t n; offset < size; offset += static_cast<std::uint64_t>(n)) {
        n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) n = 0;
        else if (n <= 0) return false;
        read.add(buffer.data(), static_cast<size_t>(n));
    }
    return read.hex() == hash;
}

// A note a sweep left for a save that did not finish: its name, and what it
// said then.
struct KeptNote {
    std::string name;
    Note note;
};

// The notes of earlier saves of a document that did not finish, as the
// sweep before a later save of it left them. Before that save puts its
// contents in the document's place, each is told their size and hash, so
// that wherever a process ends, a start knows whether the document holds
// them (pending); once the save has finished, each is told so (finished).
// A note whose save is running again, or that is no longer the one swept,
// is told nothing.
class EarlierSaves {
public:
    // Notes told already that a later save finished need nothing more.
    explicit EarlierSaves(std::vector<KeptNote> notes) : notes_(std::move(notes)) {
        std::erase_if(notes_, [](const KeptNote& kept) { return kept.note.later == LaterSave::Finished; });
    }
    // Each piece of the new contents, in order.
    void add(const char* p, size_t size) {
        if (notes_.empty()) return;
        hash_.add(p, size);
        size_ += size;
    }
    void pending() {
        if (notes_.empty() || pendingTold_) return;
        pendingTold_ = true;
        tell(laterText(LaterSave::Pending, size_, hash_.hex()));
    }
    void finished() {
        if (!notes_.empty()) tell(laterText(LaterSave::Finished));
    }

private:
    void tell(const std::string& told) const {
        int cause = 0;
        const int notesFd = openNotesFolder(false, cause);
        FdCloser notesCloser(notesFd);
        if (notesFd < 0) return;
        for (const KeptNote& kept : notes_) {
            const int fd = ::openat(notesFd, kept.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            FdCloser closer(fd);
            struct stat st {};
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) continue;
            const std::optional<Note> now = readNote(fd, st);
            if (now && now->sameSaveAs(kept.note) && now->later != LaterSave::Finished)
                appendToNote(notesFd, kept.name, fd, now->length, told);
        }
    }

    std::vector<KeptNote> notes_;
    ContentsHash hash_;
    std::uint64_t size_ = 0;
    bool pendingTold_ = false;
};

// Whether a save of the noted document finished after the noted one: told
// so, or told the contents it was putting in the document's place, which
// `document` now holds (then the note, open as fd and held, is told it
// finished, so that it holds whatever the document holds later). Known
// answers are kept in `known` for the other notes of the sweep.
bool laterSaveFinished(const Note& note, const fs::path& document, int notesFd, const std::string& name, int fd,
                       std::map<std::string, bool>& known) {
    if (note.later != LaterSave::Pending) return note.later == LaterSave::Finished;
    const std::string key = document.string() + '\0' + std::to_string(note.laterSize) + '\0' + note.laterHash;
    const auto it = known.find(key);
    const bool finished = it != known.end() ? it->second
                                            : (known[key] = holdsContents(document, note.laterSize, note.laterHash));
    if (finished) appendToNote(notesFd, name, fd, note.length, laterText(LaterSave::Finished));
    return finished;
}

// ---- Sweeps -----------------------------------------------------------------------------------

// The path a sweep answers for a file a note names: a file in the copies
// folder under the copies folder's path as HOME spells it now.
FolderItem answered(const Note& note) {
    const fs::path file = fs::path(note.file).lexically_normal();
    if (file.parent_path() == fs::path(note.document).lexically_normal().parent_path()) return FolderItem(note.file);
    return FolderItem(programFolderPath(kCopiesFolderName) / file.filename());
}

bool besideItsDocument(const Note& note) {
    return fs::path(note.file).lexically_normal().parent_path() ==
           fs::path(note.document).lexically_normal().parent_path();
}

// Goes through the notes that no running save holds: temporary files of the
// document are removed, with their notes, but for those that hold the
// save's whole new contents; notes of copies that are gone go; the copies
// still there are answered, and so are the temporary files that hold the
// whole new contents or cannot be known as the notes' own, each with the
// copy of its document, where one is answered, of the same save, before or
// after a later one of the document finished. A document that moved (its
// identity the note's) is answered where it is now, and a file that was
// beside it, not where the note names it, is looked for beside it there
// (answered, never removed there). The notes that stay are put in kept,
// where it is given.
std::vector<UnfinishedSave> sweepNotes(const SweepFor& which, std::vector<KeptNote>* kept = nullptr) {
    std::vector<UnfinishedSave> found;
    // By document, and whether a later save of it finished.
    std::map<std::pair<std::string, bool>, std::vector<LeftFile>> left;
    std::map<std::string, bool> laterKnown;
    forEachNote([&](int notesFd, dev_t notesDevice, const std::string& name, int fd) {
        // Held: its save is running.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
        struct stat st {};
        // Gone since the listing: its save ended.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0) return;
        const std::optional<Note> note = readNote(fd, st);
        if (!note) {
            if (st.st_size > 0 || std::time(nullptr) - st.st_mtime > kNoteMakingSeconds)
                ::unlinkat(notesFd, name.c_str(), 0);
            return;
        }
        const Match match = which.matches(*note);
        if (match == Match::No) return;
        // What a note names is trusted only as far as the save that wrote
        // it could have made it: any other note goes, naming nothing. A
        // note whose folder cannot be looked into stays, naming nothing,
        // until it can.
        int folderFd = -1;
        Found file = lookForNotedFile(*note, notesDevice, folderFd);
        FdCloser folderCloser(folderFd);
        FolderItem document(note->document), at = answered(*note);
        bool movedWithIt = false;
        if (match == Match::Moved) {
            document = FolderItem(which.path);
            if ((file == Found::Away || file == Found::Gone) && besideItsDocument(*note)) {
                Note moved = *note;
                const fs::path folder = fs::path(which.path).parent_path();
                moved.document = (folder / fs::path(note->document).filename()).string();
                moved.file = (folder / fs::path(note->file).filename()).string();
                int movedFd = -1;
                const Found there = lookForNotedFile(moved, notesDevice, movedFd);
                FdCloser movedCloser(movedFd);
                if (there == Found::There || there == Found::MayBe) {
                    file = there;
                    at = FolderItem(moved.file);
                    movedWithIt = true;
                }
            }
        }
        const auto keep = [&] {
            if (kept) kept->push_back({name, *note});
        };
        if (file == Found::Away) return keep();
        // A copy stays, answered; a temporary file that may be another's
        // stays, named to the user, and so does one that holds the save's
        // whole new contents.
        const bool there = file == Found::There || file == Found::MayBe;
        if (there && (note->copy || file == Found::MayBe || note->whole)) {
            const bool later = laterSaveFinished(*note, document.path(), notesFd, name, fd, laterKnown);
            if (note->copy) found.push_back({document, at, file == Found::MayBe, {}, later});
            else left[{document.path().string(), later}].push_back({at, note->copyInMaking, file == Found::There});
            return keep();
        }
        // Nothing is removed where the document is now.
        if (movedWithIt) return keep();
        if (file == Found::There) ::unlinkat(folderFd, fs::path(note->file).filename().c_str(), 0);
        ::unlinkat(notesFd, name.c_str(), 0);
    });
    const auto inOrder = [](const UnfinishedSave& a, const UnfinishedSave& b) {
        return std::make_tuple(a.document.path(), a.laterSaveFinished ? 0 : 1, a.copy.path()) <
               std::make_tuple(b.document.path(), b.laterSaveFinished ? 0 : 1, b.copy.path());
    };
    std::sort(found.begin(), found.end(), inOrder);
    // The files left go with the document's first copy of the same save,
    // where it has one.
    for (auto& [key, files] : left) {
        std::sort(files.begin(), files.end(),
                  [](const LeftFile& a, const LeftFile& b) { return a.file.path() < b.file.path(); });
        const FolderItem document(key.first);
        const bool later = key.second;
        const auto withCopy = std::find_if(found.begin(), found.end(), [&](const UnfinishedSave& save) {
            return save.document.path() == document.path() && save.laterSaveFinished == later;
        });
        if (withCopy != found.end()) withCopy->left = std::move(files);
        else found.push_back({document, FolderItem(), false, std::move(files), later});
    }
    std::sort(found.begin(), found.end(), inOrder);
    return found;
}

fs::path folderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// The document given, any spelling of its path, links followed; every
// document without one.
SweepFor sweepFor(const FolderItem& document) {
    SweepFor which;
    if (!document.isNull()) {
        int cause = 0;
        const std::optional<fs::path> target = detail::saveTarget(document.path(), cause);
        const fs::path file = target ? *target : document.path();
        which.path = (folderPath(folderOf(file)) / file.filename()).string();
        which.identity = plainFileIdentity(document);
        const int dirFd = ::open(folderOf(file).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        FdCloser dirCloser(dirFd);
        if (dirFd >= 0) which.documentId = identityIn(dirFd, file.filename().string());
    }
    return which;
}

// The copies that notes of the user's own name for documents other than
// `which` (running saves' too), where they are, by device and inode.
// Nothing is changed.
std::vector<std::pair<dev_t, ino_t>> copiesNotedForOthers(const SweepFor& which) {
    std::vector<std::pair<dev_t, ino_t>> copies;
    forEachNote([&](int, dev_t notesDevice, const std::string&, int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return;
        const std::optional<Note> note = readNote(fd, st);
        if (!note || !note->copy || !which.isAnothers(*note)) return;
        int folderFd = -1;
        const Found file = lookForNotedFile(*note, notesDevice, folderFd);
        FdCloser folderCloser(folderFd);
        struct stat copy {};
        if ((file == Found::There || file == Found::MayBe) &&
            ::fstatat(folderFd, fs::path(note->file).filename().c_str(), &copy, AT_SYMLINK_NOFOLLOW) == 0)
            copies.emplace_back(copy.st_dev, copy.st_ino);
    });
    return copies;
}

} // namespace

std::vector<FolderItem> copiesUnderItsNames(const FolderItem& document) {
    std::vector<FolderItem> copies;
    const std::string name = document.name();
    if (document.isNull() || name.empty() || name == "." || name == "..") return copies;
    int cause = 0;
    const std::pair<int, fs::path> folders[] = {
        {::open(folderOf(document.path()).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), folderOf(document.path())},
        {openProgramFolder(kCopiesFolderName, false, cause), privateCopiesFolder().path()},
    };
    FdCloser besideCloser(folders[0].first), copiesCloser(folders[1].first);
    struct stat beside {}, copiesFolder {};
    // A document in the copies folder: its copies are listed once.
    const bool same = ::fstat(folders[0].first, &beside) == 0 && ::fstat(folders[1].first, &copiesFolder) == 0 &&
                      beside.st_dev == copiesFolder.st_dev && beside.st_ino == copiesFolder.st_ino;
    // Another document's copy, as its note names it, is never this one's.
    std::optional<std::vector<std::pair<dev_t, ino_t>>> others;
    for (const auto& [dirFd, folder] : folders) {
        if (dirFd < 0 || (same && dirFd == folders[1].first)) continue;
        for (int n = 1; n <= kMaxCopyNumber; ++n) {
            const std::string candidate = copyName(name, n);
            struct stat st {};
            if (::fstatat(dirFd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            if (!others) others = copiesNotedForOthers(sweepFor(document));
            if (std::find(others->begin(), others->end(), std::pair(st.st_dev, st.st_ino)) == others->end())
                copies.push_back(FolderItem(folder / candidate));
        }
    }
    return copies;
}

FolderItem privateCopiesFolder() { return FolderItem(programFolderPath(kCopiesFolderName)); }
FolderItem saveNotesFolder() { return FolderItem(programFolderPath(kNotesFolderName)); }

void setSaveStepHook(std::function<void()> hook) {
    std::lock_guard lock(stepMutex());
    stepHook() = std::move(hook);
}

std::vector<UnfinishedSave> unfinishedSaves(const FolderItem& document) { return sweepNotes(sweepFor(document)); }

bool writeFileAtomic(const FolderItem& f, const std::string& data, int* error) {
    return writeFileAtomic(f, [&data](const WritePiece& write) { return write(data.data(), data.size()); }, error);
}

bool writeFileAtomic(const FolderItem& f, const std::function<bool(const WritePiece& write)>& produce, int* error) {
    int failure = 0;
    const auto fail = [&](int cause) {
        if (failure == 0) failure = cause;
        return false;
    };
    // The notes of earlier saves of the document that did not finish.
    std::optional<EarlierSaves> earlier;
    const auto finish = [&](bool ok) {
        if (ok && earlier) earlier->finished();
        lastWriteError = ok ? 0 : failure;
        if (error) *error = lastWriteError;
        return ok;
    };
    if (f.isNull()) return finish(fail(ENOENT));
    // A link is kept: the file it names is the one replaced, in its own folder.
    const std::optional<fs::path> target = detail::saveTarget(f.path(), failure);
    if (!target) return finish(false);
    if (writeShouldFail(f.path()) || writeShouldFail(*target)) return finish(fail(EIO));
    const std::string name = target->filename().string();
    if (name.empty() || name == "." || name == "..") return finish(fail(EISDIR));
    // A bare name is one in the working folder.
    const fs::path dir = folderOf(*target);

    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return finish(fail(errno));
    FdCloser dirCloser(dirFd);
    const fs::path folder = folderPath(dir);
    Document doc{dirFd, folder, name, *target, (folder / name).string(), {}};
    struct stat old {};
    const bool replacing = ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return finish(fail(EISDIR));
    // A device, a pipe or a socket is never replaced by a plain file.
    if (replacing && !S_ISREG(old.st_mode)) return finish(fail(kNotRegularFile));
    // A file marked read-only is refused, though the folder would let it be
    // replaced.
    if (replacing && !userMayWrite(FolderItem(*target))) return finish(fail(refusalCause(dirFd)));
    // The notes know the document by its identity too, should it move.
    if (replacing) doc.id = identityIn(dirFd, name);
    // What an earlier save of this document ended midway left goes first;
    // what it left for the user is told of this save as it goes.
    SweepFor self{doc.path, replacing ? std::optional(FileIdentity(old.st_dev, old.st_ino)) : std::nullopt, doc.id};
    std::vector<KeptNote> kept;
    sweepNotes(self, &kept);
    earlier.emplace(std::move(kept));
    const auto beforeWriting = [&earlier] { earlier->pending(); };
    // A rename cannot keep the other names of a file with several.
    bool inPlace = replacing && old.st_nlink > 1;

    // A new file takes the mode the umask gives; a replacing one stays the
    // user's own until it has the replaced file's mode.
    NewFile fresh;
    int cause = 0;
    if (!fresh.make(dirFd, doc.folder, doc.noted(), replacing ? 0600 : 0666, cause)) {
        if (!replacing || !folderRefusal(cause)) return finish(fail(cause));
        // The folder takes nothing new: the contents are made in memory and
        // written into the file.
        std::string bytes;
        const WritePiece keep = [&bytes, &earlier](const char* p, size_t size) {
            bytes.append(p, size);
            earlier->add(p, size);
            return true;
        };
        if (!produce(keep)) return finish(fail(0));
        return finish(writeInPlace(doc, Contents{-1, &bytes}, failure, nullptr, beforeWriting));
    }
    if (replacing && !inPlace) inPlace = !carryOwnershipAndAttributes(fresh.fd(), *target, old);
    const WritePiece write = [&fresh, &fail, &earlier](const char* p, size_t size) {
        int cause = 0;
        if (!detail::writeAll(fresh.fd(), p, size, cause)) return fail(cause);
        earlier->add(p, size);
        return true;
    };
    bool ok = produce(write);
    if (!ok) fail(0);
    if (ok && inPlace) {
        // The new file holds the contents on their way into the old one:
        // synced and named, it is what keeps them should the process end
        // while the document is written.
        if (::fsync(fresh.fd()) == 0) {
            fresh.markWhole();
            int unnamed = 0;
            fresh.nameTemporarily(unnamed);
        }
        return finish(writeInPlace(doc, Contents{fresh.fd()}, failure, &fresh, beforeWriting));
    }
    // The mode last, as a change of owner clears its set-user and set-group
    // bits.
    if (ok && replacing) ::fchmod(fresh.fd(), old.st_mode & 07777);
    if (ok && ::fsync(fresh.fd()) != 0) ok = fail(errno);
    // From here a process ended before the rename leaves the whole new
    // contents, to be named to the user, not removed.
    if (ok) fresh.markWhole();
    // Only a complete file gets a name.
    if (ok && !fresh.nameTemporarily(cause)) ok = fail(cause);
    if (const int closeError = fresh.close(); closeError != 0 && ok) ok = fail(closeError);
    if (!ok) return finish(false);
    const std::string& tmpName = fresh.temporaryName();
    // From here the document may hold the new contents.
    earlier->pending();
    const bool refused = replacing && replaceShouldBeRefused(*target);
    if (refused || ::renameat(dirFd, tmpName.c_str(), dirFd, name.c_str()) != 0) {
        // A folder that refuses the rename (one shared with a sticky bit)
        // may still let the user write the file: the complete new file
        // gives its contents to the old one.
        const int renameCause = refused ? EPERM : errno;
        const int again = replacing && folderRefusal(renameCause)
                              ? ::openat(dirFd, tmpName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)
                              : -1;
        FdCloser againCloser(again);
        return finish(again >= 0 ? writeInPlace(doc, Contents{again}, failure, &fresh, beforeWriting)
                                 : fail(renameCause));
    }
    fresh.renamed();
    saveStep();
    ::fsync(dirFd);  // the new name lasts, as far as the disk allows
    return finish(true);
}

int lastWriteFailure() { return lastWriteError; }

} // namespace platform
