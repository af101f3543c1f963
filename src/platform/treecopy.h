#pragma once
// Copying a folder tree natively, and renaming without replacing.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// Names of its own that a copy gives entries, asked for as the copy meets
// each file and folder of the source (links and other entries keep theirs).
struct CopyNaming {
    struct Entry {
        const std::filesystem::path& from;  // the entry in the source
        const std::string& name;            // its name there
        bool isFolder;                      // else a file
        // A file's "user.com.apple.FinderInfo" attribute as the copy read
        // it, empty where it has none; always empty for a folder.
        std::string_view finderInfo;
    };
    struct Choice {
        std::string name;  // the name in the copy; empty keeps the entry's own
        // For a folder: whether its entries are asked about too; otherwise
        // everything inside it keeps its name.
        bool nameInside = false;
    };
    std::function<Choice(const Entry&)> choose;
};

// An entry the copy gave a name of the naming's choice, or whose chosen name
// it could not give (the entry then keeps its own).
struct CopyNamed {
    std::filesystem::path from;  // the entry in the source
    std::string name;            // the chosen name
    // Why the name was not given: EEXIST where another entry of the folder
    // has that name in the source, else the system's error for making it.
    int error = 0;
};

struct CopyTreeResult {
    bool ok = false;
    // Whether the target folder was made by this copy (on failure: whether a
    // partial copy stands there).
    bool madeTarget = false;
    // When !ok: the entry being read (a source path) or written (a target
    // path) when the copy stopped, and the system's error number for it.
    std::filesystem::path failedPath;
    int error = 0;
    // A file whose copy did not end is removed, so that the partial copy
    // holds whole files only; where even that failed, the cut-off file
    // left in the partial copy (a target path), else empty.
    std::filesystem::path incompleteLeft;
    // Source entries that are neither file, folder nor link (pipes, sockets,
    // devices): never opened, not copied.
    std::vector<std::filesystem::path> skipped;
    // Source entries whose user.* attributes the target's file system does
    // not support (it answers "not supported", as FAT sticks and many
    // network mounts do): copied with their bytes, permission bits and
    // times, without the attributes.
    std::vector<std::filesystem::path> attributesNotKept;
    // With a naming: the entries that got the name it chose, and those that
    // could not, in the order the copy met them (each folder's entries in
    // name order, a folder's contents after it).
    std::vector<CopyNamed> named, notNamed;
    // The symbolic links the copy made (target paths).
    std::vector<std::filesystem::path> links;
};

// Copies the folder `from` with everything in it to `to`, which must not
// exist (an existing entry there is never merged into or replaced). Files keep
// their bytes, permission bits, user.* extended attributes (the type and
// creator codes among them, where the target's file system supports them)
// and access and modification times; folders keep their permission bits,
// user.* attributes and times; symbolic links are
// copied as links and never followed. Every entry keeps its owner and group
// where the user may give them, as "cp -a" does: the superuser gives both;
// anyone else the group, where they belong to it. An entry whose owner or
// group cannot be kept loses its set-user, set-group and sticky bits, and
// one whose group cannot be kept also its group bits, which would otherwise
// grant the user's own group what the source's group had.
// With `naming`, entries get the names it chooses as they are made (no entry
// is renamed afterwards); a chosen name is never one that another entry of
// the same folder has in the source. Source files are opened read-only and
// without touching their access times where the system allows it: the source
// is never changed. On failure the partial copy stays where it is, without
// the file being written when the copy stopped.
// Reads fail where the read-failure hook says so, writes (and the removal of
// a cut-off file) where the write-failure hook does, a file's contents where
// the disk-full hook does, attribute writes where the attribute hook does,
// the handing over of owner and group where the ownership hook does.
CopyTreeResult copyTree(const FolderItem& from, const FolderItem& to, const CopyNaming* naming = nullptr);

enum class RenameResult { Renamed, Exists, Failed };

// Renames `from` to `to` in one step without ever replacing an entry that
// `to` names (Exists then, and nothing changes). Where the file system has no
// such rename, files are linked under the new name and unlinked under the old
// one; a folder is renamed only after `to` was found free.
RenameResult renameNoReplace(const FolderItem& from, const FolderItem& to);

} // namespace platform
