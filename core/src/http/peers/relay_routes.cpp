// This library's relay mailbox on the local API: its configuration, set-up and removal
// (/api/peers/relay/...), and reading it now or asking how the reading goes (/api/relay/...).
// Answers never hold the mailbox's tokens.

#include "core/base/core_error.h"
#include "core/base/json_or_null.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/failure_reply.h"
#include "core/http/route_table.h"
#include "core/relay/relay_inbox.h"
#include "core/relay/relay_poller.h"
#include "core/relay/relay_service.h"

using namespace vellumora::core;
using Json = nlohmann::ordered_json;

namespace {

using vellumora::core::http::orNull;

// Reports and changes this library's relay mailbox by passing local requests to RelayService,
// RelayPoller and RelayInbox. Handlers run their work through answer, which needs a database and
// turns exceptions into the status its caller chose: 500 for local work, 502 where the relay has
// to be contacted. This function gives the address part shared by the configuration, set-up and
// status answers, with both keys null when no mailbox is set up.
Json location(const std::optional<relay::RelayLocation>& where)
{
    if (!where)
        return Json{{"relay_url", nullptr}, {"mailbox_uuid", nullptr}};
    return Json{{"relay_url", where->relayUrl}, {"mailbox_uuid", where->mailboxId}};
}

// Runs `work`; a core without a database answers 503 with its reason, any other failure `status`.
template <class Work> void answer(httplib::Response& response, int status, Work work)
{
    // The 503 has already been written when this returns false, so the handler must leave the
    // response alone.
    if (!http::databaseOrReply503(response))
        return;
    try {
        work();
    } catch (const std::exception& e) {
        http::replyError(response, status, e.what());
    }
}

void getRelayConfig(const httplib::Request&, httplib::Response& response)
{
    answer(response, 500, [&] {
        const auto where = relay::RelayService::location();
        // Reading the configuration has a side effect: when a mailbox exists, the poller is made
        // to run. Without one it is left as it is.
        if (where)
            relay::RelayPoller::instance().ensureRunning();
        http::replyJson(response, 200, location(where));
    });
}

void setupRelay(const httplib::Request& request, httplib::Response& response)
{
    // With exceptions switched off, malformed JSON yields a discarded value. That is not an
    // object, so it falls into the same 400 as a wrong body.
    const auto body = Json::parse(request.body, nullptr, false);
    const auto url = body.is_object() ? body.find("relay_url") : body.end();
    // The order of the tests matters: `url` may be dereferenced only once it is known to point at
    // a member.
    if (!body.is_object() || url == body.end() || !url->is_string())
        return http::replyError(response, 400, "The body must be {\"relay_url\": address}");
    std::string relayUrl;
    try {
        // Done outside answer so that a bad address gives 400; inside, the same exception would be
        // reported as 502, as if the relay had failed.
        relayUrl = relay::RelayService::normalisedUrl(url->get<std::string>());
    } catch (const CoreError& e) {
        return http::replyError(response, 400, e.what());
    }
    // The relay refused or could not be reached.
    answer(response, 502,
           [&] { http::replyJson(response, 200, location(relay::RelayService::setup(relayUrl))); });
}

void disconnect(const httplib::Request&, httplib::Response& response)
{
    answer(response, 500, [&] {
        relay::RelayService::disconnect();
        http::replyJson(response, 200, Json{{"success", true}});
    });
}

void pollNow(const httplib::Request&, httplib::Response& response)
{
    answer(response, 502, [&] {
        const auto outcome = relay::RelayPoller::instance().pollNow();
        // A failed poll can arrive as a value as well as an exception; both end in 502.
        if (outcome.error)
            return http::replyError(response, 502, *outcome.error);
        // Having no mailbox is not an error: the answer is 200 with "configured" false and a null
        // mailbox.
        http::replyJson(
            response, 200,
            Json{{"configured", outcome.configured},
                 {"mailbox_uuid", outcome.configured ? Json(outcome.mailboxId) : Json(nullptr)},
                 {"received", outcome.received}});
    });
}

void status(const httplib::Request&, httplib::Response& response)
{
    answer(response, 500, [&] {
        const auto where = relay::RelayService::location();
        const auto poller = relay::RelayPoller::instance().status();
        // Starts from the same two address keys as the configuration answer and adds the poller's
        // state to them.
        auto body = location(where);
        body["configured"] = where.has_value();
        body["polling"] = poller.running;
        body["last_poll_at"] = orNull(poller.lastPollAt);
        body["last_error"] = orNull(poller.lastError);
        body["consecutive_failures"] = poller.consecutiveFailures;
        body["next_poll_in_ms"] = poller.nextPollInMs;
        // Counted from the database at each call, unlike the polling fields, which come from the
        // running poller.
        body["inbox_waiting"] =
            relay::RelayInbox(*CoreContext::instance().database()).waitingCount();
        http::replyJson(response, 200, body);
    });
}

} // namespace

VL_HTTP_ROUTES(relay)
{
    routes.get("/api/peers/relay/config", getRelayConfig);
    routes.post("/api/peers/relay/setup", setupRelay);
    routes.del("/api/peers/relay/config", disconnect);
    routes.post("/api/relay/poll_now", pollNow);
    routes.get("/api/relay/status", status);
}
