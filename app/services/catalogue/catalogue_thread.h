#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace vellumora {

// The thread that turns whole-catalogue replies (the core's records, the local API's JSON) into
// books, off the interface thread. One thread, so that what a reader keeps for the next load
// exists once, and loads are read one after the other.
QThreadPool& catalogueThread();

// After a whole-catalogue read: the allocator keeps the small blocks freed meanwhile (the reply's
// pieces, a list replaced before) for itself unless asked, tens of megabytes at 100k books; they
// are handed back to the system on the catalogue thread. A second later the summaries of the
// lists just read (kept apart from their books) are compressed there, and handed back again. Call
// it on a thread with an event loop.
void releaseFreedMemoryLater();

// `work()` on the catalogue thread; its result (or what it threw) back on the awaiting thread.
template <class F> QCoro::Task<std::invoke_result_t<F&>> onCatalogueThread(F work)
{
    using R = std::invoke_result_t<F&>;
    struct Outcome
    {
        std::optional<R> value;
        std::exception_ptr failure;
    };
    QFuture<Outcome> done = QtConcurrent::run(&catalogueThread(), [&work] {
        Outcome out;
        try {
            out.value.emplace(work());
        } catch (...) {
            out.failure = std::current_exception();
        }
        return out;
    });
    co_await done;
    Outcome out = done.takeResult();
    if (out.failure)
        std::rethrow_exception(out.failure);
    co_return std::move(*out.value);
}

} // namespace vellumora
