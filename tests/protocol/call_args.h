#pragma once

// The argument buffer of a declared call, as the application writes it.

#include "protocol/call.h"

#include <initializer_list>

namespace vellumora::testing {

template <class C, class... A> protocol::Bytes callArgs(A&&... a)
{
    wire::VectorWriter w(8);
    std::apply([&w](const auto&... v) { protocol::encodeAll(w, v...); },
               typename C::args_type{std::forward<A>(a)...});
    return w.take();
}

inline protocol::Bytes joinBytes(std::initializer_list<protocol::Bytes> parts)
{
    protocol::Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace vellumora::testing
