#pragma once
// What the file layer's own parts share: descriptors closed on every path,
// whole writes, temporary names and new files without names. Not for use
// outside src/platform.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform::detail {

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() { close(); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    // Closes now and answers the close's errno (0 when it succeeded).
    int close();

private:
    int fd_;
};

// Writes all of bytes to fd; false with cause set when the disk refused.
bool writeAll(int fd, const char* p, size_t left, int& cause);

// A name no entry is likely to have: "." and ten letters or digits from the
// system's random source. Short and of fixed length, so that a temporary name
// fits whatever the length of the name it stands in for.
std::string temporaryName();
// The length of every such name.
inline constexpr size_t kTemporaryNameSize = 11;

// Whether a file open without a name can be linked in through /proc/self/fd
// (the one way that needs no privilege).
bool procFdAvailable();
// The path through which this process reaches the file open as fd.
std::string procFdPath(int fd);

// Creates a new file, open for reading and writing, in the open folder
// under a fresh name that makeName gives (another while one is taken); the
// name is left in `name`. The system applies the umask (or the folder's
// default access list) to `mode`. -1 with errno set when it cannot be made.
int createNamedTemporary(int dirFd, std::string& name, mode_t mode, std::string (*makeName)() = temporaryName);

// A new file with no name in the open folder, open for reading and writing,
// or -1 with errno set. errno is EOPNOTSUPP where the file system (or the
// system) makes no such files; other causes are the folder's own refusals.
int createUnnamed(int dirFd, mode_t mode);

// Symbolic links followed in a row before a name counts as a loop (the
// kernel's own limit).
inline constexpr int kMaxLinkHops = 40;

// The file a save under `p` replaces: a symbolic link is followed to the
// file it names, which need not exist yet (a dangling link gets its file).
// ELOOP for links that never end.
std::optional<std::filesystem::path> saveTarget(std::filesystem::path p, int& cause);

// The UUID under which the system lists the disk mounted as `device`: the
// name in `listing` (the folder of links to the disks' nodes that the
// device manager keeps) of the link to the node of that device. Empty where
// none is listed, or for a device that is no disk (a share, a file system
// in memory).
std::string fileSystemUuid(dev_t device, const std::filesystem::path& listing = "/dev/disk/by-uuid");

} // namespace platform::detail
