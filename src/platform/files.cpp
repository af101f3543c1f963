#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kFinderInfo = "user.com.apple.FinderInfo";
// A file's POSIX access list, as the system keeps it.
constexpr const char* kAccessList = "system.posix_acl_access";

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
TypeFallback& typeFallback() {
    static TypeFallback fn;
    return fn;
}
FailureHook& failureHook() {
    static FailureHook fn;
    return fn;
}
FailureHook& readFailureHook() {
    static FailureHook fn;
    return fn;
}
ErrorHook& readErrorHook() {
    static ErrorHook fn;
    return fn;
}
FailureHook& attributeFailureHook() {
    static FailureHook fn;
    return fn;
}
FailureHook& diskFullHook() {
    static FailureHook fn;
    return fn;
}
FailureHook& ownershipFailureHook() {
    static FailureHook fn;
    return fn;
}
FailureHook& inPlaceFailureHook() {
    static FailureHook fn;
    return fn;
}
std::string& bundleOverride() {
    static std::string s;
    return s;
}

std::chrono::system_clock::time_point fromTimespec(int64_t sec, int64_t nsec) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(sec) + std::chrono::nanoseconds(nsec)));
}

std::optional<std::string> finderInfo(const char* p) {
    char buf[32];
    ssize_t n = ::getxattr(p, kFinderInfo, buf, sizeof buf);
    if (n < 8) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

// Calls fn(name, value) for each user.* extended attribute of a file.
template <class Fn>
void forEachUserAttribute(const fs::path& p, Fn fn) {
    char names[4096];
    ssize_t len = ::listxattr(p.c_str(), names, sizeof names);
    for (ssize_t i = 0; len > 0 && i < len; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) {
        const char* nm = names + i;
        if (std::strncmp(nm, "user.", 5) != 0) continue;
        char val[4096];
        ssize_t vl = ::getxattr(p.c_str(), nm, val, sizeof val);
        if (vl >= 0) fn(nm, val, static_cast<size_t>(vl));
    }
}

FolderItem envFolder(const char* var, const char* fallbackUnderHome) {
    const char* v = std::getenv(var);
    if (v && *v) return FolderItem(std::string(v));
    return FolderItem(SpecialFolder::Home().path() / fallbackUnderHome);
}

} // namespace

bool FolderItem::exists() const {
    if (isNull()) return false;
    std::error_code ec;
    return fs::exists(fs::symlink_status(path_, ec)) && !ec;
}

bool FolderItem::isFolder() const {
    if (isNull()) return false;
    std::error_code ec;
    return fs::is_directory(path_, ec);
}

bool FolderItem::isRegularFile() const {
    if (isNull()) return false;
    std::error_code ec;
    return fs::is_regular_file(path_, ec);
}

bool FolderItem::isLink() const {
    if (isNull()) return false;
    std::error_code ec;
    return fs::is_symlink(path_, ec);
}

bool FolderItem::isVisible() const {
    if (isNull()) return false;
    const std::string n = name();
    if (!n.empty() && n.front() == '.') return false;
    // Finder flags: big-endian in bytes 8 and 9; 0x4000 is "invisible".
    char buf[32];
    ssize_t len = ::lgetxattr(path_.c_str(), kFinderInfo, buf, sizeof buf);
    return !(len >= 10 && (static_cast<unsigned char>(buf[8]) & 0x40));
}

