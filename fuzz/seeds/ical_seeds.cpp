// The real-export iCalendar fixtures of the tests, each followed by the
// sample time-zone table the reader looks for.
#include "seeds.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../tools/make-sample-notebook/samplenotebook.h"

QM_FUZZ_SEEDS(ical) {
    const std::string table = std::string("----TZONE----\n") + samplenotebook::kTimeZoneTable;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QM_TEST_DATA_DIR) / "ical")) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string ics((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzzing::writeSeed(folder, e.path().filename().string(), ics + table);
        fuzzing::writeSeed(folder, e.path().stem().string() + "-no-table", ics);
    }
}
