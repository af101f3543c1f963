#pragma once
// The heap's free memory handed back to the system.

namespace platform {

// Gives the pages of memory freed on the heap back to the system (glibc's
// malloc_trim; elsewhere nothing). The allocator keeps freed memory for
// later blocks, but blocks of other sizes than those freed, or large ones,
// do not reuse it: a task that lets a large structure go while it builds
// another of other blocks calls this now and then, so that the two are
// never resident at once.
void giveBackFreeMemory();

} // namespace platform
