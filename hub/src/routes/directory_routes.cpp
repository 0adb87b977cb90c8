#include "hub/routes/directory_routes.h"

#include "hub/directory/node_json.h"
#include "hub/http/field_reader.h"
#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/hub_context.h"
#include "hub/routes/route_paths.h"
#include "hub/security/credentials.h"

#include <SQLiteCpp/Transaction.h>

#include <cctype>

namespace vellumora::hub {

namespace {

constexpr std::int64_t kMaxPageSize = 100;
constexpr std::int64_t kDefaultPageSize = 20;
constexpr std::size_t kMaxSearchLength = 200;

Json registrationJson(const NodeRow& row)
{
    Json json;
    json["config"] = configJson(row);
    json["profile"] = ownerProfileJson(row);
    return json;
}

void registerNode(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto fields = readNodeFields(parseJsonObjectBody(req, kSmallBodyLimit));
    if (context.nodes.credentials(fields.nodeId))
        throw HttpError::conflict("node_id_taken",
                                  "node " + fields.nodeId +
                                      " is already registered: update it with its write token "
                                      "or take it over with its recovery code");
    const Secret token = newWriteToken();
    const Secret code = newRecoveryCode();
    const auto ref =
        context.nodes.insert(fields, writeTokenDigest(token.reveal()),
                             recoveryCodeDigest(fields.nodeId, code.reveal()), context.nowText());
    auto json = registrationJson(*context.nodes.findByRef(ref));
    json["write_token"] = token.reveal();
    json["recovery_code"] = code.reveal();
    sendJson(res, 201, json);
}

void updateNode(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const std::string nodeId = req.matches[1];
    const auto ref = context.authorise(req, nodeId);
    const auto fields = readNodeFields(parseJsonObjectBody(req, kSmallBodyLimit));
    if (fields.nodeId != nodeId)
        throw HttpError::badRequest("field 'node_id' does not match the node in the path",
                                    "invalid_field");
    context.nodes.update(ref, fields, context.nowText());
    sendJson(res, 200, registrationJson(*context.nodes.findByRef(ref)));
}

void purgeNode(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const std::string nodeId = req.matches[1];
    const auto ref = context.authorise(req, nodeId);
    // The catalogue, follows, borrow requests and view counts go with the node.
    context.nodes.remove(ref);
    sendJson(res, 200, Json{{"node_id", nodeId}, {"purged", true}});
}

void recoverNode(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const std::string nodeId = req.matches[1];
    const auto body = parseJsonObjectBody(req, kSmallBodyLimit);
    const auto stored = context.nodes.credentials(nodeId);
    if (!stored)
        throw HttpError::notFound("node_not_found", "node " + nodeId + " is not registered");
    const Secret code(FieldReader(body).requiredText("recovery_code", 64));
    if (!sameDigest(recoveryCodeDigest(nodeId, code.reveal()), stored->recoveryDigest.data(),
                    stored->recoveryDigest.size()))
        throw HttpError::unauthorized("invalid recovery code");
    // A new write token replaces the old one, which stops working at once. The recovery code
    // stays: it is what the owner wrote down.
    const Secret token = newWriteToken();
    context.nodes.replaceToken(stored->ref, writeTokenDigest(token.reveal()));
    const auto now = context.clock();
    context.nodes.touch(stored->ref, utcText(now), utcText(now));
    auto json = registrationJson(*context.nodes.findByRef(stored->ref));
    json["write_token"] = token.reveal();
    sendJson(res, 200, json);
}

std::optional<std::string> countryFilter(const httplib::Request& req)
{
    auto country = queryText(req, "country");
    if (!country)
        return std::nullopt;
    if (country->size() < 2 || country->size() > 3)
        throw HttpError::badRequest("query parameter 'country' must be a 2 or 3 letter code");
    for (auto& c : *country) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            throw HttpError::badRequest("query parameter 'country' must be a 2 or 3 letter code");
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return country;
}

void listNodes(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    DirectoryQuery query;
    query.limit = queryInteger(req, "limit", 1, kMaxPageSize).value_or(kDefaultPageSize);
    query.offset = queryInteger(req, "offset", 0, 1'000'000'000).value_or(0);
    query.country = countryFilter(req);
    query.cityId = queryInteger(req, "city_id", 1, std::numeric_limits<std::int64_t>::max());
    query.search = queryText(req, "q");
    if (query.search && query.search->size() > kMaxSearchLength)
        throw HttpError::badRequest("query parameter 'q' is longer than " +
                                    std::to_string(kMaxSearchLength) + " bytes");
    Json nodes = Json::array();
    for (const auto& row : context.nodes.list(query))
        nodes.push_back(profileJson(row));
    Json json;
    json["nodes"] = std::move(nodes);
    json["limit"] = query.limit;
    json["offset"] = query.offset;
    sendJson(res, 200, json);
}

} // namespace

void installDirectoryRoutes(httplib::Server& server, HubContext& context)
{
    server.Post(kNodesPath, guardedRoute(context, [&context](const auto& req, auto& res) {
                    registerNode(context, req, res);
                }));
    server.Get(kNodesPath, guardedRoute(context, [&context](const auto& req, auto& res) {
                   listNodes(context, req, res);
               }));
    server.Get(kNodePath, guardedRoute(context, [&context](const auto& req, auto& res) {
                   sendJson(res, 200, profileJson(context.requireNode(req.matches[1])));
               }));
    server.Put(kNodePath, guardedRoute(context, [&context](const auto& req, auto& res) {
                   updateNode(context, req, res);
               }));
    server.Delete(kNodePath, guardedRoute(context, [&context](const auto& req, auto& res) {
                      purgeNode(context, req, res);
                  }));
    server.Get(kNodePath + "/config", guardedRoute(context, [&context](const auto& req, auto& res) {
                   const std::string nodeId = req.matches[1];
                   const auto ref = context.authorise(req, nodeId);
                   sendJson(res, 200, configJson(*context.nodes.findByRef(ref)));
               }));
    server.Post(kNodePath + "/recover",
                guardedRoute(context, [&context](const auto& req, auto& res) {
                    recoverNode(context, req, res);
                }));
}

} // namespace vellumora::hub
