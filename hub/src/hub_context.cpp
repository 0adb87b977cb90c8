#include "hub/hub_context.h"

#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/security/credentials.h"

#include <charconv>

namespace vellumora::hub {

namespace {

// last_seen_at is refreshed at most once per minute per library.
constexpr auto kSeenResolution = std::chrono::seconds(60);

} // namespace

HubContext::HubContext(HubDatabase& db)
    : database(db), nodes(db.db()), catalogs(db.db()), follows(db.db()), borrows(db.db()),
      views(db.db()), relay(db.db()), feedback(db.db()), invites(db.db())
{
}

NodeRow HubContext::requireNode(const std::string& nodeId)
{
    auto row = nodes.find(nodeId);
    if (!row)
        throw HttpError::notFound("node_not_found", "node " + nodeId + " is not registered");
    return std::move(*row);
}

std::int64_t HubContext::authorise(const httplib::Request& req, const std::string& nodeId)
{
    const auto stored = nodes.credentials(nodeId);
    if (!stored)
        throw HttpError::notFound("node_not_found", "node " + nodeId + " is not registered");
    auto token = bearerToken(req);
    if (!token)
        throw HttpError::unauthorized("missing write token");
    const Secret presented(std::move(*token));
    if (!sameDigest(writeTokenDigest(presented.reveal()), stored->tokenDigest.data(),
                    stored->tokenDigest.size()))
        throw HttpError::unauthorized("invalid write token");
    const auto now = clock();
    nodes.touch(stored->ref, utcText(now), utcText(now - kSeenResolution));
    return stored->ref;
}

httplib::Server::Handler
guardedRoute(HubContext& context,
             std::function<void(const httplib::Request&, httplib::Response&)> body)
{
    return [&context, body = std::move(body)](const httplib::Request& req, httplib::Response& res) {
        try {
            const auto lock = context.database.lock();
            body(req, res);
        } catch (const HttpError& e) {
            sendError(res, e.status(), e.code(), e.what());
        }
    };
}

std::int64_t pathId(const std::string& text, const char* what)
{
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        throw HttpError::notFound(std::string(what) + "_not_found",
                                  std::string(what) + " " + text + " does not exist");
    return value;
}

} // namespace vellumora::hub
