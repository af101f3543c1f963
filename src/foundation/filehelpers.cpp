/*
 * Implements the name, line-end, folder-deletion and colour helpers declared in filehelpers.h.
 * gFileMatch first compares Mac codes read through FolderItemEx and then falls back to the
 * extension from gExtractBodyAndExtn. Folder deletion lists entries through platform::FolderItem
 * and removes them with std::filesystem. Long loops call platform::Yield for each item or
 * character.
 */
#include "foundation/filehelpers.h"

#include "foundation/folderitemex.h"
#include "platform/text.h"
#include "platform/yield.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace Globals {

void gExtractBodyAndExtn(const std::string& name, std::string& body, std::string& extension) {
    body = name;
    extension.clear();
    // Only the last dot splits: "a.b.c" gives body "a.b" and extension "c".
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return;
    std::string last = name.substr(dot + 1);
    // "report.2024" and "notes." keep the whole name as body with an empty extension.
    if (last.empty() || gChkNumber(last)) return;
    body = name.substr(0, dot);
    extension = last;
}

bool gChkNumber(const std::string& text) {
    for (char c : text) {
        platform::Yield();
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string gExtractExtention(const platform::FolderItem& f) { return f.extension(); }

std::string gExtractExtentionAlt(const platform::FolderItem& f, const std::string& fallback) {
    return f.isNull() ? fallback : gExtractExtention(f);
}

bool gFileMatch(const platform::FolderItem& f, const std::string& creator, const std::string& type) {
    // "any" is answered before the file is looked at, so even a missing file matches.
    if (platform::EqualsCI(type, "any")) return true;
    if (platform::EqualsCI(FolderItemEx::gGetCreator(f), creator) &&
        platform::EqualsCI(FolderItemEx::gGetType(f), type))
        return true;
    std::string body, extension;
    gExtractBodyAndExtn(f.name(), body, extension);
    // Without an extension the fallback cannot match.
    if (extension.empty()) return false;
    if (platform::EqualsCI(type, "Brd3")) return platform::EqualsCI(extension, "qmb");
    if (platform::EqualsCI(type, "Crd3")) return platform::EqualsCI(extension, "qmc");
    return false;
}

int64_t gUnifyCRLF(const std::string& text, std::string& out) {
    out = text;
    int64_t code = kLineEndsUnchanged;
    // Example: "a\r\nb\rc" becomes "a\nb\rc" here with code 3, then "a\nb\nc" below with code 4.
    if (text.find("\r\n") != std::string::npos) {
        std::string s;
        s.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // Drops the CR of each pair and keeps its LF.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            s.push_back(text[i]);
        }
        out = std::move(s);
        code = kLineEndsFromCRLF;
    }
    // Whatever CRs remain are lone ones, a trailing CR among them.
    if (out.find('\r') != std::string::npos) {
        std::replace(out.begin(), out.end(), '\r', '\n');
        code = kLineEndsFromCR;
    }
    return code;
}

namespace {

// Removes one file, link or empty folder; 0 or the error code.
int64_t removeItem(const fs::path& p) {
    // When platform::writeShouldFail reports the path, EACCES is answered and nothing is removed.
    if (platform::writeShouldFail(p)) return EACCES;
    std::error_code ec;
    fs::remove(p, ec);
    return ec ? (ec.value() ? ec.value() : EIO) : 0;
}

int64_t deleteFolderTree(const platform::FolderItem& folder, bool continueAfterErrors) {
    std::vector<platform::FolderItem> plain, folders;
    for (const platform::FolderItem& item : folder.entries()) {
        platform::Yield();
        std::error_code ec;
        // symlink_status classifies a link by itself, so a link to a folder goes into plain and is
        // removed as a link. Entries whose status cannot be read are skipped and stay, so removing
        // their folder afterwards fails.
        fs::file_status st = fs::symlink_status(item.path(), ec);
        if (ec) continue;
        (fs::is_directory(st) ? folders : plain).push_back(item);
    }
    int64_t firstError = 0;
    // Only the first error is kept; the result tells the loop to stop when errors should not be
    // passed over.
    auto note = [&](int64_t code) {
        if (code != 0 && firstError == 0) firstError = code;
        return code != 0 && !continueAfterErrors;
    };
    for (const platform::FolderItem& item : plain) {
        platform::Yield();
        int64_t code = removeItem(item.path());
        if (note(code)) return code;
    }
    for (const platform::FolderItem& sub : folders) {
        platform::Yield();
        int64_t code = deleteFolderTree(sub, continueAfterErrors);
        if (note(code)) return code;
    }
    // A folder whose contents did not all go is kept, and its error passes upward, so every folder
    // above it stays too.
    if (firstError != 0) return firstError;
    return removeItem(folder.path());
}

} // namespace

int64_t gDeleteEntireFolder(const platform::FolderItem& folder, bool continueAfterErrors) {
    // A null reference or a missing folder counts as already deleted.
    if (folder.isNull() || !folder.exists()) return 0;
    std::error_code ec;
    fs::file_status st = fs::symlink_status(folder.path(), ec);
    if (ec) return 0;
    // A link is deleted as the link; its target is never entered.
    if (!fs::is_directory(st)) return removeItem(folder.path());
    return deleteFolderTree(folder, continueAfterErrors);
}

RGBColor gClrItoC(int64_t n) {
    // Example: 0x123456 gives red 0x12, green 0x34, blue 0x56. Division truncates toward zero, so
    // -1 gives blue -1, which is clamped to 0, and 0x1000000 gives red 256, which is clamped to
    // 255.
    int64_t red = n / 65536;
    int64_t green = (n - red * 65536) / 256;
    int64_t blue = n - red * 65536 - green * 256;
    auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 255)); };
    return RGBColor{clamp(red), clamp(green), clamp(blue)};
}

} // namespace Globals
