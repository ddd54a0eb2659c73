#pragma once
// How the C library's heap treats memory that the program frees.

namespace kesto::platform {

// Freed memory at the top of the heap is kept for the next allocations up
// to 64 MiB instead of being handed back to the system at once. A document
// that is closed, or read again, leaves its memory free at the top of the
// heap; handed back, the next document faults every page of it in again
// (thousands of page faults and system calls per load, which made the same
// HTML read take 10 or 35 ms depending only on where the last allocation
// that outlives a document happened to lie). 64 MiB is what the paragraph
// block pool keeps as well: the memory of about 10 MB of text, small beside
// what a school-office desktop has, and given back once more lies free.
// Blocks up to 32 MiB come from the heap as well, so they are kept and
// reused like the smaller ones instead of being mapped and faulted in anew
// each time (the paragraph dialog's OK on 300 pages faulted in about 250 KB
// that way on every run).
// Called once at program start, before other threads allocate.
void KeepFreedHeapForReuse();

} // namespace kesto::platform
