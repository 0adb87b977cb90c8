#pragma once

#include "protocol/call.h"
#include "protocol/records/relay_records.h"

namespace vellumora::protocol {

// This library's relay mailbox; none until one is set up.
struct GetRelayConfigFfi : Call<CallId::getRelayConfigFfi, std::optional<CoreRelayConfig>>
{
};

// The stored copies of connected libraries' catalogues and profiles.
struct SetPeerDeltaCursor
    : Call<CallId::setPeerDeltaCursor, Unit, std::int32_t /*peerId*/, std::int64_t /*cursor*/>
{
};
struct UpdatePeerLibraryUuid : Call<CallId::updatePeerLibraryUuid, bool, std::int32_t /*peerId*/,
                                    std::string /*libraryUuid*/>
{
};
// These two always answer a result: a failure is an outcome, never an error reply.
struct TryPeerAvatarPull : Call<CallId::tryPeerAvatarPull, bool, std::int32_t /*peerId*/>
{
    static constexpr bool hasErrorDecoder = false;
};
// "applied:<operations>", "reset_required", "reset_required:<cursor>" or "error:<reason>".
struct TryPeerCatalogDeltaDetailed
    : Call<CallId::tryPeerCatalogDeltaDetailed, std::string, std::int32_t /*peerId*/>
{
    static constexpr bool hasErrorDecoder = false;
};

// Event streams.
struct SubscribeCatalogChanges
    : StreamCall<CallId::subscribeCatalogChanges, CoreCatalogChangedEvent>
{
};
struct SubscribeProfileChanges
    : StreamCall<CallId::subscribeProfileChanges, CoreProfileChangedEvent>
{
};
struct SubscribeRelayNudges : StreamCall<CallId::subscribeRelayNudges, CoreNudgeEvent>
{
};

} // namespace vellumora::protocol
