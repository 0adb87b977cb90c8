#pragma once

#include "core/devices/local_installation.h"
#include "core/devices/sync/operation_applier.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace vellumora::core::devices {

// The body of a sync exchange between two linked devices (POST /api/devices/sync on the device
// listener). Both ways it travels sealed between the two devices' X25519 keys
// (UnlockedDeviceKeys::seal, content type kSealedContentType); the signature headers sign the
// sealed bytes. Opened, the caller sends
//   {"operations": [...]}            its queued operations for the receiver (a push), and/or
//   {"ack": n, "limit": m}           what it already holds of the receiver's queue (a pull),
// and the receiver answers {"stored": k} for a push and {"operations": [...], "more": bool} for
// a pull, dropping from its queue what the caller acknowledged; {} asks nothing and only has the
// receiver prove who it is. Before anything of the queues moves, each side tells the other how its
// library stands under the link ("level", link_level.h) and which rows it knows as one
// ("matched", matched_rows.h); the receiver answers with its own. Operations are
//   {"id", "entity_type", "entity_id", "operation", "payload" (text or null), "created_at"}.
class SyncExchange
{
public:
    using Json = nlohmann::ordered_json;

    static constexpr std::size_t kBatchSize = 500;
    static constexpr const char* kSealedContentType = "application/octet-stream";
    // The refusal of a body that does not open: there is no clear-text fallback.
    static constexpr const char* kSealedBodyRequired = "sealed body required";

    static Json toJson(const SyncOperation& operation);
    static Json toJson(const std::vector<SyncOperation>& operations);
    // Throws CoreError naming what is wrong: every field is required and typed, ids ascend.
    static std::vector<SyncOperation> operationsFromJson(const Json& list);

    // The receiver's side, for a request from the linked device `callerId`. Throws CoreError for
    // a malformed request.
    static Json answer(store::Database& db, std::int32_t callerId, const Json& request);
};

} // namespace vellumora::core::devices
