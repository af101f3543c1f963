// The document folder copy without windows: the sample notebook's document
// folder with extension-less documents added, copied with and without
// extensions; every failure path; the settings rewrite and "pref2".
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include "foundation/abspath.h"
#include "foundation/folderitemex.h"
#include "foundation/enigma.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/filetypes.h"
#include "shell/prefrecords.h"
#include "support/temphome.h"
#include "support/treelisting.h"
#include "zovozazor/foldercopy.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace FolderCopy = zovozazor::FolderCopy;

namespace {

// Reads the whole file as raw bytes, so the full-disk test can compare each staged copy with its
// original byte for byte.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Listing = testsupport::TreeListing;
using testsupport::describeEntry;
using testsupport::setMacType;
using testsupport::writeTypedDocument;

// Thin local names for the shared tree-listing helpers; a listing maps each place relative to the
// root to a description of that entry.
Listing listing(const fs::path& root) { return testsupport::listTree(root); }
std::string describe(const fs::path& p) { return describeEntry(p); }
void setType(const fs::path& p, const std::string& type, bool invisible = false) { setMacType(p, type, invisible); }
void writeDocument(const fs::path& p, const std::string& type, bool invisible = false) {
    writeTypedDocument(p, type, invisible);
}

// Builds a time point from local calendar fields through mktime. For example, (2024, 1, 2, 3, 4,
// 5) sets tm_year 124 and tm_mon 0. A tm_isdst of -1 lets mktime settle daylight saving itself, so
// the result matches the local clock.
std::chrono::system_clock::time_point localTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// Each test starts from a fresh sample notebook in a temporary home, widened with typed documents,
// links and invisible entries. The listing taken at the end of SetUp is what every test expects
// the source to still be.
class FolderCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::_InitFileTypes();
        const samplenotebook::Result sample = samplenotebook::WriteSampleNotebook(home.path());
        ASSERT_TRUE(sample.ok) << sample.error;
        // The sample's document folder is the source of every copy in these tests.
        source = sample.documentsFolder;
        // Documents known only by their type codes, beside the sample's own.
        writeDocument(source / "Plan", "Brd3");
        writeDocument(source / "Memo", "Crd3");
        // Already has an extension, so the copy keeps its name although it is a card.
        writeDocument(source / "Diary.old", "Crd3");
        writeDocument(source / "Notes", "TEXT");
        writeDocument(source / "Plan.2024", "Brd3");
        // A name ending in a dot gets the extension after that dot: "Plan..qmb".
        writeDocument(source / "Plan.", "Brd3");
        writeDocument(source / "Ready.qmb", "Brd3");
        // An invisible board file, which still gets its extension in the copy.
        writeDocument(source / "Secret", "Brd3", /*invisible=*/true);
        // Clash and Clash.qmb together make the extended name taken, so Clash is reported as a
        // clash and keeps its name.
        writeDocument(source / "Clash", "Brd3");
        writeDocument(source / "Clash.qmb", "TEXT");
        // Entries inside a folder whose name starts with a dot keep their names in the copy.
        writeDocument(source / ".隠し" / "Inner", "Brd3");
        writeDocument(source / "Shown" / "Hidden by flag" / "Inner", "Crd3");
        // The folder is marked invisible only after its inner document is written; entries inside
        // it are left unrenamed.
        setType(source / "Shown" / "Hidden by flag", "fold", /*invisible=*/true);
        writeDocument(source / samplenotebook::kSubFolder / "Sub", "Crd3");
        writeDocument(source / samplenotebook::kSubFolder / "Locked", "Crd3");
        // Read-only for everyone; the copy still renames it to Locked.qmc.
        fs::permissions(source / samplenotebook::kSubFolder / "Locked", fs::perms::owner_read | fs::perms::group_read);
        // A relative link to a document that gets renamed, and a dangling absolute link that must
        // be copied as it is.
        fs::create_symlink("Plan", source / "LinkToPlan");
        fs::create_symlink("/nowhere/at/all", source / "Dangling");
        // Distinct, old modification times, so that a copy that loses them shows.
        int64_t t = 1'500'000'000;
        // Gives every entry its own time, one hour apart: 1,500,000,000, then 1,500,003,600, and
        // so on. times[0] is the access time and times[1] the modification time, whose nanoseconds
        // show if a copy rounds them. AT_SYMLINK_NOFOLLOW sets the times of the links themselves.
        for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
            const struct timespec times[2] = {{t, 0}, {t, 123456789}};
            ::utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW);
            t += 3600;
        }
        // The root is set last, since writing the entries above changed its modification time. Its
        // 5 nanoseconds show whether the copy keeps the root's own times.
        const struct timespec rootTimes[2] = {{1'400'000'000, 0}, {1'400'000'000, 5}};
        ::utimensat(AT_FDCWD, source.c_str(), rootTimes, 0);
        // The cloud folder starts empty, so leftovers() lists only what a copy leaves there.
        fs::create_directories(cloud);
        // Taken after all times are set; any later change to the source makes a test fail.
        before = listing(source);
    }
    // Clears every failure hook and the path resolver, so that a test that stops early leaves none
    // behind for the next test.
    void TearDown() override {
        platform::setWriteFailureHook(nullptr);
        platform::setReadFailureHook(nullptr);
        platform::setAttributeWriteFailureHook(nullptr);
        platform::setDiskFullHook(nullptr);
        Globals::setAbsPathResolver(nullptr);
    }

    // The fixed start time names the staging folder. Here it is "QuilII20240102030405", which the
    // failure tests rebuild.
    FolderCopy::Result copy(const fs::path& destination, bool addExtensions = true) {
        return FolderCopy::CopyToCloud1({source.string(), destination.string(), addExtensions, started});
    }
    // The staging folders left in the cloud folder.
    std::vector<std::string> leftovers() const {
        // directory_iterator gives no order, so callers with more than one name sort the result.
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(cloud)) out.push_back(e.path().filename().string());
        return out;
    }

    testsupport::TempHome home;
    platform::ScopedScriptedPrompts prompts;
    fs::path source;
    fs::path cloud = fs::path(home.path()) / "クラウド";
    fs::path destination = cloud / "書類のコピー";
    std::chrono::system_clock::time_point started = localTime(2024, 1, 2, 3, 4, 5);
    Listing before;
};

} // namespace

