// rsrcCommand <source file> <output folder> <resource type>
// Copies the source file's resources of the given type into the output
// folder. Resource extraction is not available in this version: the tool
// checks its arguments, reports that nothing was extracted and exits with 1,
// so its caller receives no folder.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: rsrcCommand <source file> <output folder> <resource type>\n");
        return 2;
    }
    (void)argv;
    std::fprintf(stderr, "rsrcCommand: resource extraction is not available.\n");
    return 1;
}
