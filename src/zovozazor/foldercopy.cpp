#include "zovozazor/foldercopy.h"

#include "foundation/abspath.h"
#include "foundation/filehelpers.h"
#include "foundation/folderitemex.h"
#include "foundation/globals.h"
#include "platform/text.h"
#include "platform/yield.h"
#include "shell/app.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <string_view>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace zovozazor::FolderCopy {

namespace {

constexpr const char* kStagingPrefix = "QuilII";
constexpr int kMaxStagingTries = 1000;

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

// Keeps a folder's access and modification times across changes to its
// entries: a rename or a new link touches them, the copy keeps the source's.
class FolderTimes {
public:
    explicit FolderTimes(const fs::path& folder) : folder_(folder) {
        have_ = ::lstat(folder.c_str(), &before_) == 0;
    }
    void restore() const {
        if (!have_) return;
        const struct timespec times[2] = {before_.st_atim, before_.st_mtim};
        ::utimensat(AT_FDCWD, folder_.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

private:
    fs::path folder_;
    struct stat before_ {};
    bool have_ = false;
};

// The place in the copy that a renamed entry, or one inside a renamed
// folder, now has; empty when `place` lies in nothing renamed.
fs::path renamedPlace(const fs::path& place, const std::map<std::string, std::string>& renames) {
    fs::path prefix;
    for (const fs::path& part : place) {
        prefix /= part;
        auto it = renames.find(prefix.generic_string());
        if (it == renames.end()) continue;
        const fs::path rest = place.lexically_relative(prefix);
        return rest == "." ? fs::path(it->second) : fs::path(it->second) / rest;
    }
    return {};
}

// The new target of the link at `link` under `root`: the renamed entry it
// leads to, relative to the link's folder as the old target was; empty
// when it leads to nothing renamed. Absolute links and links that leave the
// copy are left as they are; the target is read as text, links on its way
// are not followed.
fs::path relinkedTarget(const fs::path& root, const fs::path& link, const fs::path& target,
                        const std::map<std::string, std::string>& renames) {
    if (target.empty() || target.is_absolute()) return {};
    const fs::path place = (link.parent_path() / target).lexically_normal().lexically_relative(root);
    if (place.empty() || *place.begin() == "..") return {};
    const fs::path moved = renamedPlace(place, renames);
    if (moved.empty()) return {};
    return (root / moved).lexically_relative(link.parent_path());
}

// Gives the link at `link` the target `target`, keeping its times; on
// failure the old target stays.
bool replaceLink(const fs::path& link, const fs::path& oldTarget, const fs::path& target) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) != 0 || platform::writeShouldFail(link)) return false;
    if (::unlink(link.c_str()) != 0) return false;
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        ::symlink(oldTarget.c_str(), link.c_str());
        return false;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

// Points every relative link the copy made (`links`, under `root`) that
// leads to an entry the walk renamed, or into a renamed folder, at the new
// name. Links keep their times, and folders their modification times; a link
// that cannot be changed is listed in relinkFailures and keeps its target.
void relinkRenamed(const fs::path& root, const std::vector<fs::path>& links,
                   const std::map<std::string, std::string>& renames, Result& result) {
    for (const fs::path& link : links) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(link, ec);
        const fs::path relinked = ec ? fs::path() : relinkedTarget(root, link, target, renames);
        if (relinked.empty()) continue;
        const FolderTimes times(link.parent_path());
        if (!replaceLink(link, target, relinked))
            result.relinkFailures.push_back(link.lexically_relative(root).generic_string());
        times.restore();
    }
}

// The walk's renames, from the old place to the new one.
std::map<std::string, std::string> renameMap(const Result& result) {
    std::map<std::string, std::string> renames;
    for (const Renamed& r : result.renamed) renames[r.from] = r.to;
    return renames;
}

// The documents of `notKept` (source entries whose attributes the copy could
// not keep) whose type the copy can no longer tell: a card or board type
// whose extension the name in the copy (after the walk's `renames`) does not
// end in.
std::vector<std::string> typesLost(const fs::path& source, const std::vector<fs::path>& notKept,
                                   const std::map<std::string, std::string>& renames) {
    std::vector<std::string> lost;
    for (const fs::path& p : notKept) {
        const platform::FolderItem original(p);
        if (!original.isRegularFile()) continue;
        const std::string extension = ExtensionForType(original.macType());
        if (extension.empty()) continue;
        std::string place = p.lexically_relative(source).generic_string();
        if (auto it = renames.find(place); it != renames.end()) place = it->second;
        std::string body, shown;
        Globals::gExtractBodyAndExtn(fs::path(place).filename().string(), body, shown);
        if (!platform::EqualsCI(shown, extension)) lost.push_back(place);
    }
    // Listed in name order, not in the order the folders were read.
    std::sort(lost.begin(), lost.end());
    return lost;
}

