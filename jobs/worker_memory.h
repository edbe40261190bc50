#pragma once

// Keeps the memory that the workers' items free for the items after them.
// An item allocates and frees a few megabytes (a thumbnail, libjpeg's
// pools, a page's bytes); by default the allocator gives blocks like these
// back to the system after each item, or maps each one afresh, and the next
// item then takes a page fault for every page it touches again: runs of
// thumbnails one after another took half again their processor time. Blocks under 4 MB now come
// from the heap, and up to 8 MB of free heap stays mapped; larger blocks
// (a camera photo's rows) are still mapped and given back one by one.
// Process-wide and idempotent: every JobRunner calls it.
void keepWorkerMemory();
