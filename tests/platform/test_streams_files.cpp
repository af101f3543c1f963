/*
 * Tests for BinaryReader and BinaryWriter, FolderItem and the file helpers beside it. A reader
 * keeps a position and a failed flag: a read that asks for more than remains answers zero or an
 * empty string, sets the flag, and leaves every later read answering the same. The file tests each
 * run in a TempHome, whose home holds .config and .local before any test file is made. The hooks
 * for type fallback, read errors, read failures and write failures apply to every later call until
 * they are set back to nullptr, so each test clears what it set, before a skip as well.
 */
#include "platform/binarystream.h"
#include "platform/files.h"
#include "support/temphome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace platform;

TEST(BinaryReader, ReadsBigEndianByDefaultAndLittleWhenAsked) {
    // Bytes 01 to 08. The big reader takes 0x0102, then 03 04 05 06 as 0x03040506. The little
    // reader starts again at byte 0 and reverses each width: 0x0201, then 0x06050403.
    std::string data("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    BinaryReader big(data);
    EXPECT_EQ(big.readUInt16(), 0x0102);
    EXPECT_EQ(big.readUInt32(), 0x03040506u);
    BinaryReader little(data, ByteOrder::Little);
    EXPECT_EQ(little.readUInt16(), 0x0201);
    EXPECT_EQ(little.readInt32(), 0x06050403);
    EXPECT_FALSE(big.failed());
    EXPECT_FALSE(little.failed());
}

TEST(BinaryReader, ReadsPastTheEndYieldZeroOrEmptyAndFail) {
    // Bytes 00 05 'a' 'b': the big-endian Int16 is 5, which leaves two bytes for a five-byte
    // request.
    std::string data("\x00\x05" "ab", 4);
    BinaryReader r(data);
    EXPECT_EQ(r.readInt16(), 5);
    EXPECT_EQ(r.readBytes(5), "");      // only two bytes remain
    EXPECT_TRUE(r.failed());
    // After the failed request the reader reports its end, so the Int32 and the PString that
    // follow get nothing.
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.readInt32(), 0);
    EXPECT_EQ(r.readPString(), "");

    // A negative count fails without moving the reader: its position stays at 0.
    BinaryReader neg(data);
    EXPECT_EQ(neg.readBytes(-1), "");
    EXPECT_TRUE(neg.failed());
    EXPECT_EQ(neg.position(), 0u);

    // The length byte promises 9 bytes, but only 3 follow, so the string is refused as a whole
    // rather than cut short.
    const std::string shortP("\x09" "abc", 4);
    BinaryReader pstr(shortP);  // length byte beyond the data
    EXPECT_EQ(pstr.readPString(), "");
    EXPECT_TRUE(pstr.failed());

    // The second string runs to the end of the data with no NUL. Its bytes are still returned, and
    // the missing end is marked as a failure.
    const std::string twoC("abc\0def", 7);
    BinaryReader cstr(twoC);
    EXPECT_EQ(cstr.readCString(), "abc");
    EXPECT_EQ(cstr.readCString(), "def");
    EXPECT_TRUE(cstr.failed());  // no terminating NUL
}

TEST(BinaryWriter, RoundTripsEveryWidthAndRefusesLongPStrings) {
    // Both orders must read back every width, a double and a PString. The PString "日本" is 6 bytes
    // in UTF-8. A 256-byte string does not fit a one-byte length, so it is refused, and it writes
    // nothing: the reader is at its end right after "日本".
    for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        BinaryWriter w(order);
        w.writeInt8(-3);
        w.writeInt16(-300);
        w.writeInt32(-70000);
        w.writeInt64(-5000000000LL);
        w.writeDouble(13.5);
        EXPECT_TRUE(w.writePString("日本"));
        EXPECT_FALSE(w.writePString(std::string(256, 'x')));
        BinaryReader r(w.data(), order);
        EXPECT_EQ(r.readInt8(), -3);
        EXPECT_EQ(r.readInt16(), -300);
        EXPECT_EQ(r.readInt32(), -70000);
        EXPECT_EQ(r.readInt64(), -5000000000LL);
        EXPECT_DOUBLE_EQ(r.readDouble(), 13.5);
        EXPECT_EQ(r.readPString(), "日本");
        EXPECT_TRUE(r.atEnd());
        EXPECT_FALSE(r.failed());
    }
}

