// absCommand's decoding of stored path data (bookmark data, alias records,
// path text, any of them inside a larger blob), called as the tool's main()
// calls it. A path it hands out must be one the program can use: absolute,
// within the system's path limit, printable, without "." or ".." components.
// The same bytes given as the tool's two arguments must give the same answer.
// The input is also taken as the arguments themselves (hexadecimal text, a
// NUL, the byte count), as a caller that builds them wrongly would pass them.
#include "fuzztarget.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "pathdata.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkPath(const std::string& p) {
    check(!p.empty() && p.front() == '/' && p.size() < PATH_MAX);
    for (unsigned char c : p) check(c >= 0x20 && c != 0x7f);
    size_t start = 1;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string_view name(p.data() + start, end - start);
        check(name != "." && name != "..");
        start = end + 1;
    }
}

void checkResult(const pathdata::Result& r) {
    if (r.status == pathdata::Status::Ok) checkPath(r.path);
    else check(!r.message.empty());
}

std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzzing::bytes(data, size));

    for (auto decode : {&pathdata::pathFromBookmark, &pathdata::pathFromAlias, &pathdata::pathFromText})
        if (const auto p = decode(bytes)) checkPath(*p);

    const pathdata::Result direct = pathdata::decodeData(bytes);
    checkResult(direct);
    const pathdata::Result viaArguments = pathdata::decodeArguments(hexOf(bytes), std::to_string(bytes.size()));
    checkResult(viaArguments);
    check(viaArguments.status == direct.status && viaArguments.path == direct.path);

    const size_t nul = bytes.find('\0');
    const std::string_view whole(bytes);
    checkResult(pathdata::decodeArguments(whole.substr(0, nul), nul == std::string::npos ? "" : whole.substr(nul + 1)));
    return 0;
}
