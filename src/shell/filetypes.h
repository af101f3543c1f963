#pragma once
// The file-type table: sixteen named file types, built once at start-up
// before the application object exists. A type ties a name to an extension
// and to the Mac type and creator codes. Types are referred to by name as
// dialog filters and when a binary file is created (which stamps the new file
// with the type's codes).
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace FileTypes {

struct FileType {
    std::string Name;
    std::string Extensions;  // with its leading dot, or ""
    std::string MacType;
    std::string MacCreator;
    std::string UTI;
    std::string MimeType;
    std::string ConformsTo;
    bool Imported = true;
};

using FileTypeRef = std::shared_ptr<const FileType>;

// The rows, in table order; each accessor answers the same object on every
// call, nothing before the table is built.
FileTypeRef PrefFile();
FileTypeRef Board();
FileTypeRef AnyFile();
FileTypeRef Card();
FileTypeRef Folder();
FileTypeRef ApplAny();
FileTypeRef OldCard();
FileTypeRef OldBoard();
FileTypeRef OldCard2();
FileTypeRef BoardExt();
FileTypeRef CardExt();
FileTypeRef ApplicationRtf();
FileTypeRef BoardExtSerial();
FileTypeRef CardExtSerial();
FileTypeRef TextPlain();
FileTypeRef SpecialFolder();

// Every row in table order (empty before the table is built).
const std::vector<FileTypeRef>& pAllFileTypes();

// Builds the table (again, from scratch, when called a second time).
void _Initialize();

// The registered type of that name; letter case is ignored, so "prefFile"
// finds the row "PrefFile". Null when there is none.
FileTypeRef ByName(const std::string& name);

// The Mac type code a file of that extension (without dot, letter case
// ignored) has when it carries no codes of its own; "" when no row names the
// extension. The container-document extensions, whose rows carry the "????"
// wildcard, answer the document rows' codes ("Brd3", "Crd3").
std::string TypeForExtension(const std::string& extension);

// Writes a binary file of the named type: the data replaces the file
// atomically (false, old file untouched, when that fails), then the file is
// stamped with the type's Mac codes where the file system keeps them. error,
// when given, receives the failed write's system error number (as
// platform::writeFileAtomic gives it).
bool CreateBinaryFile(const platform::FolderItem& file, const std::string& typeName, const std::string& data,
                      int* error = nullptr);

} // namespace FileTypes

namespace shell {
// Start-up step: builds the file-type table and lets files without Mac codes
// take their type from their extension through it.
void _InitFileTypes();
} // namespace shell
