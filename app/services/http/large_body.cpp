#include "services/http/large_body.h"

#include <sys/mman.h>

#include <cstdint>

namespace vellumora {

namespace {

constexpr qint64 kHugePage = 2 * 1024 * 1024;
// Below this, the few pages a body takes fault in quickly enough.
constexpr qint64 kLargeBody = 8 * 1024 * 1024;

} // namespace

void reserveBody(QByteArray& body, qint64 bytes)
{
    body.reserve(bytes);
    if (bytes < kLargeBody)
        return;
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(body.data());
    const auto end = start + std::uintptr_t(body.capacity());
    const auto from = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const auto to = end & ~std::uintptr_t(kHugePage - 1);
    // Only advice: where it is refused the pages come as usual.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

} // namespace vellumora
