#pragma once

#include "core/hub/hub_client.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core::relay {

using hub::SecretText;

// A mailbox as the relay creates it: its id and both of its tokens.
struct CreatedMailbox
{
    std::string mailboxId;
    SecretText writeToken;
    SecretText readToken;
};

struct RelayMessage
{
    std::int64_t id = 0;
    std::string receivedAt;
    std::string body; // the deposited bytes
};

struct RelayPage
{
    std::vector<RelayMessage> messages;
    bool hasMore = false;
};

// The owner's side of the relay's mailbox API, on the relay at one base address. Refusals throw
// hub::HubRequestError (404: the mailbox is gone; 401: the read token is no longer valid); an
// unreachable or silent relay throws CoreError.
class RelayClient
{
public:
    explicit RelayClient(const std::string& relayUrl) : client_(relayUrl) {}

    CreatedMailbox createMailbox() const;
    // `waitSeconds` above 0 lets the relay hold an empty answer until a message arrives or that
    // time is up (it stays below the hub client's read time-out).
    RelayPage read(const std::string& mailboxId, const SecretText& readToken, std::int64_t afterId,
                   int limit, int waitSeconds = 0) const;
    void acknowledge(const std::string& mailboxId, const SecretText& readToken,
                     std::int64_t upToId) const;
    void deleteMailbox(const std::string& mailboxId, const SecretText& readToken) const;

    static std::string mailboxPath(const std::string& mailboxId);

private:
    hub::HubClient client_;
};

} // namespace vellumora::core::relay
