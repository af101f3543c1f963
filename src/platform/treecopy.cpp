#include "platform/treecopy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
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

// A file's or folder's user.* attributes, by name.
using Attributes = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kFinderInfo = "user.com.apple.FinderInfo";

// Reads an attribute list or value through `get` (which fills the buffer it
// is given, or answers the size needed for none, as the system's attribute
// calls do): in one call where it fits a small buffer, as nearly all do.
template <class Get>
bool readSized(Get get, std::string& out) {
    char small[512];
    ssize_t n = get(small, sizeof small);
    if (n >= 0) {
        out.assign(small, static_cast<size_t>(n));
        return true;
    }
    while (errno == ERANGE) {  // larger than the buffer, or grown meanwhile
        n = get(nullptr, 0);
        if (n < 0) return false;
        out.resize(static_cast<size_t>(n));
        n = get(out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            return true;
        }
    }
    return false;
}

class TreeCopier {
public:
    explicit TreeCopier(const CopyNaming* naming) : naming_(naming && naming->choose ? naming : nullptr) {}

    CopyTreeResult result;

    bool copyTop(const fs::path& from, const fs::path& to, const struct stat& st) {
        if (!makeFolder(to)) return fail(to);
        result.madeTarget = true;
        // Every entry made inside gets the group this folder got: the
        // user's, or that of a folder that hands its group to new entries.
        struct stat made {};
        if (::lstat(to.c_str(), &made) == 0) group_ = made.st_gid;
        return fillFolder(from, to, st, naming_ != nullptr);
    }

private:
    const CopyNaming* naming_;
    // The owner and group an entry gets when it is made.
    uid_t owner_ = ::geteuid();
    gid_t group_ = ::getegid();

    bool fail(const fs::path& p, int err = errno) {
        result.failedPath = p;
        result.error = err;
        return false;
    }
    bool failSimulated(const fs::path& p) { return fail(p, EIO); }

    static bool makeFolder(const fs::path& to) {
        if (writeShouldFail(to)) {
            errno = EIO;
            return false;
        }
        return ::mkdir(to.c_str(), 0700) == 0;
    }

    // Everything of a folder after its creation: its entries (their names
    // chosen by the naming when `nameInside`), then its attributes, owner,
    // mode and times.
    bool fillFolder(const fs::path& from, const fs::path& to, const struct stat& st, bool nameInside) {
        if (readShouldFail(from)) return failSimulated(from);
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        if (ec) return fail(from, ec.value());
        // In name order; the names a naming may not choose are looked up here.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            if (!copyEntry(from / n, to, n, names, nameInside)) return false;
        // Opened only now so that a deep tree holds no descriptor per level.
        Fd src(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!src.valid()) return fail(from);
        Fd dst(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dst.valid()) return fail(to);
        // Attributes, owner, permissions, then times: each of the earlier
        // ones would otherwise disturb what the later ones set.
        Attributes attributes;
        if (!readAttributes(src.get(), from, attributes)) return false;
        if (!writeAttributes(dst.get(), from, to, attributes)) return false;
        const mode_t mode = keepOwnership(to, st, [&](uid_t u, gid_t g) { return ::fchown(dst.get(), u, g) == 0; });
        if (::fchmod(dst.get(), mode) != 0) return fail(to);
        if (!copyTimes(dst.get(), to, st)) return false;
        return true;
    }

    // `from` is the entry `name` of a source folder whose entries are
    // `siblings`; `folder` is that folder in the copy.
    bool copyEntry(const fs::path& from, const fs::path& folder, const std::string& name,
                   const std::vector<std::string>& siblings, bool nameInside) {
        struct stat st {};
        if (::lstat(from.c_str(), &st) != 0) return fail(from);
        if (S_ISDIR(st.st_mode)) {
            CopyNaming::Choice choice;
            if (nameInside) choice = naming_->choose({from, name, true, {}});
            fs::path to;
            if (!makeNamed(from, folder, name, choice.name, siblings, makeFolder, to)) return false;
            return fillFolder(from, to, st, nameInside && choice.nameInside);
        }
        if (S_ISREG(st.st_mode)) return copyFile(from, folder, name, siblings, nameInside, st);
        if (S_ISLNK(st.st_mode)) return copyLink(from, folder / name, st);
        result.skipped.push_back(from);
        return true;
    }