// The staging name is "QuilII" followed by the local start time as year, month, day, hour, minute
// and second, each zero-padded.
TEST(FolderCopyNames, StagingFolderIsNamedByTheLocalStartTime) {
    EXPECT_EQ(FolderCopy::StagingName(localTime(2024, 1, 2, 3, 4, 5)), "QuilII20240102030405");
    EXPECT_EQ(FolderCopy::StagingName(localTime(1999, 12, 31, 23, 59, 58)), "QuilII19991231235958");
}

TEST_F(FolderCopyTest, CopyKeepsEverythingAndAddsExtensionsWhereTheTypeAsks) {
    const FolderCopy::Result r = copy(destination);
    ASSERT_TRUE(r.ok()) << r.failedPath << ": " << r.error;
    EXPECT_EQ(r.copy, destination.string());
    // After a successful copy no staging folder is reported, and only the destination is left in
    // the cloud folder.
    EXPECT_TRUE(r.stagingFolder.empty());
    EXPECT_EQ(leftovers(), std::vector<std::string>{"書類のコピー"});

    // The copy is the source with these names changed, and nothing else.
    const std::map<std::string, std::string> renames = {
        {"Plan", "Plan.qmb"},
        {"Memo", "Memo.qmc"},
        {"Plan.2024", "Plan.2024.qmb"},
        {"Plan.", "Plan..qmb"},
        {"Secret", "Secret.qmb"},  // an invisible file is no folder: it gets one
        {std::string(samplenotebook::kSubFolder) + "/Sub", std::string(samplenotebook::kSubFolder) + "/Sub.qmc"},
        {std::string(samplenotebook::kSubFolder) + "/Locked", std::string(samplenotebook::kSubFolder) + "/Locked.qmc"},
    };
    // The expected copy is the source listing with the seven renamed places moved to their new
    // names; every description stays as it was.
    Listing expected;
    for (const auto& [place, what] : before) {
        auto it = renames.find(place);
        expected[it == renames.end() ? place : it->second] = what;
    }
    // The link to Plan follows it to its new name, keeping its times.
    const std::string toPlan = expected["LinkToPlan"];
    // The link's description ends with its target. The trailing "Plan" is cut off and "Plan.qmb"
    // put in its place, so "… -> Plan" becomes "… -> Plan.qmb".
    expected["LinkToPlan"] = toPlan.substr(0, toPlan.size() - std::string("Plan").size()) + "Plan.qmb";
    EXPECT_EQ(listing(destination), expected);
    EXPECT_EQ(listing(source), before);

    // Clash stays (its name with the extension is taken); links, names with
    // extensions and entries inside invisible folders keep their names.
    EXPECT_EQ(r.clashes, std::vector<std::string>{"Clash"});
    EXPECT_TRUE(r.renameFailures.empty());
    // Only the Brd3 documents count as renamed boards, listed in sorted order.
    EXPECT_EQ(r.renamedBoards, (std::vector<std::string>{"Plan", "Plan.", "Plan.2024", "Secret"}));
    // The four boards plus Memo, Sub and Locked.
    EXPECT_EQ(r.renamed.size(), 7u);
    EXPECT_EQ(fs::read_symlink(destination / "LinkToPlan"), "Plan.qmb");
    EXPECT_EQ(fs::read_symlink(destination / "Dangling"), "/nowhere/at/all");
    EXPECT_TRUE(fs::exists(destination / "Shown" / "Hidden by flag" / "Inner"));
    EXPECT_TRUE(fs::exists(destination / ".隠し" / "Inner"));
}

