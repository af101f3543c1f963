/*
 * Helpers shared by the file layer: closing a descriptor while reporting the close's error,
 * writing a whole buffer across short writes, random hidden names, creating named or unnamed files
 * in an open folder, following links to the file a save replaces, and finding a disk's UUID.
 * createUnnamed depends on procFdAvailable, because an unnamed file can later be reached only
 * through /proc/self/fd; createNamedTemporary with temporaryName gives a named file instead.
 */
#include "platform/filesinternal.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::detail {

int FdCloser::close() {
    // fd_ becomes -1 even when the close fails, so the destructor never closes a descriptor number
    // that may already be reused.
    const int r = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return r == 0 ? 0 : errno;
}

bool writeAll(int fd, const char* p, size_t left, int& cause) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so it is reported as EIO rather than looping
        // forever.
        if (n <= 0) {
            cause = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string temporaryName() {
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Ten random bytes, which with the leading "." make kTemporaryNameSize characters.
    unsigned char bytes[kTemporaryNameSize - 1];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device rd;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(rd());
    }
    std::string name = ".";
    // Each byte picks one of the 36 characters by remainder: byte 40 gives 40 % 36 = 4, the letter
    // "e".
    for (unsigned char b : bytes) name += kDigits[b % (sizeof kDigits - 1)];
    return name;
}

bool procFdAvailable() {
    // /proc is there or not for the life of the process.
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

std::string procFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int createNamedTemporary(int dirFd, std::string& name, mode_t mode, std::string (*makeName)()) {
    constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = makeName();
        const int fd = ::openat(dirFd, name.c_str(), kFlags, mode);
        // Only a name clash tries again; after 16 clashes the result is -1 with errno still
        // EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int createUnnamed(int dirFd, mode_t mode) {
    // Without /proc such a file could never get a name.
    if (!procFdAvailable()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Refusals of the folder itself stand; a missing O_TMPFILE is told as
    // such.
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
    return fd;
}

std::optional<fs::path> saveTarget(fs::path p, int& cause) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        // A missing name ends the walk like a non-link, so a dangling link yields the path it
        // names.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            cause = ec.value();
            return std::nullopt;
        }
        const fs::path base = p.parent_path();
        // A relative target is taken from the link's folder: "docs/a" pointing to "../b" gives
        // "docs/../b".
        p = next.is_absolute() || base.empty() ? next : base / next;
    }
    cause = ELOOP;
    return std::nullopt;
}

std::string fileSystemUuid(dev_t device, const fs::path& listing) {
    // Device numbers of major 0 are given to file systems without a disk.
    if (::major(device) == 0) return {};
    const int fd = ::open(listing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return {};
    }
    // A listing holds a few disks: one that holds more is no such listing.
    constexpr int kMaxDisks = 4096;
    std::string uuid;
    int seen = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (++seen > kMaxDisks) break;
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        // fstatat follows each listed link to the device node it names.
        if (::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
            uuid = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return uuid;
}

} // namespace platform::detail
