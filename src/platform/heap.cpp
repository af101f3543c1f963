#include "platform/heap.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepLargeBlocksInHeap() {
#if defined(__GLIBC__)
    constexpr int kMegabyte = 1024 * 1024;
    // Fixed values also end the allocator's own adjustment of both.
    mallopt(M_MMAP_THRESHOLD, 16 * kMegabyte);
    mallopt(M_TRIM_THRESHOLD, 32 * kMegabyte);
#endif
}

void GiveFreeHeapBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
