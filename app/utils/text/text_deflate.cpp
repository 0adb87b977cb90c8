#include "utils/text/text_deflate.h"

#include <zlib.h>

#include <stdexcept>

namespace vellumora {

namespace {

// Raw deflate (no zlib header or checksum: the blocks never leave the process, and the size
// check on inflating stays). Each thread keeps one stream of each kind and resets it per block:
// a fresh deflate stream allocates and clears a quarter of a megabyte.
constexpr int kRawWindowBits = -MAX_WBITS;

struct Deflater
{
    z_stream stream{};
    bool ready = false;
    Deflater()
    {
        ready = deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kRawWindowBits, 8,
                             Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
};

struct Inflater
{
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, kRawWindowBits) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

} // namespace

QByteArray deflateText(std::string_view text)
{
    thread_local Deflater deflater;
    z_stream& s = deflater.stream;
    if (!deflater.ready || deflateReset(&s) != Z_OK)
        throw std::runtime_error("A text block could not be deflated");
    const uLong bound = deflateBound(&s, static_cast<uLong>(text.size()));
    QByteArray packed(static_cast<qsizetype>(bound), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uInt>(text.size());
    s.next_out = reinterpret_cast<Bytef*>(packed.data());
    s.avail_out = static_cast<uInt>(bound);
    if (deflate(&s, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("A text block could not be deflated");
    packed.truncate(static_cast<qsizetype>(s.total_out));
    packed.squeeze(); // room was made for the worst case
    return packed;
}

void inflateTextInto(const QByteArray& packed, std::size_t size, std::string& out)
{
    thread_local Inflater inflater;
    z_stream& s = inflater.stream;
    out.resize(size);
    if (!inflater.ready || inflateReset(&s) != Z_OK)
        throw std::runtime_error("A text block does not inflate to its size");
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    s.avail_in = static_cast<uInt>(packed.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(size);
    const int result = inflate(&s, Z_FINISH);
    if (result != Z_STREAM_END || s.total_out != size || s.avail_in != 0)
        throw std::runtime_error("A text block does not inflate to its size");
}

} // namespace vellumora
