#pragma once

namespace vellumora::core {

// Gives the memory that large work freed back to the system. The allocator keeps what a thread
// freed in that thread's arena for its next allocations; after an import of tens of megabytes,
// on a worker that may not run again for a long time, that is memory the application holds for
// nothing. Takes a few milliseconds: only after large work, never on the interface thread.
void returnFreedMemory();

} // namespace vellumora::core
