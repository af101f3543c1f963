// make-sample-notebook DIR [--pages N]
//
// Writes a sample notebook environment laid out as a home folder into DIR
// (see samplenotebook.h); the program run with HOME=DIR and the XDG
// variables unset lists its documents.
#include "samplenotebook.h"

#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: make-sample-notebook DIR [--pages N]\n");
    return 2;
}

bool parseCount(const char* text, int64_t& out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end && out >= 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string dir;
    int64_t pages = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pages") {
            if (i + 1 >= argc || !parseCount(argv[i + 1], pages)) return usage();
            ++i;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return usage();
        }
    }
    if (dir.empty()) return usage();

    const samplenotebook::Result r = samplenotebook::WriteSampleNotebook(dir, pages);
    if (!r.ok) {
        std::fprintf(stderr, "make-sample-notebook: %s\n", r.error.c_str());
        return 1;
    }
    for (const std::string& f : r.written) std::printf("%s\n", f.c_str());
    std::printf("\nDocuments folder: %s\n", r.documentsFolder.c_str());
    std::printf("Password of %s: %s\n", samplenotebook::kPasswordCard, samplenotebook::kPassword);
    std::printf("Try it with: env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=%s <program>\n", dir.c_str());
    return 0;
}
