#pragma once

#include "platform/connectivity/connectivity.h"

#include <QNetworkInformation>

namespace vellumora {

// Connectivity from Qt's network information backend of the operating system: reachability, and
// the transport medium where the backend reports one (NetworkManager does; without it the medium
// is unknown).
class NetworkConnectivity : public Connectivity
{
    Q_OBJECT

public:
    NetworkConnectivity();

    QCoro::Task<bool> hasNetwork() override;
    QCoro::Task<QList<ConnectionKind>> connectionKinds() override;

    // The kinds a reachability and a medium stand for.
    static QList<ConnectionKind> kindsOf(QNetworkInformation::Reachability reachability,
                                         QNetworkInformation::TransportMedium medium);

private:
    // The backend, loaded on first use; none when the platform has no backend.
    QNetworkInformation* backend();
    void watch(QNetworkInformation* info);

    bool watching_ = false;
};

} // namespace vellumora
