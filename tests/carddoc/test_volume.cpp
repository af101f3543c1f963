// The single-file virtual volume: reading what the writer makes, and
// refusing everything that breaks the layout.
#include "platform/binarystream.h"
#include "platform/volume.h"
#include "support/temphome.h"
#include "support/volumewriter.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using platform::FolderItem;
using platform::VirtualVolume;
using testsupport::VolumeWriter;

namespace {

// Each test gets its own temporary folder; writeBytes puts raw bytes into a file there so damaged
// volumes can be opened from disk.
class VolumeTest : public ::testing::Test {
protected:
    FolderItem file(const std::string& name = "doc.qmc") const {
        return FolderItem(dir_.path().toStdString()).child(name);
    }
    FolderItem writeBytes(const std::string& bytes, const std::string& name = "doc.qmc") const {
        FolderItem f = file(name);
        testsupport::writeTestFile(f, bytes);
        return f;
    }
    QTemporaryDir dir_;
};

// Four files, one of them empty and one two folders deep, plus an empty folder; the writer creates
// "sub" and "sub/inner" from the path.
std::string sampleVolume() {
    VolumeWriter w;
    w.addFile("header", "HEAD");
    w.addFile("pref", std::string("\x00\x01\x02", 3));
    w.addFile("empty", "");
    w.addFile("sub/inner/deep", "deep bytes");
    w.addFolder("void");
    return w.bytes();
}

// Writes v big-endian over the four bytes at `at`, e.g. 2 becomes 00 00 00 02; the string must
// already hold at + 4 bytes.
void putUInt32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}
// The 64-bit form of putUInt32: eight big-endian bytes over those at `at`.
void putUInt64(std::string& s, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>((v >> (56 - 8 * i)) & 0xff);
}

} // namespace

TEST_F(VolumeTest, ReadsEntriesFoldersAndEmptyFilesTheWriterMade) {
    auto vol = VirtualVolume::open(writeBytes(sampleVolume()));
    ASSERT_TRUE(vol);
    auto root = vol->root();
    EXPECT_TRUE(root.exists());
    EXPECT_TRUE(root.isFolder());
    EXPECT_EQ(root.child("header").read(), std::optional<std::string>("HEAD"));
    EXPECT_EQ(root.child("pref").read(), std::optional<std::string>(std::string("\x00\x01\x02", 3)));
    EXPECT_EQ(root.child("pref").length(), 3);
    EXPECT_EQ(root.child("empty").read(), std::optional<std::string>(""));
    EXPECT_EQ(root.child("sub").child("inner").child("deep").read(), std::optional<std::string>("deep bytes"));
    EXPECT_TRUE(root.child("void").isFolder());
    EXPECT_TRUE(root.child("void").children().empty());

    std::vector<std::string> names;
    for (const auto& e : root.children()) names.push_back(e.name());
    // Children come back in the order the writer added them, not sorted.
    EXPECT_EQ(names, (std::vector<std::string>{"header", "pref", "empty", "sub", "void"}));

    // Missing entries, folders and wrong-case names read as nothing.
    auto missing = root.child("items");
    // A missing name still gives a non-null entry that keeps its name but does not exist, reads as
    // nullopt and has no existing children.
    EXPECT_FALSE(missing.isNull());
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.name(), "items");
    EXPECT_FALSE(missing.read());
    EXPECT_FALSE(missing.child("x").exists());
    EXPECT_FALSE(root.child("HEADER").exists());
    EXPECT_FALSE(root.child("sub").read());
    EXPECT_FALSE(root.child("header").child("x").exists());
    // A slash is not split into a path; "sub/inner" is looked up as one name and found absent.
    EXPECT_FALSE(root.child("sub/inner").exists());
    EXPECT_FALSE(platform::VolumeEntry().child("header").exists());
}

// The entry outlives the volume handle and still reads; after the file is cut to 20 bytes the same
// read returns nullopt instead of bytes past the end.
TEST_F(VolumeTest, EntriesKeepTheirVolumeAliveAndNoticeAShortenedFile) {
    FolderItem f = writeBytes(sampleVolume());
    platform::VolumeEntry header;
    {
        auto vol = VirtualVolume::open(f);
        ASSERT_TRUE(vol);
        header = vol->root().child("sub").child("inner").child("deep");
    }
    EXPECT_EQ(header.read(), std::optional<std::string>("deep bytes"));
    std::filesystem::resize_file(f.path(), 20);
    EXPECT_FALSE(header.read());
}

