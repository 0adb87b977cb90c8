#pragma once

#include "platform/connectivity.h"

namespace vellumora {

// Connectivity from Qt's network information backend of the operating system.
class NetworkConnectivity : public Connectivity
{
public:
    QCoro::Task<bool> hasNetwork() override;
};

} // namespace vellumora
