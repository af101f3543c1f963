#pragma once
// The password check that card and board documents share: it finds the
// document's password in the header of either variant and lets the document
// through when it has none, when it is the start-up password the user typed
// at start-up, or when the user types it within three prompts. The kinds
// differ only in the words and messages of a DocumentKind.
//
// Passwords, "no", the kind word and the extensions are compared ignoring
// letter case, as the notebook application compares them. A password is
// never logged or shown.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/cocoaserialize.h"
#include "platform/files.h"

namespace docshared {

struct DocumentKind {
    std::string_view serialExtension;   // "qmcs" / "qmbs": the serialized variant
    std::string_view containerType;     // "Crd3" / "Brd3": the container variant
    std::string_view kindWord;          // "card" / "board": first field of the container header
    std::string_view wrongKindMessage;  // "(C2)" / "(B2)": a container header of another kind
    // The layout names a serialized document of the kind stores in its
    // header element ("" for none).
    std::string_view serialLayouts[2];
};

extern const DocumentKind kCardKind;
extern const DocumentKind kBoardKind;

// Results of the variant checks.
inline constexpr int64_t kRefused = -1;
inline constexpr int64_t kNoPassword = 0;
inline constexpr int64_t kGiven = 1;

// Shown when a file of the container type does not open as this program's
// volume layout (a container the notebook application itself wrote).
inline constexpr const char* kUnreadableMessage = "この書類は読み込めません。";
inline constexpr const char* kUnreadableExplanation =
    "このプログラムで読み込める形式で保存された書類ではありません。";

// A serialized document as the password check parsed it, kept for the read
// that follows the check so that the file is parsed once. Empty path: no
// parse kept.
struct ParsedSerial {
    std::string path;
    CocoaSerialize cs;
    platform::ArchiveValue root;

    // The parse of path (moved out, leaving this empty) when it is the one
    // kept; otherwise a new parse of the file through cs.
    platform::ArchiveValue take(const std::string& path, CocoaSerialize& cs);
};

// Whether the file's extension names the kind's serialized variant.
bool IsSerialFile(const platform::FolderItem& file, const DocumentKind& kind);

// Whether the file holds a document of the kind, in the variant of the
// document `like` (serialized or container): an archive whose header names
// one of the kind's layouts, or a volume whose header, where it has one, is
// of the kind.
bool HoldsDocumentOfKind(const platform::FolderItem& file, const platform::FolderItem& like, const DocumentKind& kind);

// Tells that the document of the kind does not read, with the cause in the
// user's words; where a save of it did not finish, also that, and where its
// whole old contents are, or, without a note of the user's own, a file
// beside it under a copy's name that holds a document of the kind
// (platform::TellUnreadableUnfinished).
void TellUnreadable(const platform::FolderItem& file, const DocumentKind& kind, const std::string& why);

// When the file cannot be read at all (platform::readFailure: the user may
// not read it, the disk fails, it is a folder or has gone), tells so with the
// unreadable message and the cause in the user's words (TellUnreadable), and
// answers true. A file that reads is left to its reader, which tells damaged
// contents.
bool TellIfUnreadable(const platform::FolderItem& file, const DocumentKind& kind);

// The gate before a read of the document at the native path: true when it
// may be read. A file that is neither of the kind's serialized extension nor
// an existing file of its container type is refused without a message; one
// of the kind that cannot be read is refused with its cause
// (TellIfUnreadable); the container check leaves the file's modification
// date as it was. When `parsed` is given, a serialized file's parse is kept
// there for the read.
bool CheckPasswd(const std::string& path, const DocumentKind& kind, ParsedSerial* parsed = nullptr);

// The container variant through its "header" entry: 0 when the entry does
// not open or holds "no"; -1 with the kind's message for a header of another
// kind, with the unreadable message for a file that is no volume, and
// silently for a missing file or a folder.
int64_t CheckContainerPassword(const platform::FolderItem& file, const DocumentKind& kind);

// The serialized variant through its header element: 0 when the password is
// empty or the archive does not read. The parse is kept in `parsed` when
// given.
int64_t CheckSerialPassword(const platform::FolderItem& file, ParsedSerial* parsed = nullptr);

// Whether the serialized document stores a password, found without asking
// for it (nothing is typed, nothing refused): false also when the archive
// does not read. The parse is kept in `parsed` when given.
bool SerialHoldsPassword(const platform::FolderItem& file, ParsedSerial* parsed = nullptr);

// Up to three prompts for the password; true as soon as it is typed.
bool DocPassChk(const std::string& password);

// Whether the start-up password is switched on (the user typed it at
// start-up) and matches `password`. A document protected with that password
// then opens without asking.
bool MatchesStartupPassword(const std::string& password);

} // namespace docshared
