#pragma once
// Copying a folder tree natively, and renaming without replacing.
#include <filesystem>
#include <vector>

#include "platform/files.h"

namespace platform {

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
};

// Copies the folder `from` with everything in it to `to`, which must not
// exist (an existing entry there is never merged into or replaced). Files keep
// their bytes, permission bits, user.* extended attributes (the type and
// creator codes among them, where the target's file system supports them)
// and access and modification times; folders keep their permission bits,
// user.* attributes and times; symbolic links are
// copied as links and never followed. Source files are opened read-only and
// without touching their access times where the system allows it: the source
// is never changed. On failure the partial copy stays where it is, without
// the file being written when the copy stopped.
// Reads fail where the read-failure hook says so, writes (and the removal of
// a cut-off file) where the write-failure hook does, a file's contents where
// the disk-full hook does, attribute writes where the attribute hook does.
CopyTreeResult copyTree(const FolderItem& from, const FolderItem& to);

enum class RenameResult { Renamed, Exists, Failed };

// Renames `from` to `to` in one step without ever replacing an entry that
// `to` names (Exists then, and nothing changes). Where the file system has no
// such rename, files are linked under the new name and unlinked under the old
// one; a folder is renamed only after `to` was found free.
RenameResult renameNoReplace(const FolderItem& from, const FolderItem& to);

} // namespace platform
