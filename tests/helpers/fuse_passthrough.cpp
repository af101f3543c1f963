// A FUSE file system that passes every call to a folder, as a share of the
// kind that gives its files no inode numbers of their own: the FUSE library
// numbers each name it is asked for (no use_ino), a second name of a file
// gets a number of its own, and a mount numbers everything anew. A rename
// with flags is refused (EINVAL), as such shares do.
//
//   fuse_passthrough FOLDER MOUNTPOINT READY_FD
//
// Runs in the foreground until unmounted; writes one byte to READY_FD once
// the kernel's first request is answered (the mount is in place).
#define FUSE_USE_VERSION 31

#include <fuse3/fuse.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

int folderFd = -1;
int readyFd = -1;

// The path below the folder: "." for its root.
std::string below(const char* path) {
    while (*path == '/') ++path;
    return *path ? path : ".";
}

int result(int r) { return r < 0 ? -errno : r; }

void* pass_init(fuse_conn_info*, fuse_config* config) {
    config->use_ino = 0;
    // An open file that loses its last name has none (no ".fuse_hidden" one).
    config->hard_remove = 1;
    if (readyFd >= 0) {
        const char byte = 'r';
        if (::write(readyFd, &byte, 1) != 1) std::abort();
        ::close(readyFd);
        readyFd = -1;
    }
    return nullptr;
}

int pass_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi) return result(::fstat(static_cast<int>(fi->fh), st));
    return result(::fstatat(folderFd, below(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int pass_readlink(const char* path, char* buffer, size_t size) {
    const ssize_t n = ::readlinkat(folderFd, below(path).c_str(), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

int pass_mkdir(const char* path, mode_t mode) { return result(::mkdirat(folderFd, below(path).c_str(), mode)); }
int pass_unlink(const char* path) { return result(::unlinkat(folderFd, below(path).c_str(), 0)); }
int pass_rmdir(const char* path) { return result(::unlinkat(folderFd, below(path).c_str(), AT_REMOVEDIR)); }
int pass_symlink(const char* to, const char* path) { return result(::symlinkat(to, folderFd, below(path).c_str())); }

int pass_rename(const char* from, const char* to, unsigned flags) {
    if (flags != 0) return -EINVAL;
    return result(::renameat(folderFd, below(from).c_str(), folderFd, below(to).c_str()));
}

int pass_link(const char* from, const char* to) {
    return result(::linkat(folderFd, below(from).c_str(), folderFd, below(to).c_str(), 0));
}

int pass_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi) return result(::fchmod(static_cast<int>(fi->fh), mode));
    return result(::fchmodat(folderFd, below(path).c_str(), mode, 0));
}

int pass_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (fi) return result(::fchown(static_cast<int>(fi->fh), uid, gid));
    return result(::fchownat(folderFd, below(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int pass_truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) return result(::ftruncate(static_cast<int>(fi->fh), size));
    const int fd = ::openat(folderFd, below(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int r = result(::ftruncate(fd, size));
    ::close(fd);
    return r;
}

int pass_utimens(const char* path, const struct timespec times[2], fuse_file_info* fi) {
    if (fi) return result(::futimens(static_cast<int>(fi->fh), times));
    return result(::utimensat(folderFd, below(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int pass_open(const char* path, fuse_file_info* fi) {
    const int fd = ::openat(folderFd, below(path).c_str(), fi->flags | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int pass_create(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = ::openat(folderFd, below(path).c_str(), fi->flags | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int pass_read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int pass_write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int pass_statfs(const char*, struct statvfs* st) { return result(::fstatvfs(folderFd, st)); }

int pass_release(const char*, fuse_file_info* fi) { return result(::close(static_cast<int>(fi->fh))); }

int pass_fsync(const char*, int dataOnly, fuse_file_info* fi) {
    const int fd = static_cast<int>(fi->fh);
    return result(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

int pass_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    const int fd = ::openat(folderFd, below(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return -ENOMEM;
    }
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        st.st_mode = static_cast<mode_t>(e->d_type) << 12;
        if (fill(buffer, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
    }
    ::closedir(dir);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    folderFd = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return 2;
    readyFd = std::atoi(argv[3]);
    fuse_operations ops {};
    ops.init = pass_init;
    ops.getattr = pass_getattr;
    ops.readlink = pass_readlink;
    ops.mkdir = pass_mkdir;
    ops.unlink = pass_unlink;
    ops.rmdir = pass_rmdir;
    ops.symlink = pass_symlink;
    ops.rename = pass_rename;
    ops.link = pass_link;
    ops.chmod = pass_chmod;
    ops.chown = pass_chown;
    ops.truncate = pass_truncate;
    ops.utimens = pass_utimens;
    ops.open = pass_open;
    ops.create = pass_create;
    ops.read = pass_read;
    ops.write = pass_write;
    ops.statfs = pass_statfs;
    ops.release = pass_release;
    ops.fsync = pass_fsync;
    ops.readdir = pass_readdir;
    // Foreground, one thread; the folder's files are every user's to reach
    // as their modes allow.
    char* args[] = {argv[0], argv[2], const_cast<char*>("-f"), const_cast<char*>("-s"), const_cast<char*>("-o"),
                    const_cast<char*>("fsname=passthrough,allow_other,default_permissions")};
    return fuse_main(static_cast<int>(sizeof args / sizeof args[0]), args, &ops, nullptr);
}
