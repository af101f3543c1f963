#pragma once
// File references, special folders, Mac file codes, whole-file reading and
// the file layer's test hooks. The save itself is in filereplace.h.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A reference to a file or folder by its native path. An empty path is "no
// file": it never stands for the current directory.
class FolderItem {
public:
    FolderItem() = default;
    explicit FolderItem(std::filesystem::path p) : path_(std::move(p)) {}
    explicit FolderItem(const std::string& p) : path_(p) {}
    explicit FolderItem(const char* p) : path_(p ? p : "") {}

    bool isNull() const { return path_.empty(); }
    explicit operator bool() const { return !isNull(); }

    bool exists() const;
    bool isFolder() const;
    bool isRegularFile() const;
    bool isLink() const;
    // Shown in the file browser: false for a name starting with "." and for
    // an entry whose FinderInfo carries the invisible flag.
    bool isVisible() const;

    // The entry `name` inside this folder. A name that is empty, equal to
    // "." or "..", or that holds "/" or a NUL is no child: the result is null.
    FolderItem child(const std::string& name) const;
    FolderItem parent() const;
    std::string name() const;            // last path component
    std::string extension() const;       // without the dot, "" when none
    std::string nativePath() const { return path_.string(); }
    const std::filesystem::path& path() const { return path_; }

    // Entries of a folder sorted by name (byte order); empty for a non-folder.
    std::vector<FolderItem> entries() const;

    int64_t length() const;  // -1 when unknown
    std::optional<std::chrono::system_clock::time_point> modificationDate() const;
    // Birth time when the file system keeps one, else the modification time.
    std::optional<std::chrono::system_clock::time_point> creationDate() const;

    // What one status call tells about the item (links followed unless
    // followLinks is false): kind, length and both dates as length(),
    // modificationDate() and creationDate() give them. std::nullopt when
    // the item is not there.
    struct Status {
        bool isLink = false;
        bool isFolder = false;
        bool isRegularFile = false;
        int64_t length = -1;  // -1 for anything but a regular file
        std::chrono::system_clock::time_point modified;
        std::chrono::system_clock::time_point created;
    };
    std::optional<Status> status(bool followLinks = true) const;

    // A folder's entries sorted by name (byte order), each with its full
    // path and the status of the entry itself (links not followed), read
    // relative to the open folder; empty for a non-folder. The status is
    // std::nullopt for an entry gone since the folder was read.
    struct Listed {
        std::string name;
        std::string path;
        std::optional<Status> status;
    };
    std::vector<Listed> listing() const;

    // Linux cannot set a birth time: this does nothing and reports false.
    bool setCreationDate(std::chrono::system_clock::time_point) const { return false; }

    // Mac type and creator codes (four bytes each) kept in the extended
    // attribute "user.com.apple.FinderInfo". Without the attribute the type
    // comes from the extension through the installed fallback, the creator is "".
    std::string macType() const;
    std::string macCreator() const;
    // Both codes through one read of the attribute: {type, creator}.
    std::pair<std::string, std::string> macTypeAndCreator() const;
    // The same for the item at a native path whose name ends in `extension`.
    static std::pair<std::string, std::string> macTypeAndCreatorAt(const std::string& path,
                                                                   const std::string& extension);
    bool setMacTypeAndCreator(const std::string& type, const std::string& creator) const;

    bool operator==(const FolderItem& o) const { return path_ == o.path_; }

private:
    std::filesystem::path path_;
};

// Extension -> type code lookup used where a file carries no FinderInfo.
using TypeFallback = std::function<std::string(const std::string& extension)>;
void setTypeFallback(TypeFallback fn);

// Special folders (XDG on Linux).
namespace SpecialFolder {
FolderItem Preferences();          // $XDG_CONFIG_HOME or ~/.config
FolderItem ApplicationSupport();   // $XDG_DATA_HOME or ~/.local/share
FolderItem Applications();         // ~/Applications
FolderItem Temporary();            // the system temporary folder
FolderItem Home();
} // namespace SpecialFolder

// The folder of the running executable, and the bundle folders around it
// (Contents/MacOS/<program> -> Contents, Contents/Resources).
FolderItem ExecutableFolder();
FolderItem BundleContents();
FolderItem BundleResources();
// Tests place the program's bundle where they like.
void setBundleContentsOverride(const std::string& contentsPath);
// The program's name: its bundle's, and that of its own folders among the
// user's settings and data.
inline constexpr const char* kProgramName = "Quilmeret III Vovizided";

// Whole-file read, or its first maxBytes bytes; nothing when the file
// cannot be read.
std::optional<std::string> readFile(const FolderItem& f, std::size_t maxBytes = SIZE_MAX);

// Why the file cannot be read, as the system's error number (links
// followed): 0 when it is a plain file whose first byte reads (an empty one
// too) or when it is neither a plain file nor a folder (a device or a pipe
// is never opened: its readers refuse it); EISDIR for a folder; otherwise
// what finding, opening or reading it failed with (ENOENT for a file that
// has gone, EACCES, EIO, ELOOP, ...). The read hooks below answer first.
int readFailure(const FolderItem& f);

// A file with no name in a folder, holding the data it was made with, for as
// long as the object lives: however the process ends, nothing is left in the
// folder. file() names it for reads by this process. Where the file system
// cannot make a nameless file, it gets a short temporary name that is
// removed at once (or, without /proc, when the object goes).
class UnnamedFile {
public:
    UnnamedFile() = default;
    ~UnnamedFile() { reset(); }
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // Makes the file in folder with data in it, letting go of any file made
    // before. False (error, when given, set as for writeFileAtomic) when it
    // cannot be made or written; then nothing is left behind.
    bool make(const FolderItem& folder, const std::string& data, int* error = nullptr);
    const FolderItem& file() const { return file_; }
    void reset();

private:
    int fd_ = -1;
    FolderItem file_;
    FolderItem named_;  // the name to remove when one had to stay
};

