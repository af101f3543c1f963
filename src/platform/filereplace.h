#pragma once
// The one write every save goes through: a file replaced by a new one, or,
// where a rename cannot keep the file as it is, its new contents written
// into it after a whole, synced copy of the old ones; the notes a save keeps
// while it runs, and what a save that ended midway left behind.
#include "platform/files.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Replaces a file by writing a new file in its folder and renaming it over
// the target once it is complete. A symbolic link stays in place: the file it
// names (made when missing) is the one replaced, in that file's folder; a
// relative path is taken from the working folder. The new file has no name
// until it is complete (where the file system allows; elsewhere it has a
// short temporary one), and the temporary name it gets for the rename is
// noted in the program's own data folder while the save runs, so that the
// next save of the file, or the next start, removes what a process ended
// midway left, or, where the file held the whole new contents, synced
// (a process ended just before the rename), names it to the user; every
// name the file system takes can be saved. A new file
// gets the mode the umask gives (0666 & ~umask, or what the folder's default
// access list gives). A replaced file's owner, group, mode, user attributes
// and POSIX access list carry over.
//
// Where a rename cannot keep the file as it is (it has other names, its
// owner or group is not the user's to give, an attribute cannot be set, the
// folder refuses the new file or the rename) the new contents are written
// into the existing file instead. Before its first byte changes, the whole
// old contents are written and synced to a copy: beside the file, as its
// name with "~" added ("~2", "~3", ... when that is taken), readable by
// exactly the file's readers: its owner and group where the user may give
// them, and an access list that gives each what the file gives (where the
// file system keeps none, the mode gives no more than the file's list
// does), or, where the folder takes no
// copy (or making it fails for any reason), under that name in a private
// folder of the program's own under the user's data folder (0700, the copy
// 0600). The copy is made without a name (or under a temporary one) and
// gets its own only when it is whole and synced, so a copy under that name
// always holds the whole old contents; it is noted while the save runs (see
// unfinishedSaves) and removed, with its note, once the new contents are
// synced. A process ended midway thus leaves the old
// contents or the new ones whole in the file, or the old ones whole in the
// noted copy. Where no copy can be made anywhere, or no note of it can be
// kept (the user's data folder is read-only or full: kNoteNotWritten), the
// file is left as it is and the save fails. A file the user may write but
// not read has nothing to keep and is written without a copy.
//
// A target that is no plain file (a device, a pipe, a socket, also through
// a link) is refused with kNotRegularFile; a file the user may not change
// (see userMayWrite) with EACCES (EROFS on a disk mounted read-only). On
// failure the old file keeps its contents and false is returned; error, when
// given, receives the system's error number of the step that failed (0 when
// the contents could not be made).
bool writeFileAtomic(const FolderItem& f, const std::string& data, int* error = nullptr);
// The same for contents made a piece at a time: produce hands each piece to
// the function it is given (which answers false once a write failed) and
// answers whether it made all of them.
using WritePiece = std::function<bool(const char* bytes, std::size_t size)>;
bool writeFileAtomic(const FolderItem& f, const std::function<bool(const WritePiece& write)>& produce,
                     int* error = nullptr);
// The error number the calling thread's last writeFileAtomic ended with: 0
// after a success, else as its error argument gets it. For callers whose
// save reaches the write through layers that only answer true or false.
int lastWriteFailure();

// A file a save that did not finish was writing, left for the user: with
// whole, the very file the save wrote, holding its whole new contents,
// synced, under its temporary name (the save ended before the rename, the
// document has its earlier contents); else a file where the program may
// not remove it, that nothing tells from another file of that name (as
// for UnfinishedSave::mayBe): it may hold the new contents the save was
// writing, or, with oldContents, a part of the copy of the old ones it was
// making.
struct LeftFile {
    FolderItem file;
    bool oldContents = false;
    bool whole = false;
};