FolderItem FolderItem::child(const std::string& name) const {
    if (isNull() || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return FolderItem();
    return FolderItem(path_ / name);
}

FolderItem FolderItem::parent() const {
    if (isNull()) return FolderItem();
    fs::path p = path_;
    if (!p.has_filename()) p = p.parent_path();  // trailing slash
    fs::path par = p.parent_path();
    if (par.empty() || par == p) return FolderItem();
    return FolderItem(par);
}

std::string FolderItem::name() const {
    fs::path p = path_;
    if (!p.has_filename()) p = p.parent_path();
    return p.filename().string();
}

std::string FolderItem::extension() const {
    std::string n = name();
    size_t dot = n.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return n.substr(dot + 1);
}

std::vector<FolderItem> FolderItem::entries() const {
    std::vector<FolderItem> out;
    if (!isFolder()) return out;
    // Each name is taken once: the sort compares the kept names.
    std::vector<std::pair<std::string, fs::path>> named;
    std::error_code ec;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
        named.emplace_back(it->path().filename().string(), it->path());
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(named.size());
    for (auto& entry : named) out.emplace_back(std::move(entry.second));
    return out;
}

int64_t FolderItem::length() const {
    std::error_code ec;
    auto n = fs::file_size(path_, ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

std::optional<std::chrono::system_clock::time_point> FolderItem::modificationDate() const {
    struct stat st {};
    if (isNull() || ::stat(path_.c_str(), &st) != 0) return std::nullopt;
    return fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

std::optional<std::chrono::system_clock::time_point> FolderItem::creationDate() const {
    if (isNull()) return std::nullopt;
#ifdef STATX_BTIME
    struct statx sx {};
    if (::statx(AT_FDCWD, path_.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return fromTimespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
#endif
    return modificationDate();
}

namespace {

// The status of `name` inside the folder open as `dirFd` (AT_FDCWD: a
// path from the working folder, or an absolute one).
std::optional<FolderItem::Status> statusAt(int dirFd, const char* name, bool followLinks) {
    FolderItem::Status s;
#ifdef STATX_BTIME
    struct statx sx {};
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return std::nullopt;
    s.isLink = S_ISLNK(sx.stx_mode);
    s.isFolder = S_ISDIR(sx.stx_mode);
    s.isRegularFile = S_ISREG(sx.stx_mode);
    s.modified = fromTimespec(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    s.created = (sx.stx_mask & STATX_BTIME) ? fromTimespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : s.modified;
    if (s.isRegularFile) s.length = static_cast<int64_t>(sx.stx_size);
#else
    struct stat st {};
    if (::fstatat(dirFd, name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    s.isLink = S_ISLNK(st.st_mode);
    s.isFolder = S_ISDIR(st.st_mode);
    s.isRegularFile = S_ISREG(st.st_mode);
    s.modified = s.created = fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (s.isRegularFile) s.length = static_cast<int64_t>(st.st_size);
#endif
    return s;
}

} // namespace

std::optional<FolderItem::Status> FolderItem::status(bool followLinks) const {
    if (isNull()) return std::nullopt;
    return statusAt(AT_FDCWD, path_.c_str(), followLinks);
}

std::vector<FolderItem::Listed> FolderItem::listing() const {
    std::vector<Listed> out;
    if (isNull()) return out;
    DIR* dir = ::opendir(path_.c_str());
    if (!dir) return out;
    std::string prefix = path_.string();
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    // The names are sorted before the entries are made (strings move more
    // cheaply than entries), and each entry's status is read relative to the
    // open folder: the kernel walks the folder's path once, not per entry.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    std::sort(names.begin(), names.end());
    out.reserve(names.size());
    const int fd = ::dirfd(dir);
    for (std::string& name : names) {
        Listed entry;
        entry.status = statusAt(fd, name.c_str(), false);
        entry.path = prefix + name;
        entry.name = std::move(name);
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    return out;
}

std::pair<std::string, std::string> FolderItem::macTypeAndCreator() const {
    if (isNull()) return {};
    return macTypeAndCreatorAt(path_.string(), extension());
}

std::pair<std::string, std::string> FolderItem::macTypeAndCreatorAt(const std::string& path,
                                                                    const std::string& extension) {
    std::string type, creator;
    if (auto fi = finderInfo(path.c_str())) {
        type = fi->substr(0, 4);
        creator = fi->substr(4, 4);
    }
    if (type == std::string(4, '\0')) type.clear();
    if (creator == std::string(4, '\0')) creator.clear();
    if (type.empty()) {
        std::lock_guard lock(hookMutex());
        if (typeFallback()) type = typeFallback()(extension);
    }
    return {type, creator};
}

std::string FolderItem::macType() const { return macTypeAndCreator().first; }

std::string FolderItem::macCreator() const {
    if (isNull()) return {};
    if (auto fi = finderInfo(path_.c_str())) {
        std::string c = fi->substr(4, 4);
        if (c != std::string(4, '\0')) return c;
    }
    return {};
}

bool FolderItem::setMacTypeAndCreator(const std::string& type, const std::string& creator) const {
    if (isNull()) return false;
    std::string info(32, '\0');
    if (auto old = finderInfo(path_.c_str())) info.replace(0, std::min<size_t>(old->size(), 32), *old);
    for (size_t i = 0; i < 4; ++i) {
        info[i] = i < type.size() ? type[i] : ' ';
        info[4 + i] = i < creator.size() ? creator[i] : ' ';
    }
    if (attributeWriteShouldFail(path_)) return false;
    return ::setxattr(path_.c_str(), kFinderInfo, info.data(), info.size(), 0) == 0;
}

void setTypeFallback(TypeFallback fn) {
    std::lock_guard lock(hookMutex());
    typeFallback() = std::move(fn);
}

namespace SpecialFolder {
FolderItem Home() {
    const char* h = std::getenv("HOME");
    return FolderItem(std::string(h && *h ? h : "/"));
}
FolderItem Preferences() { return envFolder("XDG_CONFIG_HOME", ".config"); }
FolderItem ApplicationSupport() { return envFolder("XDG_DATA_HOME", ".local/share"); }
FolderItem Applications() { return Home().child("Applications"); }
FolderItem Temporary() {
    std::error_code ec;
    fs::path t = fs::temp_directory_path(ec);
    return FolderItem(ec ? fs::path("/tmp") : t);
}
} // namespace SpecialFolder

FolderItem ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return FolderItem();
    return FolderItem(exe.parent_path());
}

FolderItem BundleContents() {
    {
        std::lock_guard lock(hookMutex());
        if (!bundleOverride().empty()) return FolderItem(bundleOverride());
    }
    return ExecutableFolder().parent();
}

FolderItem BundleResources() { return BundleContents().child("Resources"); }

void setBundleContentsOverride(const std::string& contentsPath) {
    std::lock_guard lock(hookMutex());
    bundleOverride() = contentsPath;
}

namespace {
// A test's simulated failure, set and asked under the hooks' one lock.
template <typename Hook> void setHook(Hook& slot, Hook hook) {
    std::lock_guard lock(hookMutex());
    slot = std::move(hook);
}
bool hookAnswers(const FailureHook& hook, const fs::path& p) {
    std::lock_guard lock(hookMutex());
    return hook && hook(p);
}
} // namespace

void setWriteFailureHook(FailureHook hook) { setHook(failureHook(), std::move(hook)); }
bool writeShouldFail(const fs::path& p) { return hookAnswers(failureHook(), p); }

void setReadFailureHook(FailureHook hook) { setHook(readFailureHook(), std::move(hook)); }
bool readShouldFail(const fs::path& p) { return simulatedReadError(p) != 0; }

void setReadErrorHook(ErrorHook hook) { setHook(readErrorHook(), std::move(hook)); }

int simulatedReadError(const fs::path& p) {
    std::lock_guard lock(hookMutex());
    if (readErrorHook())
        if (const int error = readErrorHook()(p); error != 0) return error;
    return readFailureHook() && readFailureHook()(p) ? EIO : 0;
}

void setAttributeWriteFailureHook(FailureHook hook) { setHook(attributeFailureHook(), std::move(hook)); }
bool attributeWriteShouldFail(const fs::path& p) { return hookAnswers(attributeFailureHook(), p); }

void setDiskFullHook(FailureHook hook) { setHook(diskFullHook(), std::move(hook)); }
bool diskFullShouldFail(const fs::path& p) { return hookAnswers(diskFullHook(), p); }

void setOwnershipFailureHook(FailureHook hook) { setHook(ownershipFailureHook(), std::move(hook)); }
bool ownershipChangeShouldFail(const fs::path& p) { return hookAnswers(ownershipFailureHook(), p); }

void setInPlaceWriteFailureHook(FailureHook hook) { setHook(inPlaceFailureHook(), std::move(hook)); }
bool inPlaceWriteShouldFail(const fs::path& p) { return hookAnswers(inPlaceFailureHook(), p); }

std::optional<std::string> readFile(const FolderItem& f) {
    if (f.isNull() || f.isFolder()) return std::nullopt;
    if (readShouldFail(f.path())) return std::nullopt;
    std::ifstream in(f.path(), std::ios::binary);
    if (!in) return std::nullopt;
    // Read a block at a time: character by character a large file takes
    // seconds.
    std::string data;
    char block[64 * 1024];
    while (in.read(block, sizeof block) || in.gcount() > 0) data.append(block, size_t(in.gcount()));
    if (in.bad()) return std::nullopt;
    return data;
}

int readFailure(const FolderItem& f) {
    if (f.isNull()) return ENOENT;
    if (const int simulated = simulatedReadError(f.path())) return simulated;
    struct stat st {};
    if (::stat(f.path().c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return 0;
    const int fd = ::open(f.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    char byte = 0;
    const int error = ::pread(fd, &byte, 1, 0) < 0 ? errno : 0;
    ::close(fd);
    return error;
}

bool writeFileAtomic(const FolderItem& f, const std::string& data, int* error) {
    return writeFileAtomic(f, [&data](const WritePiece& write) { return write(data.data(), data.size()); }, error);
}

namespace {

thread_local int lastWriteError = 0;

// Symbolic links followed in a row before a name counts as a loop (the
// kernel's own limit).
constexpr int kMaxLinkHops = 40;

// A name no entry is likely to have: "." and ten letters or digits from the
// system's random source. Short and of fixed length, so that a temporary name
// fits whatever the length of the name it stands in for.
std::string temporaryName() {
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device rd;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(rd());
    }
    std::string name = ".";
    for (unsigned char b : bytes) name += kDigits[b % (sizeof kDigits - 1)];
    return name;
}

// The file a save under `p` replaces: a symbolic link is followed to the
// file it names, which need not exist yet (a dangling link gets its file).
// ELOOP for links that never end.
std::optional<fs::path> saveTarget(fs::path p, int& cause) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            cause = ec.value();
            return std::nullopt;
        }
        const fs::path base = p.parent_path();
        p = next.is_absolute() || base.empty() ? next : base / next;
    }
    cause = ELOOP;
    return std::nullopt;
}

// Whether a file open as `fd` without a name can be linked in through
// /proc/self/fd (the one way that needs no privilege).
bool procFdAvailable() { return ::access("/proc/self/fd", X_OK) == 0; }

// Creates a new file, open for reading and writing, under the name `name`
// in the open folder, or, when that is empty or taken or too long, under a
// fresh temporary one; the name used is left in `name`. The system applies
// the umask (or the folder's default access list) to `mode`. -1 with errno
// set when it cannot be made.
int createNamedTemporary(int dirFd, std::string& name, mode_t mode) {
    constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    if (!name.empty()) {
        const int fd = ::openat(dirFd, name.c_str(), kFlags, mode);
        if (fd >= 0 || (errno != EEXIST && errno != ENAMETOOLONG)) return fd;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = temporaryName();
        const int fd = ::openat(dirFd, name.c_str(), kFlags, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A new file with no name in the open folder, open for reading and writing,
// or, where the file system cannot make one (or it could not be linked in
// later), one under a fresh temporary name left in `name`. The mode as for
// createNamedTemporary. -1 with errno set when neither can be made.
int createTemporary(int dirFd, std::string& name, mode_t mode = 0600) {
    name.clear();
    if (procFdAvailable()) {
        const int fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        // Refusals of the folder itself stand; only a missing O_TMPFILE
        // falls back to a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    return createNamedTemporary(dirFd, name, mode);
}

// Gives the unnamed file open as `fd` a fresh temporary name in the open
// folder, left in `name`. False with errno set when it cannot be linked.
bool linkTemporary(int fd, int dirFd, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = temporaryName();
        if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Writes all of bytes to fd; false with cause set when the disk refused.
bool writeAll(int fd, const char* p, size_t left, int& cause) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            cause = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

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

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    // Closes now and answers the close's errno (0 when it succeeded).
    int close() {
        const int r = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return r == 0 ? 0 : errno;
    }

private:
    int fd_;
};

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
    return true;
}

// The whole contents of the file open as `fd`, read from its start.
bool readWhole(int fd, std::string& out) {
    out.clear();
    char block[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(block, static_cast<size_t>(n));
        offset += n;
    }
}

// Writes `fresh` into the existing file `name` of the open folder, whose
// owner, group, links, access and place stay as they are. A complete copy
// of the old contents is made and synced beside it first where the folder
// takes a new file, and removed once the new contents are synced: a process
// ended midway leaves the old contents whole in the copy (named as the file
// with "~" added, or a short temporary name when that is taken) or the new
// ones in the file. Where the folder takes nothing new, the old contents
// are held in memory instead, to be put back after a failed write.
bool writeInPlace(int dirFd, const std::string& name, const fs::path& target, const Contents& fresh, int& cause) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    bool readable = true;
    int fd = ::openat(dirFd, name.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES) {
        readable = false;  // a file the user may write but not read: nothing to keep
        fd = ::openat(dirFd, name.c_str(), O_WRONLY | kFlags);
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

    std::string backupName;
    int backupFd = -1;
    std::string oldBytes;
    if (readable) {
        backupName = name + "~";
        backupFd = createNamedTemporary(dirFd, backupName, 0600);
        if (backupFd < 0 && !folderRefusal(errno)) {
            cause = errno;
            return false;
        }
        if (backupFd >= 0 && !(fillFile(backupFd, Contents{fd}, cause) && ::fsync(dirFd) == 0)) {
            if (cause == 0) cause = errno;
            ::close(backupFd);
            ::unlinkat(dirFd, backupName.c_str(), 0);
            return false;
        }
        if (backupFd < 0) readable = readWhole(fd, oldBytes);
    }
    FdCloser backupCloser(backupFd);

    if (!fillFile(fd, fresh, cause, &target)) {
        // The old contents go back where they can; a copy beside the file
        // that could not be put back stays for the user.
        int restoreCause = 0;
        const Contents old = backupFd >= 0 ? Contents{backupFd} : Contents{-1, &oldBytes};
        if (readable && fillFile(fd, old, restoreCause) && backupFd >= 0) ::unlinkat(dirFd, backupName.c_str(), 0);
        return false;
    }
    if (backupFd >= 0) ::unlinkat(dirFd, backupName.c_str(), 0);
    return true;
}

} // namespace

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
    const std::optional<fs::path> target = saveTarget(f.path(), failure);
    if (!target) return finish(false);
    if (writeShouldFail(f.path()) || writeShouldFail(*target)) return finish(fail(EIO));
    const std::string name = target->filename().string();
    if (name.empty() || name == "." || name == "..") return finish(fail(EISDIR));
    // A bare name is one in the working folder.
    const fs::path dir = target->parent_path().empty() ? fs::path(".") : target->parent_path();

    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return finish(fail(errno));
    FdCloser dirCloser(dirFd);
    struct stat old {};
    const bool replacing = ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return finish(fail(EISDIR));
    // A device, a pipe or a socket is never replaced by a plain file.
    if (replacing && !S_ISREG(old.st_mode)) return finish(fail(kNotRegularFile));
    // A file marked read-only is refused, though the folder would let it be
    // replaced.
    if (replacing && !userMayWrite(FolderItem(*target))) return finish(fail(refusalCause(dirFd)));
    // A rename cannot keep the other names of a file with several.
    bool inPlace = replacing && old.st_nlink > 1;

    // A new file takes the mode the umask gives; a replacing one stays the
    // user's own until it has the replaced file's mode.
    std::string tmpName;
    const int fd = createTemporary(dirFd, tmpName, replacing ? 0600 : 0666);
    if (fd < 0) {
        if (!replacing || !folderRefusal(errno)) return finish(fail(errno));
        // The folder takes nothing new: the contents are made in memory and
        // written into the file.
        std::string bytes;
        const WritePiece keep = [&bytes](const char* p, size_t size) {
            bytes.append(p, size);
            return true;
        };
        if (!produce(keep)) return finish(fail(0));
        return finish(writeInPlace(dirFd, name, *target, Contents{-1, &bytes}, failure));
    }
    FdCloser closer(fd);
    if (replacing && !inPlace) inPlace = !carryOwnershipAndAttributes(fd, *target, old);
    const WritePiece write = [fd, &fail](const char* p, size_t size) {
        int cause = 0;
        return writeAll(fd, p, size, cause) || fail(cause);
    };
    bool ok = produce(write);
    if (!ok) fail(0);
    if (ok && inPlace) {
        // The new file only holds the contents on their way into the old one.
        ok = writeInPlace(dirFd, name, *target, Contents{fd}, failure);
        if (!tmpName.empty()) ::unlinkat(dirFd, tmpName.c_str(), 0);
        return finish(ok);
    }
    // The mode last, as a change of owner clears its set-user and set-group
    // bits.
    if (ok && replacing) ::fchmod(fd, old.st_mode & 07777);
    if (ok && ::fsync(fd) != 0) ok = fail(errno);
    // Only a complete file gets a name; an unnamed one that never does
    // vanishes with its descriptor.
    const bool unnamed = tmpName.empty();
    if (ok && unnamed && !linkTemporary(fd, dirFd, tmpName)) {
        ok = fail(errno);
        tmpName.clear();
    }
    if (const int closeError = closer.close(); closeError != 0 && ok) ok = fail(closeError);
    if (ok && ::renameat(dirFd, tmpName.c_str(), dirFd, name.c_str()) != 0) {
        // A folder that refuses the rename (one shared with a sticky bit)
        // may still let the user write the file: the complete new file
        // gives its contents to the old one.
        const int cause = errno;
        const int again =
            replacing && folderRefusal(cause) ? ::openat(dirFd, tmpName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
        FdCloser againCloser(again);
        ok = again >= 0 ? writeInPlace(dirFd, name, *target, Contents{again}, failure) : fail(cause);
        ::unlinkat(dirFd, tmpName.c_str(), 0);
        return finish(ok);
    }
    if (ok) ::fsync(dirFd);  // the new name lasts, as far as the disk allows
    if (!ok && !tmpName.empty()) ::unlinkat(dirFd, tmpName.c_str(), 0);
    return finish(ok);
}

int lastWriteFailure() { return lastWriteError; }

bool UnnamedFile::make(const FolderItem& folder, const std::string& data, int* error) {
    reset();
    int failure = 0;
    const auto finish = [&](bool ok) {
        if (error) *error = ok ? 0 : failure;
        if (!ok) reset();
        return ok;
    };
    const auto fail = [&](int cause) {
        failure = cause;
        return finish(false);
    };
    if (folder.isNull()) return fail(ENOENT);
    if (writeShouldFail(folder.path() / temporaryName())) return fail(EIO);
    const int dirFd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return fail(errno);
    FdCloser dirCloser(dirFd);
    std::string name;
    fd_ = createTemporary(dirFd, name);
    if (fd_ < 0) return fail(errno);
    const bool keepsName = !name.empty() && !procFdAvailable();
    if (keepsName) {
        named_ = folder.child(name);
        file_ = named_;
    } else {
        // A name the file system had to give goes at once: the descriptor
        // keeps the file.
        if (!name.empty()) ::unlinkat(dirFd, name.c_str(), 0);
        file_ = FolderItem("/proc/self/fd/" + std::to_string(fd_));
    }
    return finish(writeAll(fd_, data.data(), data.size(), failure));
}

void UnnamedFile::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!named_.isNull()) ::unlink(named_.path().c_str());
    named_ = {};
    file_ = {};
}

namespace {

struct ErrorWords {
    int error;
    const char* words;
};
// Every cause a save, an open or a copy can meet. ENOTSUP and EOPNOTSUPP
// are one number on Linux.
constexpr ErrorWords kErrorWords[] = {
    {EACCES, "アクセス権がありません"},
    {EPERM, "アクセス権がありません"},
    {ENOSPC, "ディスクの空き容量が足りません"},
    {EDQUOT, "使用できるディスク容量の上限に達しました"},
    {EROFS, "読み出し専用のディスクです"},
    {EEXIST, "同じ名前の項目が既にあります"},
    {ENOENT, "項目が見つかりません"},
    {ENOTSUP, "この操作はサポートされていません"},
    {EIO, "ディスクの読み書きでエラーが起きました"},
    {ELOOP, "シンボリックリンクが循環しています"},
    {ENAMETOOLONG, "名前が長すぎます"},
    {EISDIR, "ファイルではなくフォルダです"},
    {ENOTDIR, "パスの途中にフォルダではない項目があります"},
    {EFBIG, "ファイルが大きすぎます"},
    {EXDEV, "別のディスクへは移動できません"},
    {EMFILE, "開いているファイルが多すぎます"},
    {ENFILE, "開いているファイルが多すぎます"},
    {ENOMEM, "メモリが足りません"},
    {EBUSY, "項目が使用中です"},
    {ETXTBSY, "ファイルが使用中です"},
    {EINVAL, "このディスクでは使えない名前か操作です"},
    {ENOTEMPTY, "フォルダが空ではありません"},
    {EMLINK, "リンクまたは項目の数が上限に達しました"},
    {ESTALE, "ネットワーク上の項目が見つからなくなりました"},
    {kNotRegularFile, "装置やパイプなど、通常のファイルではない項目は置き換えられません"},
    // Causes a network or cloud folder brings. EWOULDBLOCK is EAGAIN.
    {ENOTCONN, "ネットワーク上の項目に接続されていません"},
    {ETIMEDOUT, "接続先からの応答が時間内にありませんでした"},
    {ENXIO, "装置が見つかりません"},
    {EOVERFLOW, "ファイルの大きさや値が扱える範囲を超えています"},
    {EAGAIN, "項目が一時的に使用できません"},
    {EINTR, "操作が中断されました"},
    {ECONNABORTED, "接続が途中で切れました"},
    {EREMOTEIO, "ネットワーク上の装置で読み書きのエラーが起きました"},
    {EHOSTDOWN, "接続先のコンピュータが停止しています"},
};

} // namespace

std::string failureReason(int error) {
    for (const ErrorWords& w : kErrorWords)
        if (w.error == error) return w.words;
    return std::strerror(error);
}

std::string failureNote(int error) { return error != 0 ? "（" + failureReason(error) + "）" : std::string(); }

std::optional<FileStamp> fileStamp(const FolderItem& f) {
    struct stat st {};
    if (f.isNull() || ::stat(f.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FolderItem newFileFolder(const FolderItem& f) {
    int cause = 0;
    const std::optional<fs::path> target = saveTarget(f.path(), cause);
    return (target ? FolderItem(*target) : f).parent();
}

std::optional<FileIdentity> plainFileIdentity(const FolderItem& f) {
    const std::optional<FileStamp> s = fileStamp(f);
    if (!s) return std::nullopt;
    return FileIdentity{s->device, s->inode};
}

bool samePlainFile(const FolderItem& a, const FolderItem& b) {
    if (a.isNull() || b.isNull()) return false;
    const std::optional<FileIdentity> ia = plainFileIdentity(a);
    return ia && ia == plainFileIdentity(b);
}

namespace {
RefusalHook& refusalHook() {
    static RefusalHook hook;
    return hook;
}
} // namespace

void setNewFileRefusalHook(RefusalHook hook) { setHook(refusalHook(), std::move(hook)); }

int newFileRefusal(const FolderItem& folder) {
    {
        std::lock_guard lock(hookMutex());
        if (refusalHook()) return refusalHook()(folder.path());
    }
    if (folder.isNull()) return ENOENT;
    struct stat st {};
    if (::stat(folder.path().c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // W_OK and X_OK: a new entry needs both. The superuser is granted them
    // anyway, but a read-only file system still refuses.
    if (::access(folder.path().c_str(), W_OK | X_OK) != 0) return errno;
    if (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    return 0;
}

bool userMayWrite(const FolderItem& f) {
    struct stat st {};
    if (f.isNull() || ::stat(f.path().c_str(), &st) != 0) return false;
    if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::access(f.path().c_str(), W_OK) == 0;
}

bool deleteTree(const FolderItem& f) {
    if (f.isNull()) return false;
    if (writeShouldFail(f.path())) return false;
    std::error_code ec;
    auto st = fs::symlink_status(f.path(), ec);
    if (ec || !fs::exists(st)) return false;
    if (fs::is_directory(st)) {
        for (const FolderItem& e : f.entries())
            if (!deleteTree(e)) return false;
    }
    return fs::remove(f.path(), ec) && !ec;
}

bool copyFileWithAttributes(const FolderItem& from, const FolderItem& to) {
    if (from.isNull() || to.isNull()) return false;
    if (writeShouldFail(to.path())) return false;
    std::error_code ec;
    fs::copy_file(from.path(), to.path(), fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    forEachUserAttribute(from.path(), [&to](const char* nm, const char* val, size_t vl) {
        ::setxattr(to.path().c_str(), nm, val, vl, 0);
    });
    return true;
}

} // namespace platform
