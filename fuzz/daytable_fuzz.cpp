// The day table "days2" as the start-up sequence reads it
// (Application::OpenDays, from the data folder the preferences name), then
// the holiday bits a container board computes from it. Check: every cell
// the file covers holds its value, the others 0.
#include "fuzztarget.h"

#include <cstdlib>
#include <filesystem>

#include "boarddoc/boarddb.h"
#include "foundation/globals.h"
#include "shell/app.h"

namespace {

std::uint32_t bigEndianAt(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApp();
    const std::string folder = fuzzing::scratchDir() + "/data";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    fuzzing::writeScratch("data/days2", fuzzing::bytes(data, size));

    Globals::Reset();
    Globals::gPrefS[Globals::gPrefS_DataFolder] = "data";
    Globals::gPrefS[Globals::gPrefS_DataFolderPath] = folder;
    for (auto& row : Globals::gDflg) row.fill(-1);
    shell::App().OpenDays();

    std::size_t at = 0;
    for (const auto& row : Globals::gDflg) {
        for (const std::int64_t cell : row) {
            const std::int64_t expected = at + 4 <= size ? std::int64_t(bigEndianAt(data + at)) : 0;
            if (cell != expected) std::abort();
            at += 4;
        }
    }

    BoardDB board;
    for (int i = 0; i < 7; ++i) board.pPref[std::size_t(BoardDB::pPref_HolidayFlg0 + i)] = i % 2;
    board.LoadContentPcflg1();
    return 0;
}
