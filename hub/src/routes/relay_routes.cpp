#include "hub/routes/relay_routes.h"

#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/hub_context.h"
#include "hub/security/credentials.h"

#include <sodium.h>

namespace vellumora::hub {

namespace {

const std::string kMailboxesPath = "/api/relay/mailbox";
const std::string kMailboxPath = kMailboxesPath + "/([A-Za-z0-9-]{1,64})";

constexpr std::int64_t kDefaultReadLimit = 50;
constexpr std::int64_t kMaxReadLimit = 100;
// The longest a reader may ask to wait for a message ("wait", in seconds).
constexpr std::int64_t kMaxReadWaitSeconds = 30;

std::string newMailboxId()
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id.push_back('-');
        id.push_back(kHex[bytes[i] >> 4]);
        id.push_back(kHex[bytes[i] & 0x0f]);
    }
    return id;
}

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    constexpr auto variant = sodium_base64_VARIANT_ORIGINAL;
    std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

// Old messages, and mailboxes nobody reads, go before any relay request looks at a mailbox.
void dropExpired(HubContext& context)
{
    const auto now = context.clock();
    const auto& limits = context.relayLimits;
    context.relay.purgeBefore(utcText(now - limits.retention));
    context.relay.purgeMailboxes(utcText(now - limits.unreadMailboxLifetime),
                                 utcText(now - limits.idleMailboxLifetime));
}

MailboxCredentials requireMailbox(HubContext& context, const std::string& mailboxId)
{
    auto mailbox = context.relay.credentials(mailboxId);
    if (!mailbox)
        throw HttpError::notFound("mailbox_not_found", "mailbox " + mailboxId + " does not exist");
    return *mailbox;
}

// The mailbox, once the request's bearer token proved to be its token of `kind`.
MailboxCredentials authoriseMailbox(HubContext& context, const httplib::Request& req,
                                    const char* kind)
{
    const std::string mailboxId = req.matches[1];
    const auto mailbox = requireMailbox(context, mailboxId);
    auto token = bearerToken(req);
    if (!token)
        throw HttpError::unauthorized(std::string("missing ") + kind + " token");
    const Secret presented(std::move(*token));
    const auto& expected =
        std::string_view(kind) == "write" ? mailbox.writeDigest : mailbox.readDigest;
    if (!sameDigest(relayTokenDigest(mailboxId, kind, presented.reveal()), expected.data(),
                    expected.size()))
        throw HttpError::unauthorized(std::string("invalid ") + kind + " token");
    return mailbox;
}

void createMailbox(HubContext& context, const httplib::Request&, httplib::Response& res)
{
    dropExpired(context);
    const auto mailboxId = newMailboxId();
    const auto writeToken = newWriteToken();
    const auto readToken = newWriteToken();
    const auto now = context.nowText();
    context.relay.insertMailbox(mailboxId,
                                relayTokenDigest(mailboxId, "write", writeToken.reveal()),
                                relayTokenDigest(mailboxId, "read", readToken.reveal()), now);
    sendJson(res, 201,
             Json{{"mailbox_id", mailboxId},
                  {"write_token", writeToken.reveal()},
                  {"read_token", readToken.reveal()},
                  {"created_at", now}});
}

void deposit(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    dropExpired(context);
    const auto mailbox = authoriseMailbox(context, req, "write");
    const auto& limits = context.relayLimits;
    if (req.body.empty())
        throw HttpError::badRequest("a message needs a body", "invalid_request");
    if (req.body.size() > limits.maxMessageBytes)
        throw HttpError(413, "body_too_large",
                        "a message may hold at most " + std::to_string(limits.maxMessageBytes) +
                            " bytes");
    const auto usage = context.relay.usage(mailbox.ref);
    if (usage.messages >= limits.maxMessagesPerMailbox ||
        usage.bytes + static_cast<std::int64_t>(req.body.size()) > limits.maxBytesPerMailbox)
        throw HttpError(429, "mailbox_full", "the mailbox is full; try again later");
    const auto now = context.nowText();
    const auto id = context.relay.insertMessage(mailbox.ref, req.body, now);
    context.relayDeposited.notify_all();
    sendJson(res, 201,
             Json{{"id", id},
                  {"mailbox_id", std::string(req.matches[1])},
                  {"received_at", now},
                  {"size", req.body.size()}});
}

