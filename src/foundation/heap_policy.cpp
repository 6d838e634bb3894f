#include "foundation/heap_policy.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tv {

void keep_freed_heap()
{
#if defined(__GLIBC__)
    // The values the allocator's own sliding thresholds reach after a large block was freed, fixed from
    // the start: blocks under 32 MiB come from the heap, and up to 64 MiB of free top stays mapped.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

} // namespace tv
