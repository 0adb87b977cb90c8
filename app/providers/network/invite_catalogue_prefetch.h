#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>

namespace vellumora {
class ApiService;
}

namespace vellumora::invite_prefetch {

// Fetches a newly connected library's catalogue through the relay (its manifest, then pages of 50
// books) and stores it as that peer's cached catalogue, so that its books show before it is first
// opened. Without a manifest the mailbox is read now and the manifest asked once more after
// `retryDelay`. Keeps only the client and the peer id, so it may outlive the page that started
// it; every failure ends it silently.
QCoro::Task<void>
prefetchPeerCatalogue(ApiService& api, std::int64_t peerId,
                      std::chrono::milliseconds retryDelay = std::chrono::seconds(5));

} // namespace vellumora::invite_prefetch
