#pragma once
// What the heap holds in use, as malloc counts it, for tests that assert a
// load stays bounded in memory. A count, not a timing: the same run gives
// the same figure.
#include <cstddef>

namespace testsupport {

// Bytes in use on the heap, mapped blocks included.
size_t HeapBytesInUse();

} // namespace testsupport
