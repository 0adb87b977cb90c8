#pragma once

#include <QCoro/QCoroTask>
#include <QDebug>

#include <exception>

namespace vellumora {

// Logs an error that escaped work nobody awaits.
inline void logUncaught(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Uncaught zone error: " + QString::fromStdString(e.what());
    } catch (...) {
        qDebug().noquote() << "Uncaught zone error: unknown error";
    }
}

namespace detail {
template <class T> QCoro::Task<void> runDetachedImpl(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logUncaught(std::current_exception());
    }
}
} // namespace detail

// Runs a task that nobody awaits; an error it ends with is logged, never lost or rethrown.
template <class T> void runDetached(QCoro::Task<T>&& task)
{
    // Qualified: a source compiled in a group with others may have made other `detail`
    // namespaces visible here.
    vellumora::detail::runDetachedImpl(std::move(task));
}

} // namespace vellumora
