#pragma once
// Stored path data to a POSIX path. The data may be
// - bookmark data (the "book" layout: header, table of contents, the target
//   path as an array of component strings),
// - a classic alias record, version 2 or 3 (the POSIX path and mount point
//   entries, else the colon path entry),
// - plain path text: a POSIX path ("/Users/me/Documents") or a colon path
//   ("Macintosh HD:Users:me:Documents:"),
// or hold a bookmark or an alias record inside a larger blob. Every read is
// bounds-checked; anything else is refused, and so is a path longer than
// the system's path limit (PATH_MAX).
#include <optional>
#include <string>
#include <string_view>

namespace pathdata {

enum class Status { Ok = 0, BadArguments = 1, BadData = 2, Unrecognised = 3 };

struct Result {
    Status status = Status::Unrecognised;
    std::string path;     // on success
    std::string message;  // on failure
};

// The tool's two arguments: hexadecimal text and the byte count in decimal.
Result decodeArguments(std::string_view hex, std::string_view count);

// The path named by the raw data.
Result decodeData(const std::string& bytes);

std::optional<std::string> pathFromBookmark(std::string_view data);
std::optional<std::string> pathFromAlias(std::string_view data);
std::optional<std::string> pathFromText(std::string_view data);

// "Vol:a:b:" -> "/Volumes/Vol/a/b" when that volume is mounted there, else
// "/a/b" (the volume is taken for the start-up volume). A "/" inside a name
// stands for ":" in the POSIX name. Empty names, "." and ".." are refused.
std::optional<std::string> posixFromColonPath(std::string_view colonPath);

} // namespace pathdata
