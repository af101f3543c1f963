// rsrcCommand <source file> <output folder> <resource type>
// Copies the source file's PICT resources into <output folder>/PICT, a new
// folder, one baseline TIFF file <id>.tiff for each, and exits with 0. On any failure it
// writes none of them, prints the reason on the error output and exits with
// the code extraction.h lists.
#include "extraction.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: rsrcCommand <source file> <output folder> <resource type>\n");
        return int(ExitCode::BadArguments);
    }
    Outcome o = extractResources(argv[1], argv[2], argv[3]);
    if (o.code != ExitCode::Ok) std::fprintf(stderr, "rsrcCommand: %s\n", o.message.c_str());
    return int(o.code);
}
