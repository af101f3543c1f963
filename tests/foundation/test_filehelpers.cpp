/*
 * Tests the file-name and folder helpers by running each one over a table or a prepared folder
 * tree and checking its answers. The helpers covered are name and extension splitting, digit
 * checks, document-kind matching, line-end unification, recursive folder deletion, colour
 * unpacking and the rectangle and range constructors. The deletion tests share a fixture that
 * builds files under a temporary home. The fixture can install a global write-failure hook that
 * makes chosen file names fail, and its TearDown removes the hook so no later test inherits it.
 */
#include "foundation/filehelpers.h"
#include "foundation/nsglobals.h"

#include "support/temphome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using namespace Globals;
using platform::FolderItem;
using namespace std::string_literals;
namespace fs = std::filesystem;

// The name splits at its last dot: "a.b.c" gives "a.b" and "c", a leading dot leaves an empty
// body, and a trailing dot stays in the body with an empty extension. An all-ASCII-digit suffix
// such as "2024" stays in the body and is not an extension, while a full-width digit suffix does
// become one.
TEST(NameHelpers, BodyAndExtension) {
    struct {
        const char* name;
        const char* body;
        const char* extension;
    } cases[] = {
        {"memo.txt", "memo", "txt"},
        {"a.b.c", "a.b", "c"},
        {"a..b", "a.", "b"},
        {".profile", "", "profile"},
        {"report.2024", "report.2024", ""},
        {"notes.", "notes.", ""},
        {"README", "README", ""},
        {"", "", ""},
        {"カード.qmcs", "カード", "qmcs"},
        {"v1.２", "v1", "２"},  // full-width digits are no digits
        {"archive.tar.gz", "archive.tar", "gz"},
    };
    for (const auto& c : cases) {
        // Both outputs start as "old", so a case expecting "" proves the helper overwrites them
        // rather than leaving them alone.
        std::string body = "old", extension = "old";
        gExtractBodyAndExtn(c.name, body, extension);
        EXPECT_EQ(body, c.body) << c.name;
        EXPECT_EQ(extension, c.extension) << c.name;
    }
}

TEST(NameHelpers, DigitsOnly) {
    // An empty string passes; only ASCII 0 to 9 count, so a sign, a space or full-width digits
    // fail.
    EXPECT_TRUE(gChkNumber(""));
    EXPECT_TRUE(gChkNumber("0123456789"));
    EXPECT_FALSE(gChkNumber("12a"));
    EXPECT_FALSE(gChkNumber(" 12"));
    EXPECT_FALSE(gChkNumber("１２"));
    EXPECT_FALSE(gChkNumber("-1"));
}

// Unlike the name split, a numeric suffix ("2024") counts as an extension here. A dot in a parent
// folder ("/d.e/doc") gives none, and a trailing slash still takes the last component's extension.
TEST(NameHelpers, PathExtension) {
    struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/d/memo.txt", "txt"}, {"/d/report.2024", "2024"}, {"/d/.profile", ""}, {"/d/notes.", ""},
        {"/d/README", ""},      {"/d/doc.qmbs", "qmbs"},    {"/d.e/doc", ""},    {"/d/x.tar.gz", "gz"},
        {"/d/Docs.qmc/", "qmc"},
    };
    for (const auto& c : cases) EXPECT_EQ(gExtractExtention(FolderItem(c.path)), c.extension) << c.path;
    // The fallback is used only for a null item; a real path without an extension answers "", not
    // the fallback.
    EXPECT_EQ(gExtractExtentionAlt(FolderItem(), "qmcs"), "qmcs");
    EXPECT_EQ(gExtractExtentionAlt(FolderItem("/d/doc.qmbs"), "qmcs"), "qmbs");
    EXPECT_EQ(gExtractExtentionAlt(FolderItem("/d/doc"), "qmcs"), "");
}

