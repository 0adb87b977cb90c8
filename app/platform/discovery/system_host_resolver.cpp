/*
 * Turns Qt's callback-style host look-up into a coroutine: the callback emits a signal on a
 * LookupWatch, and lookup() awaits that signal with a time limit.
 */
#include "platform/discovery/system_host_resolver.h"

#include <QCoro/QCoroSignal>
#include <QHostInfo>
#include <QObject>

#include <memory>
#include <stdexcept>

namespace vellumora {

namespace {

// Carries one look-up's answer as a signal, so that it can be awaited with a time-out.
class LookupWatch : public QObject
{
    Q_OBJECT

public:
    void finish(const QHostInfo& info) { emit finished(info); }

signals:
    void finished(const QHostInfo& info);
};

} // namespace

QCoro::Task<QList<QHostAddress>> SystemHostResolver::lookup(QString name,
                                                            std::chrono::milliseconds timeout)
{
    // Owned by the coroutine, so it lives across the wait; as the look-up's context object it also
    // keeps the callback from running once it is destroyed.
    auto watch = std::make_unique<LookupWatch>();
    const int id = QHostInfo::lookupHost(
        name, watch.get(), [raw = watch.get()](const QHostInfo& info) { raw->finish(info); });
    const auto answer = co_await qCoro(watch.get(), &LookupWatch::finished, timeout);
    // Empty only when the time ran out; a failed look-up still answers, with its error inside.
    if (!answer) {
        QHostInfo::abortHostLookup(id);
        throw std::runtime_error("timed out after " + std::to_string(timeout.count()) + " ms");
    }
    const QHostInfo& info = *answer;
    if (info.error() != QHostInfo::NoError)
        throw std::runtime_error(info.errorString().toStdString());
    co_return info.addresses();
}

} // namespace vellumora

#include "system_host_resolver.moc"
