#include "hub/routes/follow_routes.h"

#include "hub/directory/node_json.h"
#include "hub/http/field_reader.h"
#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/hub_context.h"
#include "hub/routes/route_paths.h"
#include "hub/security/credentials.h"
#include "hub/social/social_json.h"

#include <SQLiteCpp/Transaction.h>

namespace vellumora::hub {

namespace {

// Sealed contacts are opaque to the hub; the bound only keeps rows small.
constexpr std::size_t kMaxSealedContact = 8192;
constexpr std::size_t kMaxContactBatch = 10'000;
constexpr std::size_t kContactBodyLimit = 4 * 1024 * 1024;

Json followList(const std::vector<FollowRow>& rows)
{
    Json follows = Json::array();
    for (const auto& row : rows)
        follows.push_back(followJson(row));
    return Json{{"follows", std::move(follows)}};
}

std::string requireNodeIdField(const Json& body)
{
    auto nodeId = FieldReader(body).requiredText("node_id", 64);
    if (!isValidNodeId(nodeId))
        throw HttpError::badRequest("field 'node_id' is not a valid node id", "invalid_field");
    return nodeId;
}

[[noreturn]] void followNotFound(const std::string& id)
{
    throw HttpError::notFound("follow_not_found", "follow " + id + " does not exist");
}

// Tells the followed library of a new follower (or of a request awaiting its answer) through the
// relay mailbox its registration names, when that mailbox lives on this hub and the registration
// holds the mailbox's own write token. A full or unknown mailbox only means no event.
void depositFollowEvent(HubContext& context, const NodeRow& target, const FollowRow& row)
{
    const auto& f = target.fields;
    if (!f.relayMailboxId || !f.relayWriteToken)
        return;
    const auto mailbox = context.relay.credentials(*f.relayMailboxId);
    if (!mailbox || !sameDigest(relayTokenDigest(*f.relayMailboxId, "write", *f.relayWriteToken),
                                mailbox->writeDigest.data(), mailbox->writeDigest.size()))
        return;
    Json event;
    event["type"] = row.status == kFollowPending ? "follow_request" : "new_follower";
    event["follow_id"] = row.id;
    event["follower_node_id"] = row.followerNodeId;
    event["follower_display_name"] = jsonOrNull(row.followerDisplayName);
    const auto body = event.dump(-1, ' ', false, Json::error_handler_t::replace);
    const auto usage = context.relay.usage(mailbox->ref);
    const auto& limits = context.relayLimits;
    if (usage.messages >= limits.maxMessagesPerMailbox ||
        usage.bytes + static_cast<std::int64_t>(body.size()) > limits.maxBytesPerMailbox)
        return;
    context.relay.insertMessage(mailbox->ref, body, context.nowText());
}

void follow(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const std::string nodeId = req.matches[1];
    const auto me = context.authorise(req, nodeId);
    const auto targetId = requireNodeIdField(parseJsonObjectBody(req, kSmallBodyLimit));
    if (targetId == nodeId)
        throw HttpError::badRequest("a library cannot follow itself");
    const auto target = context.requireNode(targetId);
    if (const auto existing = context.follows.between(me, target.ref)) {
        if (existing->status == kFollowBlocked)
            throw HttpError::forbidden("follow_blocked",
                                       "this library does not accept follow requests from you");
        sendJson(res, 200, followJson(*existing));
        return;
    }
    const char* status = target.fields.requiresApproval ? kFollowPending : kFollowActive;
    const auto id = context.follows.insert(me, target.ref, status, context.nowText());
    const auto created = *context.follows.find(id);
    depositFollowEvent(context, target, created);
    sendJson(res, 201, followJson(created));
}

void unfollow(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto me = context.authorise(req, req.matches[1]);
    const std::string targetId = req.matches[2];
    const auto target = context.requireNode(targetId);
    const auto existing = context.follows.between(me, target.ref);
    if (!existing || existing->status == kFollowBlocked)
        throw HttpError::notFound("follow_not_found", "you do not follow " + targetId);
    context.follows.remove(existing->id);
    sendJson(res, 200, Json{{"node_id", targetId}, {"unfollowed", true}});
}

// The relay mailbox of a followed library is shared only once the follow is active.
void relayOfFollowed(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto me = context.authorise(req, req.matches[1]);
    const std::string targetId = req.matches[2];
    const auto target = context.requireNode(targetId);
    const auto existing = context.follows.between(me, target.ref);
    if (!existing || existing->status != kFollowActive)
        throw HttpError::forbidden("follow_not_active",
                                   "relay details are shared with approved followers only");
    const auto& f = target.fields;
    Json json;
    json["node_id"] = f.nodeId;
    json["relay_url"] = jsonOrNull(f.relayUrl);
    json["relay_mailbox_id"] = jsonOrNull(f.relayMailboxId);
    json["relay_write_token"] = jsonOrNull(f.relayWriteToken);
    sendJson(res, 200, json);
}

void resolveFollow(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto me = context.authorise(req, req.matches[1]);
    const std::string followText = req.matches[2];
    const auto body = parseJsonObjectBody(req, kSmallBodyLimit);
    const FieldReader reader(body);
    const auto decision = reader.requiredText("decision", 16);
    const auto sealed = reader.optionalText("sealed_contact", kMaxSealedContact);
    if (decision != "approve" && decision != "reject" && decision != "block")
        throw HttpError::badRequest("field 'decision' must be \"approve\", \"reject\" or \"block\"",
                                    "invalid_field");

    auto existing = context.follows.find(pathId(followText, "follow"));
    if (!existing || existing->followedRef != me || existing->status == kFollowBlocked)
        followNotFound(followText);

    const auto now = context.nowText();
    if (decision == "approve") {
        context.follows.resolve(existing->id, kFollowActive, now,
                                sealed ? sealed : existing->encryptedContact);
    } else if (decision == "block") {
        context.follows.resolve(existing->id, kFollowBlocked, now, std::nullopt);
    } else {
        // A rejected follow is removed, so the library may ask again later.
        context.follows.remove(existing->id);
        existing->status = kFollowRejected;
        existing->resolvedAt = now;
        existing->encryptedContact.reset();
        sendJson(res, 200, followJson(*existing));
        return;
    }
    sendJson(res, 200, followJson(*context.follows.find(existing->id)));
}

// Replaces the sealed contact texts of several active followers at once; one unknown or foreign
// follow id refuses the whole batch.
void syncContacts(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto me = context.authorise(req, req.matches[1]);
    const auto body = parseJsonObjectBody(req, kContactBodyLimit);
    const auto it = body.find("contacts");
    if (it == body.end() || !it->is_array())
        throw HttpError::badRequest("field 'contacts' must be an array", "invalid_field");
    if (it->size() > kMaxContactBatch)
        throw HttpError::badRequest("too many contacts in one request", "invalid_field");

    std::vector<std::pair<std::int64_t, std::string>> updates;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& item = (*it)[i];
        const std::string prefix = "contacts[" + std::to_string(i) + "].";
        if (!item.is_object())
            throw HttpError::badRequest("every contact must be an object", "invalid_field");
        const FieldReader reader(item, prefix);
        const auto id =
            reader.requiredInteger("follow_id", 1, std::numeric_limits<std::int64_t>::max());
        auto sealed = reader.requiredText("sealed_contact", kMaxSealedContact);
        const auto follow = context.follows.find(id);
        if (!follow || follow->followedRef != me)
            followNotFound(std::to_string(id));
        if (follow->status != kFollowActive)
            throw HttpError::conflict("follow_not_active",
                                      "follow " + std::to_string(id) + " is not active");
        updates.emplace_back(id, std::move(sealed));
    }
    SQLite::Transaction transaction(context.database.db());
    for (const auto& [id, sealed] : updates)
        context.follows.setContact(id, sealed);
    transaction.commit();
    sendJson(res, 200, Json{{"updated", updates.size()}});
}

} // namespace

