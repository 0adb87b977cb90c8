#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace vellumora {

// Fires on the event loop when work handed to the thread pool is done.
class OffLoopDone : public QObject
{
    Q_OBJECT

signals:
    void fired();
};

namespace off_loop_detail {
template <class T>
QCoro::Task<T> awaitWork(std::shared_ptr<OffLoopDone> done, std::shared_ptr<std::optional<T>> result)
{
    co_await qCoro(done.get(), &OffLoopDone::fired);
    co_return T(std::move(**result));
}
} // namespace off_loop_detail

// Runs `work` (which must not throw) on the thread pool; the task resumes on the event loop with
// its result. A QFuture is not awaited directly: with QCoro 0.8 its watcher may resume twice.
template <class T, class Work> QCoro::Task<T> runOffLoop(Work work)
{
    auto done = std::make_shared<OffLoopDone>();
    auto result = std::make_shared<std::optional<T>>();
    QThreadPool::globalInstance()->start([work = std::move(work), result, notify = done]() mutable {
        *result = work();
        // Delivered through the application object: the notifier may die as soon as the awaiting
        // coroutine has run, which must not happen inside an event addressed to the notifier.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [notify = std::move(notify)] { emit notify->fired(); },
            Qt::QueuedConnection);
    });
    return off_loop_detail::awaitWork<T>(std::move(done), std::move(result));
}

} // namespace vellumora
