/*
 * Asks the given callback to listen on one port after another, from the stored port or the
 * default, and stores the port it reports if that differs from the stored value.
 */
#include "services/peers/peer_listener_port.h"

#include "services/preference_store.h"

#include <QDebug>

#include <stdexcept>

namespace vellumora {

namespace {

std::optional<qint64> storedPort(const PreferenceStore& preferences)
{
    try {
        return preferences.getInt(PeerListenerPort::kPreferenceKey);
    } catch (const PreferenceTypeError&) {
        qDebug().noquote() << "Peer listener: the stored port is not a number, using the default";
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<quint16> PeerListenerPort::start(PreferenceStore& preferences,
                                             StartListener startListener)
{
    const auto stored = storedPort(preferences);
    const quint16 first =
        stored && *stored >= 1 && *stored <= 65535 ? static_cast<quint16>(*stored) : kDefaultPort;
    // From 8100 the tries run to 8199; from 65500 they stop at 65535, so the cast below cannot
    // wrap round to 0.
    for (int step = 0; step < kMaxTries && first + step <= 65535; ++step) {
        const auto port = static_cast<quint16>(first + step);
        const auto bound = co_await startListener(port);
        if (!bound)
            continue;
        if (*bound != first)
            qDebug().noquote() << "Peer listener: port" << first << "is taken, now on" << *bound;
        // An absent value differs from any port, so a first run stores its port even when it is
        // the default.
        if (stored != *bound)
            preferences.setInt(kPreferenceKey, *bound);
        co_return *bound;
    }
    throw std::runtime_error("No free port for the peer listener from " + std::to_string(first) +
                             " on");
}

} // namespace vellumora
