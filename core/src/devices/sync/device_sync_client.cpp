/*
 * Runs a sync from the side that starts it, as a series of sealed and signed POSTs that all go
 * through exchange(). sync() first settles which device and addresses to use, then finds an
 * address where the device proves itself, trades matched rows and level with it, and only then
 * pushes and pulls in batches. The chosen address serves the rest of the run and is stored on
 * success, which makes it a candidate for addressesFor() next time. Errors from the first exchange
 * on are recorded for the device and thrown on; those found earlier are only thrown.
 */
#include "core/devices/sync/device_sync_client.h"

#include "core/base/bounded_answer.h"
#include "core/base/httplib_config.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_protocol.h"
#include "core/devices/signature_headers.h"
#include "core/devices/sync/link_level.h"
#include "core/devices/sync/matched_rows.h"
#include "core/devices/sync/sync_exchange.h"
#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync_signature.h"

#include <algorithm>

namespace vellumora::core::devices {

namespace {

// Used both as the path posted to and as the path that is signed, so the two cannot drift apart.
constexpr const char* kSyncPath = "/api/devices/sync";
constexpr int kBadGateway = 502;
// As much as a device's sync route takes in a request (device_peer_server.cpp).
constexpr std::size_t kMaxAnswerBytes = 16u * 1024u * 1024u;

} // namespace

// Works by cutting: scheme, one trailing slash, then the last colon splits host from port.
// `::1:8080` gives the host `::1` and comes out as `[::1]:8080`, while `[::1]` alone is turned
// down because its last colon leaves `1]` as the port.
std::optional<std::string> DeviceSyncClient::baseUrl(const std::string& url)
{
    std::string scheme;
    for (const std::string candidate : {"http://", "https://"})
        if (url.rfind(candidate, 0) == 0)
            scheme = candidate;
    if (scheme.empty())
        return std::nullopt;
    std::string authority = url.substr(scheme.size());
    if (!authority.empty() && authority.back() == '/')
        authority.pop_back();
    // After the one slash was removed, any further slash, query, user part or white space means
    // more than a host and a port.
    if (authority.empty() || authority.find_first_of("/?#@ \t\r\n\\") != std::string::npos)
        return std::nullopt;
    const auto colon = authority.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == authority.size())
        return std::nullopt;
    std::string host = authority.substr(0, colon);
    const std::string port = authority.substr(colon + 1);
    // The order matters: std::stoi is reached only for one to five digits, so it can neither throw
    // for bad text nor overflow.
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535)
        return std::nullopt;
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    return scheme + host + ":" + port;
}

protocol::CoreLinkedDevice DeviceSyncClient::confirmedDevice(const LocalInstallation& installation,
                                                             std::int32_t deviceId)
{
    const auto device = LinkedDeviceRepository(*installation.database).find(deviceId);
    if (!device)
        throw DeviceSyncError(404, "Linked device " + std::to_string(deviceId) + " not found");
    // exchange() uses the keys without checking for them, so they have to be ruled in here, before
    // any request.
    if (!installation.keys)
        throw DeviceSyncError(409, "This library has no identity yet: call initIdentityFfi first");
    if (!device->confirmed)
        throw DeviceSyncError(409, "The device \"" + device->name +
                                       "\" is not confirmed yet: compare the check code on both "
                                       "screens and confirm it");
    return *device;
}

// Addresses are compared in the form baseUrl() gives them, so the same host and port with and
// without a trailing slash are tried once. One unusable address fails the whole call, rather than
// being skipped.
std::vector<std::string> DeviceSyncClient::addressesFor(const protocol::CoreLinkedDevice& device,
                                                        const std::vector<std::string>& peerUrls)
{
    std::vector<std::string> candidates;
    for (const auto& url : peerUrls) {
        const auto base = baseUrl(url);
        if (!base)
            throw DeviceSyncError(400, "peer_url must be an http address with a host and a port: " +
                                           url);
        if (std::find(candidates.begin(), candidates.end(), *base) == candidates.end())
            candidates.push_back(*base);
    }
    if (device.lastAddress &&
        std::find(candidates.begin(), candidates.end(), *device.lastAddress) == candidates.end())
        candidates.push_back(*device.lastAddress);
    // sync() relies on a list that is not empty: its search then ends with an address or an
    // exception.
    if (candidates.empty())
        throw DeviceSyncError(400, "No address is known for the device \"" + device.name +
                                       "\": give peer_url");
    return candidates;
}

