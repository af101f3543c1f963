#include "platform/treecopy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Closes a descriptor when it leaves scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and says whether the close succeeded (late write errors of
    // some file systems show only here).
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// What a disk that fills up midway (the disk-full hook) takes of a file.
constexpr size_t kBytesBeforeFull = 4096;

class TreeCopier {
public:
    CopyTreeResult result;

    bool copyFolder(const fs::path& from, const fs::path& to, const struct stat& st, bool* made = nullptr) {
        if (writeShouldFail(to)) return failSimulated(to);
        if (::mkdir(to.c_str(), 0700) != 0) return fail(to);
        if (made) *made = true;
        if (readShouldFail(from)) return failSimulated(from);
        std::error_code ec;
        std::vector<fs::path> names;
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename());
        if (ec) return fail(from, ec.value());
        for (const fs::path& n : names)
            if (!copyEntry(from / n, to / n)) return false;
        // Opened only now so that a deep tree holds no descriptor per level.
        Fd src(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!src.valid()) return fail(from);
        Fd dst(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dst.valid()) return fail(to);
        // Attributes, then permissions, then times: each of the earlier ones
        // would otherwise disturb what the later ones set.
        if (!copyAttributes(src.get(), from, dst.get(), to)) return false;
        if (::fchmod(dst.get(), st.st_mode & 07777) != 0) return fail(to);
        if (!copyTimes(dst.get(), to, st)) return false;
        return true;
    }

private:
    bool fail(const fs::path& p, int err = errno) {
        result.failedPath = p;
        result.error = err;
        return false;
    }
    bool failSimulated(const fs::path& p) { return fail(p, EIO); }

    bool copyEntry(const fs::path& from, const fs::path& to) {
        struct stat st {};
        if (::lstat(from.c_str(), &st) != 0) return fail(from);
        if (S_ISDIR(st.st_mode)) return copyFolder(from, to, st);
        if (S_ISREG(st.st_mode)) return copyFile(from, to, st);
        if (S_ISLNK(st.st_mode)) return copyLink(from, to, st);
        result.skipped.push_back(from);
        return true;
    }

    bool copyFile(const fs::path& from, const fs::path& to, const struct stat& st) {
        if (readShouldFail(from)) return failSimulated(from);
        // O_NOATIME keeps the source's access time; it is refused for files
        // of other owners, and then the plain open serves.
        Fd src(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOATIME));
        if (!src.valid() && errno == EPERM) src.reset(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!src.valid()) return fail(from);
        if (writeShouldFail(to)) return failSimulated(to);
        Fd dst(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!dst.valid()) return fail(to);
        if (fillFile(src.get(), from, dst, to, st)) return true;
        // Made by this copy (O_EXCL), so it is this copy's to remove.
        dst.close();
        if (writeShouldFail(to) || ::unlink(to.c_str()) != 0) result.incompleteLeft = to;
        return false;
    }

    // Everything of the file after its creation: bytes, attributes, mode,
    // times, and the close that may report late write errors.
    bool fillFile(int src, const fs::path& from, Fd& dst, const fs::path& to, const struct stat& st) {
        if (!copyBytes(src, from, dst.get(), to)) return false;
        if (!copyAttributes(src, from, dst.get(), to)) return false;
        if (::fchmod(dst.get(), st.st_mode & 07777) != 0) return fail(to);
        if (!copyTimes(dst.get(), to, st)) return false;
        if (!dst.close()) return fail(to);
        return true;
    }

    bool copyBytes(int src, const fs::path& from, int dst, const fs::path& to) {
        // A disk that fills up midway (the test hook) takes the first bytes
        // only; the plain writes below count them.
        std::optional<size_t> room;
        if (diskFullShouldFail(to)) room = kBytesBeforeFull;
        // The kernel copies (or shares blocks) where it can; plain reads and
        // writes where it cannot.
        while (!room) {
            ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr, size_t(1) << 30, 0);
            if (n == 0) return true;
            if (n > 0) continue;
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
            return fail(errno == EIO ? from : to);
        }
        static constexpr size_t kChunk = 1 << 20;
        std::vector<char> buf(kChunk);
        for (;;) {
            ssize_t n = ::read(src, buf.data(), kChunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(from);
            if (n == 0) return true;
            for (ssize_t done = 0; done < n;) {
                if (room && *room == 0) return fail(to, ENOSPC);
                const size_t want = std::min(static_cast<size_t>(n - done), room.value_or(SIZE_MAX));
                ssize_t w = ::write(dst, buf.data() + done, want);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return fail(to, w < 0 ? errno : ENOSPC);
                done += w;
                if (room) *room -= static_cast<size_t>(w);
            }
        }
    }

    bool copyAttributes(int src, const fs::path& from, int dst, const fs::path& to) {
        ssize_t len = ::flistxattr(src, nullptr, 0);
        if (len < 0) return errno == ENOTSUP ? true : fail(from);
        std::string names(static_cast<size_t>(len), '\0');
        len = ::flistxattr(src, names.data(), names.size());
        if (len < 0) return fail(from);
        names.resize(static_cast<size_t>(len));
        for (size_t i = 0; i < names.size(); i += std::strlen(names.c_str() + i) + 1) {
            const char* nm = names.c_str() + i;
            if (std::strncmp(nm, "user.", 5) != 0) continue;
            ssize_t vl = ::fgetxattr(src, nm, nullptr, 0);
            if (vl < 0) return fail(from);
            std::string value(static_cast<size_t>(vl), '\0');
            vl = ::fgetxattr(src, nm, value.data(), value.size());
            if (vl < 0) return fail(from);
            if (setAttribute(dst, to, nm, value)) continue;
            // A file system that supports no such attributes keeps none of
            // this entry's: it goes on without them, and the caller is told.
            if (errno == ENOTSUP || errno == EOPNOTSUPP) {
                result.attributesNotKept.push_back(from);
                return true;
            }
            return fail(to);
        }
        return true;
    }

    static bool setAttribute(int dst, const fs::path& to, const char* name, const std::string& value) {
        if (attributeWriteShouldFail(to)) {
            errno = ENOTSUP;
            return false;
        }
        return ::fsetxattr(dst, name, value.data(), value.size(), 0) == 0;
    }

    bool copyTimes(int dst, const fs::path& to, const struct stat& st) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(dst, times) != 0) return fail(to);
        return true;
    }

    bool copyLink(const fs::path& from, const fs::path& to, const struct stat& st) {
        if (readShouldFail(from)) return failSimulated(from);
        std::error_code ec;
        fs::path target = fs::read_symlink(from, ec);
        if (ec) return fail(from, ec.value());
        if (writeShouldFail(to)) return failSimulated(to);
        if (::symlink(target.c_str(), to.c_str()) != 0) return fail(to);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return fail(to);
        return true;
    }
};

} // namespace

