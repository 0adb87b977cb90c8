#pragma once

#include "platform/network_info.h"

namespace vellumora {

// NetworkInfo from Qt's view of the interfaces: an interface that is up, running and not the
// loopback one, wireless names ("wl…") first, then wired ones ("en…", "eth…").
class SystemNetworkInfo : public NetworkInfo
{
public:
    QCoro::Task<std::optional<QString>> wifiIpv4() override;
    QCoro::Task<QStringList> connectionKinds() override;
};

} // namespace vellumora
