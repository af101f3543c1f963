#pragma once
// Mac file codes of an item, and the conversion between the colon paths the
// notebook application stores (Macintosh HD:Users:me:Documents:) and POSIX
// paths (/Users/me/Documents/).
//
// On this system no volume carries a Mac name: the boot volume's name is a
// setting ("Macintosh HD" unless changed), and the mounted volumes are the
// mount points of the system's mount list (/proc/self/mounts).
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace FolderItemEx {

// The item's creator / type code as four characters; "" when the item does
// not exist or has no such code. Folders have no type.
std::string gGetCreator(const platform::FolderItem& f);
std::string gGetType(const platform::FolderItem& f);

// Colon path -> POSIX path ("" for ""). A path on the boot volume comes out
// from the root, one on any other volume below "/Volumes/".
std::string gAbsPosix(const std::string& colonPath);

// POSIX path -> colon path ("" for ""). Paths outside "/Volumes/" lie on the
// boot volume; an existing folder's colon path ends with ":".
std::string gPosixAbs(const std::string& posixPath);

// The name to use in a colon path for the volume named by the component
// after "/Volumes/" of a POSIX path: for a data volume among the mounted
// ones, the name that follows its "/Volumes/"; otherwise the name itself.
std::string gPosixAbs2(const std::string& volumeName);

// The boot volume's name (a setting; default "Macintosh HD"). Safe to call
// from any thread.
inline constexpr const char* kDefaultBootVolumeName = "Macintosh HD";
std::string BootVolumeName();
void SetBootVolumeName(const std::string& name);  // "" restores the default

// Mount points of the mounted volumes, in the order the system lists them.
std::vector<std::string> MountedVolumePaths();
// Tests supply their own list; nullptr restores the system's.
void SetMountedVolumesProvider(std::function<std::vector<std::string>()> provider);

} // namespace FolderItemEx
