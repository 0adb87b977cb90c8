#pragma once

// A core call whose result is a list of records, read one element at a time off the interface
// thread: each element is decoded into the same record, which keeps the capacity of its texts,
// and handed to the caller before the next one is read. A catalogue of 100k books thus never
// exists as a list of records beside the list the caller builds from it, and reading it never
// stalls the interface.

#include "protocol/record.h"
#include "src/native/call_frame.h"
#include "src/native/native_lib.h"
#include "utils/async/side_by_side.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellumora::native {

namespace detail {

// Reads a reply of C up to its list of `Record`: the action, then what `head(reader)` reads;
// answers the number of elements, once the bytes left could hold them.
template <class C, class Record, class Head>
std::size_t readUpToList(wire::Reader& reader, const Message& message, Head& head)
{
    readReplyAction(reader, message, C::hasErrorDecoder);
    head(reader);
    const std::size_t count = reader.count();
    protocol::requireRoomFor<Record>(reader, count);
    return count;
}

// Reads a reply of C: `head(reader)` reads what comes before the list, then `begin` receives the
// number of elements and `each` every element in order. Answers what it threw, if anything.
template <class C, class Record, class Head, class Begin, class Each>
std::exception_ptr readEachOf(const Message& message, Head& head, Begin& begin, Each& each)
{
    try {
        wire::Reader reader(message);
        const std::size_t count = readUpToList<C, Record>(reader, message, head);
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

} // namespace detail

// Reads the `count` elements of `Record` at `reader` in up to `runs` runs side by side, for long
// lists: the elements are first passed over (not read) to find where each run begins, then run 0
// is read on this thread and each other run on a thread of its own. `begin(count, runs)` comes
// first, `each(run, element)` receives the elements of each run in order, and `end()` comes last
// on this thread, once every run is read. Bytes after the list are ignored.
template <class Record, class Begin, class Each, class End>
void readRunsAt(const wire::Reader& reader, std::size_t count, std::size_t runs, Begin& begin,
                Each& each, End& end)
{
    // Fewer elements than this are read sooner by one thread than by starting others.
    constexpr std::size_t kLeastPerRun = 4096;
    runs = std::clamp<std::size_t>(count / kLeastPerRun, 1, std::max<std::size_t>(runs, 1));
    std::vector<std::size_t> first(runs + 1), startsAt(runs + 1);
    for (std::size_t i = 0; i <= runs; ++i)
        first[i] = count * i / runs;
    wire::Reader scan = reader;
    startsAt[0] = scan.position();
    for (std::size_t i = 1; i < runs; ++i) {
        for (std::size_t k = first[i - 1]; k < first[i]; ++k)
            protocol::skipOver<Record>(scan);
        startsAt[i] = scan.position();
    }
    startsAt[runs] = reader.position() + reader.remaining();
    begin(count, runs);
    sideBySide(runs, [&](std::size_t i) {
        wire::Reader part = reader.window(startsAt[i], startsAt[i + 1]);
        Record record{};
        for (std::size_t k = first[i]; k < first[i + 1]; ++k) {
            protocol::decodeInto(part, record);
            each(i, static_cast<const Record&>(record));
        }
    });
    end();
}

namespace detail {

// A reply of C read with readRunsAt, after `head(reader)` read what comes before the list.
// Answers what it threw, if anything.
template <class C, class Record, class Head, class Begin, class Each, class End>
std::exception_ptr readRunsOf(const Message& message, std::size_t runs, Head& head, Begin& begin,
                              Each& each, End& end)
{
    try {
        wire::Reader reader(message);
        const std::size_t count = readUpToList<C, Record>(reader, message, head);
        readRunsAt<Record>(reader, count, runs, begin, each, end);
        return {};
    } catch (...) {
        return std::current_exception();
    }
}

// The handler of a reply: hands the message to `pool`, where `read` reads it (answering what it
// threw, if anything) and settles `done`.
template <class Read>
ReplyPorts::Handler readOnPool(QThreadPool& pool,
                               std::shared_ptr<QPromise<std::exception_ptr>> done, Read read)
{
    return [&pool, done, read](Message reply) {
        // Runs on the core's thread: nothing may escape into the core.
        try {
            auto message = std::make_shared<Message>(std::move(reply));
            pool.start([done, message, read] {
                done->addResult(read(*message));
                done->finish();
            });
        } catch (...) {
            done->addResult(std::current_exception());
            done->finish();
        }
    };
}

// Calls C and reads its reply on `pool` with `read` as soon as the core answers: the reply goes
// from the core's thread straight to the pool, never through the event loop, which may be busy
// building a page just then. The task completes on the awaiting thread once the reply was read;
// a failure (the core's included) is raised there.
template <class C, class WriteFn, class Read>
QCoro::Task<void> readOn(QThreadPool& pool, WriteFn write, Read read)
{
    auto done = std::make_shared<QPromise<std::exception_ptr>>();
    QFuture<std::exception_ptr> finished = done->future();
    done->start();
    NativeLib::instance().callAnsweredOnCoreThread(C::functionId, write,
                                                   readOnPool(pool, std::move(done), read));
    co_await finished;
    if (const std::exception_ptr failure = finished.result())
        std::rethrow_exception(failure);
}

// The same, read element by element with readEachOf.
template <class C, class Record, class Head, class Begin, class Each, class WriteFn>
QCoro::Task<void> readEachOn(QThreadPool& pool, WriteFn write, Head& head, Begin& begin, Each& each)
{
    return readOn<C>(pool, write, [&head, &begin, &each](const Message& message) {
        return readEachOf<C, Record>(message, head, begin, each);
    });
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

// The same for a call whose result is a record of `head`'s value followed by a long list of
// `Record`, read in up to `runs` runs side by side (see readRunsOf). On the pool's threads:
// `head` is filled first, `begin` receives the number of elements and of runs, `each` the run
// and every element of it in order (each run on a thread of its own), and `end` comes once
// every run is read.
template <class C, class Record, class H, class Begin, class Each, class End, class... A>
QCoro::Task<void> callCoreRunsAfter(QThreadPool& pool, std::size_t runs, H& head, Begin begin,
                                    Each each, End end, A&&... args)
{
    auto readHead = [&head](wire::Reader& r) { protocol::decodeInto(r, head); };
    QCoro::Task<void> reading = detail::readOn<C>(
        pool, detail::writerOf<C>(std::forward<A>(args)...),
        [&readHead, &begin, &each, &end, runs](const Message& message) {
            return detail::readRunsOf<C, Record>(message, runs, readHead, begin, each, end);
        });
    co_await std::move(reading);
}

} // namespace vellumora::native
