// The absCommand helper run as the program runs it: an argument list with the
// hexadecimal path data and its byte count.
#include "foundation/abspath.h"
#include "platform/process.h"
#include "support/pathdatabuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::aliasRecord;
using testsupport::bookmark;
using testsupport::setLe32;

// The helper's path inside the bundle contents, which the QM_BUNDLE_CONTENTS string macro names.
const std::string kTool = QM_BUNDLE_CONTENTS "/Applications/absCommand";

platform::ProcessResult runTool(const std::vector<std::string>& args) { return platform::runProcess(kTool, args); }

// Passes the data the way the program does: hexadecimal text and its byte count in decimal. The
// two must agree, as the garbage cases show.
platform::ProcessResult runData(const std::string& data) {
    return runTool({Globals::gHexOfData(data), std::to_string(data.size())});
}

std::string out(const platform::ProcessResult& r) { return r.stdOut; }

} // namespace

TEST(AbsCommand, PlainPathTextComesBackAsAPosixPath) {
    struct {
        std::string data, path;
    } cases[] = {
        {"/home/me/Documents", "/home/me/Documents"},
        {"/home/me/書類/", "/home/me/書類/"},
        {std::string("/home/me/Documents\0\0", 20), "/home/me/Documents"},  // C-string padding
        {"/", "/"},
        // Colon paths: the volume is the start-up volume unless mounted under /Volumes.
        {"Macintosh HD:Users:me:Documents:", "/Users/me/Documents"},
        {"Macintosh HD:Users:me:Quilmeret書類", "/Users/me/Quilmeret書類"},
        {"Macintosh HD:", "/"},
        {"HD:a/b:c", "/a:b/c"},  // "/" in a Mac name is ":" in the POSIX name
    };
    // Each form must give its POSIX path, a line end and exit status 0.
    for (const auto& c : cases) {
        auto r = runData(c.data);
        EXPECT_EQ(r.exitCode, 0) << c.data << r.stdErr;
        EXPECT_EQ(out(r), c.path + "\n") << c.data;
    }
}

TEST(AbsCommand, ArgumentsThatAShellWouldChangeArriveUnchanged) {
    QTemporaryDir dir;
    // The characters reach the tool as hex inside an argument list. Nothing may strip the quotes,
    // expand $HOME or the backticks, or drop the backslash.
    std::string path = dir.path().toStdString() + "/a \"b\" $HOME `x` \\ ;c";
    std::filesystem::create_directories(path);
    auto r = runData(path);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(out(r), path + "\n");
}

// Each case builds a record with aliasRecord from a version and a list of tagged entries, and
// expects the one POSIX path it names.
TEST(AbsCommand, AliasRecordsGiveTheirPosixPath) {
    std::string sjis = "HD:Users:me:\x8f\x91\x97\xde:";  // "書類" in Shift-JIS
    struct {
        const char* what;
        std::string data, path;
    } cases[] = {
        {"v2, start-up volume, path without a leading slash",
         aliasRecord(2, {{0, "me"}, {18, "Users/me/Documents"}}), "/Users/me/Documents"},
        {"v2, other volume", aliasRecord(2, {{18, "/Docs/書類"}, {19, "/Volumes/Ext"}}), "/Volumes/Ext/Docs/書類"},
        {"v2, root mount point", aliasRecord(2, {{18, "/Users/me"}, {19, "/"}}), "/Users/me"},
        {"v2, colon path only", aliasRecord(2, {{2, "Macintosh HD:Users:me:Docs:"}}), "/Users/me/Docs"},
        {"v2, Shift-JIS colon path", aliasRecord(2, {{2, sjis}}), "/Users/me/書類"},
        {"v2, odd-length entry padded", aliasRecord(2, {{0, "odd"}, {18, "/abc"}}), "/abc"},
        {"v3", aliasRecord(3, {{14, std::string("\0\2\0a\0b", 6)}, {18, "/Users/me/x.txt"}}), "/Users/me/x.txt"},
        {"inside a larger record",
         std::string("SAVE\0\0\0\x07", 8) + aliasRecord(2, {{18, "/Users/me/Library"}}) + "tail",
         "/Users/me/Library"},
    };
    for (const auto& c : cases) {
        auto r = runData(c.data);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stdErr;
        EXPECT_EQ(out(r), c.path + "\n") << c.what;
    }
}

TEST(AbsCommand, BookmarkDataGivesItsTargetPath) {
    auto r = runData(bookmark({"Users", "me", "Quilmeret書類"}));
    EXPECT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_EQ(out(r), "/Users/me/Quilmeret書類\n");

    // The bookmark must still be found when 12 other bytes come before it.
    r = runData(std::string(12, '\x01') + bookmark({"Volumes", "Ext", "Docs"}));
    EXPECT_EQ(r.exitCode, 0) << r.stdErr;
    EXPECT_EQ(out(r), "/Volumes/Ext/Docs\n");
}

