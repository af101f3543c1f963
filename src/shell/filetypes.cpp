/*
 * Builds the file-type table from a fixed list of row specs and answers lookups by row, by name
 * and by extension. _Initialize turns each spec into a shared FileType held twice, once by row
 * index and once in table order. The named accessors, ByName, TypeForExtension and
 * CreateBinaryFile all read that one static table, so it must be built before them; until then
 * they answer null or empty. _InitFileTypes builds it and installs TypeForExtension as the
 * platform's fallback for files without Mac codes.
 */
#include "shell/filetypes.h"

#include "platform/text.h"

namespace FileTypes {

namespace {

// The enum's order is the order of kRows and of the table; kRowCount sizes both arrays.
enum Row {
    kPrefFile, kBoard, kAnyFile, kCard, kFolder, kApplAny, kOldCard, kOldBoard, kOldCard2,
    kBoardExt, kCardExt, kApplicationRtf, kBoardExtSerial, kCardExtSerial, kTextPlain,
    kSpecialFolder, kRowCount
};

struct RowSpec {
    const char* name;
    const char* extension;
    const char* type;
    const char* creator;
    const char* uti;
};

// Rows are read by Row index, so an entry must sit at the same position as its enum value.
constexpr RowSpec kRows[kRowCount] = {
    {"PrefFile", "", "pref", "vTz8", ""},
    {"board", "", "Brd3", "vTz8", ""},
    {"anyFile", "", "????", "????", ""},
    {"card", "", "Crd3", "vTz8", ""},
    {"Folder", "", "fold", "????", ""},
    {"appl/any", ".exe", "APPL", "****", ""},
    {"OldCard", "", "Card", "vTz8", ""},
    {"OldBoard", "", "Bord", "vTz8", ""},
    {"OldCard2", "", "Crd2", "vTz8", ""},
    {"boardExt", ".qmb", "????", "????", ""},
    {"cardExt", ".qmc", "????", "????", ""},
    {"application/rtf", ".rtf", "TEXT", "MSWD", "public.rtf"},
    {"BoardExtSerial", ".qmbs", "Brd4", "", ""},
    {"CardExtSerial", ".qmcs", "Crd4", "", ""},
    {"text/plain", ".txt", "TEXT", "????", ""},
    {"special/folder", "", "fold", "MACS", ""},
};

constexpr const char* kWildcard = "????";

// all and row hold the same shared objects: row gives direct access by Row, all keeps table order
// for iteration.
struct Table {
    std::vector<FileTypeRef> all;
    FileTypeRef row[kRowCount];
};

Table& table() {
    static Table t;
    return t;
}

FileTypeRef rowRef(Row r) { return table().row[r]; }

// A wildcard row named by a container-document extension stands for the
// document row with the real codes.
FileTypeRef documentRowFor(Row r) {
    if (r == kBoardExt) return rowRef(kBoard);
    if (r == kCardExt) return rowRef(kCard);
    return nullptr;
}

} // namespace

FileTypeRef PrefFile() { return rowRef(kPrefFile); }
FileTypeRef Board() { return rowRef(kBoard); }
FileTypeRef AnyFile() { return rowRef(kAnyFile); }
FileTypeRef Card() { return rowRef(kCard); }
FileTypeRef Folder() { return rowRef(kFolder); }
FileTypeRef ApplAny() { return rowRef(kApplAny); }
FileTypeRef OldCard() { return rowRef(kOldCard); }
FileTypeRef OldBoard() { return rowRef(kOldBoard); }
FileTypeRef OldCard2() { return rowRef(kOldCard2); }
FileTypeRef BoardExt() { return rowRef(kBoardExt); }
FileTypeRef CardExt() { return rowRef(kCardExt); }
FileTypeRef ApplicationRtf() { return rowRef(kApplicationRtf); }
FileTypeRef BoardExtSerial() { return rowRef(kBoardExtSerial); }
FileTypeRef CardExtSerial() { return rowRef(kCardExtSerial); }
FileTypeRef TextPlain() { return rowRef(kTextPlain); }
FileTypeRef SpecialFolder() { return rowRef(kSpecialFolder); }

const std::vector<FileTypeRef>& pAllFileTypes() { return table().all; }

void _Initialize() {
    // The new table is filled aside and moved in whole; on a second call, references handed out
    // earlier keep the old rows alive through shared ownership.
    Table fresh;
    for (int r = 0; r < kRowCount; ++r) {
        auto t = std::make_shared<FileType>();
        t->Name = kRows[r].name;
        t->Extensions = kRows[r].extension;
        t->MacType = kRows[r].type;
        t->MacCreator = kRows[r].creator;
        t->UTI = kRows[r].uti;
        t->Imported = true;
        fresh.row[r] = t;
        fresh.all.push_back(t);
    }
    table() = std::move(fresh);
}

FileTypeRef ByName(const std::string& name) {
    // Linear search in table order; the first row whose name equals ignoring case is returned.
    for (const auto& t : table().all)
        if (platform::EqualsCI(t->Name, name)) return t;
    return nullptr;
}

std::string TypeForExtension(const std::string& extension) {
    // An empty extension answers "" at once.
    if (extension.empty()) return {};
    const std::string dotted = "." + extension;
    for (int r = 0; r < kRowCount; ++r) {
        const FileTypeRef& t = table().row[r];
        // Rows without an extension are skipped, and the argument gains a dot first: "RTF" becomes
        // ".RTF", which matches the ".rtf" row ignoring case.
        if (!t || t->Extensions.empty() || !platform::EqualsCI(t->Extensions, dotted)) continue;
        // A row with real codes answers its own type, as ".rtf" answers "TEXT".
        if (t->MacType != kWildcard) return t->MacType;
        // A wildcard row such as ".qmb" maps through documentRowFor to Board and answers "Brd3"; a
        // wildcard row with no document row lets the search go on.
        if (FileTypeRef doc = documentRowFor(static_cast<Row>(r))) return doc->MacType;
    }
    return {};
}

bool CreateBinaryFile(const platform::FolderItem& file, const std::string& typeName, const std::string& data,
                      int* error) {
    // The codes are stamped only after the write succeeds, so a failed write leaves nothing
    // stamped.
    if (!platform::writeFileAtomic(file, data, error)) return false;
    // An unknown type name still leaves the data written and answers true, just without codes.
    if (FileTypeRef t = ByName(typeName))
        file.setMacTypeAndCreator(t->MacType, t->MacCreator);  // best effort: not every file system keeps them
    return true;
}

} // namespace FileTypes

namespace shell {
void _InitFileTypes() {
    FileTypes::_Initialize();
    // The fallback is installed after the table is built, so its first lookup already finds the
    // rows.
    platform::setTypeFallback(&FileTypes::TypeForExtension);
}
} // namespace shell
