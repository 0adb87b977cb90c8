/*
 * Trims the glibc heap; with any other C library it does nothing.
 */
#include "core/base/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellumora::core {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vellumora::core
