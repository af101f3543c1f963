// absCommand <hexadecimal path data> <byte count>
// Prints the POSIX path that the stored path data names, followed by a line
// end, and exits with 0. Any failure prints a message on the error output
// and exits with 1 (wrong arguments), 2 (data not hexadecimal or count
// mismatch) or 3 (no path in the data).
#include "pathdata.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: absCommand <hexadecimal path data> <byte count>\n");
        return 1;
    }
    pathdata::Result r = pathdata::decodeArguments(argv[1], argv[2]);
    if (r.status != pathdata::Status::Ok) {
        std::fprintf(stderr, "absCommand: %s\n", r.message.c_str());
        return int(r.status);
    }
    std::fwrite(r.path.data(), 1, r.path.size(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 3;
}