TEST(AbsCommand, PathsBeyondThePathLimitFailLikeDataThatNamesNoPath) {
    struct {
        const char* what;
        std::string data;
        int code;
    } cases[] = {
        {"bookmark at the limit", bookmark({std::string(PATH_MAX - 2, 'a')}), 0},
        {"bookmark one byte over", bookmark({std::string(PATH_MAX - 1, 'a')}), 3},
        {"bookmark naming one component 8,000 times", bookmark({"Documents"}, 8000), 3},
        {"text one byte over", "/" + std::string(PATH_MAX - 1, 'a'), 3},
    };
    // At the limit, the bookmark's single component of PATH_MAX - 2 bytes plus its leading slash
    // makes a path of PATH_MAX - 1 bytes, and with the line end stdout holds exactly PATH_MAX. One
    // byte more and the tool exits 3, with nothing on stdout and a message on stderr.
    for (const auto& c : cases) {
        auto r = runData(c.data);
        EXPECT_EQ(r.exitCode, c.code) << c.what;
        EXPECT_EQ(r.stdOut.size(), c.code == 0 ? size_t(PATH_MAX) : 0u) << c.what;  // the path and its line end
        EXPECT_EQ(r.stdErr.empty(), c.code == 0) << c.what;
    }
}

TEST(AbsCommand, GarbageFailsWithAMessageAndANonZeroStatus) {
    struct {
        const char* what;
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {"no arguments", {}, 1},
        {"one argument", {"2f"}, 1},
        {"three arguments", {"2f", "1", "x"}, 1},
        {"odd hex", {"2f6", "2"}, 2},
        {"not hex", {"2g", "1"}, 2},
        {"count mismatch", {"2f61", "3"}, 2},
        {"count not a number", {"2f61", "two"}, 2},
        {"negative count", {"2f61", "-2"}, 2},
        {"empty data", {"", "0"}, 3},
        {"binary bytes", {"0001fffe80", "5"}, 3},
        {"relative name", {Globals::gHexOfData("Documents"), "9"}, 3},
        {"relative colon path", {Globals::gHexOfData(":a:b"), "4"}, 3},
        {"parent component", {Globals::gHexOfData("/home/../etc"), "12"}, 3},
        {"colon parent component", {Globals::gHexOfData("HD:a:..:b"), "9"}, 3},
        {"control character", {Globals::gHexOfData("/home/a\nb"), "9"}, 3},
        {"invalid UTF-8", {"2fc3", "2"}, 3},
    };
    // Exit codes sort the failures. 1 means the wrong number of arguments. 2 means hex or a count
    // that cannot be decoded or does not match. 3 means decoded bytes that name no usable absolute
    // path: empty, binary, relative, with a parent component, a control character or broken UTF-8.
    for (const auto& c : cases) {
        auto r = runTool(c.args);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, c.code) << c.what;
        EXPECT_EQ(r.stdOut, "") << c.what;
        EXPECT_FALSE(r.stdErr.empty()) << c.what;
    }
}

TEST(AbsCommand, DamagedRecordsNeverCrashTheTool) {
    // Every truncation of a valid alias record and bookmark, a few records
    // with lying sizes, and pseudo-random blobs: a clean exit every time.
    std::vector<std::string> blobs;
    std::string alias = aliasRecord(2, {{18, "/Users/me/Documents"}});
    std::string book = bookmark({"Users", "me"});
    // Truncations every 7 bytes of the alias record and every 5 of the bookmark, from 1 byte up to
    // just short of the whole.
    for (size_t n = 1; n < alias.size(); n += 7) blobs.push_back(alias.substr(0, n));
    for (size_t n = 1; n < book.size(); n += 5) blobs.push_back(book.substr(0, n));
    std::string lying = alias;
    lying[150 + 2] = char(0x7F);  // first entry claims far more bytes than there are
    blobs.push_back(lying);
    std::string badToc = book;
    // Writes a value just under 2^31, little-endian, at offset 48 of the bookmark.
    setLe32(badToc, 48, 0x7FFFFFF0u);
    blobs.push_back(badToc);
    // A linear congruential generator with a fixed seed, so the 60 blobs are the same on every
    // run. Each blob is 1 to 400 bytes, taken from bits 16 to 23 of successive states.
    uint32_t seed = 12345;
    for (int i = 0; i < 60; ++i) {
        std::string b;
        size_t len = 1 + (seed % 400);
        for (size_t k = 0; k < len; ++k) {
            seed = seed * 1103515245u + 12345u;
            b.push_back(char(seed >> 16));
        }
        if (i % 3 == 0) b = "book" + b;
        blobs.push_back(b);
    }
    for (const auto& b : blobs) {
        auto r = runData(b);
        ASSERT_TRUE(r.started);
        // Only success or status 3, the status for data that names no path, may come back. A
        // success must print an absolute path.
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.exitCode;
        if (r.exitCode == 0) EXPECT_EQ(r.stdOut.front(), '/');
    }
}