// A null item, an absent file, a folder, an empty file and plain text all fail to open; a header
// with no records opens as a volume with zero entries.
TEST_F(VolumeTest, ThingsThatAreNoVolumeDoNotOpen) {
    EXPECT_FALSE(VirtualVolume::open(FolderItem()));
    EXPECT_FALSE(VirtualVolume::open(file("absent")));
    EXPECT_FALSE(VirtualVolume::open(FolderItem(dir_.path().toStdString())));
    EXPECT_FALSE(VirtualVolume::open(writeBytes("")));
    EXPECT_FALSE(VirtualVolume::open(writeBytes("plain text, not a volume at all")));
    // The header alone, with no entries, is an empty volume.
    VolumeWriter none;
    auto empty = VirtualVolume::open(writeBytes(none.bytes()));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->entryCount(), 0u);
    EXPECT_FALSE(empty->root().child("header").exists());
}

// The cases show the layout: a magic at byte 0, a version at 8 and a record count at 12, then
// records of a 4-byte parent, a 1-byte kind, a 1-byte name length, an 8-byte data offset at 6, an
// 8-byte data length at 14 and the name at 22.
TEST_F(VolumeTest, EveryBrokenRuleOfTheLayoutRefusesTheFile) {
    using namespace platform::volumelayout;
    // One file "ab" holding "xyz": header, one record (22 + 2 bytes), data.
    VolumeWriter w;
    w.addFile("ab", "xyz");
    const std::string good = w.bytes();
    ASSERT_TRUE(VirtualVolume::open(writeBytes(good)));
    const size_t rec = kHeaderSize;

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Parent index 1 names the first record, so the first record's parent set to 1 is itself, not
    // an earlier entry; offset 10 points into the header; length 4 reaches past the three data
    // bytes; the all-ones length would wrap offset plus length.
    const std::vector<Case> cases = {
        {"magic", [](std::string& s) { s[0] = 'X'; }},
        {"version", [](std::string& s) { putUInt32(s, 8, 2); }},
        {"count beyond the table", [](std::string& s) { putUInt32(s, 12, 2); }},
        {"huge count", [](std::string& s) { putUInt32(s, 12, 0xFFFFFFFFu); }},
        {"parent not earlier", [rec](std::string& s) { putUInt32(s, rec, 1); }},
        {"kind", [rec](std::string& s) { s[rec + 4] = 7; }},
        {"empty name", [rec](std::string& s) { s[rec + 5] = 0; }},
        {"name longer than the file", [rec](std::string& s) { s[rec + 5] = static_cast<char>(200); }},
        {"name with a slash", [rec](std::string& s) { s[rec + 23] = '/'; }},
        {"name with a NUL", [rec](std::string& s) { s[rec + 23] = '\0'; }},
        {"data inside the table", [rec](std::string& s) { putUInt64(s, rec + 6, 10); }},
        {"data beyond the end", [rec](std::string& s) { putUInt64(s, rec + 14, 4); }},
        {"offset beyond the end", [rec](std::string& s) { putUInt64(s, rec + 6, 1000); }},
        {"length wrapping around", [rec](std::string& s) { putUInt64(s, rec + 14, ~0ull); }},
        {"cut short", [](std::string& s) { s.resize(s.size() - 1); }},
        {"cut in the table", [](std::string& s) { s.resize(kHeaderSize + 10); }},
    };
    for (const auto& c : cases) {
        std::string bad = good;
        c.damage(bad);
        EXPECT_FALSE(VirtualVolume::open(writeBytes(bad))) << c.what;
    }

    // Names "." and "..", repeated names, a folder with data, a file as parent.
    auto rename = [&](const std::string& name) {
        VolumeWriter v;
        v.addFile(std::string(name.size(), 'q'), "x");
        std::string s = v.bytes();
        s.replace(rec + kRecordFixedSize, name.size(), name);
        return s;
    };
    EXPECT_FALSE(VirtualVolume::open(writeBytes(rename("."))));
    EXPECT_FALSE(VirtualVolume::open(writeBytes(rename(".."))));
    // Three dots are an ordinary name.
    EXPECT_TRUE(VirtualVolume::open(writeBytes(rename("..."))));

    VolumeWriter twice;
    twice.addFile("aa", "1");
    twice.addFile("ab", "2");
    // The second record's name starts after the first record's 22 fixed bytes and 2 name bytes
    // plus its own 22 fixed bytes; one further byte is its second letter.
    std::string dup = twice.bytes();
    dup[rec + kRecordFixedSize + 2 + kRecordFixedSize + 1] = 'a';  // "ab" -> "aa"
    EXPECT_FALSE(VirtualVolume::open(writeBytes(dup)));

    VolumeWriter folder;
    folder.addFolder("f");
    std::string withData = folder.bytes();
    // A folder given a data length of 1 is refused.
    putUInt64(withData, rec + 14, 1);
    EXPECT_FALSE(VirtualVolume::open(writeBytes(withData)));

    VolumeWriter nested;
    nested.addFile("a", "1");
    nested.addFile("b", "2");
    std::string fileParent = nested.bytes();
    // The second record's parent field sits right after the first record's fixed bytes and its
    // one-byte name "a"; setting it to 1 points it at "a".
    putUInt32(fileParent, rec + kRecordFixedSize + 1, 1);  // "b" inside the file "a"
    EXPECT_FALSE(VirtualVolume::open(writeBytes(fileParent)));
    // The same with "a" a folder is fine.
    VolumeWriter okNested;
    // The writer makes the folder "a" from the path, so "b" gets a folder as its parent.
    okNested.addFile("a/b", "2");
    auto vol = VirtualVolume::open(writeBytes(okNested.bytes()));
    ASSERT_TRUE(vol);
    EXPECT_EQ(vol->root().child("a").child("b").read(), std::optional<std::string>("2"));
}

