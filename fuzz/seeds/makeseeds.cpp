// make-fuzz-seeds OUT [TARGET...]: writes the seed corpus of every fuzz
// target (or of the ones named) into OUT/<target>/.
#include "seeds.h"
#include "scratch.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace fuzzing {

namespace {

std::map<std::string, SeedWriter>& registry() {
    static std::map<std::string, SeedWriter> writers;
    return writers;
}

} // namespace

SeedRegistrar::SeedRegistrar(const char* target, SeedWriter writer) { registry()[target] = writer; }

void writeSeed(const std::string& folder, const std::string& name, std::string_view bytes) {
    std::filesystem::create_directories(folder);
    writeFileOrAbort((std::filesystem::path(folder) / name).string(), bytes);
}

} // namespace fuzzing

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-fuzz-seeds OUT [TARGET...]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);  // some builders draw pictures or read text codecs
    const std::string out = argv[1];
    std::set<std::string> wanted(argv + 2, argv + argc);
    for (const auto& [target, writer] : fuzzing::registry()) {
        if (!wanted.empty() && !wanted.count(target)) continue;
        writer(out + "/" + target);
        std::printf("%s\n", target.c_str());
    }
    return 0;
}
