#pragma once

// The relay, peer and event stream calls of the core. Arguments are in wire order; every call,
// the subscriptions included, fails at once with NativeStateError before NativeLib::init(). An
// error reply fails a call with the core's text, except for tryPeerAvatarPull and
// tryPeerCatalogDeltaDetailed, whose failures the core answers as results ("error:…" or false).

#include "protocol/calls/relay_calls.h"
#include "src/native/core_stream.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::native {

// None until a relay mailbox is set up through the local API.
QCoro::Task<std::optional<protocol::CoreRelayConfig>> getRelayConfigFfi();

QCoro::Task<void> setPeerDeltaCursor(std::int32_t peerId, std::int64_t cursor);
// True when the peer's avatar changed.
QCoro::Task<bool> tryPeerAvatarPull(std::int32_t peerId);
// "applied:…", "reset_required", "reset_required:<cursor>", or anything else: not applied.
QCoro::Task<std::string> tryPeerCatalogDeltaDetailed(std::int32_t peerId);
// True when the stored UUID changed.
QCoro::Task<bool> updatePeerLibraryUuid(std::int32_t peerId, const std::string& libraryUuid);

// The event streams; each call opens a new subscription.
CoreStream<protocol::CoreCatalogChangedEvent> subscribeCatalogChanges();
CoreStream<protocol::CoreProfileChangedEvent> subscribeProfileChanges();
CoreStream<protocol::CoreNudgeEvent> subscribeRelayNudges();

} // namespace vellumora::native