// With extensions off, nothing is renamed, so the copy's listing is the source's own.
TEST_F(FolderCopyTest, WithoutExtensionsTheCopyEqualsTheSource) {
    const FolderCopy::Result r = copy(destination, false);
    ASSERT_TRUE(r.ok()) << r.failedPath << ": " << r.error;
    EXPECT_EQ(listing(destination), before);
    EXPECT_EQ(listing(source), before);
    EXPECT_TRUE(r.renamed.empty() && r.renamedBoards.empty() && r.clashes.empty());
}

TEST_F(FolderCopyTest, EachFailureIsReportedAndTheSourceStaysUnchanged) {
    const std::string stagingName = FolderCopy::StagingName(started);
    const fs::path staging = cloud / stagingName;
    // Prefix test on the path string: true for the cloud folder and everything under it.
    const auto inCloud = [this](const fs::path& p) { return p.string().rfind(cloud.string(), 0) == 0; };
    struct Case {
        const char* what;
        std::function<fs::path()> arrange;  // answers the destination asked for
        FolderCopy::Step step;
        std::function<fs::path()> failedPath;
        // Whether the staging folder is left in the cloud folder after the failure.
        bool stagingStays;
    } cases[] = {
        {"destination folder not writable",
         [&] {
             // Every write in the cloud fails, including the one that makes the staging folder.
             // The failure is then reported at the destination, and no staging folder is left.
             platform::setWriteFailureHook(inCloud);
             return destination;
         },
         FolderCopy::Step::Copy, [&] { return destination; }, false},
        {"a write fails half-way",
         [&] {
             // Only the write of the container board fails, after the staging folder exists, so
             // that folder stays with a partial copy.
             platform::setWriteFailureHook([&](const fs::path& p) {
                 return inCloud(p) && p.filename() == samplenotebook::kContainerBoard;
             });
             return destination;
         },
         FolderCopy::Step::Copy, [&] { return staging / samplenotebook::kContainerBoard; }, true},
        {"a document cannot be read",
         [&] {
             // A failed read is reported at the source document, not at its staging copy.
             platform::setReadFailureHook(
                 [&](const fs::path& p) { return p.filename() == samplenotebook::kContainerCard; });
             return destination;
         },
         FolderCopy::Step::Copy, [&] { return source / samplenotebook::kContainerCard; }, true},
        {"the destination's name is taken",
         [&] {
             // A destination that already holds something stops the copy before any staging folder
             // is made.
             writeDocument(destination / "mine", "TEXT");
             return destination;
         },
         FolderCopy::Step::DestinationTaken, [&] { return destination; }, false},
        {"the destination's name is taken while copying",
         [&] {
             // The hook never fails a write. When the staging folder is written, it makes the
             // destination appear, so the taken name is found only at publishing, after staging
             // was filled.
             platform::setWriteFailureHook([&](const fs::path& p) {
                 if (p == staging) writeDocument(destination / "theirs", "TEXT");
                 return false;
             });
             return destination;
         },
         FolderCopy::Step::DestinationTaken, [&] { return destination; }, true},
        {"the final rename fails",
         [&] {
             // Everything is staged, but the rename of the staging folder onto the destination
             // fails.
             platform::setWriteFailureHook([&](const fs::path& p) { return p == destination; });
             return destination;
         },
         FolderCopy::Step::Publish, [&] { return destination; }, true},
        {"the destination is the source", [&] { return source; }, FolderCopy::Step::InsideSource,
         [&] { return source; }, false},
        {"the destination lies inside the source", [&] { return source / samplenotebook::kSubFolder / "copy"; },
         FolderCopy::Step::InsideSource, [&] { return source / samplenotebook::kSubFolder / "copy"; }, false},
        {"the destination reaches into the source through a link",
         [&] {
             // The reported path is the resolved one inside the source, so the check follows links
             // before it compares.
             fs::create_directory_symlink(source, cloud / "link");
             return cloud / "link" / "copy";
         },
         FolderCopy::Step::InsideSource, [&] { return source / "copy"; }, false},
        {"the destination's folder is missing", [&] { return cloud / "missing" / "copy"; },
         FolderCopy::Step::NoDestinationFolder, [&] { return cloud / "missing"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty cloud folder, so no staging folder or destination from an
        // earlier case is in the way.
        fs::remove_all(cloud);
        fs::create_directories(cloud);
        const fs::path asked = c.arrange();
        Listing destinationBefore = listing(destination);
        const FolderCopy::Result r = copy(asked);
        // The hooks are cleared before the listings below, which would otherwise fail their own
        // reads.
        platform::setWriteFailureHook(nullptr);
        platform::setReadFailureHook(nullptr);
        if (c.step == FolderCopy::Step::DestinationTaken) destinationBefore = listing(destination);

        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.failedPath, c.failedPath().string());
        // The hooks fail as an input/output error; where the step itself is
        // the reason, no system error is given.
        const bool systemFailed = c.step == FolderCopy::Step::Copy || c.step == FolderCopy::Step::Publish;
        // The failing hooks report EIO; the other steps fail on a check of their own, and their
        // error is 0.
        EXPECT_EQ(r.error, systemFailed ? EIO : 0);
        EXPECT_TRUE(r.copy.empty());
        EXPECT_EQ(listing(source), before);
        EXPECT_EQ(listing(destination), destinationBefore);  // never made, nor changed
        EXPECT_EQ(fs::exists(staging), c.stagingStays);
        EXPECT_EQ(r.stagingFolder, c.stagingStays ? staging.string() : "");
    }
}

// No attribute can be written anywhere under the cloud folder.
TEST_F(FolderCopyTest, ADestinationWithoutAttributesGetsTheRestAndTheDocumentsItCannotTellAreNamed) {
    // The cloud folder's file system keeps no extended attributes.
    platform::setAttributeWriteFailureHook(
        [this](const fs::path& p) { return p.string().rfind(cloud.string(), 0) == 0; });
    // The source listed without attributes, since the copy cannot hold them.
    const Listing plain = testsupport::listTree(source, /*attributes=*/false);
    const std::string sub = samplenotebook::kSubFolder;
    const struct {
        bool addExtensions;
        std::map<std::string, std::string> renames;
        // Sorted places whose document type cannot be told in the copy from its name alone.
        std::vector<std::string> typesNotKept;
    } cases[] = {
        {false,
         {},
         {".隠し/Inner", "Clash", "Diary.old", "Memo", "Plan", "Plan.", "Plan.2024", "Secret", "Shown/Hidden by flag/Inner",
          sub + "/Locked", sub + "/Sub"}},
        // Types and visibility come from the source: the walk renames as on
        // any destination, and only what it leaves without the extension of
        // its type is named.
        {true,
         {{"Plan", "Plan.qmb"},
          {"Memo", "Memo.qmc"},
          {"Plan.2024", "Plan.2024.qmb"},
          {"Plan.", "Plan..qmb"},
          {"Secret", "Secret.qmb"},
          {sub + "/Sub", sub + "/Sub.qmc"},
          {sub + "/Locked", sub + "/Locked.qmc"}},
         {".隠し/Inner", "Clash", "Diary.old", "Shown/Hidden by flag/Inner"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addExtensions ? "with extensions" : "without extensions");
        fs::remove_all(destination);
        const FolderCopy::Result r = copy(destination, c.addExtensions);
        ASSERT_TRUE(r.ok()) << r.failedPath << ": " << r.error;

        // Bytes, modes, times and links as in the source; no attribute.
        Listing expected;
        for (const auto& [place, what] : plain) {
            auto it = c.renames.find(place);
            expected[it == c.renames.end() ? place : it->second] = what;
        }
        // The plain listing ends with "-> Plan"; the copied link points at "Plan.qmb".
        if (c.addExtensions) expected["LinkToPlan"] += ".qmb";
        EXPECT_EQ(testsupport::listTree(destination, false), expected);
        // With a null buffer and size 0, llistxattr returns the size the attribute names need; 0
        // means the entry has none.
        for (const auto& e : fs::recursive_directory_iterator(destination))
            EXPECT_EQ(::llistxattr(e.path().c_str(), nullptr, 0), 0) << e.path();
        EXPECT_EQ(r.typesNotKept, c.typesNotKept);
        EXPECT_EQ(listing(source), before);
    }
}

TEST_F(FolderCopyTest, RelativeLinksToRenamedDocumentsFollowThemToTheirNewNames) {
    const std::string sub = samplenotebook::kSubFolder;
    const struct {
        std::string link, target, targetInCopy;
    } cases[] = {
        {"sub-up", "../Plan", "../Plan.qmb"},
        {"dot", "./Memo", "Memo.qmc"},
        {"detour", sub + "/../Plan.2024", "Plan.2024.qmb"},
        {"to-sub", sub + "/Locked", sub + "/Locked.qmc"},
        {"already-named", "Ready.qmb", "Ready.qmb"},
        {"kept-name", "Diary.old", "Diary.old"},
        {"absolute", (source / "Plan").string(), (source / "Plan").string()},
        {"leaves-the-copy", "../Plan", "../Plan"},
        {"stuck", "Memo", "Memo"},  // cannot be changed: keeps its target
    };
    for (const auto& c : cases) {
        // "sub-up" lives in the subfolder, so its "../Plan" reaches the top-level Plan.
        // "leaves-the-copy" sits at the top, so the same target points outside the source and is
        // kept.
        const fs::path at = c.link == "sub-up" ? source / sub / c.link : source / c.link;
        fs::create_symlink(c.target, at);
    }
    // The copy makes "stuck"; changing it afterwards fails.
    int stuckWrites = 0;
    // The first write of "stuck" is the link made by the copy. A second write, the retargeting,
    // fails, so the link keeps "Memo" and is reported.
    platform::setWriteFailureHook([&](const fs::path& p) { return p.filename() == "stuck" && ++stuckWrites > 1; });
    const FolderCopy::Result r = copy(destination);
    platform::setWriteFailureHook(nullptr);
    ASSERT_TRUE(r.ok()) << r.failedPath << ": " << r.error;

    // A link's description before " -> " holds its mode and times; the target is compared on its
    // own.
    const auto modeAndTimes = [](const fs::path& link) {
        const std::string d = describe(link);
        return d.substr(0, d.find(" -> "));
    };
    for (const auto& c : cases) {
        const fs::path place = c.link == "sub-up" ? fs::path(sub) / c.link : fs::path(c.link);
        // Relative targets are rewritten in their normal form: "./Memo" becomes "Memo.qmc", and
        // "sub/../Plan.2024" becomes "Plan.2024.qmb".
        EXPECT_EQ(fs::read_symlink(destination / place).string(), c.targetInCopy) << c.link;
        EXPECT_EQ(modeAndTimes(destination / place), modeAndTimes(source / place)) << c.link;
    }
    EXPECT_EQ(r.relinkFailures, std::vector<std::string>{"stuck"});
    // Links in the source stay as they were; folders keep their times.
    EXPECT_EQ(fs::read_symlink(source / "dot"), "./Memo");
    // Renaming and relinking inside the copied folders must not change those folders' times.
    EXPECT_EQ(describe(destination / sub), describe(source / sub));
    EXPECT_EQ(describe(destination), describe(source));
}

TEST_F(FolderCopyTest, AFailedRenameLeavesTheDocumentAndTheWalkGoesOn) {
    // Fails the rename onto Memo.qmc alone. Memo stays as copied, unchanged, and the other renames
    // still happen.
    platform::setWriteFailureHook([](const fs::path& p) { return p.filename() == "Memo.qmc"; });
    const FolderCopy::Result r = copy(destination);
    ASSERT_TRUE(r.ok()) << r.failedPath << ": " << r.error;
    EXPECT_EQ(r.renameFailures, std::vector<std::string>{"Memo"});
    EXPECT_EQ(describe(destination / "Memo"), describe(source / "Memo"));
    EXPECT_TRUE(fs::exists(destination / "Plan.qmb"));
    EXPECT_TRUE(fs::exists(destination / "Secret.qmb"));
}

TEST_F(FolderCopyTest, ACopyOntoAFullDiskLeavesNoCutOffDocument) {
    // A 300,000-byte card that the disk-full hook stops part way.
    const std::string big(300'000, 'k');
    std::ofstream(source / samplenotebook::kSubFolder / "大量のカード.qmcs", std::ios::binary) << big;
    const Listing sourceBefore = listing(source);
    platform::setDiskFullHook([](const fs::path& p) { return p.filename() == "大量のカード.qmcs"; });
    const FolderCopy::Result r = copy(destination);
    platform::setDiskFullHook(nullptr);

    const fs::path staging = cloud / FolderCopy::StagingName(started);
    ASSERT_EQ(r.step, FolderCopy::Step::Copy);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(r.failedPath, (staging / samplenotebook::kSubFolder / "大量のカード.qmcs").string());
    EXPECT_EQ(r.stagingFolder, staging.string());
    // No cut-off file is reported, because the partial file is gone from the staging folder.
    EXPECT_TRUE(r.incompleteFile.empty());
    // The partial copy holds whole files only, and not the one cut off;
    // documents copied before it already carry their extensions.
    EXPECT_FALSE(fs::exists(r.failedPath));
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(staging)) {
        if (e.is_symlink() || !e.is_regular_file()) continue;
        ++files;
        fs::path original = source / e.path().lexically_relative(staging);
        // A renamed copy has no original under its new name, so its last extension is dropped to
        // find it: "Plan.qmb" becomes "Plan", and "Plan..qmb" becomes "Plan.".
        if (!fs::exists(original)) original.replace_extension();
        EXPECT_EQ(readAll(e.path()), readAll(original)) << e.path();
    }
    EXPECT_GT(files, 0u);
    // The destination is never made; only the staging folder holds the partial copy.
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(listing(source), sourceBefore);
}

TEST_F(FolderCopyTest, LaterCopiesNeitherReuseNorRemoveALeftStagingFolder) {
    // The first copy fails on reading Memo and leaves its staging folder in the cloud.
    platform::setReadFailureHook([](const fs::path& p) { return p.filename() == "Memo"; });
    const FolderCopy::Result failed = copy(destination);
    platform::setReadFailureHook(nullptr);
    ASSERT_EQ(failed.step, FolderCopy::Step::Copy);
    const Listing left = listing(failed.stagingFolder);

    // The same start time gives the same staging name. The second copy must neither write into the
    // left folder nor remove it, and it still succeeds.
    const FolderCopy::Result again = copy(destination);  // in the same second
    ASSERT_TRUE(again.ok()) << again.failedPath << ": " << again.error;
    EXPECT_EQ(listing(failed.stagingFolder), left);
    // The second copy has as many entries as the source.
    EXPECT_EQ(listing(destination).size(), before.size());
    std::vector<std::string> names = leftovers();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QuilII20240102030405", "書類のコピー"}));
}

// Only names the walk renamed as boards gain ".qmb". Memo was renamed, but as a card; Absent is
// not in the copy; the colon form with sub is not matched, so it stays.
TEST_F(FolderCopyTest, BoardNameGetsItsExtensionOnlyWhereTheWalkRenamedThatFile) {
    const FolderCopy::Result r = copy(destination);
    ASSERT_TRUE(r.ok());
    const std::string sub = samplenotebook::kSubFolder;
    const struct {
        std::string name, expected;
    } cases[] = {
        {"Plan", "Plan.qmb"},        {"Plan.2024", "Plan.2024.qmb"}, {"Plan.", "Plan..qmb"},
        {"Ready.qmb", "Ready.qmb"},  {"Diary.old", "Diary.old"},     {"Clash", "Clash"},
        {"Memo", "Memo"},            {"Absent", "Absent"},           {sub + ":Sub", sub + ":Sub"},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderCopy::BoardNameAfterCopy(c.name, r), c.expected) << c.name;
}

TEST_F(FolderCopyTest, RewritePointsTheNotebookAtTheCopyAndWritesPref2) {
    // Stored references are native paths or the colon form the rewrite stores.
    Globals::setAbsPathResolver([](const std::string& data) {
        return data.front() == '/' ? data : FolderItemEx::gAbsPosix(data);
    });
    // The sample's board, named "Plan" in its settings file.
    const platform::FolderItem pref2 = home.notebookPrefFolder().child("pref2");
    // Rewrites the sample's pref2 so that slot 14, the board name, holds "Plan"; the callback
    // gives a value for slot 14 alone.
    shell::PrefFileLayout layout;
    layout.blockSlots = {17, 18, 19};
    layout.hasPairs = true;
    const shell::PrefSlotRewrite plan = shell::RewritePrefStrings(
        platform::readFile(pref2).value_or(""), layout, Enigma::PrefKey(),
        [](int slot, const std::string&) { return slot == 14 ? std::optional<std::string>("Plan") : std::nullopt; });
    ASSERT_EQ(plan.status, shell::PrefSlotRewrite::Status::Done);
    testsupport::writeTestFile(pref2, plan.data);
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    shell::App().OpenPrefAdd();
    // The loaded settings point the notebook at the source and its board "Plan", the state the
    // rewrite below starts from.
    ASSERT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], source.string());
    ASSERT_EQ(Globals::gPrefS[Globals::gPrefS_BoardName], "Plan");

    const FolderCopy::Result r = FolderCopy::CopyToCloud1(
        {Globals::gPrefS[Globals::gPrefS_DocFolderPosix], destination.string(), true, started});
    ASSERT_TRUE(r.ok());
    // The arguments after the result are whether extensions were added and whether the rewrite is
    // asked for.
    EXPECT_EQ(FolderCopy::CopyToCloud3(r, true, true).outcome, FolderCopy::Rewrite::Written);
    // The sample keeps no path data in slot 19: it stays empty, and "pref2"
    // is written all the same.
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolder], "");
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], destination.string());
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_BoardName], "Plan.qmb");

    // Clearing the settings and loading "pref2" again shows that the new values reached the file,
    // not only memory.
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefQuil2());
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], destination.string());
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_BoardName], "Plan.qmb");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(FolderCopyTest, RewriteOutcomes) {
    const FolderCopy::Result done = copy(destination);
    ASSERT_TRUE(done.ok());
    FolderCopy::Result failed;
    failed.step = FolderCopy::Step::Copy;
    const platform::FolderItem pref2 = home.notebookPrefFolder().child("pref2");
    const std::string oldPref2 = platform::readFile(pref2).value_or("");
    // This resolver turns anything that is not a native path into an empty string.
    Globals::setAbsPathResolver([](const std::string& data) { return data.front() == '/' ? data : ""; });

    const struct {
        const char* what;
        const FolderCopy::Result& copy;
        bool addExtensions, rewrite, diskRefuses;
        std::string slot19, slot39;
        FolderCopy::Rewrite outcome;
        std::string slot19After, slot39After, slot14After;
        bool pref2Changes;
    } cases[] = {
        {"rewrite off", done, true, false, false, "/old", "/old", FolderCopy::Rewrite::NotAsked, "/old", "/old", "Plan",
         false},
        {"failed copy", failed, true, true, false, "/old", "/old", FolderCopy::Rewrite::NotAsked, "/old", "/old",
         "Plan", false},
        {"empty slot 19 stays empty", done, true, true, false, "", "/old", FolderCopy::Rewrite::Written, "",
         destination.string(), "Plan.qmb", true},
        {"extensions off keep the board name", done, false, true, false, "", "", FolderCopy::Rewrite::Written, "", "",
         "Plan", true},
        // Refused, "pref2" and the settings in memory stay as they were.
        {"the disk refuses", done, true, true, true, "/old", "/old", FolderCopy::Rewrite::Refused, "/old", "/old",
         "Plan", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same settings in memory and the same "pref2" bytes, so the
        // cases do not depend on one another.
        Globals::Reset();
        Globals::gPrefS[Globals::gPrefS_DocFolder] = c.slot19;
        Globals::gPrefS[Globals::gPrefS_DocFolderPosix] = c.slot39;
        Globals::gPrefS[Globals::gPrefS_BoardName] = "Plan";
        testsupport::writeTestFile(pref2, oldPref2);
        // Every write fails, so writing the settings file fails as an input/output error.
        if (c.diskRefuses) platform::setWriteFailureHook([](const fs::path&) { return true; });
        const FolderCopy::RewriteResult r = FolderCopy::CopyToCloud3(c.copy, c.addExtensions, c.rewrite);
        platform::setWriteFailureHook(nullptr);
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.diskRefuses) {
            EXPECT_EQ(r.file.outcome, shell::PrefQuilRewrite::Outcome::WriteFailed);
            EXPECT_EQ(r.file.file, pref2.nativePath());
            EXPECT_EQ(r.file.error, EIO);
        }
        EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolder], c.slot19After);
        EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], c.slot39After);
        EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_BoardName], c.slot14After);
        // Compares the file's bytes with the saved ones to see whether the rewrite wrote it.
        EXPECT_EQ(platform::readFile(pref2).value_or("") != oldPref2, c.pref2Changes);
    }
    // With the settings folder gone, the rewrite is refused, the settings in memory keep "/old",
    // and no "pref2" is made.
    fs::remove_all(home.notebookPrefFolder().path());
    Globals::Reset();
    Globals::gPrefS[Globals::gPrefS_DocFolderPosix] = "/old";
    const FolderCopy::RewriteResult none = FolderCopy::CopyToCloud3(done, true, true);
    EXPECT_EQ(none.outcome, FolderCopy::Rewrite::Refused);
    EXPECT_EQ(none.file.outcome, shell::PrefQuilRewrite::Outcome::NoFolder);
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], "/old");
    EXPECT_FALSE(fs::exists(pref2.path()));
}

