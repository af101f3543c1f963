// Helper-tool calls: lookup of the tools in and beside the bundle, the
// arguments they receive, their failures and the messages about them.
#include "foundation/abspath.h"
#include "platform/files.h"
#include "platform/prompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string kBuiltTools = QM_BUNDLE_CONTENTS "/Applications/";

// A bundle of our own in a temporary folder: <tmp>/App.app/Contents, with
// the tools placed where a test wants them.
class HelperToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        contents = root() + "/App.app/Contents";
        fs::create_directories(contents + "/Applications");
        fs::create_directories(contents + "/MacOS");
        platform::setBundleContentsOverride(contents);
        oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        fs::create_directories(root() + "/tmp");
        setenv("TMPDIR", (root() + "/tmp").c_str(), 1);
    }
    void TearDown() override {
        platform::setBundleContentsOverride("");
        Globals::setAbsPathResolver(nullptr);
        if (oldTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", oldTmp.c_str(), 1);
    }
    std::string root() const { return dir.path().toStdString(); }
    void placeTool(const std::string& from, const std::string& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    void installAbsCommand() { placeTool(kBuiltTools + "absCommand", contents + "/Applications/absCommand"); }

    QTemporaryDir dir;
    std::string contents;
    std::string oldTmp;
    platform::ScopedScriptedPrompts prompts;
};

} // namespace

TEST(HelperToolData, HexTextAndFolderNames) {
    EXPECT_EQ(Globals::gHexOfData(std::string("\x00\x0f\xff", 3)), "000fff");
    EXPECT_EQ(Globals::gHexOfData("A\n\xff"), "410aff");
    EXPECT_EQ(Globals::gHexOfData(""), "");
    EXPECT_EQ(Globals::gExtractionFolderName(2024, 1, 2, 3, 4, 5), "20240102030405");
    EXPECT_EQ(Globals::gExtractionFolderName(1999, 12, 31, 23, 59, 58), "19991231235958");
}

TEST_F(HelperToolTest, EmptyDataRunsNothing) {
    // No tool is installed: running one would show "not found.".
    EXPECT_EQ(Globals::gAbsPath_ex(""), "");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(HelperToolTest, ResolvesThroughTheToolInTheBundle) {
    installAbsCommand();
    std::string folder = root() + "/書類 \"quoted\" $x `y` \\z";
    fs::create_directories(folder);
    EXPECT_EQ(Globals::gAbsPath_ex(folder), folder);
    EXPECT_EQ(Globals::gAbsPath_ex(folder + "/"), folder);
    // A missing item in an existing folder still makes a file reference...
    EXPECT_EQ(Globals::gAbsPath_ex(folder + "/new.txt"), folder + "/new.txt");
    // ...one whose folder is missing names nothing.
    EXPECT_EQ(Globals::gAbsPath_ex(root() + "/missing/deeper"), "");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(HelperToolTest, FindsTheToolBesideTheBundle) {
    placeTool(kBuiltTools + "absCommand", root() + "/absCommand");
    EXPECT_EQ(Globals::gHelperTool("absCommand").nativePath(), root() + "/absCommand");
    EXPECT_EQ(Globals::gAbsPath_ex(root()), root());
    // The bundle's own copy comes first.
    installAbsCommand();
    EXPECT_EQ(Globals::gHelperTool("absCommand").nativePath(), contents + "/Applications/absCommand");
}

TEST_F(HelperToolTest, MissingToolSaysNotFoundOncePerScope) {
    EXPECT_EQ(Globals::gAbsPath_ex("/x"), "");
    EXPECT_EQ(Globals::gAbsPath_ex("/y"), "");
    EXPECT_EQ(prompts.messageBoxes(), (std::vector<std::string>{"not found.", "not found."}));

    prompts.shown.clear();
    {
        Globals::HelperToolMessageScope startUp;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Globals::gAbsPath_ex("/x"), "");
        {
            Globals::HelperToolMessageScope nested;
            EXPECT_EQ(Globals::gAbsPath_ex("/x"), "");
        }
    }
    EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{"not found."});
    // A new scope (the next document) may show it again.
    {
        Globals::HelperToolMessageScope document;
        Globals::gAbsPath_ex("/x");
    }
    EXPECT_EQ(prompts.messageBoxes().size(), 2u);
}

TEST_F(HelperToolTest, FailingToolShowsItsExitCode) {
    installAbsCommand();
    {
        Globals::HelperToolMessageScope scope;
        EXPECT_EQ(Globals::gAbsPath_ex(std::string("\x00\x01\x02", 3)), "");
        EXPECT_EQ(Globals::gAbsPath_ex("relative"), "");
    }
    EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{"Error code: 3"});
}

TEST_F(HelperToolTest, ResolverHookStandsInForTheTool) {
    Globals::setAbsPathResolver([](const std::string& d) { return "/resolved/" + d; });
    EXPECT_EQ(Globals::gAbsPath_ex("abc"), "/resolved/abc");
    EXPECT_EQ(Globals::gAbsPath_ex(""), "");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(HelperToolTest, ResourceExtractionFolders) {
    platform::FolderItem file(root() + "/btag");
    const platform::FolderItem tmp(root() + "/tmp");
    // Missing tool: nothing, no message, no folder.
    EXPECT_TRUE(Globals::gGetResourceFork(file, "PICT").isNull());
    EXPECT_TRUE(tmp.entries().empty());

    // The shipped tool extracts nothing from a missing file: no folder is
    // answered, and the one made for it is gone.
    placeTool(kBuiltTools + "rsrcCommand", contents + "/Applications/rsrcCommand");
    EXPECT_TRUE(Globals::gGetResourceFork(file, "PICT").isNull());
    EXPECT_TRUE(tmp.entries().empty());
    EXPECT_TRUE(prompts.shown.empty());

    // A tool that succeeds: each call answers a folder of its own, made new
    // in the temporary folder, private to the user, dated and with a random
    // tail, also within one second.
    placeTool("/bin/true", contents + "/Applications/rsrcCommand");
    const platform::FolderItem first = Globals::gGetResourceFork(file, "PICT");
    const platform::FolderItem second = Globals::gGetResourceFork(file, "PICT");
    for (const platform::FolderItem& out : {first, second}) {
        ASSERT_FALSE(out.isNull());
        EXPECT_TRUE(out.isFolder());
        EXPECT_FALSE(out.isLink());
        EXPECT_EQ(out.parent().nativePath(), tmp.nativePath());
        const std::string name = out.name();
        ASSERT_EQ(name.size(), 21u) << name;
        EXPECT_EQ(name.substr(0, 14).find_first_not_of("0123456789"), std::string::npos) << name;
        EXPECT_EQ(name[14], '.') << name;
        EXPECT_EQ(fs::status(out.path()).permissions() & fs::perms::all, fs::perms::owner_all) << name;
    }
    EXPECT_NE(first, second);
}
