#pragma once

// A core call whose result is a list of records, read one element at a time off the interface
// thread: each element is decoded into the same record, which keeps the capacity of its texts,
// and handed to the caller before the next one is read. A catalogue of 100k books thus never
// exists as a list of records beside the list the caller builds from it, and reading it never
// stalls the interface.

#include "protocol/record.h"
#include "src/native/call_frame.h"
#include "src/native/native_lib.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellumora::native {

namespace detail {

// Reads a reply of C: `head(reader)` reads what comes before the list, then `begin` receives the
// number of elements and `each` every element in order. Answers what it threw, if anything.
template <class C, class Record, class Head, class Begin, class Each>
std::exception_ptr readEachOf(const Message& message, Head& head, Begin& begin, Each& each)
{
    try {
        wire::Reader reader(message);
        readReplyAction(reader, message, C::hasErrorDecoder);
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
}

// The handler of C's reply: hands the message to `pool`, which reads it and settles `done`.
template <class C, class Record, class Head, class Begin, class Each>
ReplyPorts::Handler readEachOnPool(QThreadPool& pool,
                                   std::shared_ptr<QPromise<std::exception_ptr>> done, Head& head,
                                   Begin& begin, Each& each)
{
    return [&pool, done, &head, &begin, &each](Message reply) {
        // Runs on the core's thread: nothing may escape into the core.
        try {
            auto message = std::make_shared<Message>(std::move(reply));
            pool.start([done, message, &head, &begin, &each] {
                done->addResult(readEachOf<C, Record>(*message, head, begin, each));
                done->finish();
            });
        } catch (...) {
            done->addResult(std::current_exception());
            done->finish();
        }
    };
}

// Calls C and reads its reply on `pool` as soon as the core answers: the reply goes from the
// core's thread straight to the pool, never through the event loop, which may be busy building
// a page just then. The task completes on the awaiting thread once every element was handed
// over; a failure (the core's included) is raised there.
template <class C, class Record, class Head, class Begin, class Each, class WriteFn>
QCoro::Task<void> readEachOn(QThreadPool& pool, WriteFn write, Head& head, Begin& begin, Each& each)
{
    auto done = std::make_shared<QPromise<std::exception_ptr>>();
    QFuture<std::exception_ptr> read = done->future();
    done->start();
    NativeLib::instance().callAnsweredOnCoreThread(
        C::functionId, write, readEachOnPool<C, Record>(pool, std::move(done), head, begin, each));
    co_await read;
    if (const std::exception_ptr failure = read.result())
        std::rethrow_exception(failure);
}

// What writes C's arguments, in wire order.
template <class C, class... A> auto writerOf(A&&... args)
{
    return [packed = typename C::args_type{std::forward<A>(args)...}](wire::Writer& w) {
        std::apply([&w](const auto&... a) { protocol::encodeAll(w, a...); }, packed);
    };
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
    QCoro::Task<void> reading = detail::readEachOn<C, Record>(
        pool, detail::writerOf<C>(std::forward<A>(args)...), none, begin, each);
    co_await std::move(reading);
}

// The same for a call whose result is a record of `head`'s value followed by a list of
// `Record`: `head` is filled first (on the pool's thread).
template <class C, class Record, class H, class Begin, class Each, class... A>
QCoro::Task<void> callCoreEachAfter(QThreadPool& pool, H& head, Begin begin, Each each, A&&... args)
{
    auto readHead = [&head](wire::Reader& r) { protocol::decodeInto(r, head); };
    QCoro::Task<void> reading = detail::readEachOn<C, Record>(
        pool, detail::writerOf<C>(std::forward<A>(args)...), readHead, begin, each);
    co_await std::move(reading);
}

} // namespace vellumora::native
