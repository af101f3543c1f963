#include "zovozazor/foldercopy.h"

#include "foundation/abspath.h"
#include "foundation/filehelpers.h"
#include "foundation/folderitemex.h"
#include "foundation/globals.h"
#include "platform/yield.h"
#include "shell/app.h"
#include "shell/prefrecords.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace zovozazor::FolderCopy {

namespace {

constexpr const char* kStagingPrefix = "QuilII";
constexpr int kMaxStagingTries = 1000;

std::string joinRelative(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Whether `p` is the folder `outer` or lies inside it: `p` and each folder
// above it compared with `outer` by device and inode, so that neither links
// nor a second mount of the same folder hide it.
bool sameOrInside(fs::path p, const fs::path& outer) {
    struct stat o {};
    if (::stat(outer.c_str(), &o) != 0) return false;
    for (;;) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && st.st_dev == o.st_dev && st.st_ino == o.st_ino) return true;
        const fs::path up = p.parent_path();
        if (up.empty() || up == p) return false;
        p = up;
    }
}

bool entryExists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 || errno != ENOENT;
}

// A free staging folder name in `folder`: the time stamp, then with "-2",
// "-3", ... when copies meet in one second or an old one stayed behind.
fs::path freeStagingPath(const fs::path& folder, std::chrono::system_clock::time_point t) {
    const std::string base = StagingName(t);
    fs::path p = folder / base;
    for (int n = 2; entryExists(p) && n <= kMaxStagingTries; ++n) p = folder / (base + "-" + std::to_string(n));
    return p;
}

std::vector<std::string> relativeTo(const fs::path& root, const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) out.push_back(p.lexically_relative(root).generic_string());
    return out;
}

std::string slashForm(std::string s) {
    std::replace(s.begin(), s.end(), ':', '/');
    return s;
}

} // namespace

std::string StagingName(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local {};
    ::localtime_r(&secs, &local);
    return kStagingPrefix + Globals::gExtractionFolderName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                            local.tm_hour, local.tm_min, local.tm_sec);
}

Result CopyToCloud1(const Request& request) {
    Result r;
    auto stop = [&r](Step step, const fs::path& where, std::string reason) {
        r.step = step;
        r.failedPath = where.string();
        r.reason = std::move(reason);
        return r;
    };

    std::error_code ec;
    const fs::path source = fs::canonical(request.source, ec);
    if (ec || request.source.empty() || !fs::is_directory(source, ec))
        return stop(Step::SourceMissing, request.source, std::strerror(ENOENT));

    // The destination's own name is taken as given; its folder with links
    // resolved, so that no route through a link can land inside the source.
    const fs::path asked(request.destination);
    const fs::path name = asked.filename();
    const fs::path folder = fs::canonical(asked.parent_path().empty() ? fs::path(".") : asked.parent_path(), ec);
    if (request.destination.empty() || name.empty() || name == "." || name == "..")
        return stop(Step::NoDestinationFolder, request.destination, std::strerror(EINVAL));
    if (ec || !fs::is_directory(folder, ec))
        return stop(Step::NoDestinationFolder, asked.parent_path(), std::strerror(ENOTDIR));
    const fs::path destination = folder / name;
    if (sameOrInside(destination, source)) return stop(Step::InsideSource, destination, std::strerror(EINVAL));
    if (entryExists(destination)) return stop(Step::DestinationTaken, destination, std::strerror(EEXIST));

    const fs::path staging = freeStagingPath(folder, request.started);
    platform::CopyTreeResult copied = platform::copyTree(platform::FolderItem(source), platform::FolderItem(staging));
    if (copied.madeTarget) r.stagingFolder = staging.string();
    r.skipped = relativeTo(source, copied.skipped);
    if (!copied.ok) return stop(Step::Copy, copied.failedPath, copied.reason);

    if (request.addExtensions) CopyToCloud2(platform::FolderItem(staging), "", r);

    switch (platform::renameNoReplace(platform::FolderItem(staging), platform::FolderItem(destination))) {
    case platform::RenameResult::Renamed: break;
    case platform::RenameResult::Exists: return stop(Step::DestinationTaken, destination, std::strerror(EEXIST));
    case platform::RenameResult::Failed: return stop(Step::Publish, destination, std::strerror(errno));
    }
    r.stagingFolder.clear();
    r.copy = destination.string();
    return r;
}