// A type of "any", in any case, matches every item, even a folder or a missing path. Otherwise a
// known extension decides whatever the creator is ("qmb" for "Brd3", "qmc" for "Crd3", with either
// letter case). A file with no extension falls back to its stored codes.
TEST(NameHelpers, DocumentKindByCodesOrExtension) {
    testsupport::TempHome home;
    auto file = [&](const char* name) {
        FolderItem f = home.home().child(name);
        testsupport::writeTestFile(f, "x");
        return f;
    };
    FolderItem board = file("board.qmb"), upper = file("BOARD.QMB"), card = file("card.qmc"),
               text = file("memo.txt"), plain = file("noext");
    EXPECT_TRUE(gFileMatch(home.home(), "vTz8", "any"));
    EXPECT_TRUE(gFileMatch(home.home().child("missing"), "vTz8", "ANY"));
    EXPECT_TRUE(gFileMatch(board, "vTz8", "Brd3"));
    EXPECT_TRUE(gFileMatch(board, "xxxx", "Brd3"));  // the extension ignores the creator
    EXPECT_TRUE(gFileMatch(upper, "vTz8", "brd3"));
    EXPECT_FALSE(gFileMatch(card, "vTz8", "Brd3"));
    EXPECT_TRUE(gFileMatch(card, "vTz8", "Crd3"));
    EXPECT_FALSE(gFileMatch(text, "vTz8", "Brd3"));
    EXPECT_FALSE(gFileMatch(plain, "vTz8", "Crd3"));
    EXPECT_FALSE(gFileMatch(board, "vTz8", "Brd4"));

    // Where extended attributes cannot be stored, the checks on stored codes are skipped.
    if (!plain.setMacTypeAndCreator("Crd4", "vTz8")) GTEST_SKIP() << "the file system keeps no user attributes";
    EXPECT_TRUE(gFileMatch(plain, "VTZ8", "crd4"));  // codes compared ignoring case
    // Both stored codes must match, so a wrong creator fails even with the right type.
    EXPECT_FALSE(gFileMatch(plain, "ttxt", "Crd4"));
    EXPECT_FALSE(gFileMatch(plain, "vTz8", "Crd3"));
}

