#include "foundation/abspath.h"

#include "platform/process.h"
#include "platform/prompts.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace Globals {

namespace {

AbsPathResolver& resolver() {
    static AbsPathResolver r;
    return r;
}

HelperToolMessageScope*& currentScope() {
    static HelperToolMessageScope* s = nullptr;
    return s;
}

// The tool's output as a native path: one final line end dropped, then the
// path must be absolute and its folder must exist.
std::string pathFromToolOutput(std::string out) {
    if (!out.empty() && out.back() == '\n') out.pop_back();
    if (!out.empty() && out.back() == '\r') out.pop_back();
    if (out.empty() || out.front() != '/' || out.find('\0') != std::string::npos) return {};
    std::string p = std::filesystem::path(out).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    platform::FolderItem item(p);
    if (!item.exists() && !item.parent().isFolder()) return {};
    return p;
}

} // namespace

HelperToolMessageScope::HelperToolMessageScope() : outer_(currentScope()) {
    if (!outer_) currentScope() = this;
}

HelperToolMessageScope::~HelperToolMessageScope() {
    if (currentScope() == this) currentScope() = nullptr;
}

void showHelperToolMessage(const std::string& text) {
    if (HelperToolMessageScope* scope = currentScope()) {
        if (!scope->shown_.insert(text).second) return;
    }
    platform::prompts().messageBox(text);
}

void setAbsPathResolver(AbsPathResolver r) { resolver() = std::move(r); }

std::string gHexOfData(const std::string& data) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(data.size() * 2);
    for (unsigned char c : data) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string gExtractionFolderName(int year, int month, int day, int hour, int minute, int second) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    return buf;
}

platform::FolderItem gHelperTool(const std::string& name) {
    platform::FolderItem contents = platform::BundleContents();
    if (contents.isNull()) return {};
    platform::FolderItem inBundle = contents.child("Applications").child(name);
    if (inBundle.exists()) return inBundle;
    // Contents -> the bundle -> the folder holding the bundle.
    platform::FolderItem beside = contents.parent().parent().child(name);
    if (beside.exists()) return beside;
    return {};
}

std::string gAbsPath_ex(const std::string& data) {
    if (data.empty()) return {};
    if (resolver()) return resolver()(data);

    platform::FolderItem tool = gHelperTool("absCommand");
    if (tool.isNull()) {
        showHelperToolMessage("not found.");
        return {};
    }
    platform::ProcessResult r =
        platform::runProcess(tool.nativePath(), {gHexOfData(data), std::to_string(data.size())});
    // A tool that could not start, ran too long or crashed counts as exit code -1.
    int code = r.started && !r.timedOut ? r.exitCode : -1;
    if (code != 0) {
        showHelperToolMessage("Error code: " + std::to_string(code));
        return {};
    }
    return pathFromToolOutput(r.stdOut);
}

platform::FolderItem gGetResourceFork(const platform::FolderItem& file, const std::string& type) {
    platform::FolderItem tool = gHelperTool("rsrcCommand");
    if (tool.isNull()) return {};

    // The date and time keep the name readable; the random tail that
    // mkdtemp fills in makes it one no one can prepare ahead. mkdtemp makes
    // the folder anew (never taking one that exists) and private (0700).
    QDateTime now = QDateTime::currentDateTime();
    QDate d = now.date();
    QTime t = now.time();
    const std::string name =
        gExtractionFolderName(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()) + ".XXXXXX";
    std::string path = (platform::SpecialFolder::Temporary().path() / name).string();
    if (!::mkdtemp(path.data())) return {};
    platform::FolderItem folder(path);

    platform::ProcessResult r =
        platform::runProcess(tool.nativePath(), {file.nativePath(), folder.nativePath(), type});
    if (!r.ok()) {
        platform::deleteTree(folder);
        return {};
    }
    return folder;
}

} // namespace Globals
