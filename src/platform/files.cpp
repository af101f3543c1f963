/*
 * Wraps a path as a FolderItem and answers questions about the item there through POSIX and
 * std::filesystem calls: its kind, name parts, dates, listings, and the type and creator codes
 * kept in a Finder-info extended attribute. It also finds the user's and the program's folders
 * from environment variables and /proc, reads files, makes unnamed files for a save, turns error
 * numbers into words for the user, and checks whether a folder or file may be written. Every hook
 * and override sits in a function-local static and is set and asked under one shared mutex, so
 * simulated failures can be checked before each real disk call.
 */
#include "platform/files.h"

#include "platform/filesinternal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The extended attribute that holds a Finder-info block: its first four bytes are the type code
// and the next four the creator code.
constexpr const char* kFinderInfo = "user.com.apple.FinderInfo";

// One lock guards every hook and override below, so a hook runs with it held and must not set or
// ask another hook, or it would deadlock on this non-recursive mutex.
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
FailureHook& replaceRefusalHook() {
    static FailureHook fn;
    return fn;
}
std::string& bundleOverride() {
    static std::string s;
    return s;
}

// Seconds and nanoseconds are summed and then cut to the system clock's resolution; for example, 2
// s and 5 ns give 2000000005 ns before that cut.
std::chrono::system_clock::time_point fromTimespec(int64_t sec, int64_t nsec) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(sec) + std::chrono::nanoseconds(nsec)));
}

// The attribute is read as raw bytes. Fewer than 8 bytes leaves no full type and creator, so it
// reads as absent. A value longer than 32 bytes makes getxattr fail with ERANGE, which also reads
// as absent.
std::optional<std::string> finderInfo(const char* p) {
    char buf[32];
    ssize_t n = ::getxattr(p, kFinderInfo, buf, sizeof buf);
    if (n < 8) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

// Calls fn(name, value) for each user.* extended attribute of a file.
template <class Fn>
void forEachUserAttribute(const fs::path& p, Fn fn) {
    // Links are followed. If the list of names is longer than 4096 bytes, listxattr fails and
    // nothing is visited. A value longer than 4096 bytes fails its getxattr and is skipped.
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

// A set, non-empty variable is used as it stands, even a relative one. Otherwise the fallback goes
// under Home(); for example, with XDG_DATA_HOME unset and HOME=/home/u, ApplicationSupport is
// /home/u/.local/share.
FolderItem envFolder(const char* var, const char* fallbackUnderHome) {
    const char* v = std::getenv(var);
    if (v && *v) return FolderItem(std::string(v));
    return FolderItem(SpecialFolder::Home().path() / fallbackUnderHome);
}

} // namespace

bool FolderItem::exists() const {
    if (isNull()) return false;
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(path_, ec)) && !ec;
}

bool FolderItem::isFolder() const {
    if (isNull()) return false;
    std::error_code ec;
    // Unlike exists, this follows links: a link to a folder counts as a folder.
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

// Dot-files are hidden whatever their attribute says. lgetxattr reads the link itself, not its
// target.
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
    // Any name that could step out of this folder or into a deeper one gives a null item, so a
    // non-null child always lies directly inside this folder.
    if (isNull() || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return FolderItem();
    return FolderItem(path_ / name);
}

FolderItem FolderItem::parent() const {
    if (isNull()) return FolderItem();
    fs::path p = path_;
    // For example, "/a/b/" and "/a/b" both give "/a". "/" and a bare relative name like "x" have
    // no parent and give a null item.
    if (!p.has_filename()) p = p.parent_path();  // trailing slash
    fs::path par = p.parent_path();
    if (par.empty() || par == p) return FolderItem();
    return FolderItem(par);
}

std::string FolderItem::name() const {
    fs::path p = path_;
    // The same trailing-slash step as parent, so "/a/b/" names "b".
    if (!p.has_filename()) p = p.parent_path();
    return p.filename().string();
}

std::string FolderItem::extension() const {
    std::string n = name();
    size_t dot = n.rfind('.');
    // The dot at index 0 marks a hidden name, not an extension: ".profile" gives "" and
    // "archive.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0) return {};
    return n.substr(dot + 1);
}

std::vector<FolderItem> FolderItem::entries() const {
    std::vector<FolderItem> out;
    if (!isFolder()) return out;
    // Each name is taken once: the sort compares the kept names.
    std::vector<std::pair<std::string, fs::path>> named;
    std::error_code ec;
    // An error while reading the folder ends the walk early. What was gathered up to then is still
    // sorted and returned.
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
        named.emplace_back(it->path().filename().string(), it->path());
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(named.size());
    for (auto& entry : named) out.emplace_back(std::move(entry.second));
    return out;
}

int64_t FolderItem::length() const {
    std::error_code ec;
    // file_size follows links. A folder, a missing item or another error gives -1.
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
    // Without a birth time, because statx is absent at build time or the file system gives none,
    // the modification date stands in.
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
    // Created falls back to modified here as well, so callers always get a value.
    s.created = (sx.stx_mask & STATX_BTIME) ? fromTimespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : s.modified;
    // length is filled only for plain files. For other kinds it keeps Status's own default.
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
        // An entry removed between readdir and this call gets no status, but it still appears in
        // the list. Links are described, not followed.
        entry.status = statusAt(fd, name.c_str(), false);
        // The path is built before the name is moved into the entry. Reversing these two lines
        // would leave the path ending in an empty name.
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
    // Four zero bytes count as no code. Only a missing type falls back to the extension hook; the
    // creator has none.
    if (type == std::string(4, '\0')) type.clear();
    if (creator == std::string(4, '\0')) creator.clear();
    if (type.empty()) {
        std::lock_guard lock(hookMutex());
        if (typeFallback()) type = typeFallback()(extension);
    }
    return {type, creator};
}

std::string FolderItem::macType() const { return macTypeAndCreator().first; }

// Unlike macType, this never asks the extension fallback.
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
    // Bytes already in the attribute past the first eight are kept. A code shorter than four
    // characters is padded with spaces and a longer one is cut: type "TX" is stored as "TX  ".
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
    // An unset or empty HOME gives "/", so every folder derived from Home stays absolute.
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
    // /proc/self/exe resolves to the running binary. Without /proc this gives a null item, and
    // BundleContents then gives null too.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return FolderItem();
    return FolderItem(exe.parent_path());
}