TEST(FolderItem, ChildTakesOneNameOnly) {
    FolderItem dir("/tmp");
    // A child takes a single name. Empty, "." and "..", and anything with a slash, give a null
    // item.
    for (const char* bad : {"", ".", "..", "a/b", "/etc", "../x"})
        EXPECT_TRUE(dir.child(bad).isNull()) << bad;
    EXPECT_EQ(dir.child("ok name").nativePath(), "/tmp/ok name");
    // The child of a null item is null as well.
    EXPECT_TRUE(FolderItem().child("x").isNull());
}

TEST(FolderItem, EmptyPathIsNoFile) {
    // An empty path is a null item: every query says no or nothing, a read has no value, and a
    // write fails.
    FolderItem none("");
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(none.exists());
    EXPECT_FALSE(none.isFolder());
    EXPECT_TRUE(none.entries().empty());
    EXPECT_FALSE(readFile(none).has_value());
    EXPECT_FALSE(writeFileAtomic(none, "x"));
}

TEST(FolderItem, EntriesComeInNameOrder) {
    testsupport::TempHome home;
    FolderItem d = home.home().child("list");
    // The files are made out of order. The listing must come back sorted, with the non-ASCII name
    // last.
    for (const char* n : {"b", "c", "a", "日本"}) testsupport::writeTestFile(d.child(n), "x");
    std::vector<std::string> names;
    for (const auto& e : d.entries()) names.push_back(e.name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "日本"}));
}

TEST(FolderItem, ListingGivesEachEntryWithItsPathAndItsOwnStatus) {
    testsupport::TempHome home;
    FolderItem d = home.home().child("list");
    testsupport::writeTestFile(d.child("b.qmc"), "12345");
    std::filesystem::create_directory(d.child("a").path());
    // "c" is a link to "gone", which is never made, so the link leads nowhere.
    std::filesystem::create_symlink(d.child("gone").path(), d.child("c").path());

    const auto listed = d.listing();
    // Three entries in name order: the folder "a", the five-byte "b.qmc", and the link "c".
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "a");
    EXPECT_TRUE(listed[0].status && listed[0].status->isFolder);
    EXPECT_EQ(listed[1].path, d.child("b.qmc").nativePath());
    ASSERT_TRUE(listed[1].status);
    EXPECT_EQ(listed[1].status->length, 5);
    EXPECT_EQ(listed[1].status->modified, d.child("b.qmc").modificationDate());
    // A link that leads nowhere is listed as the link itself.
    EXPECT_TRUE(listed[2].status && listed[2].status->isLink);
    // A missing folder and a plain file both list as nothing.
    EXPECT_TRUE(d.child("missing").listing().empty());
    EXPECT_TRUE(d.child("b.qmc").listing().empty());
}

TEST(FolderItem, OneStatusCallTellsWhatTheSeparateQueriesTell) {
    testsupport::TempHome home;
    FolderItem d = home.home().child("status");
    FolderItem f = d.child("doc.qmcs");
    testsupport::writeTestFile(f, "12345");
    std::filesystem::create_symlink(f.path(), d.child("link").path());
    std::filesystem::create_symlink(d.child("gone").path(), d.child("dangling").path());

    // The status follows links by default, so the file and a link to it must tell the same type,
    // length and dates.
    for (const FolderItem& item : {f, d.child("link")}) {
        const auto s = item.status();
        ASSERT_TRUE(s) << item.name();
        EXPECT_TRUE(s->isRegularFile);
        EXPECT_FALSE(s->isFolder || s->isLink);
        EXPECT_EQ(s->length, 5);
        EXPECT_EQ(s->modified, item.modificationDate());
        EXPECT_EQ(s->created, item.creationDate());
    }
    const auto folder = d.status();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isFolder);
    // A folder has no length: it reads as -1.
    EXPECT_EQ(folder->length, -1);
    // Not following links: the link itself, even one that leads nowhere.
    EXPECT_TRUE(d.child("link").status(false)->isLink);
    ASSERT_TRUE(d.child("dangling").status(false));
    // A dangling link has a status only when links are not followed.
    EXPECT_FALSE(d.child("dangling").status());
    EXPECT_FALSE(d.child("missing").status(false));
    EXPECT_FALSE(FolderItem().status());
}

