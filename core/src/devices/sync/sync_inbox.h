#pragma once

#include "core/devices/sync/operation_applier.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// One operation received from a linked device, waiting in device_sync_inbox for the user.
struct InboxEntry
{
    std::int64_t id = 0;
    std::optional<std::int32_t> deviceId; // none once the device was removed
    SyncOperation operation;
    std::string source;
    std::optional<std::string> entityUid;
    // Why it was held as it arrived ("before_identities", "bad_operation"); none otherwise.
    std::optional<std::string> holdReason;
    // The detail of holdReason, or why the last approval could not apply it.
    std::optional<std::string> errorMessage;
};

// The rows of device_sync_inbox, inside the caller's transaction.
class SyncInbox
{
public:
    explicit SyncInbox(SQLite::Database& connection) : db_(connection) {}

    // In arrival order: all of them, or those of `ids`.
    std::vector<InboxEntry> entries(const std::optional<std::vector<std::int32_t>>& ids = {});
    std::optional<InboxEntry> entry(std::int64_t id);
    // The waiting operations about the row `entityUid` that could still be placed (no hold
    // reason): of `deviceId` only when given, received before `before` when given.
    std::vector<InboxEntry> about(const std::string& entityUid,
                                  std::optional<std::int32_t> deviceId = {},
                                  std::optional<std::int64_t> before = {});

    void drop(std::int64_t id);
    void rewrite(std::int64_t id, const std::string& operation, const std::string& payload);
    void keepWithError(std::int64_t id, const std::string& error);

    // Names the device whose operations are being applied, for the outbox trigger (none: no
    // device). The row only ever lives inside the applying transaction.
    void setOrigin(const std::optional<std::int32_t>& deviceId);

private:
    std::vector<InboxEntry> select(const std::string& where,
                                   const std::function<void(SQLite::Statement&)>& bind);

    SQLite::Database& db_;
};

} // namespace vellumora::core::devices
