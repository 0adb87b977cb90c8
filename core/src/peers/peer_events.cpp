/*
 * Publishes one event on the shared StreamSinks for a changed peer catalogue or profile, under the
 * function id of the matching subscription.
 */
#include "core/peers/peer_events.h"

#include "core/base/stream_sinks.h"
#include "core/peers/peer_store.h"
#include "protocol/calls/relay_calls.h"

namespace vellumora::core::peers {

void PeerEvents::catalogChanged(store::Database& db, std::int64_t peerId, bool deltaApplied)
{
    const auto peer = PeerStore(db).find(peerId);
    // A peer row that is gone and one without a library UUID both give "", and the event is still
    // sent with the peer's id.
    protocol::CoreCatalogChangedEvent event{peer ? peer->libraryUuid.value_or("") : std::string(),
                                            static_cast<std::int32_t>(peerId), deltaApplied};
    StreamSinks::instance().publish(protocol::SubscribeCatalogChanges::functionId, event);
}

void PeerEvents::profileChanged(std::int64_t peerId, const std::vector<std::string>& changed)
{
    StreamSinks::instance().publish(
        protocol::SubscribeProfileChanges::functionId,
        protocol::CoreProfileChangedEvent{static_cast<std::int32_t>(peerId), changed});
}

} // namespace vellumora::core::peers
