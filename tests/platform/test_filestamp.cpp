// What a save looks at before it writes: whether a file is still the one
// read (its stamp), and whether its folder can take the new file a
// replacing write makes.
#include "platform/files.h"
#include "support/temphome.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

using namespace platform;
namespace fs = std::filesystem;

TEST(FileStamp, ChangesWithTheFileAndNotWithItsName) {
    testsupport::TempHome home;
    const FolderItem file = home.home().child("data");
    EXPECT_FALSE(fileStamp(file));
    EXPECT_FALSE(fileStamp(home.home()));  // a folder has none
    testsupport::writeTestFile(file, "1234");
    const std::optional<FileStamp> first = fileStamp(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->length, 4);
    EXPECT_EQ(fileStamp(file), first);
    // Through a link: the file it names.
    fs::create_symlink("data", home.home().child("link").path());
    EXPECT_EQ(fileStamp(home.home().child("link")), first);

    // Another file of the same length and time moved over it: another inode.
    const FolderItem other = home.home().child("other");
    testsupport::writeTestFile(other, "abcd");
    fs::last_write_time(other.path(), fs::last_write_time(file.path()));
    fs::rename(other.path(), file.path());
    EXPECT_NE(fileStamp(file), first);

    // The same file, a new time.
    const std::optional<FileStamp> second = fileStamp(file);
    fs::last_write_time(file.path(), fs::last_write_time(file.path()) + std::chrono::nanoseconds(1000));
    EXPECT_NE(fileStamp(file), second);
}

TEST(NewFileRefusal, NamesWhyAFolderTakesNoNewFile) {
    testsupport::TempHome home;
    const FolderItem open = home.home().child("open");
    const FolderItem shut = home.home().child("shut");
    fs::create_directory(open.path());
    fs::create_directory(shut.path());
    testsupport::writeTestFile(home.home().child("file"), "x");
    // No write permission for anybody: refused also for the superuser, as
    // a file marked read-only is.
    fs::permissions(shut.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(newFileRefusal(open), 0);
    EXPECT_EQ(newFileRefusal(shut), EACCES);
    EXPECT_EQ(newFileRefusal(home.home().child("missing")), ENOENT);
    EXPECT_EQ(newFileRefusal(home.home().child("file")), ENOTDIR);
    EXPECT_EQ(newFileRefusal(FolderItem()), ENOENT);
    setNewFileRefusalHook([](const fs::path&) { return EROFS; });
    EXPECT_EQ(newFileRefusal(open), EROFS);
    setNewFileRefusalHook(nullptr);
    EXPECT_EQ(newFileRefusal(open), 0);
    fs::permissions(shut.path(), fs::perms::owner_all);
}
