#include "src/native/api/core_relay.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::optional<CoreRelayConfig>> getRelayConfigFfi()
{
    return callCore<GetRelayConfigFfi>();
}

QCoro::Task<void> setPeerDeltaCursor(std::int32_t peerId, std::int64_t cursor)
{
    co_await callCore<SetPeerDeltaCursor>(peerId, cursor);
}

QCoro::Task<bool> tryPeerAvatarPull(std::int32_t peerId)
{
    return callCore<TryPeerAvatarPull>(peerId);
}

QCoro::Task<std::string> tryPeerCatalogDeltaDetailed(std::int32_t peerId)
{
    return callCore<TryPeerCatalogDeltaDetailed>(peerId);
}

QCoro::Task<bool> updatePeerLibraryUuid(std::int32_t peerId, const std::string& libraryUuid)
{
    return callCore<UpdatePeerLibraryUuid>(peerId, libraryUuid);
}

CoreStream<CoreCatalogChangedEvent> subscribeCatalogChanges()
{
    return subscribeCore<SubscribeCatalogChanges>();
}

CoreStream<CoreProfileChangedEvent> subscribeProfileChanges()
{
    return subscribeCore<SubscribeProfileChanges>();
}

CoreStream<CoreNudgeEvent> subscribeRelayNudges()
{
    return subscribeCore<SubscribeRelayNudges>();
}

} // namespace vellumora::native
