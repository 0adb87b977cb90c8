#include "core/abi/call_registry.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/http/request_body.h"
#include "core/peers/peer_catalog_store.h"
#include "core/peers/peer_pinning.h"
#include "core/peers/peer_profile_store.h"
#include "core/peers/peer_store.h"
#include "core/relay/relay_poller.h"
#include "core/relay/relay_service.h"
#include "protocol/calls/relay_calls.h"

using namespace vellumora;
using namespace vellumora::core;

namespace {

constexpr std::size_t kMaxLibraryUuid = 128;

void checkLibraryUuid(const std::string& uuid)
{
    if (uuid.empty() || uuid.size() > kMaxLibraryUuid)
        throw CoreError("A library UUID is 1 to 128 characters long");
    for (const char c : uuid) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw CoreError("A library UUID holds no control characters");
    }
}

} // namespace

VL_CORE_CALLS(relay)
{
    registry.on<protocol::GetRelayConfigFfi>([] {
        auto config = relay::RelayService::config();
        if (config)
            relay::RelayPoller::instance().ensureRunning();
        return config;
    });

    registry.on<protocol::SetPeerDeltaCursor>([](std::int32_t peerId, std::int64_t cursor) {
        peers::PeerCatalogStore(*CoreContext::instance().database()).setCursor(peerId, cursor);
    });

    registry.on<protocol::UpdatePeerLibraryUuid>([](std::int32_t peerId, std::string uuid) {
        checkLibraryUuid(uuid);
        peers::PeerStore saved(*CoreContext::instance().database());
        const auto known = saved.require(peerId);
        // Another UUID only once the library at the peer's address proves the pinned key.
        try {
            const auto moved = peers::movedTo(known, known.url, uuid, peers::networkChallenge());
            return moved.libraryUuid && saved.setLibraryUuid(peerId, *moved.libraryUuid);
        } catch (const http::HttpFailure& e) {
            throw CoreError(e.what());
        }
    });

    // The application has no error decoder for these two: every failure becomes a result.
    registry.on<protocol::TryPeerAvatarPull>([](std::int32_t peerId) {
        try {
            return peers::PeerProfileStore(*CoreContext::instance().database()).pullAvatar(peerId);
        } catch (const std::exception&) {
            return false;
        }
    });
    registry.on<protocol::TryPeerCatalogDeltaDetailed>([](std::int32_t peerId) {
        try {
            return peers::PeerCatalogStore(*CoreContext::instance().database())
                .tryApplyDelta(peerId);
        } catch (const std::exception& e) {
            return std::string("error:") + e.what();
        }
    });

    registry.onStream<protocol::SubscribeCatalogChanges>();
    registry.onStream<protocol::SubscribeProfileChanges>();
    // Nudges come from reading the mailbox: a subscriber makes sure someone reads it.
    registry.set(protocol::SubscribeRelayNudges::functionId, [](wire::Reader& r, wire::Writer&) {
        const auto sink = protocol::decode<protocol::StreamSinkPort>(r);
        StreamSinks::instance().add(protocol::SubscribeRelayNudges::functionId, sink.port);
        relay::RelayPoller::instance().ensureRunning();
    });
}
