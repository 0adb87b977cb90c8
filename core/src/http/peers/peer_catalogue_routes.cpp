// Peers' catalogues on the local API (loopback only):
//
//   POST /api/peers/proxy_search            {"peer_url", "query", "page"?, "limit"?}: brings the
//                                           stored copy of that active peer's catalogue up to
//                                           date (changes only when it can) and answers
//                                           {"books", "total"} from it, filtered and paged; a peer
//                                           that does not let its catalogue be kept is searched
//                                           in what was read, stored nowhere, and the answer
//                                           says "caching_allowed": false
//   POST /api/peers/cached_books_by_url     {"url"}: the stored copy {"books", "last_synced"}
//                                           ("relay://" + mailbox for a peer reached by relay);
//                                           no books and "caching_allowed": false for a peer
//                                           that does not let its catalogue be kept
//   POST /api/peers/<id>/cache_books        {"books", "caching_allowed"?}: stores these books as
//                                           the peer's copy, unless the peer does not allow it
//                                           (said here, or known from before)
//   POST /api/peers/cleanup_stale_cache     drops copies of peers gone or not refreshed lately
//   POST /api/peers/relay/library_request   {"peer_id", "request_type", "cursor"?, "limit"?}:
//                                           asks the peer through the relay and answers its
//                                           reply (502 unreachable, 504 no answer in time)

#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/peers/peer_call_answer.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/peers/peer_address.h"
#include "core/peers/peer_catalog_store.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_exchange.h"
#include "core/peers/relay_library.h"
#include "core/peers/search/peer_catalogue_search.h"
#include "core/store/sql/text_fold.h"

#include <algorithm>
#include <charconv>

using namespace vellumora::core;
using http::HttpFailure;
using http::replyJson;
using Json = nlohmann::ordered_json;

namespace {

// Stored copies not refreshed for this long are dropped by the clean-up.
constexpr int kStaleCopyDays = 30;
constexpr std::int64_t kMaxPageSize = 500;

peers::PeerRow activePeerAt(const std::string& address)
{
    const auto peer =
        peers::PeerStore(*CoreContext::instance().database()).findActiveByAddress(address);
    if (!peer)
        throw HttpFailure::notFound("No active peer has this address");
    return *peer;
}

void answer(httplib::Response& response, const std::function<void()>& work)
{
    http::answerPeerCall(response, work);
}

void proxySearch(const httplib::Request& request, httplib::Response& response)
{
    answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto peer = activePeerAt(body.requiredText("peer_url"));
        const auto query = store::foldCase(body.text("query").value_or(""));
        const auto page = body.integer("page");
        const auto limit = body.integer("limit");
        if ((page && *page < 0) || (limit && (*limit < 1 || *limit > kMaxPageSize)))
            throw HttpFailure::badRequest("\"page\" must be 0 or more and \"limit\" 1 to 500");
        replyJson(response, 200,
                  peers::searchPeerCatalogue(devices::LocalInstallation::current(), peer, query,
                                             page, limit));
    });
}

void cachedBooks(const httplib::Request& request, httplib::Response& response)
{
    answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto peer = activePeerAt(body.requiredText("url"));
        const peers::PeerCatalogStore copies(*CoreContext::instance().database());
        // Nothing is kept of a peer that does not allow it: the answer says why there is nothing.
        if (copies.cachingAllowed(peer.id) == false) {
            replyJson(response, 200,
                      Json{{"books", Json::array()},
                           {"last_synced", nullptr},
                           {"caching_allowed", false}});
            return;
        }
        // The stored texts go out as they are: a copy of 100k books is not parsed and written
        // again for each page that opens.
        std::string text = "{\"books\":" + copies.booksListText(peer.id);
        const auto synced = copies.lastSynced(peer.id);
        text += ",\"last_synced\":" + (synced ? Json(*synced).dump() : std::string("null")) + '}';
        response.status = 200;
        response.set_content(std::move(text), "application/json");
    });
}

void cacheBooks(const httplib::Request& request, httplib::Response& response)
{
    answer(response, [&] {
        std::int64_t peerId = 0;
        const auto text = request.matches[1].str();
        std::from_chars(text.data(), text.data() + text.size(), peerId);
        const auto body = http::RequestBody::parse(request);
        const auto* list = body.array("books");
        if (!list)
            throw HttpFailure::badRequest("\"books\" must be a list");
        const std::vector<Json> books(list->begin(), list->end());
        const bool allowed = body.flag("caching_allowed").value_or(true);
        peers::PeerCatalogStore copies(*CoreContext::instance().database());
        // What the peer said about keeping its catalogue, when the application read it there.
        if (!allowed)
            copies.setCachingAllowed(peerId, false);
        copies.receiveFullCopy(peerId, books, std::nullopt);
        const bool kept = copies.cachingAllowed(peerId).value_or(true);
        replyJson(response, 200,
                  Json{{"success", true},
                       {"cached", kept ? books.size() : 0},
                       {"caching_allowed", kept}});
    });
}

void cleanupStale(const httplib::Request&, httplib::Response& response)
{
    answer(response, [&] {
        const auto dropped =
            peers::PeerCatalogStore(*CoreContext::instance().database()).dropStale(kStaleCopyDays);
        replyJson(response, 200, Json{{"success", true}, {"dropped", dropped}});
    });
}

void libraryRequest(const httplib::Request& request, httplib::Response& response)
{
    answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto peerId = body.integer("peer_id");
        if (!peerId)
            throw HttpFailure::badRequest("\"peer_id\" must be a whole number");
        const auto limit = body.integer("limit");
        const auto installation = devices::LocalInstallation::current();
        const auto peer = peers::PeerStore(*installation.database).find(*peerId);
        if (!peer)
            throw HttpFailure::notFound("Peer " + std::to_string(*peerId) + " not found");
        const auto [status, answer] = peers::RelayLibrary::request(
            installation, *peer, body.requiredText("request_type"), body.integer("cursor"),
            limit ? std::optional<int>(static_cast<int>(std::clamp<std::int64_t>(*limit, 1, 50)))
                  : std::nullopt,
            peers::RelayLibrary::defaultWait());
        replyJson(response, status, answer);
    });
}

} // namespace

VL_HTTP_ROUTES(peer_catalogue)
{
    routes.post("/api/peers/proxy_search", proxySearch);
    routes.post("/api/peers/cached_books_by_url", cachedBooks);
    routes.post(R"(/api/peers/(\d{1,18})/cache_books)", cacheBooks);
    routes.post("/api/peers/cleanup_stale_cache", cleanupStale);
    routes.post("/api/peers/relay/library_request", libraryRequest);
}
