#include "platform/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kesto::platform {

void KeepFreedHeapForReuse() {
#if defined(__GLIBC__)
    // Setting the trim threshold ends glibc's own adjustment of the mmap
    // threshold, which would otherwise grow up to 32 MiB as large blocks
    // are freed: set it there at once, so that large arrays (a file read
    // whole, a long paragraph's text) keep coming from the heap as well.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace kesto::platform
