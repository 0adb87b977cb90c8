// Decodes fuzzer bytes as one of the bridge's values. A message either decodes or fails with a
// WireError; one that decodes encodes again to bytes that decode to the same encoding, and is
// passed over in exactly the bytes it was read from.

#include "wire_decoder.h"

#include <cstdlib>
#include <cstring>

using namespace vellumora;

namespace {

template <class T> protocol::Bytes encoded(const T& value)
{
    wire::VectorWriter w(64);
    protocol::encode(w, value);
    return w.take();
}

template <class T> void check(const std::uint8_t* data, std::size_t size)
{
    T value;
    std::size_t read = 0;
    try {
        wire::Reader r(data, size);
        value = protocol::decode<T>(r);
        read = r.position();
    } catch (const wire::WireError&) {
        return;
    }
    // Passing over a value that decodes takes exactly its bytes.
    wire::Reader passed(data, size);
    protocol::skipOver<T>(passed);
    if (passed.position() != read)
        std::abort();
    const auto once = encoded(value);
    wire::Reader again(once);
    const auto twice = encoded(protocol::decode<T>(again));
    if (once != twice || again.remaining() != 0)
        std::abort();
}

template <std::size_t... I>
void dispatch(std::size_t kind, const std::uint8_t* data, std::size_t size,
              std::index_sequence<I...>)
{
    ((kind == I ? check<std::tuple_element_t<I, fuzz::Decoded>>(data, size) : void()), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    dispatch(data[0] % fuzz::kDecodedKinds, data + 1, size - 1,
             std::make_index_sequence<fuzz::kDecodedKinds>());
    return 0;
}
