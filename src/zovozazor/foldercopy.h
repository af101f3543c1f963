#pragma once
// The document folder copy's work without any window: the copy itself (a
// staging folder beside the destination, the extension walk, the move to the
// final name) for the worker thread, and the settings rewrite afterwards for
// the main thread.
//
// The copy never changes the source and never replaces or merges into an
// existing entry. It is built under a staging folder named "QuilII" and 14
// digits of local time (with "-2", "-3", ... when that name is taken) in the
// destination's folder, and only a complete copy is renamed to the
// destination's name; after a failure the partial copy stays under the
// staging name, which the result gives, without the file that was being
// written when the copy stopped. As the staging folder becomes the
// copy and nothing is removed afterwards, no entry needs unlocking: locked
// (read-only) documents stay locked in the copy as in the source. A
// destination whose file system keeps no extended attributes gets the copy
// without type codes; the walk reads the types from the source, and the
// result names the documents whose type the copy can no longer tell.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/treecopy.h"
#include "shell/app.h"

namespace zovozazor::FolderCopy {

struct Request {
    std::string source;       // the document folder (native path)
    std::string destination;  // the copy to make: a free name in an existing folder
    bool addExtensions = true;
    std::chrono::system_clock::time_point started;  // names the staging folder
};

enum class Step {
    Done,              // the copy is complete under the destination's name
    SourceMissing,     // the source is no folder
    InsideSource,      // the destination is the source or lies inside it
    DestinationTaken,  // an entry of the destination's name exists (found before or at the final rename)
    NoDestinationFolder,  // the folder the destination names is no folder
    Copy,              // reading the source or writing the staging folder failed
    Publish,           // the final rename failed for another reason
};

// An entry the extension walk gave its extension, by its places in the
// source and in the copy.
struct Renamed {
    std::string from, to;
};

// Paths in the lists are relative to the copy's top folder, "/"-separated.
struct Result {
    Step step = Step::Done;
    bool ok() const { return step == Step::Done; }
    // The entry being worked on when a step failed; the destination where
    // the staging folder itself could not be made.
    std::string failedPath;
    // The system's error number where one stopped the copy (Copy, Publish);
    // 0 where the step itself is the reason.
    int error = 0;
    std::string stagingFolder;  // once made; after a failure the partial copy is here
    // After a failure the partial copy holds whole files only: the file being
    // written when the copy stopped is removed. Where that removal failed, the
    // cut-off file (native path) it still holds; else empty.
    std::string incompleteFile;
    std::string copy;           // the finished copy (the destination) when ok()
    // Board files the walk gave ".qmb", by their names in the source.
    std::vector<std::string> renamedBoards;
    // Every entry the walk gave its extension.
    std::vector<Renamed> renamed;
    // Entries left unchanged because the name with the extension was taken.
    std::vector<std::string> clashes;
    // Entries left with their names because the system refused the name
    // with the extension.
    std::vector<std::string> renameFailures;
    // Source entries that are neither file, folder nor link: not copied.
    std::vector<std::string> skipped;
    // Card and board documents (types "Crd3", "Brd3") whose type codes the
    // destination could not keep and whose names in the copy do not carry
    // the extension of their type either, by those names: the notebook may
    // not know them there.
    std::vector<std::string> typesNotKept;
    // Links to a renamed entry that could not be pointed at its new name.
    std::vector<std::string> relinkFailures;
};

// The staging folder's name for a copy started at `t` (local time):
// "QuilII" + yyyyMMddHHmmss.
std::string StagingName(std::chrono::system_clock::time_point t);

// The whole file work of one copy; touches no window and no global setting,
// so it may run on a worker thread.
Result CopyToCloud1(const Request& request);

// The extension walk, as the copy meets each entry of the source: visible
// folders are walked, and every other entry (files, and invisible folders,
// which are not walked) whose name has no extension gets one by its type
// (AddExtension) as the copy makes it; no entry is renamed afterwards. Types
// and visibility are those of the source, as the copy keeps them only where
// its file system can. A name with the extension that another entry of the
// folder has is not given (clashes); one the system refuses leaves the entry
// its own name (renameFailures).
platform::CopyNaming CopyToCloud2();

// The extension for a Mac type: "qmb" for "Brd3", "qmc" for "Crd3", else "".
std::string ExtensionForType(const std::string& macType);

// The name `name` with the extension its type asks for ("" where it keeps
// its name: it has an extension, or its type asks for none). The type is
// asked for (macType) only for a name without an extension.
std::string AddExtension(const std::string& name, const std::function<std::string()>& macType);

// The settings rewrite after a copy (main thread: it changes the global
// preference arrays).
enum class Rewrite {
    NotAsked,  // rewrite off, or no finished copy: nothing changed
    Written,   // the notebook's settings file and the settings in memory point at the copy
    Refused,   // the settings file stays as it was (file says why), and the settings in memory with it
};
struct RewriteResult {
    Rewrite outcome = Rewrite::NotAsked;
    shell::PrefQuilRewrite file;  // what became of the settings file, when asked
};
// With rewrite on and a finished copy: slot 19 (when not empty) becomes the
// copy's colon path, slot 39 (when not empty) its native path, and slot 14
// gets ".qmb" only when it names a board file that the walk renamed; the
// settings file the notebook reads gets the same change and nothing else
// (Application::SavePrefQuil2). When that is refused, the three slots stay
// as they were, so that the next copy copies the folder the notebook still
// uses.
RewriteResult CopyToCloud3(const Result& copy, bool addExtensions, bool rewrite);

// Slot 14's board name after a copy: with ".qmb" appended when the name
// (a colon-separated place in the document folder) is among renamedBoards.
std::string BoardNameAfterCopy(const std::string& boardName, const Result& copy);

} // namespace zovozazor::FolderCopy
