#pragma once

// The frame every core call follows: encode the arguments of a call declared in protocol/, dispatch
// it with a one-shot reply port, await the one reply on the event loop, and read it with the
// reply action table.

#include "protocol/call.h"
#include "src/native/native_lib.h"

#include <QCoro/QCoroTask>

#include <tuple>

namespace vellumora::native {

// Reads the action byte and throws for everything but success (0):
// 1 error reply (the core's text, or the no-error-decoder error with the raw bytes),
// 2 the stream-closed signal, 3 a failure inside the core, anything else "Unsupported message".
void readReplyAction(wire::Reader& reader, const Message& raw, bool hasErrorDecoder);

template <class C> typename C::result_type decodeReply(const Message& message)
{
    wire::Reader reader(message);
    readReplyAction(reader, message, C::hasErrorDecoder);
    // Bytes after the value are ignored.
    return protocol::decode<typename C::result_type>(reader);
}

template <class C> QCoro::Task<typename C::result_type> callCoreWith(typename C::args_type args)
{
    PendingReply reply = NativeLib::instance().call(C::functionId, [&args](wire::Writer& w) {
        std::apply([&w](const auto&... a) { protocol::encodeAll(w, a...); }, args);
    });
    const Message message = co_await std::move(reply);
    co_return decodeReply<C>(message);
}

// Calls the core function declared by C with its arguments in wire order. The arguments are written
// before this returns; the task completes on the event loop when the reply arrives.
template <class C, class... A> QCoro::Task<typename C::result_type> callCore(A&&... args)
{
    return callCoreWith<C>(typename C::args_type{std::forward<A>(args)...});
}

} // namespace vellumora::native
