#include "utils/text/text_deflate.h"

#include <zlib.h>

#include <stdexcept>

namespace vellumora {

QByteArray deflateText(std::string_view text)
{
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    QByteArray packed(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                  reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("A text block could not be deflated");
    packed.truncate(static_cast<qsizetype>(length));
    packed.squeeze(); // room was made for the worst case
    return packed;
}

void inflateTextInto(const QByteArray& packed, std::size_t size, std::string& out)
{
    out.resize(size);
    uLongf length = static_cast<uLongf>(size);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(packed.constData()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        length != size)
        throw std::runtime_error("A text block does not inflate to its size");
}

} // namespace vellumora
