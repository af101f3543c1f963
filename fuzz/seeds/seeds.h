#pragma once
// Seed corpora for the fuzz targets, written by the fixture builders. Each
// seeds/<target>_seeds.cpp registers a writer with QM_FUZZ_SEEDS(target);
// make-fuzz-seeds OUT runs every writer into OUT/<target>/.
#include <string>
#include <string_view>

namespace fuzzing {

using SeedWriter = void (*)(const std::string& folder);

struct SeedRegistrar {
    SeedRegistrar(const char* target, SeedWriter writer);
};

// Writes one seed file into folder (made when missing).
void writeSeed(const std::string& folder, const std::string& name, std::string_view bytes);

} // namespace fuzzing

#define QM_FUZZ_SEEDS(target)                                                    \
    static void target##_writeSeeds(const std::string& folder);                   \
    static const fuzzing::SeedRegistrar target##_seedRegistrar(#target, target##_writeSeeds); \
    static void target##_writeSeeds(const std::string& folder)