// A save that did not finish: the document, the copy that holds its whole
// contents from before a save that wrote into it, and the files the save
// was writing that are left for the user to remove.
struct UnfinishedSave {
    FolderItem document;
    // None where the save left only files it was writing.
    FolderItem copy;
    // Nothing tells the file under the copy's name from another: its disk
    // was mounted anew and nothing tells the disk (no UUID, no identifier
    // of its own), its file system gives its files no inode numbers of
    // their own (FUSE, network shares), or what the note knows of it
    // cannot be read now. It may be the copy, or another file.
    bool mayBe = false;
    std::vector<LeftFile> left;
    // A later save of the document finished: what the save left is older
    // than the document now (the document holds neither its contents from
    // before that save nor a part of the new ones).
    bool laterSaveFinished = false;
};
// Tidies what saves ended midway left behind and answers the copies they
// kept and the files they left, for the document given (any spelling of
// its path, links followed) or, without one, for every document. A note is
// trusted only as far as the save that wrote it: the file it names must
// lie in the noted document's own folder, reached without following links,
// or in the program's copies folder, under a name that save gives (a
// temporary name, or the document's name with "~", "~2", ...) and with the
// identity noted (a note without one names nothing): the device and inode
// number the file had under that name, and its birth time, or else its
// generation, where its file system gives one, so that a file given a
// removed one's number again is not taken for it. Such a temporary file is
// removed, unless its note says it holds the save's whole new contents,
// synced: then it stays, and is answered among the files left, as a copy
// stays, and is answered, for as long as it is where its note says. Any
// other note goes, as does a note whose file is gone from its folder. Once
// a later save of the same document (of the noted path, or of the file the
// note knows the document by, wherever it is now) has finished, what such a
// save left is answered with laterSaveFinished: each later save tells the
// notes it leaves of the contents it puts in the document's place before
// it puts them there, and that it finished once it has. A document that
// moved is known by the identity its notes noted (device, inode number and
// birth time or generation): answered where it is now, and a file that was
// beside it, not where its note says, is looked for beside it there. The
// copies folder is known by the path it resolves to, however HOME was
// spelled at the save or is now. A note whose folder cannot be looked into, for whatever
// cause (not there, not the user's to enter, a share not answering, a link
// now on its way, which is never followed), or is on another file system
// than the noted file (a disk not mounted: the file system is told by its
// UUID or its own identifier where it has one, else by its device number)
// stays, naming and removing nothing, until it can be looked into again.
// The copies folder is judged alike, except that, where it lay on the
// disk of the notes at the save, it is never away while it is on the disk
// the notes are read from, whatever device number that disk has now; where
// it was a disk of its own, a copies folder on the notes' disk is that
// disk's empty mount point, and away. Where a disk mounted anew has another
// device number and nothing else tells it, on a file system whose inode
// numbers are not its files' own (FUSE, network shares, file systems
// without a disk that give neither birth time nor generation), and where
// the birth time or generation noted cannot be read now, a plain file
// under a copy's name is answered as mayBe, and a plain file under a
// temporary name is left where it is and answered among the files left;
// their notes stay while those files are there. Saves still running, in
// this process or another, are left alone. Nothing else is changed: the
// documents and the copies are the user's.
std::vector<UnfinishedSave> unfinishedSaves(const FolderItem& document = FolderItem());

// The plain files (links not followed) under the names a save gives the
// copy of a document's old contents ("name~", "name~2", ...), in that
// order, beside the document, then in the program's copies folder, but
// for those a note of the user's own names as another document's copy (a
// document under the path the note names, or one its identity tells from
// this one): where no note of the user's own names a copy, one of them may
// still hold the contents from before a save that did not finish (another
// user's, one whose note was lost, or of this document before it moved).
std::vector<FolderItem> copiesUnderItsNames(const FolderItem& document);

// The program's own folder under the user's data folder that takes the
// copies a document's folder refuses.
FolderItem privateCopiesFolder();
// The program's own folder under the user's data folder that holds the
// notes of the saves that are running.
FolderItem saveNotesFolder();

// Test hook: when set, it is called at every step of a save that changes
// something on disk (a note, a file made, named, written, synced, renamed or
// removed), so that a test can end the process there.
void setSaveStepHook(std::function<void()> hook);

} // namespace platform