// The walk's outcome from what the copy did with the names it chose: the
// entries named (their places in the source and in the copy, "/"-separated),
// boards among them, and those that kept their names.
void takeNames(const fs::path& source, const platform::CopyTreeResult& copied, Result& result) {
    std::string prefix = source.native();
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    const auto place = [&prefix](const fs::path& p) { return p.native().substr(prefix.size()); };
    for (const platform::CopyNamed& n : copied.named) {
        const std::string from = place(n.from);
        const size_t slash = from.rfind('/');
        std::string to = slash == std::string::npos ? n.name : from.substr(0, slash + 1) + n.name;
        if (to == from + ".qmb") result.renamedBoards.push_back(from);
        result.renamed.push_back({from, std::move(to)});
    }
    for (const platform::CopyNamed& n : copied.notNamed)
        (n.error == EEXIST ? result.clashes : result.renameFailures).push_back(place(n.from));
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
    auto stop = [&r](Step step, const fs::path& where, int error = 0) {
        r.step = step;
        r.failedPath = where.string();
        r.error = error;
        return r;
    };

    std::error_code ec;
    const fs::path source = fs::canonical(request.source, ec);
    if (ec || request.source.empty() || !fs::is_directory(source, ec)) return stop(Step::SourceMissing, request.source);

    // The destination's own name is taken as given; its folder with links
    // resolved, so that no route through a link can land inside the source.
    const fs::path asked(request.destination);
    const fs::path name = asked.filename();
    const fs::path folder = fs::canonical(asked.parent_path().empty() ? fs::path(".") : asked.parent_path(), ec);
    if (request.destination.empty() || name.empty() || name == "." || name == "..")
        return stop(Step::NoDestinationFolder, request.destination);
    if (ec || !fs::is_directory(folder, ec)) return stop(Step::NoDestinationFolder, asked.parent_path());
    const fs::path destination = folder / name;
    if (sameOrInside(destination, source)) return stop(Step::InsideSource, destination);
    if (entryExists(destination)) return stop(Step::DestinationTaken, destination);

    const fs::path staging = freeStagingPath(folder, request.started);
    // The extensions are given as the copy makes each document.
    const platform::CopyNaming naming = CopyToCloud2();
    platform::CopyTreeResult copied = platform::copyTree(platform::FolderItem(source), platform::FolderItem(staging),
                                                         request.addExtensions ? &naming : nullptr);
    if (copied.madeTarget) r.stagingFolder = staging.string();
    r.incompleteFile = copied.incompleteLeft.string();
    r.skipped = relativeTo(source, copied.skipped);
    // Where not even the staging folder could be made (a read-only disk, a
    // folder the user may not write), the failure is told by the destination
    // the user chose: the staging name stands for nothing the user can find.
    if (!copied.ok) return stop(Step::Copy, copied.madeTarget ? copied.failedPath : destination, copied.error);

    if (request.addExtensions) takeNames(source, copied, r);
    const std::map<std::string, std::string> renames = renameMap(r);
    if (!renames.empty()) relinkRenamed(staging, copied.links, renames, r);
    r.typesNotKept = typesLost(source, copied.attributesNotKept, renames);

    switch (platform::renameNoReplace(platform::FolderItem(staging), platform::FolderItem(destination))) {
    case platform::RenameResult::Renamed: break;
    case platform::RenameResult::Exists: return stop(Step::DestinationTaken, destination);
    case platform::RenameResult::Failed: return stop(Step::Publish, destination, errno);
    }
    r.stagingFolder.clear();
    r.copy = destination.string();
    return r;
}

platform::CopyNaming CopyToCloud2() {
    platform::CopyNaming naming;
    naming.choose = [](const platform::CopyNaming::Entry& e) -> platform::CopyNaming::Choice {
        platform::Yield();
        if (e.isFolder) {
            const platform::FolderItem folder(e.from);
            if (folder.isVisible()) return {{}, true};
            return {AddExtension(e.name, [&folder] { return folder.macType(); }), false};
        }
        return {AddExtension(e.name,
                             [&e] {
                                 // The type the copy read with the file's
                                 // attributes; without one, as the file
                                 // layer tells it.
                                 if (e.finderInfo.size() >= 4 && e.finderInfo.substr(0, 4) != std::string_view("\0\0\0\0", 4))
                                     return std::string(e.finderInfo.substr(0, 4));
                                 return platform::FolderItem(e.from).macType();
                             }),
                false};
    };
    return naming;
}

std::string ExtensionForType(const std::string& macType) {
    if (macType == "Brd3") return "qmb";
    if (macType == "Crd3") return "qmc";
    return {};
}

std::string AddExtension(const std::string& name, const std::function<std::string()>& macType) {
    std::string body, extension;
    Globals::gExtractBodyAndExtn(name, body, extension);
    if (!extension.empty()) return {};
    // The extension-visible flag is kept nowhere on this system: the added
    // extension's hiding has nothing to set.
    const std::string added = ExtensionForType(macType());
    return added.empty() ? std::string() : name + "." + added;
}

std::string BoardNameAfterCopy(const std::string& boardName, const Result& copy) {
    const std::string place = slashForm(boardName);
    const auto& boards = copy.renamedBoards;
    if (std::find(boards.begin(), boards.end(), place) == boards.end()) return boardName;
    return boardName + ".qmb";
}

RewriteResult CopyToCloud3(const Result& copy, bool addExtensions, bool rewrite) {
    RewriteResult res;
    if (!rewrite || !copy.ok() || !platform::FolderItem(copy.copy).isFolder()) return res;
    auto& s = Globals::gPrefS;
    std::string& docFolder = s[Globals::gPrefS_DocFolder];
    std::string& docFolderPosix = s[Globals::gPrefS_DocFolderPosix];
    std::string& board = s[Globals::gPrefS_BoardName];
    const auto boardAfter = [&](const std::string& name) {
        return addExtensions ? BoardNameAfterCopy(name, copy) : name;
    };
    res.file = shell::App().SavePrefQuil2(copy.copy, boardAfter);
    if (!res.file.written()) {
        res.outcome = Rewrite::Refused;
        return res;
    }
    if (!docFolder.empty()) docFolder = FolderItemEx::gPosixAbs(copy.copy);
    if (!docFolderPosix.empty()) docFolderPosix = copy.copy;
    if (!board.empty()) board = boardAfter(board);
    res.outcome = Rewrite::Written;
    return res;
}

} // namespace zovozazor::FolderCopy