void installFollowRoutes(httplib::Server& server, HubContext& context)
{
    const auto following = kNodePath + "/following";
    server.Get(following, guardedRoute(context, [&context](const auto& req, auto& res) {
                   const auto me = context.authorise(req, req.matches[1]);
                   sendJson(res, 200, followList(context.follows.following(me)));
               }));
    server.Post(following, guardedRoute(context, [&context](const auto& req, auto& res) {
                    follow(context, req, res);
                }));
    server.Delete(following + "/([A-Za-z0-9_-]{1,64})",
                  guardedRoute(context, [&context](const auto& req, auto& res) {
                      unfollow(context, req, res);
                  }));
    server.Get(following + "/([A-Za-z0-9_-]{1,64})/relay",
               guardedRoute(context, [&context](const auto& req, auto& res) {
                   relayOfFollowed(context, req, res);
               }));
    server.Get(
        kNodePath + "/followers", guardedRoute(context, [&context](const auto& req, auto& res) {
            const auto me = context.authorise(req, req.matches[1]);
            sendJson(res, 200, followList(context.follows.followedWithStatus(me, kFollowActive)));
        }));
    server.Get(kNodePath + "/follow-requests",
               guardedRoute(context, [&context](const auto& req, auto& res) {
                   const auto me = context.authorise(req, req.matches[1]);
                   sendJson(res, 200,
                            followList(context.follows.followedWithStatus(me, kFollowPending)));
               }));
    server.Post(kNodePath + "/follows/" + kIdSegment + "/resolve",
                guardedRoute(context, [&context](const auto& req, auto& res) {
                    resolveFollow(context, req, res);
                }));
    server.Put(kNodePath + "/followers/contacts",
               guardedRoute(context, [&context](const auto& req, auto& res) {
                   syncContacts(context, req, res);
               }));
}

} // namespace vellumora::hub
