#include "platform/network_connectivity.h"

#include <QNetworkInformation>

namespace vellumora {

namespace {

std::unique_ptr<Connectivity>& slot()
{
    static std::unique_ptr<Connectivity> instance;
    return instance;
}

} // namespace

Connectivity& Connectivity::instance()
{
    auto& current = slot();
    if (!current)
        current = std::make_unique<NetworkConnectivity>();
    return *current;
}

void Connectivity::replaceInstanceForTests(std::unique_ptr<Connectivity> replacement)
{
    slot() = std::move(replacement);
}

QCoro::Task<bool> NetworkConnectivity::hasNetwork()
{
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        co_return true;
    const auto* info = QNetworkInformation::instance();
    co_return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace vellumora