TEST(FolderItem, TypeCodesComeFromFinderInfoElseFromTheExtension) {
    testsupport::TempHome home;
    FolderItem f = home.home().child("doc.qmc");
    testsupport::writeTestFile(f, "data");
    // The fallback gives "Crd3" for the extension qmc, with no creator, while the file has no
    // FinderInfo of its own.
    setTypeFallback([](const std::string& ext) { return ext == "qmc" ? "Crd3" : ""; });
    EXPECT_EQ(f.macType(), "Crd3");
    EXPECT_EQ(f.macCreator(), "");
    EXPECT_EQ(f.macTypeAndCreator(), (std::pair<std::string, std::string>{"Crd3", ""}));

    // Where no user attribute can be set, the fallback is cleared before the skip, so later tests
    // do not meet it.
    if (!f.setMacTypeAndCreator("Brd4", "vTz8")) {
        setTypeFallback(nullptr);
        GTEST_SKIP() << "the file system keeps no user attributes";
    }
    EXPECT_EQ(f.macType(), "Brd4");
    EXPECT_EQ(f.macCreator(), "vTz8");
    EXPECT_EQ(f.macTypeAndCreator(), (std::pair<std::string, std::string>{"Brd4", "vTz8"}));
    char raw[32];
    // The attribute is 32 bytes long: the type's four bytes, then the creator's four.
    ASSERT_EQ(::getxattr(f.path().c_str(), "user.com.apple.FinderInfo", raw, sizeof raw), 32);
    EXPECT_EQ(std::string(raw, 8), "Brd4vTz8");

    // Replacing the file keeps its codes.
    ASSERT_TRUE(writeFileAtomic(f, "new"));
    EXPECT_EQ(f.macType(), "Brd4");
    // Cleared here so that later tests fall back to nothing.
    setTypeFallback(nullptr);
}

TEST(UserMayWrite, FollowsTheFilesWritePermission) {
    testsupport::TempHome home;
    namespace fs = std::filesystem;
    const FolderItem f = home.home().child("data");
    ASSERT_TRUE(writeFileAtomic(f, "x"));
    const FolderItem link = home.home().child("link");
    fs::create_symlink(f.path(), link.path());
    // Only the owner-write case is writable, since the owner is the test's own user. The link must
    // answer as its target does.
    const struct {
        fs::perms perms;
        bool writable;
    } cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, true},
        {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
        {fs::perms::none, false},
    };
    for (const auto& c : cases) {
        fs::permissions(f.path(), c.perms);
        EXPECT_EQ(userMayWrite(f), c.writable) << int(c.perms);
        EXPECT_EQ(userMayWrite(link), c.writable) << int(c.perms);
    }
    // A missing file and a null item are never writable.
    EXPECT_FALSE(userMayWrite(home.home().child("missing")));
    EXPECT_FALSE(userMayWrite(FolderItem()));
}

