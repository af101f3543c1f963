#pragma once
// How this program's heap treats large blocks, set once at start-up, before
// any window exists.

namespace platform {

// The program reads, converts and shows documents of many megabytes, one
// after another as rows are selected: each selection makes and frees blocks
// of a few megabytes (the file's bytes, the reader's tables, the text, the
// view's buffers). By default such blocks are mapped for themselves and
// unmapped when freed, so the next selection faults every page of them in
// again. Here blocks of up to 16 MB come from the heap, and up to 32 MB of
// free heap stays with the process, to be used again. Larger blocks are
// still mapped and given back.
void KeepLargeBlocksInHeap();

// Gives the free memory of the heap back to the system: its free top and
// the free pages inside it, which the setting above otherwise keeps. For a
// program that has let go of far more than it now holds (a large document's
// text replaced by a small one's); the next large blocks fault their pages
// in again.
void GiveFreeHeapBack();

} // namespace platform
