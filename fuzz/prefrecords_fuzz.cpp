// The preference files the program reads at start-up, through the start-up
// sequence's own calls: the first byte of the input names the file ("prefEx3",
// "prefEx", "pref3", "pref2" or "pref"), the rest is its content, and the
// other files are absent. Path data resolve without the helper tool. Checks:
// the arrays keep their sizes apart from the pair list, which holds no more
// entries than the file has bytes; the program's own file, once read, writes
// and reads back to the same values.
#include "fuzztarget.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/abspath.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "shell/app.h"
#include "shell/prefrecords.h"

namespace {

const char* const kFiles[] = {"prefEx3", "prefEx", "pref3", "pref2", "pref"};

// Path data stand for themselves when they are an absolute path.
std::string resolveInPlace(const std::string& data) { return !data.empty() && data.front() == '/' ? data : ""; }

void checkSizes(std::size_t inputSize) {
    const Globals::State fresh;
    if (Globals::gPref.size() != fresh.gPref.size() || Globals::gPrefS.size() != fresh.gPrefS.size() ||
        Globals::gPrefEx.size() != fresh.gPrefEx.size() || Globals::gPrefExS.size() != fresh.gPrefExS.size())
        std::abort();
    if (Globals::gPrefS3.size() > inputSize + fresh.gPrefS3.size()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApp();
    static const bool once = [] {
        Globals::setAbsPathResolver(resolveInPlace);
        return true;
    }();
    (void)once;
    if (size == 0) return 0;

    const platform::FolderItem folder = shell::PrefFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder.path(), ec);
    for (const char* name : kFiles) std::filesystem::remove(folder.child(name).path(), ec);
    const std::string name = kFiles[data[0] % std::size(kFiles)];
    const std::string content(fuzzing::bytes(data + 1, size - 1));
    fuzzing::writeScratch("in", content);
    std::filesystem::rename(fuzzing::scratchDir() + "/in", folder.child(name).path(), ec);
    if (ec) std::abort();

    Globals::Reset();
    shell::ResetApp();
    shell::Application& app = shell::App();
    app.InitAppVal();
    // False only for an own file that is damaged or cannot be read: the
    // silent prompts then answer the question with "quit".
    const bool own = app.LoadPrefEx();
    if (app.LoadPrefQuil3() || app.LoadPrefQuil2() || app.LoadPrefQuil()) app.OpenPrefAdd();
    checkSizes(size);

    if (own && name.rfind("prefEx", 0) == 0) {
        const std::vector<int64_t> ints = Globals::gPrefEx;
        // The file holds slots 0 to 9 of the strings.
        const std::vector<std::string> strings(Globals::gPrefExS.begin(), Globals::gPrefExS.begin() + 10);
        if (!app.SavePrefEx()) return 0;  // a value its record cannot hold
        Globals::Reset();
        if (!app.LoadPrefEx() || Globals::gPrefEx != ints ||
            !std::equal(strings.begin(), strings.end(), Globals::gPrefExS.begin()))
            std::abort();
    }
    return 0;
}
