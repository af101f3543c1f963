/*
 * Converts paths between POSIX and colon form, placing the boot volume name in front, and converts
 * Shift-JIS text to UTF-8.
 */
#include "shell/prefconvert.h"

#include "foundation/textenco.h"

namespace shell {

namespace {
constexpr const char* kBootVolume = "Macintosh HD";
constexpr const char* kVolumes = "/Volumes/";
}

std::string PosixToColonPath(const std::string& posix) {
    if (posix.empty()) return {};
    // 9 is the length of kVolumes, so "/Volumes/Data/a" becomes "Data:a", while "/Users/x" gets
    // kBootVolume in front and becomes kBootVolume followed by ":Users:x".
    std::string s = posix.rfind(kVolumes, 0) == 0 ? posix.substr(9) : std::string(kBootVolume) + posix;
    for (char& c : s)
        if (c == '/') c = ':';
    return s;
}

std::string ColonToPosixPath(const std::string& colon) {
    if (colon.empty()) return {};
    std::string s = colon;
    for (char& c : s)
        if (c == ':') c = '/';
    s = kVolumes + s;
    const std::string boot = std::string(kVolumes) + kBootVolume;
    // The reverse: "Data:a" gives "/Volumes/Data/a", and a path that starts with kBootVolume loses
    // "/Volumes/" and the volume name, leaving "/Users/x".
    if (s.rfind(boot, 0) == 0) s = s.substr(boot.size());
    return s;
}

std::string ShiftJisToUtf8(const std::string& sjis) { return TextEnco::gEncText(sjis, "Shift-JIS", "UTF-8"); }

} // namespace shell