protocol::CoreSyncResult DeviceSyncClient::sync(std::int32_t deviceId, const std::string& direction,
                                                const std::vector<std::string>& peerUrls)
{
    const bool push = direction == "push" || direction == "both";
    const bool pull = direction == "pull" || direction == "both";
    if (!push && !pull)
        throw DeviceSyncError(400, "direction must be \"push\", \"pull\" or \"both\"");

    auto& db = *installation_.database;
    LinkedDeviceRepository devices(db);
    const auto device = confirmedDevice(installation_, deviceId);
    const auto candidates = addressesFor(device, peerUrls);

    SyncQueue queue(db);
    protocol::CoreSyncResult result;
    // A steady clock, so a change of the system time neither cuts the sync short nor stretches it.
    // The deadline is looked at between batches only; an exchange already running is bounded by
    // its own timeouts.
    const auto deadline = std::chrono::steady_clock::now() + timeouts_.budget;
    const auto inTime = [&] { return std::chrono::steady_clock::now() < deadline; };
    std::optional<std::string> base;
    try {
        // An empty exchange first at each address in turn: nothing of the library leaves before
        // the device at an address proved who it is. Another installation may announce the
        // device's key, and an address may be stale: the next one is tried.
        for (const auto& candidate : candidates) {
            try {
                exchange(device, candidate, Json::object());
                base = candidate;
                break;
            } catch (const DeviceSyncError&) {
                // Compares addresses of elements, which works because the loop takes them by
                // reference. The last candidate's error is the one reported, and after the loop
                // `base` is set.
                if (&candidate == &candidates.back())
                    throw;
            }
        }
        // Before anything of either queue moves: each side says whether its library changed
        // under the link and how far it holds the other's queue, so that both are brought level
        // and neither numbers anything the other has seen.
        {
            // The rows that either knows as one are told along (matched_rows.h).
            const auto offer = db.read([deviceId](SQLite::Database& connection) {
                Json ours{{"matched", MatchedRows::offer(connection)}};
                if (LinkLevel::spoken())
                    ours["level"] = LinkLevel::offer(connection, deviceId);
                return ours;
            });
            // The exchange runs between the database read and the write, not inside either
            // callback, so neither spans the wait for the network.
            const auto answer = exchange(device, *base, offer);
            try {
                // Level and matched rows are taken in one write, the level first. A CoreError from
                // either is reported as a bad answer of the device, with status 502.
                db.write([&](SQLite::Database& connection) {
                    if (answer.contains("level"))
                        LinkLevel::take(connection, deviceId, answer["level"]);
                    else if (offer.contains("level"))
                        // A build from before the exchange: the link stays marked, and the
                        // sync says that the device must be updated to bring it level.
                        result.levelUnanswered = LinkLevel::unanswered(connection, deviceId);
                    if (answer.contains("matched"))
                        MatchedRows::take(connection, answer["matched"]);
                });
            } catch (const CoreError& e) {
                throw DeviceSyncError(
                    kBadGateway, std::string("The device's answer is not usable: ") + e.what());
            }
        }
        if (push) {
            while (inTime()) {
                const auto operations = queue.outgoing(deviceId, SyncExchange::kBatchSize);
                if (operations.empty())
                    break;
                exchange(device, *base, Json{{"operations", SyncExchange::toJson(operations)}});
                // Reached only when exchange() returned, that is after a signed answer with status
                // 200; if it throws, the batch stays queued for a later sync. Dropping the batch
                // is also what moves the loop on, as outgoing() is asked the same thing each time.
                queue.dropDelivered(deviceId, operations.back().id);
                result.sentCount += static_cast<std::int64_t>(operations.size());
            }
        }
        if (pull) {
            // The time is tested at the end, so a pull makes at least one exchange even when the
            // push used up the whole budget.
            do {
                // The cursor is read anew on each round, after the batch before went through
                // receive(), and tells the device how far this side has got.
                const auto answer = exchange(device, *base,
                                             Json{{"ack", queue.receivedCursor(deviceId)},
                                                  {"limit", SyncExchange::kBatchSize}});
                if (!answer.contains("operations"))
                    throw DeviceSyncError(kBadGateway, "The device's answer has no operations");
                std::vector<SyncOperation> operations;
                try {
                    operations = SyncExchange::operationsFromJson(answer["operations"]);
                } catch (const CoreError& e) {
                    throw DeviceSyncError(
                        kBadGateway, std::string("The device's answer is not usable: ") + e.what());
                }
                result.receivedCount +=
                    static_cast<std::int64_t>(queue.receive(deviceId, operations));
                const bool more = answer.contains("more") && answer["more"] == true;
                // An empty batch ends the pull even if the device says there is more; otherwise
                // such answers would repeat until the budget ran out.
                if (!more || operations.empty())
                    break;
            } while (inTime());
        }
        devices.recordSuccess(deviceId, base);
    } catch (const std::exception& e) {
        // Keeps the reason with the device, then rethrows the same exception, so a DeviceSyncError
        // still carries its status to the caller.
        devices.recordFailure(deviceId, e.what());
        throw;
    }
    result.pendingReviewCount = queue.pendingCount();
    return result;
}

