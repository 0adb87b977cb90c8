#pragma once

#include "platform/connectivity/network_info.h"

namespace vellumora {

// Network information from Qt's view of the operating system's interfaces.
class SystemNetworkInfo : public NetworkInfo
{
public:
    std::optional<QString> wifiIp() override;
    QList<NetworkInterfaceAddresses> interfaces() override;
    QString hostName() override;
};

} // namespace vellumora
