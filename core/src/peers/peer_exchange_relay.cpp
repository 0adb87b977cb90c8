// Messages to a peer through its relay mailbox: the deposits, the outbox's later tries and the
// handlers of what the relay brings in.

#include "core/peers/peer_exchange.h"

#include "core/account/profile_settings.h"
#include "core/base/bounded_answer.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/sync_signature.h"
#include "core/http/request_body.h"
#include "core/hub/hub_address.h"
#include "core/peers/connection_proof.h"
#include "core/peers/outbox_try.h"
#include "core/peers/peer_address.h"
#include "core/peers/peer_catalog_store.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_loans.h"
#include "core/peers/peer_pinning.h"
#include "core/peers/peer_profile_store.h"
#include "core/peers/relay_library.h"
#include "core/relay/relay_inbox.h"
#include "core/relay/relay_mailbox_store.h"
#include "core/store/library/library_repository.h"
#include "core/store/library/notification_repository.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <iostream>
#include <map>
#include <set>

namespace vellumora::core::peers {

namespace {

// Deposits the relay did not take are tried again after these waits, then given up.
constexpr std::array<int, 5> kOutboxRetrySeconds = {30, 120, 600, 1800, 3600};
// A relay answers a deposit with a few bytes of JSON, at once.
constexpr std::size_t kMaxRelayDepositAnswerBytes = 64u * 1024u;
constexpr auto kRelayDepositTime = std::chrono::seconds(30);

} // namespace

// One delivery into the peer's mailbox: "" when the relay took it, "404" or "401" when it refused
// for good, another text for a failure worth another try.
std::string PeerExchange::attemptDeposit(std::int64_t peerId, const std::string& bytes)
{
    PeerStore peers(db());
    const auto peer = peers.find(peerId);
    // The token is opened only for the relay and mailbox it was stored with.
    const auto token = peer ? peers.relayWriteToken(peerId) : std::nullopt;
    if (!peer || !peer->relayUrl || !peer->mailboxId || !token)
        return "404";
    // Neither the peer's write token nor this library's own (in a connection request) travels in
    // clear to another machine.
    const auto relayUrl = hub::acceptableRelayAddress(*peer->relayUrl);
    if (!relayUrl)
        return "the peer's relay address is neither https nor on this machine";
    httplib::Client client(*relayUrl);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(15));
    client.set_follow_location(false);
    httplib::Headers headers{{"Authorization", "Bearer " + token->reveal()}};
    // The relay is the peer's choice: only its status matters, and its answer is read no further
    // than a relay's short reply.
    const auto answer = boundedPost(
        client, "/api/relay/mailbox/" + hub::HubClient::encode(*peer->mailboxId) + "/messages",
        headers, bytes, "application/octet-stream", kMaxRelayDepositAnswerBytes,
        answerDeadline(kRelayDepositTime));
    for (auto& [name, value] : headers)
        sodium_memzero(value.data(), value.size());
    if (answer.late)
        return "the relay did not answer in time";
    if (answer.tooLarge)
        return "the relay's answer is larger than a relay's";
    const auto& result = answer.result;
    if (!result)
        return "relay unreachable";
    if (result->status >= 200 && result->status < 300)
        return "";
    if (result->status == 401)
        peers.markRelayTokenInvalid(peerId);
    if (result->status == 404 || result->status == 401)
        return std::to_string(result->status);
    return "relay answered " + std::to_string(result->status);
}

std::pair<int, Json> PeerExchange::depositConnectionRequest(const PeerRow& peer)
{
    if (!peer.relayUrl || !peer.mailboxId)
        return {400, Json{{"error", "This peer has no relay mailbox"}}};
    Json message = {{"type", "connection_request"}, {"name", ownName()}, {"url", ""}};
    const auto config = ownConfigForMessage();
    for (const auto& [key, value] : config.items())
        if (!value.is_null())
            message[key] = value;
    // Signed, so that a library that does not validate connections by hand can take it at once.
    if (installation_.keys)
        connection_proof::sign(message, *installation_.keys, devices::SyncSignature::unixNow());
    const auto bytes = message.dump();
    const auto outcome = attemptDeposit(peer.id, bytes);
    if (outcome.empty())
        return {200, Json{{"delivered", true}}};
    if (outcome == "404")
        return {404, Json{{"error", "peer_relay_mailbox_expired"}}};
    if (outcome == "401")
        return {401, Json{{"error", "The peer's relay refused its write token"}}};
    db().write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "INSERT INTO peer_relay_outbox (peer_id, body, attempts, "
                               "next_attempt_at, last_error, created_at) "
                               "VALUES (?, ?, 1, ?, ?, ?)");
        const auto now = std::chrono::system_clock::now();
        s.bind(1, peer.id);
        s.bind(2, bytes.data(), static_cast<int>(bytes.size()));
        s.bind(3, store::utcText(now + std::chrono::seconds(kOutboxRetrySeconds[0])));
        s.bind(4, outcome);
        s.bind(5, store::utcText(now));
        s.exec();
    });
    return {202, Json{{"delivered", false}, {"pending", true}, {"error", outcome}}};
}

int PeerExchange::retryOutbox()
{
    struct Entry
    {
        std::int64_t id;
        std::int64_t peerId;
        std::string body;
        int attempts;
    };
    const auto due = db().read([&](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT id, peer_id, body, attempts FROM peer_relay_outbox "
                               "WHERE next_attempt_at <= ? ORDER BY id");
        s.bind(1, store::utcNowText());
        std::vector<Entry> out;
        while (s.executeStep())
            out.push_back({s.getColumn(0).getInt64(), s.getColumn(1).getInt64(),
                           std::string(static_cast<const char*>(s.getColumn(2).getBlob()),
                                       static_cast<std::size_t>(s.getColumn(2).getBytes())),
                           s.getColumn(3).getInt()});
        return out;
    });
    int delivered = 0;
    for (const auto& entry : due) {
        const auto outcome = attemptDeposit(entry.peerId, entry.body);
        const bool done = outcome.empty() || outcome == "404" || outcome == "401" ||
                          entry.attempts >= static_cast<int>(kOutboxRetrySeconds.size());
        db().write([&](SQLite::Database& c) {
            settleOutboxTry(
                c, "peer_relay_outbox", entry.id, done, outcome,
                std::chrono::seconds(
                    done ? 0 : kOutboxRetrySeconds[static_cast<std::size_t>(entry.attempts)]));
        });
        if (outcome.empty())
            ++delivered;
    }
    return delivered;
}

void installPeerRelayHandlers()
{
    RelayLibrary::installHandlers();
    PeerLoans::installRelayHandler();
    relay::RelayInbox::setHandler("connection_request", [](const relay::InboxMessage& message) {
        const auto body = Json::parse(message.body, nullptr, false);
        try {
            const auto offer = ConnectionOffer::fromJson(body);
            PeerExchange(devices::LocalInstallation::current()).receiveConnection(offer);
        } catch (const http::HttpFailure& e) {
            std::clog << "Relay connection request dropped: " << e.what() << std::endl;
        } catch (const PeerKeyChanged&) {
            std::clog << "Relay connection request dropped: a saved library has its UUID with "
                         "another key"
                      << std::endl;
        } catch (const TooManyPendingPeers& e) {
            std::clog << "Relay connection request dropped: " << e.what() << std::endl;
        }
        return true;
    });
}

} // namespace vellumora::core::peers