// The return code is 0 when the text holds no CR, 3 when every CR begins a CRLF, and 4 when any
// lone CR appears, even alongside CRLFs ("a\r\nb\rc" gives 4).
TEST(LineEnds, EveryLineEndBecomesLf) {
    struct {
        std::string in;
        std::string out;
        int64_t code;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n", 3},
        {"a\rb\r", "a\nb\n", 4},
        {"a\r\nb\rc", "a\nb\nc", 4},
        {"a\nb\n", "a\nb\n", 0},
        {"no line end", "no line end", 0},
        {"", "", 0},
        {"\r\r\n", "\n\n", 4},
        {"\x82\r\xFF\r\n\x00"s, "\x82\n\xFF\n\x00"s, 4},  // bytes, whatever they encode
    };
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(gUnifyCRLF(c.in, out), c.code) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

namespace {

class DeleteFolderTest : public ::testing::Test {
protected:
    // The hook is process-wide, so it is cleared after every test.
    void TearDown() override { platform::setWriteFailureHook(nullptr); }
    FolderItem make(const std::string& rel, const std::string& data = "x") {
        FolderItem f(home.path() + "/" + rel);
        testsupport::writeTestFile(f, data);
        return f;
    }
    FolderItem dir(const std::string& rel) {
        FolderItem f(home.path() + "/" + rel);
        fs::create_directories(f.path());
        return f;
    }
    // The lambda keeps its own copy of the set, so the hook outlives this call; a write fails when
    // its path's final component is in the set.
    void failOn(std::set<std::string> names) {
        platform::setWriteFailureHook(
            [names](const fs::path& p) { return names.count(p.filename().string()) > 0; });
    }
    testsupport::TempHome home;
};

} // namespace

// A null item, a missing path and an empty folder all count as success, and the empty folder
// itself is removed.
TEST_F(DeleteFolderTest, NothingToDeleteIsNoFailure) {
    EXPECT_EQ(gDeleteEntireFolder(FolderItem(), false), 0);
    EXPECT_EQ(gDeleteEntireFolder(FolderItem(home.path() + "/missing"), true), 0);
    FolderItem empty = dir("empty");
    EXPECT_EQ(gDeleteEntireFolder(empty, false), 0);
    EXPECT_FALSE(empty.exists());
}

// Links are removed as links, whether they point at a folder, at a file or nowhere, and their
// targets survive.
TEST_F(DeleteFolderTest, DeletesTheTreeAndLinksAsLinks) {
    FolderItem top = dir("top");
    make("top/a.txt");
    make("top/sub/b.txt");
    make("top/sub/deeper/c.txt");
    dir("top/sub/empty");
    FolderItem outside = make("outside/keep.txt");
    fs::create_directory_symlink(outside.parent().path(), top.path() / "linkToFolder");
    fs::create_symlink(outside.path(), top.path() / "sub" / "linkToFile");
    fs::create_symlink(home.path() + "/nowhere", top.path() / "dangling");

    EXPECT_EQ(gDeleteEntireFolder(top, false), 0);
    EXPECT_FALSE(top.exists());
    EXPECT_TRUE(outside.exists());  // never entered through the link
    EXPECT_TRUE(outside.parent().isFolder());

    // A link given as the folder is deleted as the link.
    FolderItem link(home.path() + "/link");
    fs::create_directory_symlink(outside.parent().path(), link.path());
    EXPECT_EQ(gDeleteEntireFolder(link, false), 0);
    EXPECT_FALSE(link.exists());
    EXPECT_TRUE(outside.exists());
}

// Without continuing, deletion stops at the first failure and returns its errno. The test expects
// "a" to be visited before "b", and "c" and "sub" to be left untouched after it.
TEST_F(DeleteFolderTest, StopsAtTheFirstFailure) {
    FolderItem top = dir("top");
    FolderItem a = make("top/a"), b = make("top/b"), c = make("top/c");
    FolderItem sub = make("top/sub/d").parent();
    failOn({"b"});
    EXPECT_EQ(gDeleteEntireFolder(top, false), EACCES);
    EXPECT_FALSE(a.exists());  // listed before the failure
    EXPECT_TRUE(b.exists());
    EXPECT_TRUE(c.exists());
    EXPECT_TRUE(sub.child("d").exists());
    EXPECT_TRUE(top.exists());
}

// With continuing, everything deletable goes and the first error is returned. Each folder on the
// path to a failed file stays, because it is not empty.
TEST_F(DeleteFolderTest, GoesOnAfterFailuresWhenAskedAndAnswersTheFirst) {
    FolderItem top = dir("top");
    make("top/a");
    make("top/b");
    FolderItem x = make("top/sub1/x"), y = make("top/sub1/y");
    FolderItem z = make("top/sub2/z");
    FolderItem sub3 = make("top/sub2/sub3/w").parent();
    failOn({"x", "w"});
    EXPECT_EQ(gDeleteEntireFolder(top, true), EACCES);
    EXPECT_FALSE(FolderItem(home.path() + "/top/a").exists());
    EXPECT_FALSE(FolderItem(home.path() + "/top/b").exists());
    EXPECT_TRUE(x.exists());
    EXPECT_FALSE(y.exists());
    EXPECT_FALSE(z.exists());
    EXPECT_TRUE(sub3.child("w").exists());
    // The folders above each failure stay.
    EXPECT_TRUE(x.parent().exists());
    EXPECT_TRUE(sub3.exists());
    EXPECT_TRUE(sub3.parent().exists());
    EXPECT_TRUE(top.exists());

    // Once nothing fails the rest goes.
    platform::setWriteFailureHook(nullptr);
    EXPECT_EQ(gDeleteEntireFolder(top, true), 0);
    EXPECT_FALSE(top.exists());
}

// Values are 0xRRGGBB. Out of range, 0x1000000 gives red 255 with green and blue 0, -1 gives
// black, and a large positive value gives white.
TEST(Colours, PackedRgb) {
    struct {
        int64_t n;
        RGBColor c;
    } cases[] = {
        {0xFF8000, {255, 128, 0}}, {0, {0, 0, 0}},      {0xFFFFFF, {255, 255, 255}},
        {0x123456, {0x12, 0x34, 0x56}}, {0x0000FF, {0, 0, 255}},
        // Outside the packing: components clamped.
        {0x1000000, {255, 0, 0}}, {-1, {0, 0, 0}}, {0x7FFFFFFFFFFF, {255, 255, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(gClrItoC(c.n), c.c) << std::hex << c.n;
}

// The constructors fill the fields in argument order: x, y, width, height, and location, length.
TEST(Structures, RectAndRange) {
    NSGlobals::NSRect r = NSGlobals::NSMakeRect(1.5, 2, 300, 40);
    EXPECT_EQ(r, (NSGlobals::NSRect{1.5, 2, 300, 40}));
    EXPECT_EQ(NSGlobals::NSMakeRange(3, 7), (NSGlobals::NSRange{3, 7}));
}
