/*
 * Mixes the UTF-16 units into a wrapping 32-bit number, keeps its low 30 bits and turns 0 into 1.
 */
#include "utils/text/text_hash.h"

namespace vellumora {

std::uint32_t textHash(const QString& text)
{
    std::uint32_t h = 0;
    for (const QChar unit : text) {
        h += unit.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

} // namespace vellumora
