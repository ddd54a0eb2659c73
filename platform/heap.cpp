#include "platform/heap.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kesto::platform {

void KeepFreedHeapForReuse() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Setting the trim threshold also fixes the mapping threshold at its
    // start value of 128 KiB (glibc only raises it on its own while neither
    // is set): every block above it would be mapped afresh for each
    // allocation and handed back when freed, whatever is kept above. 32 MiB
    // is the highest value glibc would have raised it to by itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

} // namespace kesto::platform
