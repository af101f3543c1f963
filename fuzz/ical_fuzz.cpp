// The iCalendar reader with its time-zone table, run as a conversion runs
// it (iCal::Execute on the staged text) into a card document and into a
// board document. The input is the .ics text, then, after a line
// "----TZONE----" (or else a NUL byte), the text of "tzone.txt", staged in
// the data folder where the reader looks for it; an input without either
// has no table (the reader then says so and reads on). Every option is on
// and repeats are expanded over all years: the most work an input can ask.
#include "documentpath.h"

#include <cstdlib>
#include <filesystem>

#include "importer/ical.h"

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

    const platform::FolderItem source(fuzzing::writeScratch("input.ics", ics));
    for (const bool isCard : {true, false}) {
        const platform::FolderItem target(fuzzing::scratchDir() + (isCard ? "/out.qmcs" : "/out.qmbs"));
        importer::iCal reader;
        const importer::iCal::Outcome outcome = reader.Execute(source, target, isCard);
        if (outcome == importer::iCal::Outcome::Unreadable || outcome == importer::iCal::Outcome::WriteFailed)
            std::abort();  // the staged files are there and writable
    }
    return 0;
}