// Why a file cannot be read, as its opener would meet it; a pipe is never
// opened (that would wait for a writer) and reads as nothing to say.
TEST(ReadFailure, GivesTheSystemsCauseAndOpensOnlyPlainFiles) {
    testsupport::TempHome home;
    namespace fs = std::filesystem;
    const FolderItem plain = home.home().child("plain");
    ASSERT_TRUE(writeFileAtomic(plain, "x"));
    const FolderItem empty = home.home().child("empty");
    ASSERT_TRUE(writeFileAtomic(empty, ""));
    const FolderItem pipe = home.home().child("pipe");
    ASSERT_EQ(::mkfifo(pipe.path().c_str(), 0600), 0);
    const FolderItem loop = home.home().child("loop");
    fs::create_symlink("loop", loop.path());
    const FolderItem simulated = home.home().child("simulated");
    ASSERT_TRUE(writeFileAtomic(simulated, "x"));
    const FolderItem failing = home.home().child("failing");
    ASSERT_TRUE(writeFileAtomic(failing, "x"));
    // The error hook makes "simulated" fail with EACCES. The failure hook makes "failing" fail
    // with EIO. No other path is touched by either.
    setReadErrorHook([&](const fs::path& p) { return p == simulated.path() ? EACCES : 0; });
    setReadFailureHook([&](const fs::path& p) { return p == failing.path(); });
    const struct {
        FolderItem file;
        int error;
    } cases[] = {
        {plain, 0},
        {empty, 0},
        {pipe, 0},
        {home.home(), EISDIR},
        {home.home().child("missing"), ENOENT},
        {plain.child("below"), ENOTDIR},
        {loop, ELOOP},
        {FolderItem(), ENOENT},
        {simulated, EACCES},
        {failing, EIO},
    };
    for (const auto& c : cases) EXPECT_EQ(readFailure(c.file), c.error) << c.file.nativePath();
    // The hooked path is also refused by readShouldFail and readFile, not only by readFailure.
    EXPECT_TRUE(readShouldFail(simulated.path()));
    EXPECT_FALSE(readFile(simulated));
    setReadErrorHook(nullptr);
    setReadFailureHook(nullptr);
    // With both hooks cleared, the same file reads without a cause.
    EXPECT_EQ(readFailure(simulated), 0);
}

TEST(WriteFileAtomic, ReplacesOrLeavesTheOldFileWhole) {
    testsupport::TempHome home;
    FolderItem f = home.home().child("pref");
    ASSERT_TRUE(writeFileAtomic(f, "old contents"));
    EXPECT_EQ(readFile(f).value(), "old contents");

    // The hook fails every write to f. The old contents must survive whole.
    setWriteFailureHook([&](const std::filesystem::path& p) { return p == f.path(); });
    EXPECT_FALSE(writeFileAtomic(f, "new"));
    setWriteFailureHook(nullptr);
    EXPECT_EQ(readFile(f).value(), "old contents");

    // A missing folder fails without creating anything.
    FolderItem lost = home.home().child("missing").child("pref");
    EXPECT_FALSE(writeFileAtomic(lost, "x"));
    EXPECT_FALSE(lost.exists());

    ASSERT_TRUE(writeFileAtomic(f, "new"));
    EXPECT_EQ(readFile(f).value(), "new");
    // No temporary file is left beside it.
    EXPECT_EQ(home.home().entries().size(), 3u);  // .config, .local, pref
}

TEST(DeleteTree, RemovesLinksAsLinks) {
    testsupport::TempHome home;
    FolderItem keep = home.home().child("keep");
    testsupport::writeTestFile(keep.child("precious"), "x");
    FolderItem doomed = home.home().child("doomed");
    testsupport::writeTestFile(doomed.child("sub").child("f"), "y");
    std::filesystem::create_directory_symlink(keep.path(), doomed.child("link").path());
    // The link inside "doomed" points at "keep". It is removed as a link, so "precious" stays.
    EXPECT_TRUE(deleteTree(doomed));
    EXPECT_FALSE(doomed.exists());
    EXPECT_TRUE(keep.child("precious").exists());
}

TEST(SpecialFolders, FollowTheXdgVariables) {
    testsupport::TempHome home;
    // TempHome sets the XDG variables under its home. Applications lies under the home itself.
    EXPECT_EQ(SpecialFolder::Preferences().nativePath(), home.path() + "/.config");
    EXPECT_EQ(SpecialFolder::ApplicationSupport().nativePath(), home.path() + "/.local/share");
    EXPECT_EQ(SpecialFolder::Applications().nativePath(), home.path() + "/Applications");
    unsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, Preferences falls back to .config under the home, which here is
    // the same path.
    EXPECT_EQ(SpecialFolder::Preferences().nativePath(), home.path() + "/.config");
}