FolderItem BundleContents() {
    {
        std::lock_guard lock(hookMutex());
        if (!bundleOverride().empty()) return FolderItem(bundleOverride());
    }
    // For example, a binary at /opt/app/bin/app gives /opt/app as the bundle's contents.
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
// The hook is called with the lock held, so setting it from another thread waits until this call
// returns.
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

// A non-zero number from the error hook wins. Otherwise a true from the plain read-failure hook
// stands for EIO.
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

void setReplaceRefusalHook(FailureHook hook) { setHook(replaceRefusalHook(), std::move(hook)); }
bool replaceShouldBeRefused(const fs::path& p) { return hookAnswers(replaceRefusalHook(), p); }

std::optional<std::string> readFile(const FolderItem& f, std::size_t maxBytes) {
    if (f.isNull() || f.isFolder()) return std::nullopt;
    if (readShouldFail(f.path())) return std::nullopt;
    std::ifstream in(f.path(), std::ios::binary);
    if (!in) return std::nullopt;
    // Read a block at a time: character by character a large file takes
    // seconds.
    std::string data;
    char block[64 * 1024];
    // read fails on the last, short block, but gcount still holds its bytes, so they are appended.
    // For example, maxBytes 100000 reads 65536 bytes and then 34464 bytes, and then the loop
    // stops.
    while (data.size() < maxBytes &&
           (in.read(block, static_cast<std::streamsize>(std::min(sizeof block, maxBytes - data.size()))) ||
            in.gcount() > 0))
        data.append(block, size_t(in.gcount()));
    // Only a real I/O error fails the read. Reaching end of file or the cap returns the data read
    // so far.
    if (in.bad()) return std::nullopt;
    return data;
}

int readFailure(const FolderItem& f) {
    if (f.isNull()) return ENOENT;
    if (const int simulated = simulatedReadError(f.path())) return simulated;
    struct stat st {};
    if (::stat(f.path().c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // Pipes, devices and sockets are not opened, so probing them never blocks or consumes data.
    // They report 0.
    if (!S_ISREG(st.st_mode)) return 0;
    const int fd = ::open(f.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    char byte = 0;
    // Reading one byte brings out errors that open alone does not, such as EIO. An empty file
    // reads 0 bytes and reports 0.
    const int error = ::pread(fd, &byte, 1, 0) < 0 ? errno : 0;
    ::close(fd);
    return error;
}

bool UnnamedFile::make(const FolderItem& folder, const std::string& data, int* error) {
    // Any earlier file is closed, and unlinked if named, so one UnnamedFile holds at most one
    // file.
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
    // The hook is asked with a fresh temporary name in the folder, because the file about to be
    // made has no path of its own yet.
    if (writeShouldFail(folder.path() / detail::temporaryName())) return fail(EIO);
    const int dirFd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return fail(errno);
    detail::FdCloser dirCloser(dirFd);
    std::string name;
    fd_ = detail::createUnnamed(dirFd, 0600);
    // Only where the file system refuses nameless files does the file get a temporary name
    // instead.
    if (fd_ < 0 && errno == EOPNOTSUPP) fd_ = detail::createNamedTemporary(dirFd, name, 0600);
    if (fd_ < 0) return fail(errno);
    // A named file is kept under its name only when no /proc descriptor path can reach it. reset
    // then unlinks that name.
    const bool keepsName = !name.empty() && !detail::procFdAvailable();
    if (keepsName) {
        named_ = folder.child(name);
        file_ = named_;
    } else {
        // A name the file system had to give goes at once: the descriptor
        // keeps the file.
        if (!name.empty()) ::unlinkat(dirFd, name.c_str(), 0);
        file_ = FolderItem(detail::procFdPath(fd_));
    }
    return finish(detail::writeAll(fd_, data.data(), data.size(), failure));
}

void UnnamedFile::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!named_.isNull()) ::unlink(named_.path().c_str());
    named_ = {};
    file_ = {};
}

namespace {

// Pairs an error number with the words shown to the user for it. The table is searched in order,
// so the first entry for a number wins.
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

// kNoteNotWritten is a flag bit joined to the underlying error. It is stripped and the rest is
// described after a sentence that names the notes folder. A number not in the table falls back to
// strerror.
std::string failureReason(int error) {
    if ((error & kNoteNotWritten) != 0)
        return "保存の記録をフォルダ「" + saveNotesFolder().nativePath() + "」に書き込めません：" +
               failureReason(error & ~kNoteNotWritten);
    for (const ErrorWords& w : kErrorWords)
        if (w.error == error) return w.words;
    return std::strerror(error);
}

// 0 gives an empty string, so the result can be appended to a message unconditionally.
std::string failureNote(int error) { return error != 0 ? "（" + failureReason(error) + "）" : std::string(); }

std::optional<FileStamp> fileStamp(const FolderItem& f) {
    struct stat st {};
    // stat follows links, so the stamp describes the linked file. Only plain files get one.
    if (f.isNull() || ::stat(f.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // The modification time is held in nanoseconds: 2 s and 5 ns give 2000000005.
    return FileStamp{st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FolderItem newFileFolder(const FolderItem& f) {
    int cause = 0;
    // When saveTarget resolves the path, the folder is that target's folder. Otherwise it is f's
    // own folder, and the cause is discarded.
    const std::optional<fs::path> target = detail::saveTarget(f.path(), cause);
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
    // If a is not a plain file the answer is false, even when b is the same non-plain item.
    return ia && ia == plainFileIdentity(b);
}

namespace {
RefusalHook& refusalHook() {
    static RefusalHook hook;
    return hook;
}
} // namespace

void setNewFileRefusalHook(RefusalHook hook) { setHook(refusalHook(), std::move(hook)); }

int simulatedNewFileRefusal(const fs::path& folder) {
    std::lock_guard lock(hookMutex());
    return refusalHook() ? refusalHook()(folder) : 0;
}

int newFileRefusal(const FolderItem& folder) {
    {
        std::lock_guard lock(hookMutex());
        // A set hook decides alone: none of the real checks below run.
        if (refusalHook()) return refusalHook()(folder.path());
    }
    if (folder.isNull()) return ENOENT;
    struct stat st {};
    if (::stat(folder.path().c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // W_OK and X_OK: a new entry needs both. The superuser is granted them
    // anyway, but a read-only file system still refuses.
    if (::access(folder.path().c_str(), W_OK | X_OK) != 0) return errno;
    // access grants the superuser any write, so a folder with no write bit at all is still treated
    // as refused for root.
    if (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    return 0;
}

bool userMayWrite(const FolderItem& f) {
    struct stat st {};
    if (f.isNull() || ::stat(f.path().c_str(), &st) != 0) return false;
    // For root, a write bit set anywhere in the mode is taken as permission. For other users,
    // access also answers false on a read-only mount.
    if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::access(f.path().c_str(), W_OK) == 0;
}

bool deleteTree(const FolderItem& f) {
    if (f.isNull()) return false;
    if (writeShouldFail(f.path())) return false;
    std::error_code ec;
    // Links are removed themselves and never followed into.
    auto st = fs::symlink_status(f.path(), ec);
    if (ec || !fs::exists(st)) return false;
    if (fs::is_directory(st)) {
        // Items are deleted depth first. The first failure stops the walk and leaves the remaining
        // items in place.
        for (const FolderItem& e : f.entries())
            if (!deleteTree(e)) return false;
    }
    return fs::remove(f.path(), ec) && !ec;
}

bool copyFileWithAttributes(const FolderItem& from, const FolderItem& to) {
    if (from.isNull() || to.isNull()) return false;
    if (writeShouldFail(to.path())) return false;
    std::error_code ec;
    // An existing target is overwritten. Contents follow links, as copy_file does.
    fs::copy_file(from.path(), to.path(), fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // Each user.* attribute is copied one by one. A failed setxattr is ignored, so true means the
    // contents were copied, not every attribute.
    forEachUserAttribute(from.path(), [&to](const char* nm, const char* val, size_t vl) {
        ::setxattr(to.path().c_str(), nm, val, vl, 0);
    });
    return true;
}

} // namespace platform
