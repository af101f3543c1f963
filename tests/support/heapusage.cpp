/*
 * Sums malloc's in-use ordinary and mmap'd bytes from mallinfo2.
 */
#include "support/heapusage.h"

#include <malloc.h>

namespace testsupport {

size_t HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace testsupport
