/*
 * Implements the Mac code lookups and the colon/POSIX path conversion declared in folderitemex.h.
 * Two settings, the boot volume name and an optional mount-list provider, live in function-local
 * statics guarded by one mutex. gAbsPosix and gPosixAbs read the boot name through BootVolumeName.
 * gPosixAbs2 reads MountedVolumePaths, which parses /proc/self/mounts when no provider is set.
 */
#include "foundation/folderitemex.h"

#include <fstream>
#include <mutex>
#include <sstream>

namespace FolderItemEx {

namespace {

constexpr const char* kVolumes = "/Volumes/";
// Must equal the length of kVolumes; gPosixAbs cuts that prefix with it.
constexpr size_t kVolumesLength = 9;

std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}
std::string& bootName() {
    static std::string name = kDefaultBootVolumeName;
    return name;
}
std::function<std::vector<std::string>()>& mountsProvider() {
    static std::function<std::vector<std::string>()> fn;
    return fn;
}

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

std::string replaceAll(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

// The mount list escapes blanks, tabs, new lines and backslashes as \ooo.
std::string unescapeMountField(const std::string& s) {
    // The first digit is limited to 0 to 3, so the largest escape, \377, still fits a byte (255).
    auto octal = [](char c, char hi) { return c >= '0' && c <= hi; };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The three digits must all lie inside the string; a backslash without them is copied as
        // it stands.
        if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1], '3') &&
            octal(s[i + 2], '7') && octal(s[i + 3], '7')) {
            // Example: "my\040disk" becomes "my disk".
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

std::vector<std::string> systemMountPoints() {
    std::vector<std::string> out;
    std::ifstream in("/proc/self/mounts");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        // The mount point is each line's second blank-separated field; shorter lines are skipped,
        // and an unreadable file gives an empty list.
        if (fields >> device >> mountPoint) out.push_back(unescapeMountField(mountPoint));
    }
    return out;
}

// Field n (1-based) of s split at every occurrence of sep; "" when s has
// fewer fields.
std::string nthField(const std::string& s, const std::string& sep, int n) {
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        // Example: nthField("/Volumes/Ext", "/Volumes/", 2) gives "Ext"; field 1 is the empty text
        // before the separator.
        size_t at = s.find(sep, start);
        if (at == std::string::npos) return {};
        start = at + sep.size();
    }
    size_t end = s.find(sep, start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

std::string BootVolumeName() {
    std::lock_guard lock(settingsMutex());
    return bootName();
}

void SetBootVolumeName(const std::string& name) {
    std::lock_guard lock(settingsMutex());
    // An empty name restores the default, so the boot name is never empty.
    bootName() = name.empty() ? kDefaultBootVolumeName : name;
}

std::vector<std::string> MountedVolumePaths() {
    std::function<std::vector<std::string>()> provider;
    {
        std::lock_guard lock(settingsMutex());
        // The provider is copied under the lock and called after it is released, so a provider may
        // call these settings functions without deadlocking.
        provider = mountsProvider();
    }
    return provider ? provider() : systemMountPoints();
}

void SetMountedVolumesProvider(std::function<std::vector<std::string>()> provider) {
    std::lock_guard lock(settingsMutex());
    mountsProvider() = std::move(provider);
}

std::string gGetCreator(const platform::FolderItem& f) {
    if (!f.exists()) return {};
    return f.macCreator();
}

std::string gGetType(const platform::FolderItem& f) {
    // The existence check comes first, so a missing item gives "" without asking for its type.
    if (!f.exists() || f.isFolder()) return {};
    return f.macType();
}

std::string gAbsPosix(const std::string& colonPath) {
    if (colonPath.empty()) return {};
    // Before the boot prefix is stripped, the path reads "/Volumes/" followed by the colon path
    // with every colon made a slash.
    std::string n = platform::FolderItem(kVolumes + replaceAll(colonPath, ':', '/')).nativePath();
    // Only a whole volume name counts: "HD2:" does not lie on a boot volume
    // named "HD".
    std::string boot = kVolumes + BootVolumeName();
    if (startsWith(n, boot) && (n.size() == boot.size() || n[boot.size()] == '/')) {
        n.erase(0, boot.size());
        // A colon path naming only the boot volume ends up as the root.
        if (n.empty()) n = "/";
    }
    return n;
}

std::string gPosixAbs(const std::string& posixPath) {
    if (posixPath.empty()) return {};
    std::string result;
    if (!startsWith(posixPath, kVolumes)) {
        // A relative path gets a leading slash: "Users/me" becomes "Macintosh HD:Users:me" with
        // the default boot name.
        std::string path = posixPath.front() == '/' ? posixPath : "/" + posixPath;
        result = BootVolumeName() + replaceAll(path, '/', ':');
    } else {
        // Example: "/Volumes/Ext/a/b" gives rest "Ext/a/b", volume "Ext" and the result
        // gPosixAbs2("Ext") + ":a:b".
        std::string rest = posixPath.substr(kVolumesLength);
        size_t slash = rest.find('/');
        result = gPosixAbs2(rest.substr(0, slash));
        if (slash != std::string::npos) result += replaceAll(rest.substr(slash), '/', ':');
    }
    // The folder test uses the POSIX path, and a trailing colon is added only when none is there.
    if (platform::FolderItem(posixPath).isFolder() && (result.empty() || result.back() != ':')) result += ':';
    return result;
}

std::string gPosixAbs2(const std::string& volumeName) {
    if (volumeName.empty()) return volumeName;
    for (const std::string& path : MountedVolumePaths()) {
        // This is a substring test, not a name comparison; the first matching mount point in list
        // order wins.
        if (path.find(volumeName) == std::string::npos) continue;
        if (path.find("Data") == std::string::npos && path.find("データ") == std::string::npos) continue;
        // The name runs from the first "/Volumes/" to the next one or to the end: "/Volumes/Ext
        // Data" gives "Ext Data".
        std::string name = nthField(path, kVolumes, 2);
        // A data volume mounted outside any "/Volumes/" folder names nothing:
        // the volume keeps its own name.
        return name.empty() ? volumeName : name;
    }
    return volumeName;
}

} // namespace FolderItemEx