// GET messages: what arrived after "after". With "wait" (seconds), an empty mailbox holds the
// answer until a message arrives or the time is up, so that its owner hears of a message at
// once without asking again and again. Runs under the database lock, which it gives up while it
// waits.
void readMessages(HubContext& context, const httplib::Request& req, httplib::Response& res,
                  std::unique_lock<std::mutex>& lock)
{
    dropExpired(context);
    const auto mailbox = authoriseMailbox(context, req, "read");
    const auto after = queryInteger(req, "after", 0, INT64_MAX).value_or(0);
    const auto limit = queryInteger(req, "limit", 1, kMaxReadLimit).value_or(kDefaultReadLimit);
    const auto wait = queryInteger(req, "wait", 0, kMaxReadWaitSeconds).value_or(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
    bool hasMore = false;
    auto rows = context.relay.messages(mailbox.ref, after, static_cast<int>(limit),
                                       context.relayLimits.maxReadBytes, hasMore);
    while (rows.empty() && !context.relayClosing && std::chrono::steady_clock::now() < deadline) {
        context.relayDeposited.wait_until(lock, deadline);
        // The mailbox may have gone meanwhile.
        if (!context.relay.credentials(std::string(req.matches[1])))
            throw HttpError::notFound("mailbox_not_found",
                                      "mailbox " + std::string(req.matches[1]) + " does not exist");
        rows = context.relay.messages(mailbox.ref, after, static_cast<int>(limit),
                                      context.relayLimits.maxReadBytes, hasMore);
    }
    context.relay.markRead(mailbox.ref, context.nowText());
    Json messages = Json::array();
    for (const auto& row : rows)
        messages.push_back(
            Json{{"id", row.id}, {"received_at", row.receivedAt}, {"body", base64(row.body)}});
    sendJson(res, 200,
             Json{{"mailbox_id", std::string(req.matches[1])},
                  {"messages", std::move(messages)},
                  {"has_more", hasMore}});
}

void acknowledge(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto mailbox = authoriseMailbox(context, req, "read");
    const auto body = parseJsonObjectBody(req, kSmallBodyLimit);
    const auto it = body.find("up_to");
    if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0)
        throw HttpError::badRequest("field 'up_to' must be a message id", "invalid_field");
    const auto deleted = context.relay.acknowledge(mailbox.ref, it->get<std::int64_t>());
    sendJson(res, 200, Json{{"deleted", deleted}});
}

void deleteMailbox(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto mailbox = authoriseMailbox(context, req, "read");
    context.relay.deleteMailbox(mailbox.ref);
    sendJson(res, 200, Json{{"mailbox_id", std::string(req.matches[1])}, {"deleted", true}});
}

using RouteFn = void (*)(HubContext&, const httplib::Request&, httplib::Response&);

httplib::Server::Handler route(HubContext& context, RouteFn fn)
{
    return guardedRoute(context, [&context, fn](const httplib::Request& req,
                                                httplib::Response& res) { fn(context, req, res); });
}

} // namespace

void installRelayRoutes(httplib::Server& server, HubContext& context)
{
    server.Post(kMailboxesPath, route(context, createMailbox));
    server.Post(kMailboxPath + "/messages", route(context, deposit));
    server.Get(kMailboxPath + "/messages",
               [&context](const httplib::Request& req, httplib::Response& res) {
                   try {
                       auto lock = context.database.lock();
                       readMessages(context, req, res, lock);
                   } catch (const HttpError& e) {
                       sendError(res, e.status(), e.code(), e.what());
                   }
               });
    server.Post(kMailboxPath + "/ack", route(context, acknowledge));
    server.Delete(kMailboxPath, route(context, deleteMailbox));
}

} // namespace vellumora::hub
