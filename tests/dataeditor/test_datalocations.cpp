// Where the data files are looked for: the notebook application in the
// Applications folders in order, its factory copies, the support folder with
// the user copies, and the notebook's data folder.
#include "dataeditor/datalocations.h"

#include "foundation/globals.h"
#include "support/datafilebuilder.h"
#include "support/temphome.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace dataeditor;

namespace {

class DataLocationsTest : public ::testing::Test {
protected:
    // The search is limited to two folders under the temporary home, tried in the order given.
    // TearDown empties the override again so that later tests get the default folders.
    void SetUp() override { SetApplicationFoldersOverride({first(), second()}); }
    void TearDown() override { SetApplicationFoldersOverride({}); }

    platform::FolderItem first() const { return home_.home().child("Applications"); }
    platform::FolderItem second() const { return home_.home().child("SystemApplications"); }
    static platform::FolderItem support() {
        return platform::SpecialFolder::ApplicationSupport().child("Quilmeret III");
    }
    static void make(const platform::FolderItem& f) { std::filesystem::create_directories(f.path()); }
    static void put(const platform::FolderItem& f) { testsupport::writeTestFile(f, "x"); }
    // The factory copy of each data kind is looked for at this path inside the application bundle.
    static platform::FolderItem factoryFile(const platform::FolderItem& apps, const std::string& kind) {
        return apps.child("Quilmeret III.app").child("Contents").child("Resources").child("Quilmeret Data").child(kind);
    }

    testsupport::TempHome home_;
};

} // namespace

// No application is found until a factory file exists in a bundle. Once both folders hold one, the
// bundle in the first folder wins over the one in the second.
TEST_F(DataLocationsTest, TheApplicationIsLookedForInTheUsersFolderFirst) {
    EXPECT_TRUE(FindNotebookApplication().isNull());
    put(factoryFile(second(), "ckid"));
    EXPECT_EQ(FindNotebookApplication(), second().child("Quilmeret III.app"));
    put(factoryFile(first(), "word"));
    const platform::FolderItem app = FindNotebookApplication();
    EXPECT_EQ(app, first().child("Quilmeret III.app"));

    EXPECT_EQ(FactoryCopy(app, DataKind::Word).file, factoryFile(first(), "word"));
    EXPECT_TRUE(FactoryCopy(app, DataKind::Word).found());
    // The kind missing in this bundle, a plain file or nothing picked as the application.
    for (const platform::FolderItem& picked : {app, factoryFile(first(), "word"), platform::FolderItem()}) {
        const Located l = FactoryCopy(picked, DataKind::Ckid);
        EXPECT_EQ(l.failure, LocateFailure::FileMissing);
        EXPECT_TRUE(l.file.isNull());
    }
    // The default search starts in ~/Applications.
    SetApplicationFoldersOverride({});
    EXPECT_EQ(ApplicationFolders().front(), platform::SpecialFolder::Applications());
    EXPECT_EQ(ApplicationFolders().back(), platform::FolderItem("/Applications"));
}

// Each step of the user-copy path has its own failure: first the support folder, then its data
// folder, then the file itself.
TEST_F(DataLocationsTest, TheUserCopyNamesTheStepThatFailed) {
    EXPECT_EQ(UserCopy(DataKind::Ckid).failure, LocateFailure::SupportFolderMissing);
    EXPECT_TRUE(UserDataFolder().isNull());
    make(support());
    EXPECT_EQ(UserCopy(DataKind::Ckid).failure, LocateFailure::DataFolderMissing);
    // UserDataFolder returns a path as soon as the support folder exists, even while the data
    // folder is still missing.
    EXPECT_EQ(UserDataFolder(), support().child("Quilmeret Data"));  // whether it exists or not
    // A folder named after the kind does not count as the data file, so the result is still
    // FileMissing.
    make(support().child("Quilmeret Data").child("ckid"));           // a folder is no data file
    EXPECT_EQ(UserCopy(DataKind::Ckid).failure, LocateFailure::FileMissing);
    EXPECT_EQ(UserCopy(DataKind::Word).failure, LocateFailure::FileMissing);
    put(support().child("Quilmeret Data").child("word"));
    EXPECT_EQ(UserCopy(DataKind::Word).file, support().child("Quilmeret Data").child("word"));
}

// The folder name comes from the notebook's saved setting. The result stays null until a folder of
// that name exists in the support folder.
TEST_F(DataLocationsTest, TheNotebookDataFolderIsNamedByTheNotebooksSettings) {
    Globals::gPrefS[Globals::gPrefS_DataFolder] = "データ";
    EXPECT_TRUE(NotebookDataFolder().isNull());
    make(support().child("データ"));
    EXPECT_EQ(NotebookDataFolder(), support().child("データ"));
    // An empty name, ".." and a name with a slash give null, so the setting cannot point outside
    // the support folder or into a nested folder.
    for (const char* name : {"", "..", "a/b"}) {
        Globals::gPrefS[Globals::gPrefS_DataFolder] = name;
        EXPECT_TRUE(NotebookDataFolder().isNull()) << name;
    }
}