// Seals the body, signs the sealed bytes, posts them, and undoes the same steps on the answer in
// reverse: signature, status, seal, JSON. Each failure throws a DeviceSyncError, which lets sync()
// try the next address during its first exchange.
DeviceSyncClient::Json DeviceSyncClient::exchange(const protocol::CoreLinkedDevice& device,
                                                  const std::string& base, const Json& body) const
{
    // The secret keys are open for this one exchange: sealing, signing and opening the answer.
    const auto keys = installation_.keys->unlock();
    // Invalid UTF-8 in a string is replaced rather than making dump() throw, so one bad text does
    // not stop the sync.
    const auto sealed =
        keys.seal(device.x25519PublicKey,
                  body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    const auto signedHeaders = SyncSignature::signRequest(
        keys, "POST", kSyncPath, device.ed25519PublicKey, sealed, SyncSignature::unixNow());
    httplib::Client client(base);
    if (!client.is_valid())
        throw DeviceSyncError(400, "The device address cannot be used: " + base);
    client.set_connection_timeout(timeouts_.connect);
    // This limits each wait for data, and a slow sender starts it again with every byte; the
    // deadline given to boundedPost() limits the answer as a whole.
    client.set_read_timeout(timeouts_.read);
    client.set_write_timeout(timeouts_.read);
    client.set_keep_alive(false);
    const auto answer = boundedPost(client, kSyncPath, signatureHeaders(signedHeaders), sealed,
                                    SyncExchange::kSealedContentType, kMaxAnswerBytes,
                                    answerDeadline(timeouts_.exchange));
    // Late and oversized answers are told apart before the result is looked at, so that they are
    // not reported as a device that cannot be reached.
    if (answer.late)
        throw DeviceSyncError(kBadGateway, "The device \"" + device.name + "\" at " + base +
                                               " did not answer in time");
    if (answer.tooLarge)
        throw DeviceSyncError(kBadGateway, "The answer from " + base + " is larger than " +
                                               std::to_string(kMaxAnswerBytes) + " bytes");
    const auto& response = answer.result;
    if (!response)
        throw DeviceSyncError(kBadGateway, "The device \"" + device.name +
                                               "\" cannot be reached at " + base + ": " +
                                               httplib::to_string(response.error()));

    const auto timestamp = response->get_header_value(SyncSignature::kTimestampHeader);
    const auto signature = response->get_header_value(SyncSignature::kSignatureHeader);
    // Checked before the status and the body are used, so even a refusal's reason is shown only if
    // the device signed it. The request's own signature goes into the check, which ties the answer
    // to this request: a signed answer to an earlier one does not pass.
    if (!SyncSignature::verifyResponse(device.ed25519PublicKey, signedHeaders.signature,
                                       response->status, timestamp, answer.body, signature))
        throw DeviceSyncError(kBadGateway, "The answer from " + base +
                                               " has a bad signature: it is not the device \"" +
                                               device.name + "\"");
    if (response->status != 200)
        throw DeviceSyncError(kBadGateway, "The device \"" + device.name + "\" refused the sync (" +
                                               std::to_string(response->status) +
                                               "): " + refusalReason(answer.body));
    const auto plain = keys.open(device.x25519PublicKey, answer.body);
    if (!plain)
        throw DeviceSyncError(kBadGateway, "The answer of the device \"" + device.name +
                                               "\" is not sealed for this installation");
    auto json = Json::parse(*plain, nullptr, false);
    // Malformed text ends here too, as parsing without exceptions yields a value that is not an
    // object. Callers can therefore look up keys in the result directly.
    if (!json.is_object())
        throw DeviceSyncError(kBadGateway, "The device's answer is not a JSON object");
    return json;
}

} // namespace vellumora::core::devices