    // Makes the entry through `make` (which answers whether it made the
    // path it is given) under the name the naming chose where it may have
    // that name, else under its own; `to` receives the path made.
    template <class Make>
    bool makeNamed(const fs::path& from, const fs::path& folder, const std::string& own, const std::string& chosen,
                   const std::vector<std::string>& siblings, Make make, fs::path& to) {
        if (!chosen.empty() && chosen != own) {
            int error = EEXIST;
            if (chosen == "." || chosen == ".." || chosen.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
                error = EINVAL;
            else if (!std::binary_search(siblings.begin(), siblings.end(), chosen)) {
                to = folder / chosen;
                if (make(to)) {
                    result.named.push_back({from, chosen});
                    return true;
                }
                error = errno;
            }
            result.notNamed.push_back({from, chosen, error});
        }
        to = folder / own;
        return make(to) || fail(to);
    }

    bool copyFile(const fs::path& from, const fs::path& folder, const std::string& name,
                  const std::vector<std::string>& siblings, bool nameInside, const struct stat& st) {
        if (readShouldFail(from)) return failSimulated(from);
        // O_NOATIME keeps the source's access time; it is refused for files
        // of other owners, and then the plain open serves.
        Fd src(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOATIME));
        if (!src.valid() && errno == EPERM) src.reset(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!src.valid()) return fail(from);
        Attributes attributes;
        if (!readAttributes(src.get(), from, attributes)) return false;
        CopyNaming::Choice choice;
        if (nameInside) {
            std::string_view info;
            for (const auto& [n, value] : attributes)
                if (n == kFinderInfo) info = value;
            choice = naming_->choose({from, name, false, info});
        }
        Fd dst;
        const auto create = [&dst](const fs::path& p) {
            if (writeShouldFail(p)) {
                errno = EIO;
                return false;
            }
            dst.reset(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return dst.valid();
        };
        fs::path to;
        if (!makeNamed(from, folder, name, choice.name, siblings, create, to)) return false;
        if (fillFile(src.get(), from, dst, to, st, attributes)) return true;
        // Made by this copy (O_EXCL), so it is this copy's to remove.
        dst.close();
        if (writeShouldFail(to) || ::unlink(to.c_str()) != 0) result.incompleteLeft = to;
        return false;
    }

    // Everything of the file after its creation: bytes, attributes, owner,
    // mode, times, and the close that may report late write errors.
    bool fillFile(int src, const fs::path& from, Fd& dst, const fs::path& to, const struct stat& st,
                  const Attributes& attributes) {
        if (!copyBytes(src, from, dst.get(), to)) return false;
        if (!writeAttributes(dst.get(), from, to, attributes)) return false;
        const int fd = dst.get();
        const mode_t mode = keepOwnership(to, st, [fd](uid_t u, gid_t g) { return ::fchown(fd, u, g) == 0; });
        if (::fchmod(fd, mode) != 0) return fail(to);
        if (!copyTimes(fd, to, st)) return false;
        if (!dst.close()) return fail(to);
        return true;
    }

    // Gives the entry just made at `to` the owner and group of the source
    // entry (status `st`) where the user may, through `chown` (which answers
    // whether it handed over the owner and group it is given, -1 keeping
    // one), and answers the permission bits it may keep. As "cp -a" does,
    // where both cannot be given the group alone is tried, and an entry
    // whose owner or group cannot be kept loses its set-user, set-group and
    // sticky bits. One whose group cannot be kept loses its group bits too,
    // as the atomic write's replacements do.
    template <class Chown>
    mode_t keepOwnership(const fs::path& to, const struct stat& st, Chown chown) {
        mode_t mode = st.st_mode & 07777;
        const bool ownerAsMade = st.st_uid == owner_;
        bool group = st.st_gid == group_;
        if (ownerAsMade && group) return mode;
        if (!ownershipChangeShouldFail(to)) {
            if (chown(st.st_uid, st.st_gid)) return mode;
            if (!group && (errno == EPERM || errno == EINVAL)) group = chown(static_cast<uid_t>(-1), st.st_gid);
        }
        mode &= ~(S_ISUID | S_ISGID | S_ISVTX);
        if (!group) mode &= ~S_IRWXG;
        return mode;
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

    // The user.* attributes of the source entry open as `src`.
    bool readAttributes(int src, const fs::path& from, Attributes& out) {
        std::string names;
        if (!readSized([src](char* b, size_t n) { return ::flistxattr(src, b, n); }, names))
            return errno == ENOTSUP ? true : fail(from);
        for (size_t i = 0; i < names.size(); i += std::strlen(names.c_str() + i) + 1) {
            const char* nm = names.c_str() + i;
            if (std::strncmp(nm, "user.", 5) != 0) continue;
            std::string value;
            if (!readSized([src, nm](char* b, size_t n) { return ::fgetxattr(src, nm, b, n); }, value))
                return fail(from);
            out.emplace_back(nm, std::move(value));
        }
        return true;
    }

    bool writeAttributes(int dst, const fs::path& from, const fs::path& to, const Attributes& attributes) {
        for (const auto& [name, value] : attributes) {
            if (setAttribute(dst, to, name.c_str(), value)) continue;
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
        result.links.push_back(to);
        keepOwnership(to, st, [&to](uid_t u, gid_t g) {
            return ::fchownat(AT_FDCWD, to.c_str(), u, g, AT_SYMLINK_NOFOLLOW) == 0;
        });
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return fail(to);
        return true;
    }
};

} // namespace

CopyTreeResult copyTree(const FolderItem& from, const FolderItem& to, const CopyNaming* naming) {
    TreeCopier c(naming);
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
    c.result.ok = c.copyTop(from.path(), to.path(), st);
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
