#pragma once

#include "core/relay/relay_client.h"
#include "core/store/database.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::relay {

// A message taken from this library's mailbox. Its bytes come from whoever holds the write token:
// handlers treat them as untrusted input.
struct InboxMessage
{
    std::int64_t id = 0;
    std::string mailboxId;
    std::optional<std::string> type; // "type" of a JSON object body
    std::string body;
    std::string receivedAt;
};

// Messages from the own mailbox are kept here (table relay_inbox) as soon as they are read, so the
// relay can drop them; handlers registered by message type take them from here. A message whose
// type has no handler yet waits for one, up to kUnhandledRetention.
class RelayInbox
{
public:
    // Answers true once the message is dealt with (it is then removed); false keeps it.
    using Handler = std::function<bool(const InboxMessage&)>;

    explicit RelayInbox(store::Database& db) : db_(db) {}

    // Keeps `messages` of `mailboxId` and records the last one as read, in one transaction; a
    // message kept before is not kept twice. Answers how many were new.
    std::size_t keep(const std::string& mailboxId, const std::vector<RelayMessage>& messages);
    // Hands every waiting message whose type has a handler to it, oldest first; drops waiting
    // messages older than the retention. Answers how many were dealt with.
    std::size_t dispatch();
    std::int64_t waitingCount() const;

    // The process-wide handlers, by message type ("connection_request", …).
    static void setHandler(const std::string& type, Handler handler);
    static void clearHandlers();

private:
    store::Database& db_;
};

} // namespace vellumora::core::relay