CopyTreeResult copyTree(const FolderItem& from, const FolderItem& to) {
    TreeCopier c;
    struct stat st {};
    if (from.isNull() || to.isNull()) {
        c.result.error = ENOENT;
        return c.result;
    }
    const bool found = ::lstat(from.path().c_str(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
        c.result.failedPath = from.path();
        c.result.error = found ? ENOTDIR : errno;
        return c.result;
    }
    c.result.ok = c.copyFolder(from.path(), to.path(), st, &c.result.madeTarget);
    return c.result;
}

RenameResult renameNoReplace(const FolderItem& from, const FolderItem& to) {
    if (from.isNull() || to.isNull()) return RenameResult::Failed;
    if (writeShouldFail(from.path()) || writeShouldFail(to.path())) {
        errno = EIO;
        return RenameResult::Failed;
    }
    if (::renameat2(AT_FDCWD, from.path().c_str(), AT_FDCWD, to.path().c_str(), RENAME_NOREPLACE) == 0)
        return RenameResult::Renamed;
    if (errno == EEXIST) return RenameResult::Exists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return RenameResult::Failed;

    struct stat st {};
    if (::lstat(from.path().c_str(), &st) != 0) return RenameResult::Failed;
    if (!S_ISDIR(st.st_mode)) {
        // A link cannot be made over an existing name.
        if (::link(from.path().c_str(), to.path().c_str()) != 0)
            return errno == EEXIST ? RenameResult::Exists : RenameResult::Failed;
        if (::unlink(from.path().c_str()) != 0) {
            ::unlink(to.path().c_str());
            return RenameResult::Failed;
        }
        return RenameResult::Renamed;
    }
    // Folders cannot be linked. A plain rename replaces at most an empty
    // folder that appeared after this check; anything else makes it fail.
    struct stat target {};
    if (::lstat(to.path().c_str(), &target) == 0) return RenameResult::Exists;
    if (errno != ENOENT) return RenameResult::Failed;
    return ::rename(from.path().c_str(), to.path().c_str()) == 0 ? RenameResult::Renamed : RenameResult::Failed;
}

} // namespace platform
