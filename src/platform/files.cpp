#include "platform/files.h"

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

constexpr const char* kFinderInfo = "user.com.apple.FinderInfo";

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
FailureHook& attributeFailureHook() {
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

void setWriteFailureHook(FailureHook hook) {
    std::lock_guard lock(hookMutex());
    failureHook() = std::move(hook);
}

bool writeShouldFail(const fs::path& p) {
    std::lock_guard lock(hookMutex());
    return failureHook() && failureHook()(p);
}

void setReadFailureHook(FailureHook hook) {
    std::lock_guard lock(hookMutex());
    readFailureHook() = std::move(hook);
}

bool readShouldFail(const fs::path& p) {
    std::lock_guard lock(hookMutex());
    return readFailureHook() && readFailureHook()(p);
}

void setAttributeWriteFailureHook(FailureHook hook) {
    std::lock_guard lock(hookMutex());
    attributeFailureHook() = std::move(hook);
}

bool attributeWriteShouldFail(const fs::path& p) {
    std::lock_guard lock(hookMutex());
    return attributeFailureHook() && attributeFailureHook()(p);
}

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
        if (error) *error = ok ? 0 : failure;
        return ok;
    };
    if (f.isNull() || f.isFolder()) return finish(fail(f.isNull() ? ENOENT : EISDIR));
    if (writeShouldFail(f.path())) return finish(fail(EIO));
    fs::path dir = f.path().parent_path();
    if (dir.empty()) return finish(fail(ENOENT));
    std::string tmpl = (dir / ("." + f.name() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return finish(fail(errno));
    const WritePiece write = [fd, &fail](const char* p, size_t left) {
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail(n < 0 ? errno : EIO);
            p += n;
            left -= static_cast<size_t>(n);
        }
        return true;
    };
    bool ok = produce(write);
    if (!ok) fail(0);
    if (ok && ::fsync(fd) != 0) ok = fail(errno);
    // Keep the attributes (type and creator codes) of the file being replaced.
    if (ok) {
        forEachUserAttribute(f.path(), [fd](const char* nm, const char* val, size_t vl) {
            ::fsetxattr(fd, nm, val, vl, 0);
        });
        struct stat st {};
        if (::stat(f.path().c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
        else ::fchmod(fd, 0644);
    }
    if (::close(fd) != 0 && ok) ok = fail(errno);
    if (ok && ::rename(tmpl.c_str(), f.path().c_str()) != 0) ok = fail(errno);
    if (!ok) ::unlink(tmpl.c_str());
    return finish(ok);
}

namespace {

struct ErrorWords {
    int error;
    const char* words;
};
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
};

} // namespace

std::string failureReason(int error) {
    for (const ErrorWords& w : kErrorWords)
        if (w.error == error) return w.words;
    return std::strerror(error);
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
