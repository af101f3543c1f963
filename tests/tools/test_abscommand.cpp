// The absCommand helper run as the program runs it: an argument list with the
// hexadecimal path data and its byte count.
#include "foundation/abspath.h"
#include "platform/process.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kTool = QM_BUNDLE_CONTENTS "/Applications/absCommand";

platform::ProcessResult runTool(const std::vector<std::string>& args) { return platform::runProcess(kTool, args); }

platform::ProcessResult runData(const std::string& data) {
    return runTool({Globals::gHexOfData(data), std::to_string(data.size())});
}

// ---- fixture builders --------------------------------------------------------

void be16(std::string& s, unsigned v) {
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}
void be32(std::string& s, uint32_t v) {
    be16(s, v >> 16);
    be16(s, v & 0xFFFF);
}
void le32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}
void setLe32(std::string& s, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[pos + i] = char(v >> (8 * i));
}

struct Tag {
    int tag;
    std::string value;
};

// A classic alias record of version 2 (150-byte fixed part) or 3 (58 bytes)
// with the given tagged entries and the end mark.
std::string aliasRecord(int version, const std::vector<Tag>& tags) {
    std::string r(4, '\0');
    be16(r, 0);  // size, set below
    be16(r, unsigned(version));
    be16(r, 1);  // a folder
    if (version == 2) {
        std::string vol = "Macintosh HD";
        r.push_back(char(vol.size()));
        r += vol;
        r.append(27 - vol.size(), '\0');
        r.append(150 - r.size(), '\0');
    } else {
        r.append(58 - r.size(), '\0');
    }
    for (const Tag& t : tags) {
        be16(r, unsigned(t.tag) & 0xFFFF);
        be16(r, unsigned(t.value.size()));
        r += t.value;
        if (t.value.size() & 1) r.push_back('\0');
    }
    be16(r, 0xFFFF);
    be16(r, 0);
    r[4] = char(r.size() >> 8);
    r[5] = char(r.size());
    return r;
}

// Bookmark data: header, one table of contents with the target path array,
// which names its components `times` times over.
std::string bookmark(const std::vector<std::string>& components, size_t times = 1) {
    std::string d = "book";
    le32(d, 0);  // total size, set below
    le32(d, 0x10040000);
    le32(d, 48);
    d.append(48 - d.size(), '\0');
    const size_t base = 48;
    le32(d, 0);  // offset of the first table, set below
    std::vector<uint32_t> offsets;
    for (const auto& c : components) {
        offsets.push_back(uint32_t(d.size() - base));
        le32(d, uint32_t(c.size()));
        le32(d, 0x0101);
        d += c;
        while (d.size() % 4) d.push_back('\0');
    }
    uint32_t arrayOffset = uint32_t(d.size() - base);
    le32(d, uint32_t(offsets.size() * 4 * times));
    le32(d, 0x0601);
    for (size_t t = 0; t < times; ++t)
        for (uint32_t o : offsets) le32(d, o);
    uint32_t tocOffset = uint32_t(d.size() - base);
    le32(d, 20 + 12 - 8);
    le32(d, 0xFFFFFFFEu);
    le32(d, 1);
    le32(d, 0);
    le32(d, 1);
    le32(d, 0x1004);
    le32(d, arrayOffset);
    le32(d, 0);
    setLe32(d, base, tocOffset);
    setLe32(d, 4, uint32_t(d.size()));
    return d;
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
    for (const auto& c : cases) {
        auto r = runData(c.data);
        EXPECT_EQ(r.exitCode, 0) << c.data << r.stdErr;
        EXPECT_EQ(out(r), c.path + "\n") << c.data;
    }
}

TEST(AbsCommand, ArgumentsThatAShellWouldChangeArriveUnchanged) {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/a \"b\" $HOME `x` \\ ;c";
    std::filesystem::create_directories(path);
    auto r = runData(path);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(out(r), path + "\n");
}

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
    for (size_t n = 1; n < alias.size(); n += 7) blobs.push_back(alias.substr(0, n));
    for (size_t n = 1; n < book.size(); n += 5) blobs.push_back(book.substr(0, n));
    std::string lying = alias;
    lying[150 + 2] = char(0x7F);  // first entry claims far more bytes than there are
    blobs.push_back(lying);
    std::string badToc = book;
    setLe32(badToc, 48, 0x7FFFFFF0u);
    blobs.push_back(badToc);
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
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.exitCode;
        if (r.exitCode == 0) EXPECT_EQ(r.stdOut.front(), '/');
    }
}