// The cause a save gives for a target that is neither a plain file nor a
// folder; no system error number has this value.
inline constexpr int kNotRegularFile = 0x10000;
// The cause a save that writes into a file gives when the program's notes
// folder (saveNotesFolder) takes no note of the copy of the old contents:
// this bit, with the system's error number of the step that failed.
inline constexpr int kNoteNotWritten = 0x20000;

// A failed file operation's cause in the user's words, from the system's
// error number: every cause a save, an open or a copy can meet has words of
// its own, any other keeps the system's text.
std::string failureReason(int error);
// The same in parentheses, as a message adds it after the path that failed;
// empty for 0 (no cause known).
std::string failureNote(int error);

// Which file a plain file is, links followed (device and inode): two names
// of one file answer alike. Nothing for a folder, a missing file or anything
// else that is no plain file.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;
std::optional<FileIdentity> plainFileIdentity(const FolderItem& f);
// Whether a and b are one plain file there now, under any two names.
bool samePlainFile(const FolderItem& a, const FolderItem& b);

// What tells whether a file changed on disk between two looks at it: which
// file it is (device and inode), its length and its modification time, links
// followed. Nothing when there is no plain file there.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t length = 0;
    std::int64_t modifiedNs = 0;  // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> fileStamp(const FolderItem& f);

// Why the folder cannot take a new file (a replacing write makes its new
// file beside the old one), as a system error number; 0 when nothing the
// system tells beforehand stands in the way. A folder nobody may write into
// (no write permission bit, as userMayWrite judges files for the superuser)
// gives EACCES.
int newFileRefusal(const FolderItem& folder);
// The folder in which a replacing write of f makes its new file: a link
// is followed as writeFileAtomic follows it, also to a file not there yet.
FolderItem newFileFolder(const FolderItem& f);
// Test hook: when set, it answers newFileRefusal for every folder (0: the
// folder takes new files).
using RefusalHook = std::function<int(const std::filesystem::path&)>;
void setNewFileRefusalHook(RefusalHook hook);
// The hook's answer for a folder (0 without a hook): a save making a file
// there fails with it.
int simulatedNewFileRefusal(const std::filesystem::path& folder);

// Whether the user may change the existing file (links followed): what the
// system grants an ordinary user; for the superuser, whom the system lets
// write anything, whether any of the file's write permission bits is set, so
// that a file marked read-only is one for everybody. False when missing.
bool userMayWrite(const FolderItem& f);

// Test hook: when set and it answers true for a path, writes and deletions of
// that path fail as if the disk refused them.
using FailureHook = std::function<bool(const std::filesystem::path&)>;
void setWriteFailureHook(FailureHook hook);
bool writeShouldFail(const std::filesystem::path& p);
// Test hook: when set and it answers true for a path, reads of that file fail
// as if the disk could not read it.
void setReadFailureHook(FailureHook hook);
bool readShouldFail(const std::filesystem::path& p);
// Test hook: when set and it answers an error number other than 0 for a
// path, reads of that file fail with that error (readShouldFail answers true
// for it too): a file the user may not read (EACCES), which the superuser
// that tests run as could read. A folder it names cannot be looked into
// when a save's notes are gone through (EACCES, ENOTCONN, EIO, ...).
using ErrorHook = std::function<int(const std::filesystem::path&)>;
void setReadErrorHook(ErrorHook hook);
// The error the read hooks give reads of the file: the error hook's number,
// else EIO when the failure hook names it, else 0.
int simulatedReadError(const std::filesystem::path& p);
// Test hook: when set and it answers true for a path, extended-attribute
// writes to that path, and to the copy of its old contents a save makes,
// fail as on a file system that keeps none (ENOTSUP).
void setAttributeWriteFailureHook(FailureHook hook);
bool attributeWriteShouldFail(const std::filesystem::path& p);
// Test hook: when set and it answers true for a path, a copy writing that
// file finds the disk full (ENOSPC) once the file's first 4 KiB are written.
void setDiskFullHook(FailureHook hook);
bool diskFullShouldFail(const std::filesystem::path& p);
// Test hook: when set and it answers true for a path, handing that file to
// its owner and group fails as for a user who may not give them (EPERM).
void setOwnershipFailureHook(FailureHook hook);
bool ownershipChangeShouldFail(const std::filesystem::path& p);
// Test hook: when set and it answers true for a path, a save writing its new
// contents into that file in place fails (EIO) once the first piece of them
// is written, as a disk failing midway would.
void setInPlaceWriteFailureHook(FailureHook hook);
bool inPlaceWriteShouldFail(const std::filesystem::path& p);
// Test hook: when set and it answers true for a path, renaming another file
// over that one fails as in a shared folder with the sticky bit, where the
// file is another user's (EPERM).
void setReplaceRefusalHook(FailureHook hook);
bool replaceShouldBeRefused(const std::filesystem::path& p);

// Deletes a file, or a folder with everything in it; links are removed as
// links and never followed.
bool deleteTree(const FolderItem& f);

// Copies a file keeping its user.* extended attributes.
bool copyFileWithAttributes(const FolderItem& from, const FolderItem& to);

} // namespace platform

// The save: replacing a file, or writing into it, without losing it.
#include "platform/filereplace.h"
