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
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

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

constexpr const char* kNoteMark = "save-note 1";
constexpr const char* kNoteSuffix = ".note";
constexpr off_t kNoteMaxBytes = 64 * 1024;
// An empty note this young may be one whose name came before its contents.
constexpr time_t kNoteMakingSeconds = 60;

// What a running save has on disk: a temporary file on its way to the
// document's name, or the copy of the document's old contents.
struct Note {
    bool copy = false;
    std::string document;  // absolute paths
    std::string file;
    std::uint64_t device = 0, inode = 0;  // the noted file's; 0 while not known
};

// Fields end in NUL, which no path holds; the last one marks a whole note.
std::string noteText(const Note& n) {
    const std::string fields[] = {kNoteMark,
                                  n.copy ? "copy" : "temporary",
                                  n.document,
                                  n.file,
                                  std::to_string(n.device),
                                  std::to_string(n.inode),
                                  "end"};
    std::string text;
    for (const std::string& field : fields) {
        text += field;
        text += '\0';
    }
    return text;
}

bool parseNumber(const std::string& text, std::uint64_t& out) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && p == end;
}

std::optional<Note> parseNote(const std::string& text) {
    std::vector<std::string> fields;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        if (end == std::string::npos) return std::nullopt;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() != 7 || fields[0] != kNoteMark || fields[6] != "end") return std::nullopt;
    if (fields[1] != "copy" && fields[1] != "temporary") return std::nullopt;
    Note n;
    n.copy = fields[1] == "copy";
    n.document = fields[2];
    n.file = fields[3];
    if (n.document.empty() || n.document.front() != '/' || n.file.empty() || n.file.front() != '/') return std::nullopt;
    if (!parseNumber(fields[4], n.device) || !parseNumber(fields[5], n.inode)) return std::nullopt;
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

// A temporary name that no note names (the notes folder takes none) is
// watched by a process of its own for as long as the save has it: should
// the save end before the name went (its process killed), the watcher
// removes the file under it, which nothing would find again.
class UnnotedNameWatch {
public:
    UnnotedNameWatch() = default;
    ~UnnotedNameWatch() { end(); }
    UnnotedNameWatch(const UnnotedNameWatch&) = delete;
    UnnotedNameWatch& operator=(const UnnotedNameWatch&) = delete;

    // Watches `name` in the folder open as dirFd for the file of that
    // identity. Where no watcher can be started the save goes on as before.
    void start(int dirFd, const std::string& name, dev_t device, ino_t inode);
    // The save is done with the name (renamed over the document, or
    // removed): the watcher finds nothing of it and ends.
    void end();

private:
    pid_t pid_ = -1;
    int pipe_ = -1;  // the watcher looks once this end closes, however the save ends
};

void UnnotedNameWatch::start(int dirFd, const std::string& name, dev_t device, ino_t inode) {
    end();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe in the child of a process with threads.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &ignore, nullptr);
        ::close(fds[1]);
        char byte = 0;
        while (::read(fds[0], &byte, 1) < 0 && errno == EINTR) {
        }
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
    pipe_ = fds[1];
}

void UnnotedNameWatch::end() {
    if (pid_ < 0) return;
    ::close(pipe_);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = pipe_ = -1;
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
    // save of `document`. False with cause set.
    bool make(int dirFd, const fs::path& folder, const std::string& document, mode_t mode, int& cause);
    int fd() const { return fd_; }
    const std::string& temporaryName() const { return name_; }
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
    void note(const std::string& name);

    int dirFd_ = -1;  // not owned
    fs::path folder_;
    std::string document_;
    int fd_ = -1;
    std::string name_;
    HeldNote note_;
    UnnotedNameWatch watch_;
};

void NewFile::note(const std::string& name) {
    Note n;
    n.document = document_;
    n.file = (folder_ / name).string();
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
        n.device = st.st_dev;
        n.inode = st.st_ino;
    }
    if (!note_.write(n, false) && n.inode != 0) watch_.start(dirFd_, name, n.device, n.inode);
}

