#include "foundation/folderitemex.h"

#include "support/temphome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace FolderItemEx;

namespace {

// A boot volume named "HD" and a mount list chosen by each test.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override { SetBootVolumeName("HD"); }
    void TearDown() override {
        SetBootVolumeName("");
        SetMountedVolumesProvider(nullptr);
    }
    void mounts(std::vector<std::string> list) {
        SetMountedVolumesProvider([list] { return list; });
    }
};

} // namespace

TEST_F(PathTest, ColonPathsToPosixPaths) {
    struct {
        const char* colon;
        const char* posix;
    } cases[] = {
        {"", ""},
        {"HD:Users:me:Documents:", "/Users/me/Documents/"},
        {"HD:Users:me:memo.txt", "/Users/me/memo.txt"},
        {"HD:", "/"},
        {"HD", "/"},
        {"Ext:Docs:", "/Volumes/Ext/Docs/"},
        {"Ext:", "/Volumes/Ext/"},
        // Only the whole volume name counts: HD2 is not the boot volume HD.
        {"HD2:Docs:", "/Volumes/HD2/Docs/"},
        {"HD Backup:a:", "/Volumes/HD Backup/a/"},
        // A "/" inside a name is not translated.
        {"HD:a/b:", "/a/b/"},
    };
    for (const auto& c : cases) EXPECT_EQ(gAbsPosix(c.colon), c.posix) << c.colon;

    SetBootVolumeName("");
    EXPECT_EQ(BootVolumeName(), "Macintosh HD");
    EXPECT_EQ(gAbsPosix("Macintosh HD:Users:me:Documents:"), "/Users/me/Documents/");
    EXPECT_EQ(gAbsPosix("HD:Users:"), "/Volumes/HD/Users/");
}

TEST_F(PathTest, PosixPathsToColonPaths) {
    mounts({"/", "/proc", "/Volumes/Ext"});
    struct {
        const char* posix;
        const char* colon;
    } cases[] = {
        {"", ""},
        {"/", "HD:"},
        {"/Users/me/Docs", "HD:Users:me:Docs"},  // not an existing folder: no colon added
        {"/Users/me/Docs/", "HD:Users:me:Docs:"},
        {"/Users/me/memo.txt", "HD:Users:me:memo.txt"},
        {"/Volumes/Ext/Docs/", "Ext:Docs:"},
        {"/Volumes/Ext/Docs/memo.txt", "Ext:Docs:memo.txt"},
        {"/Volumes/Ext", "Ext"},
        {"/Volumes/Ext/", "Ext:"},
        {"/a:b", "HD:a:b"},  // a colon inside a POSIX name stays as it is
        {"/Volumes", "HD:Volumes"},
    };
    for (const auto& c : cases) EXPECT_EQ(gPosixAbs(c.posix), c.colon) << c.posix;
}

TEST_F(PathTest, ExistingFoldersEndWithAColonFilesDoNot) {
    testsupport::TempHome home;
    platform::FolderItem folder = home.home().child("Docs");
    std::filesystem::create_directories(folder.path());
    platform::FolderItem file = folder.child("memo.txt");
    testsupport::writeTestFile(file, "x");

    std::string colon = gPosixAbs(folder.nativePath());
    ASSERT_FALSE(colon.empty());
    EXPECT_EQ(colon.back(), ':');
    EXPECT_EQ(colon.rfind("HD:", 0), 0u);
    EXPECT_EQ(gPosixAbs(file.nativePath()).back(), 't');
    // And back again.
    EXPECT_EQ(gAbsPosix(colon), folder.nativePath() + "/");
    EXPECT_EQ(gAbsPosix(gPosixAbs(file.nativePath())), file.nativePath());
}

TEST_F(PathTest, VolumeNamesFromTheMountList) {
    struct {
        std::vector<std::string> mounts;
        const char* volume;
        const char* name;
    } cases[] = {
        // The system data volume.
        {{"/", "/System/Volumes/Data", "/Volumes/Ext"}, "Data", "Data"},
        {{"/", "/System/Volumes/Data"}, "Dat", "Data"},
        {{"/Volumes/データ", "/Volumes/Ext"}, "データ", "データ"},
        // The first kept path that holds "Data" decides.
        {{"/Volumes/Ext", "/Volumes/Ext Data", "/Volumes/Ext Data 2"}, "Ext", "Ext Data"},
        // Ordinary volumes, and names no mounted path holds, keep their name.
        {{"/", "/Volumes/Ext"}, "Ext", "Ext"},
        {{"/"}, "Nowhere", "Nowhere"},
        // A data volume outside "/Volumes/" names nothing: the name stays.
        {{"/", "/media/me/ExtData"}, "Ext", "Ext"},
        {{"/System/Volumes/Data"}, "", ""},
    };
    for (const auto& c : cases) {
        mounts(c.mounts);
        EXPECT_EQ(gPosixAbs2(c.volume), c.name) << c.volume;
    }
    mounts({"/", "/System/Volumes/Data"});
    EXPECT_EQ(gPosixAbs("/Volumes/Data/Users/me/"), "Data:Users:me:");
}

TEST(MountList, SystemListHoldsTheRoot) {
    SetMountedVolumesProvider(nullptr);
    std::vector<std::string> list = MountedVolumePaths();
    EXPECT_NE(std::find(list.begin(), list.end(), "/"), list.end());
}

TEST(FileCodes, TypeAndCreatorOfAnItem) {
    testsupport::TempHome home;
    platform::FolderItem f = home.home().child("doc.qmc");
    testsupport::writeTestFile(f, "x");
    EXPECT_EQ(gGetCreator(f), "");
    EXPECT_EQ(gGetType(home.home().child("missing")), "");
    EXPECT_EQ(gGetCreator(home.home().child("missing")), "");
    EXPECT_EQ(gGetType(platform::FolderItem()), "");
    EXPECT_EQ(gGetType(home.home()), "");  // folders have no type
    if (!f.setMacTypeAndCreator("Crd3", "vTz8")) GTEST_SKIP() << "the file system keeps no user attributes";
    EXPECT_EQ(gGetType(f), "Crd3");
    EXPECT_EQ(gGetCreator(f), "vTz8");
}
