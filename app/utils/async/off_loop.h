#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <exception>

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
QCoro::Task<T> awaitWork(std::shared_ptr<OffLoopDone> done,
                         std::shared_ptr<std::optional<T>> result)
{
    co_await qCoro(done.get(), &OffLoopDone::fired);
    co_return T(std::move(**result));
}

template <class T, class Work>
QCoro::Task<void> captureOutcome(Work& work, std::optional<T>& result, std::exception_ptr& failure)
{
    try {
        QCoro::Task<T> task = work();
        T value = co_await std::move(task);
        result.emplace(std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
}

template <class T>
QCoro::Task<T> awaitOutcome(std::shared_ptr<OffLoopDone> done,
                            std::shared_ptr<std::optional<T>> result,
                            std::shared_ptr<std::exception_ptr> failure)
{
    co_await qCoro(done.get(), &OffLoopDone::fired);
    if (*failure)
        std::rethrow_exception(*failure);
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

// Runs the coroutine that `work` starts on a thread of its own, with its own event loop, and
// resumes on the event loop with its result or its exception. For work whose network traffic
// alone would keep the event loop busy, such as receiving a whole catalogue: objects the work
// makes (clients, replies) live and die on that thread.
template <class T, class Work> QCoro::Task<T> runOnOwnThread(Work work)
{
    auto done = std::make_shared<OffLoopDone>();
    auto result = std::make_shared<std::optional<T>>();
    auto failure = std::make_shared<std::exception_ptr>();
    QThread* thread =
        QThread::create([work = std::move(work), result, failure, notify = done]() mutable {
            QCoro::waitFor(off_loop_detail::captureOutcome<T>(work, *result, *failure));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [notify = std::move(notify)] { emit notify->fired(); }, Qt::QueuedConnection);
        });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return off_loop_detail::awaitOutcome<T>(std::move(done), std::move(result), std::move(failure));
}

} // namespace vellumora
