/*
 * Tests gGetDataFolder, which looks for a data item in three places in order: the data folder
 * under Application Support, the bundle's Resources data folder, and the folder given by the
 * data-folder path preference. SetUp redirects the bundle to a temporary Contents folder and sets
 * both preferences; TearDown clears the bundle override. An empty item name asks for the chosen
 * folder itself.
 */
#include "foundation/datafolder.h"

#include "foundation/globals.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::FolderItem;
namespace fs = std::filesystem;

namespace {

// The three places: Application Support/"Quilmeret III"/Data, the bundle's
// Resources/Data and the preference path prefs/Data.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setBundleContentsOverride(home.path() + "/Contents");
        Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
        // The preference holds an absolute native path; relative or colon-form text resolves to
        // null.
        Globals::gPrefS[Globals::gPrefS_DataFolderPath] = prefPlace().nativePath();
    }
    void TearDown() override { platform::setBundleContentsOverride(""); }

    FolderItem supportPlace() const {
        return platform::SpecialFolder::ApplicationSupport().child("Quilmeret III").child("Data");
    }
    FolderItem bundlePlace() const { return FolderItem(home.path() + "/Contents/Resources/Data"); }
    FolderItem prefPlace() const { return FolderItem(home.path() + "/prefs/Data"); }

    static void makeFolder(const FolderItem& f) { fs::create_directories(f.path()); }
    static void put(const FolderItem& folder, const std::string& name) {
        testsupport::writeTestFile(folder.child(name), "x");
    }

    testsupport::TempHome home;
};

} // namespace

TEST_F(DataFolderTest, ApplicationSupportWinsWhenItHoldsTheItem) {
    put(supportPlace(), "days2");
    put(bundlePlace(), "days2");
    put(prefPlace(), "days2");
    EXPECT_EQ(Globals::gGetDataFolder("days2"), supportPlace().child("days2"));
    // The folder query needs only the folder to exist, not any item.
    EXPECT_EQ(Globals::gGetDataFolder(""), supportPlace());
}

// An existing Application Support folder that lacks the item is skipped. An existing bundle folder
// then ends the lookup, and the child it returns need not exist. The folder query still answers
// Application Support, because that folder exists.
TEST_F(DataFolderTest, BundleFolderEndsTheLookupEvenWithoutTheItem) {
    put(supportPlace(), "tzone");  // the data folder is there, the item is not
    makeFolder(bundlePlace());
    put(prefPlace(), "days2");
    FolderItem f = Globals::gGetDataFolder("days2");
    EXPECT_EQ(f, bundlePlace().child("days2"));
    EXPECT_FALSE(f.exists());
    // The bundle's item when it has one.
    put(bundlePlace(), "days2");
    EXPECT_EQ(Globals::gGetDataFolder("days2"), bundlePlace().child("days2"));
    EXPECT_EQ(Globals::gGetDataFolder(""), supportPlace());
}

// The preference place is returned without any check that it exists.
TEST_F(DataFolderTest, PreferencePathIsTheLastResortAndUntested) {
    FolderItem f = Globals::gGetDataFolder("days2");
    EXPECT_EQ(f, prefPlace().child("days2"));
    EXPECT_FALSE(f.exists());
    EXPECT_EQ(Globals::gGetDataFolder(""), prefPlace());

    // "Quilmeret III" without the data folder changes nothing.
    makeFolder(supportPlace().parent());
    EXPECT_EQ(Globals::gGetDataFolder("days2"), prefPlace().child("days2"));
    EXPECT_EQ(Globals::gGetDataFolder(""), prefPlace());

    // Once the bundle folder exists it takes the folder query from the preference place.
    makeFolder(bundlePlace());
    EXPECT_EQ(Globals::gGetDataFolder(""), bundlePlace());
}

// Empty, relative and colon-form path texts all give a null item, for the item query and the
// folder query alike.
TEST_F(DataFolderTest, PathTextThatNamesNothingGivesNull) {
    for (const char* path : {"", "Data", "prefs/Data", "HD:Data"}) {
        Globals::gPrefS[Globals::gPrefS_DataFolderPath] = path;
        EXPECT_TRUE(Globals::gGetDataFolder("days2").isNull()) << path;
        EXPECT_TRUE(Globals::gGetDataFolder("").isNull()) << path;
    }
}

// Folder names that are empty, dot components or more than one component never select the
// Application Support or bundle places, so lookup falls through to the preference place. The files
// planted where such names would lead check that none of them is reached.
TEST_F(DataFolderTest, FolderNamesThatLeaveTheirPlaceAreNoChild) {
    // Items that a name leaving its folder would reach.
    put(supportPlace().parent(), "days2");                       // "Quilmeret III"/days2
    put(supportPlace().parent().parent(), "days2");              // Application Support/days2
    put(FolderItem(home.path() + "/Contents/Resources"), "days2");
    put(FolderItem(home.path() + "/Contents"), "days2");
    put(FolderItem(home.path() + "/Contents/Resources/x"), "days2");
    for (const char* name : {".", "..", "../..", "x/..", "../Resources", "", "a/b"}) {
        Globals::gPrefS[Globals::gPrefS_DataFolder] = name;
        EXPECT_EQ(Globals::gGetDataFolder("days2"), prefPlace().child("days2")) << name;
        EXPECT_EQ(Globals::gGetDataFolder(""), prefPlace()) << name;
    }
    // The same for the item's own name.
    Globals::gPrefS[Globals::gPrefS_DataFolder] = "Data";
    makeFolder(bundlePlace());
    // An item name that climbs out with ".." gives null even when the bundle folder exists.
    EXPECT_TRUE(Globals::gGetDataFolder("../days2").isNull());
}