void CopyToCloud2(const platform::FolderItem& folder, const std::string& relative, Result& result) {
    struct stat before {};
    const bool haveTimes = ::lstat(folder.path().c_str(), &before) == 0;
    // One listing before any rename: a renamed entry is neither met again
    // nor makes another one be skipped.
    const std::vector<platform::FolderItem> entries = folder.entries();
    bool renamedHere = false;
    for (const platform::FolderItem& e : entries) {
        // Links are neither followed nor renamed: the walk stays inside the copy.
        if (e.isLink()) continue;
        const std::string rel = joinRelative(relative, e.name());
        if (e.isFolder() && e.isVisible()) {
            CopyToCloud2(e, rel, result);
            continue;
        }
        std::string body, extension;
        Globals::gExtractBodyAndExtn(e.name(), body, extension);
        if (extension.empty()) renamedHere |= AddExtension(e, rel, result);
        platform::Yield();
    }
    // A rename touches the folder's modification time; the copy keeps the source's.
    if (renamedHere && haveTimes) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, folder.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

std::string ExtensionForType(const std::string& macType) {
    if (macType == "Brd3") return "qmb";
    if (macType == "Crd3") return "qmc";
    return {};
}

bool AddExtension(const platform::FolderItem& file, const std::string& relative, Result& result) {
    const std::string extension = ExtensionForType(file.macType());
    if (extension.empty()) return false;
    // The extension-visible flag is kept nowhere on this system: the added
    // extension's hiding has nothing to set.
    switch (AddExtension2(file, extension)) {
    case platform::RenameResult::Renamed:
        result.renamed.push_back(relative + "." + extension);
        if (extension == "qmb") result.renamedBoards.push_back(relative);
        return true;
    case platform::RenameResult::Exists: result.clashes.push_back(relative); return false;
    case platform::RenameResult::Failed: result.renameFailures.push_back(relative); return false;
    }
    return false;
}

platform::RenameResult AddExtension2(const platform::FolderItem& file, const std::string& extension) {
    const platform::FolderItem renamed = file.parent().child(file.name() + "." + extension);
    if (renamed.isNull()) return platform::RenameResult::Failed;
    return platform::renameNoReplace(file, renamed);
}

std::string BoardNameAfterCopy(const std::string& boardName, const Result& copy) {
    const std::string place = slashForm(boardName);
    const auto& boards = copy.renamedBoards;
    if (std::find(boards.begin(), boards.end(), place) == boards.end()) return boardName;
    return boardName + ".qmb";
}

Rewrite CopyToCloud3(const Result& copy, bool addExtensions, bool rewrite) {
    if (!rewrite || !copy.ok() || !platform::FolderItem(copy.copy).isFolder()) return Rewrite::NotAsked;
    auto& s = Globals::gPrefS;
    std::string& docFolder = s[Globals::gPrefS_DocFolder];
    std::string& docFolderPosix = s[Globals::gPrefS_DocFolderPosix];
    std::string& board = s[Globals::gPrefS_BoardName];
    if (!docFolder.empty()) docFolder = FolderItemEx::gPosixAbs(copy.copy);
    if (!docFolderPosix.empty()) docFolderPosix = copy.copy;
    if (addExtensions && !board.empty()) board = BoardNameAfterCopy(board, copy);
    if (!shell::PrefFolder().isFolder()) return Rewrite::NoPreferenceFolder;
    return shell::App().SavePrefQuil2() ? Rewrite::Written : Rewrite::Refused;
}

} // namespace zovozazor::FolderCopy
