/*
 * Tests the file-type table that shell::_InitFileTypes fills, then the way files get their types
 * from it. The checks cover the sixteen rows in order with their names and codes, lookup by name,
 * the type a file reports from its extension or from codes stored with it, and CreateBinaryFile.
 * Every test calls _InitFileTypes first. FileTypeRef values are compared as identities, so each
 * accessor, ByName and pAllFileTypes must give out the same objects.
 */
#include "shell/filetypes.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using FileTypes::FileTypeRef;

TEST(FileTypeTable, SixteenRowsInOrderWithTheirCodes) {
    shell::_InitFileTypes();
    const auto& all = FileTypes::pAllFileTypes();
    ASSERT_EQ(all.size(), 16u);
    struct Row {
        FileTypeRef (*accessor)();
        const char *name, *ext, *type, *creator, *uti;
    } rows[] = {
        {FileTypes::PrefFile, "PrefFile", "", "pref", "vTz8", ""},
        {FileTypes::Board, "board", "", "Brd3", "vTz8", ""},
        {FileTypes::AnyFile, "anyFile", "", "????", "????", ""},
        {FileTypes::Card, "card", "", "Crd3", "vTz8", ""},
        {FileTypes::Folder, "Folder", "", "fold", "????", ""},
        {FileTypes::ApplAny, "appl/any", ".exe", "APPL", "****", ""},
        {FileTypes::OldCard, "OldCard", "", "Card", "vTz8", ""},
        {FileTypes::OldBoard, "OldBoard", "", "Bord", "vTz8", ""},
        {FileTypes::OldCard2, "OldCard2", "", "Crd2", "vTz8", ""},
        {FileTypes::BoardExt, "boardExt", ".qmb", "????", "????", ""},
        {FileTypes::CardExt, "cardExt", ".qmc", "????", "????", ""},
        {FileTypes::ApplicationRtf, "application/rtf", ".rtf", "TEXT", "MSWD", "public.rtf"},
        {FileTypes::BoardExtSerial, "BoardExtSerial", ".qmbs", "Brd4", "", ""},
        {FileTypes::CardExtSerial, "CardExtSerial", ".qmcs", "Crd4", "", ""},
        {FileTypes::TextPlain, "text/plain", ".txt", "TEXT", "????", ""},
        {FileTypes::SpecialFolder, "special/folder", "", "fold", "MACS", ""},
    };
    // Row i of the expected list must be entry i of pAllFileTypes, so both the order and the codes
    // are checked.
    for (size_t i = 0; i < 16; ++i) {
        const Row& r = rows[i];
        FileTypeRef t = r.accessor();
        ASSERT_TRUE(t) << r.name;
        EXPECT_EQ(t, all[i]) << r.name;
        EXPECT_EQ(t, r.accessor());  // the same object every time
        EXPECT_EQ(t->Name, r.name);
        EXPECT_EQ(t->Extensions, r.ext);
        EXPECT_EQ(t->MacType, r.type);
        EXPECT_EQ(t->MacCreator, r.creator);
        EXPECT_EQ(t->UTI, r.uti);
        EXPECT_EQ(t->MimeType, "");
        EXPECT_TRUE(t->Imported);
    }
}

TEST(FileTypeTable, LookupByNameIgnoresCase) {
    shell::_InitFileTypes();
    EXPECT_EQ(FileTypes::ByName("prefFile"), FileTypes::PrefFile());
    EXPECT_EQ(FileTypes::ByName("TEXT/PLAIN"), FileTypes::TextPlain());
    EXPECT_EQ(FileTypes::ByName("nothing"), nullptr);
}

TEST(FileTypeTable, ExtensionFallbackGivesFilesTheirTypes) {
    testsupport::TempHome home;
    shell::_InitFileTypes();
    struct {
        const char* name;
        const char* type;
    } cases[] = {{"a.qmb", "Brd3"},  {"a.qmc", "Crd3"}, {"a.QMCS", "Crd4"}, {"a.qmbs", "Brd4"},
                 {"a.txt", "TEXT"},  {"a.rtf", "TEXT"}, {"a.exe", "APPL"},  {"Crd2-doc", ""},
                 {"a.unknown", ""}};
    // ".QMCS" maps like ".qmcs", so extensions match regardless of case. "Crd2-doc" has no
    // extension and "a.unknown" matches no row, so both report an empty type.
    for (const auto& c : cases) {
        platform::FolderItem f = home.home().child(c.name);
        testsupport::writeTestFile(f, "x");
        EXPECT_EQ(f.macType(), c.type) << c.name;
    }
    // Codes stored with the file win over the extension.
    platform::FolderItem f = home.home().child("b.qmc");
    testsupport::writeTestFile(f, "x");
    // Stored codes are only checked where setMacTypeAndCreator succeeds, since a file system
    // without extended attributes cannot keep them.
    if (f.setMacTypeAndCreator("Crd2", "vTz8")) EXPECT_EQ(f.macType(), "Crd2");
}

TEST(FileTypeTable, BinaryFileCreationStampsTheRowsCodes) {
    testsupport::TempHome home;
    shell::_InitFileTypes();
    platform::FolderItem f = home.home().child("data");
    // The row "PrefFile" provides the codes pref and vTz8 that are stamped on the new file.
    ASSERT_TRUE(FileTypes::CreateBinaryFile(f, "PrefFile", "abc"));
    EXPECT_EQ(platform::readFile(f).value_or(""), "abc");
    // Where the file system keeps extended attributes the codes are there.
    platform::FolderItem probe = home.home().child("probe");
    testsupport::writeTestFile(probe, "");
    // The probe file tests whether this file system keeps codes at all before the test relies on
    // them.
    if (probe.setMacTypeAndCreator("abcd", "efgh")) {
        EXPECT_EQ(f.macType(), "pref");
        EXPECT_EQ(f.macCreator(), "vTz8");
    }
    // A failed write reports failure and keeps the old file.
    platform::setWriteFailureHook([](const std::filesystem::path&) { return true; });
    // "prefFile" differs only in case from the row name, and lookup ignores case, so the failure
    // comes from the write hook alone.
    EXPECT_FALSE(FileTypes::CreateBinaryFile(f, "prefFile", "new"));
    platform::setWriteFailureHook(nullptr);
    EXPECT_EQ(platform::readFile(f).value_or(""), "abc");
}
