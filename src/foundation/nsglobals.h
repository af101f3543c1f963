#pragma once
// Rectangle and range values in the layout of Cocoa's NSRect and NSRange,
// for code that hands geometry and text ranges to native views.
#include <cstdint>

namespace NSGlobals {

struct NSRect {
    double x = 0, y = 0, width = 0, height = 0;  // origin, then size
    bool operator==(const NSRect&) const = default;
};

struct NSRange {
    int64_t location = 0, length = 0;
    bool operator==(const NSRange&) const = default;
};

inline NSRect NSMakeRect(double x, double y, double width, double height) { return NSRect{x, y, width, height}; }
inline NSRange NSMakeRange(int64_t location, int64_t length) { return NSRange{location, length}; }

} // namespace NSGlobals
