// The iCalendar reader with its time-zone table, run as a conversion runs
// it (iCal::Execute: the options, the table, the events into a card document
// and into a board document, and their texts) short of the save, which the
// text targets cover. The input is the .ics text, then, after a line
// "----TZONE----" (or else a NUL byte), the text of "tzone.txt", staged in
// the data folder where the reader looks for it; an input without either
// has no table (the reader then says so and reads on). Every option is on
// and repeats are expanded over all years: the most work an input can ask.
#include "documentpath.h"

#include <cstdlib>
#include <filesystem>

#include "boarddoc/boarddb.h"
#include "carddoc/carddb.h"
#include "importer/ical.h"
#include "doctext/doctext.h"

namespace {

constexpr std::string_view kTableMark = "----TZONE----";

// The .ics text and the table text (nullopt: no table) of an input.
std::pair<std::string_view, std::optional<std::string_view>> split(std::string_view in) {
    for (size_t start = 0; start < in.size();) {
        const size_t end = std::min(in.find('\n', start), in.size());
        std::string_view line = in.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == kTableMark) return {in.substr(0, start), in.substr(std::min(end + 1, in.size()))};
        start = end + 1;
    }
    const size_t nul = in.find('\0');
    if (nul != std::string_view::npos) return {in.substr(0, nul), in.substr(nul + 1)};
    return {in, std::nullopt};
}

const std::string& dataFolder() {
    static const std::string folder = [] {
        const std::string f = fuzzing::scratchDir() + "/data";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureDocumentApp();
    const auto [ics, table] = split(fuzzing::bytes(data, size));
    // The data folder by its path: the name slot stays empty, so neither
    // Application Support nor the bundle is looked at.
    Globals::gPrefS[Globals::gPrefS_DataFolder].clear();
    Globals::gPrefS[Globals::gPrefS_DataFolderPath] = dataFolder();
    std::filesystem::remove(dataFolder() + "/tzone.txt");
    if (table) fuzzing::writeScratch("data/tzone.txt", *table);
    Globals::gPrefEx[Globals::gPrefEx_IcsTimeInBody] = 1;
    Globals::gPrefEx[Globals::gPrefEx_IcsLocalTime] = 1;
    Globals::gPrefEx[Globals::gPrefEx_IcsDst] = 1;
    Globals::gPrefEx[Globals::gPrefEx_IcsYears] = 0;

    using Read = importer::iCal::ReadResult;
    importer::iCal reader;
    reader.BeginRun(importer::IcsOptions::FromPrefs());
    reader.i_LoadTzone();
    if (reader.run().tzLoaded != table.has_value()) std::abort();  // the table was not found where staged

    CardDB card;
    card.InitAppClassEx();
    if (reader.GetPutCard(ics, card) == Read::Read) (void)doctext::CardTextOf(card);
    BoardDB board;
    board.InitAppBclassEx();
    if (reader.GetPutBoard(ics, board) == Read::Read) (void)doctext::BoardTextOf(board);
    return 0;
}
