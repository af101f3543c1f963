#include "stagedfolder.h"

#include "tiffwriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StagedFolder::~StagedFolder() {
    if (!committed_) rollBack();
    if (dir_ >= 0) ::close(dir_);
}

bool StagedFolder::open(std::string& why) {
    if (::mkdir(folder_.c_str(), 0700) != 0) {
        why = errno == EEXIST ? "the folder " + folder_.string() + " exists already"
                              : "cannot make the folder " + folder_.string() + ": " + std::strerror(errno);
        return false;
    }
    // The folder just made, held open: the files go into it even if its
    // name is taken over by something else meanwhile.
    dir_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_ < 0) {
        why = "cannot open the folder " + folder_.string();
        ::rmdir(folder_.c_str());
        return false;
    }
    return true;
}

bool StagedFolder::stage(const std::string& name, const RgbImage& image, std::string& why) {
    const int fd = ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot create " + (folder_ / name).string() + ": " + std::strerror(errno);
        return false;
    }
    made_.push_back(name);
    const bool written = tiff::write(fd, image);
    if (!written) why = "cannot write " + (folder_ / name).string();
    return written;
}

void StagedFolder::rollBack() {
    if (dir_ < 0) return;
    for (const std::string& name : made_) ::unlinkat(dir_, name.c_str(), 0);
    ::rmdir(folder_.c_str());  // only while empty: nothing of anyone else's goes
}
