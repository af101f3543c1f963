#pragma once
// The peak resident size of this process, restarted on demand: Linux
// clear_refs ("5") resets the peak to the current resident size.
#include <malloc.h>

#include <fstream>
#include <string>

namespace benchmemory {

// A field of /proc/self/status in KB ("VmRSS:", "VmHWM:").
inline double statusKB(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string name(field);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return std::stod(line.substr(name.size()));
    return 0;
}

// Starts a new peak at the current resident size, freed memory given back
// first; answers that size in KB.
inline double resetPeakRssKB() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKB("VmRSS:");
}

inline double peakRssKB() { return statusKB("VmHWM:"); }

} // namespace benchmemory