bool NewFile::make(int dirFd, const fs::path& folder, const std::string& document, mode_t mode, int& cause) {
    discard();
    dirFd_ = dirFd;
    folder_ = folder;
    document_ = document;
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
            note(name);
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
        note(name);
        if (::linkat(AT_FDCWD, detail::procFdPath(fd_).c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = name;
            saveStep();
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
    bool make(int dirFd, const fs::path& folder, const std::string& name, const std::string& document, int docFd,
              int& cause);
    int fd() const { return file_.fd(); }
    // The copy and its note go.
    void remove();
    // The copy and its note stay for the user.
    void keep();

private:
    bool makeIn(int folderFd, const fs::path& folder, const std::string& name, const std::string& document, int docFd,
                int& cause);

    int privateFd_ = -1;
    int folderFd_ = -1;  // where the copy is; not owned unless privateFd_
    std::string name_;   // the copy's, once it has it
    NewFile file_;
    HeldNote note_;
};

bool OldCopy::make(int dirFd, const fs::path& folder, const std::string& name, const std::string& document, int docFd,
                   int& cause) {
    if (makeIn(dirFd, folder, name, document, docFd, cause)) return true;
    // The private folder's copy would go unnoted too.
    if (cause & kNoteNotWritten) return false;
    privateFd_ = openProgramFolder(kCopiesFolderName, true, cause);
    return privateFd_ >= 0 && makeIn(privateFd_, privateCopiesFolder().path(), name, document, docFd, cause);
}

// A copy beside the document is for whoever could read the document: it
// gets the document's group and mode where the user may give them. Where
// the group stays the user's, its bits are those the document gives
// everybody else, never more (as GLib gives its backups).
void shareAsTheDocument(int copyFd, int docFd, const fs::path& document) {
    struct stat doc {}, copy {};
    if (::fstat(docFd, &doc) != 0 || ::fstat(copyFd, &copy) != 0) return;
    const bool group = copy.st_gid == doc.st_gid ||
                       (!ownershipChangeShouldFail(document) && ::fchown(copyFd, static_cast<uid_t>(-1), doc.st_gid) == 0);
    ::fchmod(copyFd, group ? doc.st_mode & 0777 : (doc.st_mode & 0707) | ((doc.st_mode & 07) << 3));
}

bool OldCopy::makeIn(int folderFd, const fs::path& folder, const std::string& name, const std::string& document,
                     int docFd, int& cause) {
    struct stat st {};
    if (!file_.make(folderFd, folder, document, 0600, cause) || !fillFile(file_.fd(), Contents{docFd}, cause) ||
        ::fstat(file_.fd(), &st) != 0) {
        if (cause == 0) cause = errno;
        file_.discard();
        return false;
    }
    // The private folder's copies stay the user's own.
    if (folderFd != privateFd_) shareAsTheDocument(file_.fd(), docFd, document);
    cause = EEXIST;
    for (int n = 1; n <= kMaxCopyNumber && cause == EEXIST; ++n) {
        const std::string candidate = copyName(name, n);
        struct stat taken {};
        if (::fstatat(folderFd, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
        // Noted, and the note on disk, before the copy has its name.
        Note note;
        note.copy = true;
        note.document = document;
        note.file = (folder / candidate).string();
        note.device = st.st_dev;
        note.inode = st.st_ino;
        // A copy nobody would be told of is no copy: the save stops here.
        if (!note_.write(note, true, &cause)) {
            cause |= kNoteNotWritten;
            file_.discard();
            return false;
        }
        if (file_.nameAs(candidate, cause)) {
            ::fsync(folderFd);  // the name lasts, as far as the disk allows
            folderFd_ = folderFd;
            name_ = candidate;
            return true;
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
};

// Writes `fresh` into the existing document, whose owner, group, links,
// access and place stay as they are, after a whole, synced copy of its old
// contents (OldCopy), which goes once the new contents are synced. A write
// that fails puts the old contents back from the copy; a copy that could
// not be put back stays for the user, with its note.
bool writeInPlace(const Document& doc, const Contents& fresh, int& cause) {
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
    if (readable && !copy.make(doc.dirFd, doc.folder, doc.name, doc.path, fd, cause)) return false;
    if (!fillFile(fd, fresh, cause, &doc.target)) {
        int restoreCause = 0;
        if (readable && fillFile(fd, Contents{copy.fd()}, restoreCause)) copy.remove();
        else copy.keep();
        return false;
    }
    copy.remove();
    return true;
}

// ---- What saves ended midway left -------------------------------------------------------

// Opens the folder at the absolute path `folder` for *at calls (O_PATH)
// without following a symbolic link anywhere on its way. -1 where a link,
// or anything that is no folder, is on the way, with errno set: ENOENT
// where a folder on the way is not there.
int openFolderWithoutLinks(const fs::path& folder) {
    if (!folder.is_absolute()) {
        errno = EINVAL;
        return -1;
    }
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const fs::path& part : folder.relative_path()) {
        if (fd < 0) break;
        const int next = part.empty() ? -1 : ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int cause = part.empty() ? EINVAL : errno;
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

// The folder of the file a note names, open, or why there is none: the
// note is damaged, or the folder is away for now.
struct NotedFolder {
    int fd = -1;
    // The document's folder is not there (a disk not mounted, a folder
    // renamed for a while), or what is there is on another file system than
    // the noted file (the mount point of a disk not mounted).
    bool away = false;
};

// Opens the folder of the file a note names where a save of the noted
// document could have made it there: the document's own folder, reached
// without following links, or the program's copies folder, under a name of
// the shape that save gives it (a temporary name, or a copy's "~" names).
// No folder for any other note (a damaged one), and where the folder is
// gone.
NotedFolder openNotedFolder(const Note& note) {
    // A note whose file has no identity cannot tell it from another.
    if (note.inode == 0) return {};
    const fs::path file = fs::path(note.file).lexically_normal(), document = fs::path(note.document).lexically_normal();
    const std::string name = file.filename().string();
    const bool shaped = note.copy ? isCopyName(name, document.filename().string())
                                  : name.size() == detail::kTemporaryNameSize && name.front() == '.';
    if (!shaped) return {};
    if (file.parent_path() == document.parent_path()) {
        NotedFolder folder{openFolderWithoutLinks(file.parent_path())};
        struct stat st {};
        folder.away = folder.fd < 0 ? errno == ENOENT : ::fstat(folder.fd, &st) == 0 && st.st_dev != note.device;
        return folder;
    }
    int cause = 0;
    if (file.parent_path() == privateCopiesFolder().path().lexically_normal())
        return {openProgramFolder(kCopiesFolderName, false, cause)};
    return {};
}

// Whether the file named `name` in the open folder is the plain file the
// note names, by its identity.
bool notedFileThere(int folderFd, const std::string& name, const Note& note) {
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == note.device && st.st_ino == note.inode;
}

// The document a sweep is for: every one when path is empty.
struct SweepFor {
    std::string path;
    std::optional<FileIdentity> identity;
    bool matches(const Note& note) const {
        if (path.empty() || note.document == path) return true;
        return identity && plainFileIdentity(FolderItem(note.document)) == identity;
    }
};

// Goes through the notes that no running save holds: temporary files of the
// document are removed, with their notes; notes of copies that are gone go;
// the copies still there are answered.
std::vector<UnfinishedSave> sweepNotes(const SweepFor& which) {
    std::vector<UnfinishedSave> found;
    int cause = 0;
    const int notesFd = openNotesFolder(false, cause);
    if (notesFd < 0) return found;
    FdCloser notesCloser(notesFd);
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
        // Held: its save is running.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        struct stat st {};
        // Gone since the listing: its save ended.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0) continue;
        std::string text;
        if (st.st_size <= kNoteMaxBytes) {
            text.resize(static_cast<size_t>(st.st_size));
            const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
            text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        }
        const std::optional<Note> note = parseNote(text);
        if (!note) {
            if (st.st_size > 0 || std::time(nullptr) - st.st_mtime > kNoteMakingSeconds)
                ::unlinkat(notesFd, name.c_str(), 0);
            continue;
        }
        if (!which.matches(*note)) continue;
        // What a note names is trusted only as far as the save that wrote
        // it could have made it: any other note goes, naming nothing.
        const NotedFolder folder = openNotedFolder(*note);
        const int folderFd = folder.fd;
        FdCloser folderCloser(folderFd);
        const std::string file = fs::path(note->file).filename().string();
        const bool there = folderFd >= 0 && notedFileThere(folderFd, file, *note);
        if (note->copy && there) {
            found.push_back({FolderItem(note->document), FolderItem(note->file)});
            continue;
        }
        // Kept, naming nothing, until the folder is back.
        if (!there && folder.away) continue;
        if (there) ::unlinkat(folderFd, file.c_str(), 0);
        ::unlinkat(notesFd, name.c_str(), 0);
    }
    std::sort(found.begin(), found.end(), [](const UnfinishedSave& a, const UnfinishedSave& b) {
        return std::make_pair(a.document.path(), a.copy.path()) < std::make_pair(b.document.path(), b.copy.path());
    });
    return found;
}

// The folder a save writes in, by its own path (links on the way
// followed), as notes and messages name it.
fs::path folderPath(const fs::path& dir) {
    std::error_code ec;
    fs::path real = fs::canonical(dir, ec);
    if (ec) real = fs::absolute(dir, ec);
    return ec ? dir : real;
}

fs::path folderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

} // namespace

std::vector<FolderItem> copiesBeside(const FolderItem& document) {
    std::vector<FolderItem> copies;
    const std::string name = document.name();
    if (document.isNull() || name.empty() || name == "." || name == "..") return copies;
    const int dirFd = ::open(folderOf(document.path()).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return copies;
    FdCloser closer(dirFd);
    for (int n = 1; n <= kMaxCopyNumber; ++n) {
        const std::string candidate = copyName(name, n);
        struct stat st {};
        if (::fstatat(dirFd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            copies.push_back(FolderItem(folderOf(document.path()) / candidate));
    }
    return copies;
}

FolderItem privateCopiesFolder() { return FolderItem(programFolderPath(kCopiesFolderName)); }
FolderItem saveNotesFolder() { return FolderItem(programFolderPath(kNotesFolderName)); }

void setSaveStepHook(std::function<void()> hook) {
    std::lock_guard lock(stepMutex());
    stepHook() = std::move(hook);
}

std::vector<UnfinishedSave> unfinishedSaves(const FolderItem& document) {
    SweepFor which;
    if (!document.isNull()) {
        int cause = 0;
        const std::optional<fs::path> target = detail::saveTarget(document.path(), cause);
        const fs::path file = target ? *target : document.path();
        which.path = (folderPath(folderOf(file)) / file.filename()).string();
        which.identity = plainFileIdentity(document);
    }
    return sweepNotes(which);
}

bool writeFileAtomic(const FolderItem& f, const std::string& data, int* error) {
    return writeFileAtomic(f, [&data](const WritePiece& write) { return write(data.data(), data.size()); }, error);
}

bool writeFileAtomic(const FolderItem& f, const std::function<bool(const WritePiece& write)>& produce, int* error) {
    int failure = 0;
    const auto fail = [&](int cause) {
        if (failure == 0) failure = cause;
        return false;
    };
    const auto finish = [&](bool ok) {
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
    const Document doc{dirFd, folder, name, *target, (folder / name).string()};
    struct stat old {};
    const bool replacing = ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return finish(fail(EISDIR));
    // A device, a pipe or a socket is never replaced by a plain file.
    if (replacing && !S_ISREG(old.st_mode)) return finish(fail(kNotRegularFile));
    // A file marked read-only is refused, though the folder would let it be
    // replaced.
    if (replacing && !userMayWrite(FolderItem(*target))) return finish(fail(refusalCause(dirFd)));
    // What an earlier save of this document ended midway left goes first.
    SweepFor self{doc.path, replacing ? std::optional(FileIdentity(old.st_dev, old.st_ino)) : std::nullopt};
    sweepNotes(self);
    // A rename cannot keep the other names of a file with several.
    bool inPlace = replacing && old.st_nlink > 1;

    // A new file takes the mode the umask gives; a replacing one stays the
    // user's own until it has the replaced file's mode.
    NewFile fresh;
    int cause = 0;
    if (!fresh.make(dirFd, doc.folder, doc.path, replacing ? 0600 : 0666, cause)) {
        if (!replacing || !folderRefusal(cause)) return finish(fail(cause));
        // The folder takes nothing new: the contents are made in memory and
        // written into the file.
        std::string bytes;
        const WritePiece keep = [&bytes](const char* p, size_t size) {
            bytes.append(p, size);
            return true;
        };
        if (!produce(keep)) return finish(fail(0));
        return finish(writeInPlace(doc, Contents{-1, &bytes}, failure));
    }
    if (replacing && !inPlace) inPlace = !carryOwnershipAndAttributes(fresh.fd(), *target, old);
    const WritePiece write = [&fresh, &fail](const char* p, size_t size) {
        int cause = 0;
        return detail::writeAll(fresh.fd(), p, size, cause) || fail(cause);
    };
    bool ok = produce(write);
    if (!ok) fail(0);
    if (ok && inPlace) {
        // The new file only holds the contents on their way into the old one.
        return finish(writeInPlace(doc, Contents{fresh.fd()}, failure));
    }
    // The mode last, as a change of owner clears its set-user and set-group
    // bits.
    if (ok && replacing) ::fchmod(fresh.fd(), old.st_mode & 07777);
    if (ok && ::fsync(fresh.fd()) != 0) ok = fail(errno);
    // Only a complete file gets a name.
    if (ok && !fresh.nameTemporarily(cause)) ok = fail(cause);
    if (const int closeError = fresh.close(); closeError != 0 && ok) ok = fail(closeError);
    if (!ok) return finish(false);
    const std::string& tmpName = fresh.temporaryName();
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
        return finish(again >= 0 ? writeInPlace(doc, Contents{again}, failure) : fail(renameCause));
    }
    fresh.renamed();
    saveStep();
    ::fsync(dirFd);  // the new name lasts, as far as the disk allows
    return finish(true);
}

int lastWriteFailure() { return lastWriteError; }

} // namespace platform
