#include "utils/allocator_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellumora {

void AllocatorTuning::keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // One heap for every thread: the core's workers build the replies that the event loop frees.
    mallopt(M_ARENA_MAX, 1);
    // Large blocks (a catalogue's reply) from the heap instead of a fresh mapping each time...
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    // ...and freed memory kept at the top of the heap for the next load.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}

} // namespace vellumora