// Over 400 rounds with a fixed seed, 1 to 4 random bytes are overwritten and one round in five
// also cuts the file short; every volume that still opens must read each file, none larger than
// the damaged file.
TEST_F(VolumeTest, RandomDamageNeverCrashesAndReadsStayInsideTheFile) {
    const std::string good = sampleVolume();
    std::mt19937 rng(1234);
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bad = good;
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) bad[rng() % bad.size()] = static_cast<char>(rng());
        if (rng() % 5 == 0) bad.resize(rng() % bad.size());
        auto vol = VirtualVolume::open(writeBytes(bad));
        if (!vol) continue;
        ++opened;
        std::function<void(const platform::VolumeEntry&)> walk = [&](const platform::VolumeEntry& e) {
            for (const auto& c : e.children()) {
                if (c.isFolder()) {
                    walk(c);
                } else {
                    auto data = c.read();
                    ASSERT_TRUE(data);
                    EXPECT_LE(data->size(), bad.size());
                }
            }
        };
        walk(vol->root());
    }
    EXPECT_GT(opened, 0);  // damage inside the data leaves a valid volume
}

// The writer refuses an empty path, an empty path segment, "..", a 256-byte name (a name length
// fits one byte), a path through a file, and a file over a folder; adding an existing file
// replaces its data, and removing a folder removes everything in it.
TEST(VolumeWriterTest, RefusesBadPathsAndReplacesFiles) {
    VolumeWriter w;
    EXPECT_FALSE(w.addFile("", "x"));
    EXPECT_FALSE(w.addFile("a//b", "x"));
    EXPECT_FALSE(w.addFile("../b", "x"));
    EXPECT_FALSE(w.addFile(std::string(256, 'n'), "x"));
    EXPECT_TRUE(w.addFile("a", "1"));
    EXPECT_FALSE(w.addFile("a/b", "x"));  // through a file
    EXPECT_TRUE(w.addFile("a", "22"));
    EXPECT_TRUE(w.addFolder("d/e"));
    EXPECT_FALSE(w.addFile("d", "x"));    // a folder
    EXPECT_TRUE(w.has("d/e"));
    EXPECT_TRUE(w.remove("d"));
    EXPECT_FALSE(w.has("d/e"));
    EXPECT_FALSE(w.remove("d"));

    QTemporaryDir dir;
    FolderItem f = FolderItem(dir.path().toStdString()).child("v");
    ASSERT_TRUE(w.writeTo(f));
    auto vol = VirtualVolume::open(f);
    ASSERT_TRUE(vol);
    // After "d" was removed only "a" remains, holding its replaced data "22".
    EXPECT_EQ(vol->entryCount(), 1u);
    EXPECT_EQ(vol->root().child("a").read(), std::optional<std::string>("22"));
}