TEST_F(FolderCopyTest, RewriteReachesTheNewerGenerationBesideTheSecond) {
    // The notebook reads "pref3" before "pref2": the copy's folder goes there.
    const platform::FolderItem prefs = home.notebookPrefFolder();
    const std::string second = platform::readFile(prefs.child("pref2")).value_or("");
    // A "pref3" with the same content as "pref2" is placed beside it.
    testsupport::writeTestFile(prefs.child("pref3"), second);
    const FolderCopy::Result done = copy(destination);
    ASSERT_TRUE(done.ok());
    // Slot 39 is set to the source, the folder the rewrite replaces.
    Globals::gPrefS[Globals::gPrefS_DocFolderPosix] = source.string();

    const FolderCopy::RewriteResult r = FolderCopy::CopyToCloud3(done, true, true);
    EXPECT_EQ(r.outcome, FolderCopy::Rewrite::Written);
    EXPECT_EQ(r.file.file, prefs.child("pref3").nativePath());
    // "pref2" is left as it was; only "pref3" receives the copy's folder, as reloading it below
    // shows.
    EXPECT_EQ(platform::readFile(prefs.child("pref2")).value_or(""), second);
    Globals::Reset();
    ASSERT_TRUE(shell::App().LoadPrefQuil3());
    shell::App().OpenPrefAdd();
    EXPECT_EQ(Globals::gPrefS[Globals::gPrefS_DocFolderPosix], destination.string());
}
