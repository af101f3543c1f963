// Property lists, binary or XML: whatever parses must write back and parse
// to the same value.
#include "fuzztarget.h"

#include <cstdlib>

#include "platform/bplist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = platform::readPlist(fuzzing::bytes(data, size));
    if (!value) return 0;
    const auto written = platform::writeBinaryPlist(*value);
    if (!written) return 0;  // deeper than the writer takes
    const auto again = platform::readPlist(*written);
    if (!again || *again != *value) std::abort();
    return 0;
}
