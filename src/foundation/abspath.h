#pragma once
// Calls of the two helper executables shipped in the bundle's
// Contents/Applications folder: "absCommand" turns the notebook application's
// stored path data into a path, "rsrcCommand" copies a file's resources of
// one type into a new dated folder. Both run through the platform's process
// runner with an argument list (never a shell line) and block until the tool
// has ended. Main thread only.
#include "platform/files.h"

#include <functional>
#include <set>
#include <string>

namespace Globals {

// The native (POSIX) path of the item the stored path data names; empty on
// any failure. Empty data gives "" without running anything. A missing tool
// shows "not found.", a tool that fails shows "Error code: " and its exit
// code; while a HelperToolMessageScope is open each of these messages is shown
// at most once. The tool's output must name an item whose folder exists (the
// item itself may be missing), else the result is empty.
std::string gAbsPath_ex(const std::string& data);

// Runs "rsrcCommand" on file for the resource type (four characters, e.g.
// "PICT") and answers the extraction folder: a new folder in the temporary
// folder, private to the user, named by the local date and time
// (yyyyMMddHHmmss) and a random tail ("20240102030405.Ab3xYz"). The caller
// owns it and removes it with platform::deleteTree once the pictures are read.
// Null when the tool is missing or fails (no message; the folder is gone).
platform::FolderItem gGetResourceFork(const platform::FolderItem& file, const std::string& type);

// The helper tool of that name: Contents/Applications/<name> of the bundle,
// else <name> beside the application bundle; null when it is in neither place.
platform::FolderItem gHelperTool(const std::string& name);

// Every byte as two lowercase hexadecimal digits, no separators.
std::string gHexOfData(const std::string& data);

// The extraction folder name for a local date and time: fourteen digits.
std::string gExtractionFolderName(int year, int month, int day, int hour, int minute, int second);

// Resolver hook: when set, gAbsPath_ex hands non-empty data to it instead of
// running "absCommand" (tests of the preference readers and card documents
// resolve path data without the tool). Pass nullptr to restore the tool.
using AbsPathResolver = std::function<std::string(const std::string& data)>;
void setAbsPathResolver(AbsPathResolver resolver);

// While one of these is alive (one start-up, one document load), each
// distinct helper-tool message is shown once; nested scopes share the
// outermost one's memory.
class HelperToolMessageScope {
public:
    HelperToolMessageScope();
    ~HelperToolMessageScope();
    HelperToolMessageScope(const HelperToolMessageScope&) = delete;
    HelperToolMessageScope& operator=(const HelperToolMessageScope&) = delete;

private:
    HelperToolMessageScope* outer_ = nullptr;
    std::set<std::string> shown_;
    friend void showHelperToolMessage(const std::string& text);
};

// Shows a helper-tool message in the message box, once per open scope.
void showHelperToolMessage(const std::string& text);

} // namespace Globals
