#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace vellumora {

class PreferenceStore;

// The port of the core's peer listener, the one that local-network discovery announces. Other
// installations keep the address they found, so the port stays the same from run to run: the
// stored preferred port, or the next free one when another program holds it (which then becomes
// the preferred port).
class PeerListenerPort
{
public:
    static constexpr const char* kPreferenceKey = "peer_listener_port";
    static constexpr quint16 kDefaultPort = 8100;
    static constexpr int kMaxTries = 100;

    // Starts the listener on `port`: the port it listens on, or none when that port is taken.
    // Any other failure throws and ends the search.
    using StartListener = std::function<QCoro::Task<std::optional<quint16>>(quint16 port)>;

    // Starts the listener on the preferred port or the next free one after it and stores the port
    // it got. Throws std::runtime_error when none of kMaxTries ports is free.
    static QCoro::Task<quint16> start(PreferenceStore& preferences, StartListener startListener);
};

} // namespace vellumora
