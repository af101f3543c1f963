#pragma once
// Card documents for tests, in both variants.
//
// Container variant: a ContainerCardDoc describes every entry; volume()
// gives the entries as a VolumeWriter (tests remove or damage entries
// there) and writeTo() writes the file and marks it "Crd3".
//
// Serialized variant: built the way the program builds one (card text ->
// CardDB::AddNewPage -> SaveFileClass), with a password and a cipher mode
// when asked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "carddoc/carddb.h"
#include "foundation/styledtext.h"
#include "platform/files.h"
#include "support/volumewriter.h"

namespace testsupport {

// A styled body of two runs (plain and bold red), for fixtures.
Globals::StyledText SampleStyledBody(const std::string& first, const std::string& second);

// One page of the "items" entry, item by item as stored.
struct ContainerPage {
    int32_t kind = 0;
    int32_t eventNumber = 0;
    std::string created = "2021.5.3 / 9:5:0";
    std::string modified;
    std::string year = "2021", month = "5", day = "3";  // enciphered decimal texts
    int32_t field14 = 0, field15 = 0, field16 = 0;
    int32_t done = 0, repeat = 0, carryOver = 0, noticeDays = 0;
    int32_t reminder = 0;
    std::string linkData, linkBodyData;   // stored path data (blocks)
    std::string styleData;                // card-form byte string, in clear
    std::string field42;
    std::string title;                    // in clear
    std::vector<std::string> extras;
    std::optional<int32_t> extraCountOverride;  // a stored n other than extras.size()
};

struct ContainerCardDoc {
    std::string description = "card:1:plain";  // third field "enigma" enciphers texts
    std::string password = "no";
    // pPref as stored; element 2 is set to the page count unless
    // pageCountOverride says otherwise.
    std::vector<int64_t> pref = std::vector<int64_t>(51, 0);
    std::optional<int64_t> pageCountOverride;
    std::vector<int64_t> pref2 = std::vector<int64_t>(21, 0);
    bool withPrefS = true;
    std::vector<ContainerPage> pages;
    // "items2": one Int32 per page; absent when empty.
    std::vector<int32_t> paused;
    // "fcard": six Int32 per page; absent when empty.
    std::vector<int32_t> fcard;

    bool enigma() const;
    std::string headerEntry() const;
    std::string prefEntry() const;
    std::string pref2Entry() const;
    std::string itemsEntry() const;
    VolumeWriter volume() const;
    // Writes the volume and gives the file the Mac type "Crd3" (through its
    // FinderInfo, else the test's type fallback for "qmc").
    bool writeTo(const platform::FolderItem& file) const;
};

// Installs a type fallback that answers "Crd3" for "qmc" (files in temporary
// folders may not keep extended attributes); removed with the object.
class CardTypeFallback {
public:
    CardTypeFallback();
    ~CardTypeFallback();
};

// One page of card text in the converter's terms.
struct CardTextPage {
    std::string header;   // TAB-separated fields
    std::string title;
    platform::AttributedText body;
};

// Splits card text the way the converter window does: a line whose first
// TAB field is "出来事", "メモ" or "リンク" starts a page; the next line is the
// title; the lines up to the next header, less the last one, joined by LF,
// are the body. A line end at the very end of the text ends the last line.
std::vector<CardTextPage> SplitCardText(const std::string& text);

// A new document built from pages (InitAppClassEx, AddNewPage per page).
void BuildCardDoc(CardDB& doc, const std::vector<CardTextPage>& pages);

// Builds and writes a serialized card document. A non-empty password sets
// the password switch; cipherMode is pPref(10).
bool WriteSerialCardDoc(const platform::FolderItem& file, const std::vector<CardTextPage>& pages,
                        const std::string& password = std::string(), int64_t cipherMode = 0);

// Card text of a loaded document, written as the main window writes it.
std::string CardText(const CardDB& doc);

} // namespace testsupport
