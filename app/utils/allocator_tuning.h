#pragma once

namespace vellumora {

// How the process's allocator treats freed memory. A whole catalogue crosses the bridge as tens
// of megabytes of reply bytes, records and strings; by default the allocator hands such blocks
// back to the operating system as soon as they are freed (and gives each core thread a heap of
// its own that it trims), so every load of the book list faults all of its pages in again, which
// costs more than the work itself. Keeping freed memory in one heap for reuse makes the second
// and later loads run on pages that are already there.
class AllocatorTuning
{
public:
    // Call once, early, before the core's threads start. Does nothing where the allocator offers
    // no such settings.
    static void keepFreedMemoryForReuse();
};

} // namespace vellumora
