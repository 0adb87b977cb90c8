#pragma once

// A core call whose result is a list of records, read one element at a time off the interface
// thread: each element is decoded into the same record, which keeps the capacity of its texts,
// and handed to the caller before the next one is read. A catalogue of 100k books thus never
// exists as a list of records beside the list the caller builds from it, and reading it never
// stalls the interface.

#include "protocol/record.h"
#include "src/native/call_frame.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellumora::native {

namespace detail {

// The call's reply read on `pool`: `head(reader)` reads what comes before the list, then `begin`
// receives the number of elements and `each` every element in order.
template <class C, class Record, class Head, class Begin, class Each>
QCoro::Task<void> readEachOn(QThreadPool& pool, PendingReply reply, Head& head, Begin& begin,
                             Each& each)
{
    auto message = std::make_shared<Message>(co_await std::move(reply));
    {
        // A failure the core reports is raised on the event loop, as any call's.
        wire::Reader reader(*message);
        readReplyAction(reader, *message, C::hasErrorDecoder);
    }
    QFuture<std::exception_ptr> read =
        QtConcurrent::run(&pool, [message, &head, &begin, &each]() -> std::exception_ptr {
            try {
                wire::Reader reader(*message);
                readReplyAction(reader, *message, C::hasErrorDecoder);
                head(reader);
                const std::size_t count = reader.count();
                protocol::requireRoomFor<Record>(reader, count);
                begin(count);
                Record record{};
                for (std::size_t i = 0; i < count; ++i) {
                    protocol::decodeInto(reader, record);
                    each(static_cast<const Record&>(record));
                }
                return {};
            } catch (...) {
                return std::current_exception();
            }
        });
    co_await read;
    if (const std::exception_ptr failure = read.result())
        std::rethrow_exception(failure);
}

template <class C, class... A> PendingReply callWith(A&&... args)
{
    typename C::args_type packed{std::forward<A>(args)...};
    return NativeLib::instance().call(C::functionId, [&packed](wire::Writer& w) {
        std::apply([&w](const auto&... a) { protocol::encodeAll(w, a...); }, packed);
    });
}

} // namespace detail

// Calls the core function declared by C (its result a list of records) with its arguments in
// wire order. The elements are read on `pool`: `begin` receives the number of elements, then
// `each` every element in order, both on the pool's thread. The task completes on the event loop
// once every element was handed over.
template <class C, class Begin, class Each, class... A>
QCoro::Task<void> callCoreEach(QThreadPool& pool, Begin begin, Each each, A&&... args)
{
    using Record = typename C::result_type::value_type;
    auto none = [](wire::Reader&) {};
    // Named locals: g++ 12 destroys the temporaries of an awaited call twice.
    PendingReply reply = detail::callWith<C>(std::forward<A>(args)...);
    QCoro::Task<void> reading =
        detail::readEachOn<C, Record>(pool, std::move(reply), none, begin, each);
    co_await std::move(reading);
}

// The same for a call whose result is a record of `head`'s value followed by a list of
// `Record`: `head` is filled first (on the pool's thread).
template <class C, class Record, class H, class Begin, class Each, class... A>
QCoro::Task<void> callCoreEachAfter(QThreadPool& pool, H& head, Begin begin, Each each, A&&... args)
{
    auto readHead = [&head](wire::Reader& r) { protocol::decodeInto(r, head); };
    PendingReply reply = detail::callWith<C>(std::forward<A>(args)...);
    QCoro::Task<void> reading =
        detail::readEachOn<C, Record>(pool, std::move(reply), readHead, begin, each);
    co_await std::move(reading);
}

} // namespace vellumora::native
