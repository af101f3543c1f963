// Forks of PICT resources (and others beside them), as AppleDouble files and
// as bare forks (first byte 0 or 1, as the target reads it).
#include "seeds.h"
#include "support/pictbuilder.h"

#include <vector>

namespace fuzzing {
std::vector<std::string> samplePictures();
}

QM_FUZZ_SEEDS(rsrcfork) {
    using testsupport::ResourceEntry;
    const std::vector<std::string> pictures = fuzzing::samplePictures();
    std::vector<ResourceEntry> all;
    for (size_t i = 0; i < pictures.size(); ++i) all.push_back({"PICT", int(129 + i), pictures[i]});
    all.push_back({"TEXT", 128, "not a picture"});
    const std::vector<std::vector<ResourceEntry>> forks = {
        {{"PICT", 129, pictures[0]}},
        {{"STR ", 1, "\5hello"}, {"PICT", 129, pictures[4]}, {"PICT", 130, pictures.back()}},
        {{"TEXT", 1, "no pictures"}},
        all,
    };
    int n = 0;
    for (const auto& resources : forks) {
        const std::string fork = testsupport::resourceFork(resources);
        ++n;
        fuzzing::writeSeed(folder, "appledouble" + std::to_string(n), std::string(1, '\0') + testsupport::appleDouble(fork));
        fuzzing::writeSeed(folder, "fork" + std::to_string(n), std::string(1, '\1') + fork);
    }
}
